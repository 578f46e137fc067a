#include "editor/ArchetypeEditor.h"

ArchetypeEditor::ArchetypeEditor() : EditorWindow("Archetype") {}

void ArchetypeEditor::Draw() {}
