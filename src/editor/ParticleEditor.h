#pragma once
#include "editor/EditorWindow.h"

// The "Particle Editor" editor window (its contents are still empty).
class ParticleEditor : public EditorWindow
{
public:
  ParticleEditor();
  void Draw() override;
};
