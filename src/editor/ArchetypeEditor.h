#pragma once
#include "editor/EditorWindow.h"

// The "Archetype" editor window (its contents are still empty).
class ArchetypeEditor : public EditorWindow
{
public:
  ArchetypeEditor();
  void Draw() override;

  // The archetype chosen in the window (0 for none).
  unsigned GetSelectedArchetypeId() const { return m_SelectedArchetypeId; }
  void SetSelectedArchetypeId(unsigned id) { m_SelectedArchetypeId = id; }

private:
  unsigned m_SelectedArchetypeId = 0;
};
