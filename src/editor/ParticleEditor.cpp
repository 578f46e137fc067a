#include "editor/ParticleEditor.h"

ParticleEditor::ParticleEditor() : EditorWindow("Particle Editor") {}

void ParticleEditor::Draw() {}
