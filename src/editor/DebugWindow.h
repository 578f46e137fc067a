#pragma once
#include "editor/EditorWindow.h"

// The "Debug Info" editor window (its contents are still empty).
class DebugWindow : public EditorWindow
{
public:
  DebugWindow();
  void Draw() override;
};
