#pragma once
#include "editor/EditorWindow.h"

// The "Random" editor window (its contents are still empty).
class RandomWindow : public EditorWindow
{
public:
  RandomWindow();
  void Draw() override;
};
