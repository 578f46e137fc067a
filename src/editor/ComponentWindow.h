#pragma once
#include "editor/EditorWindow.h"

#include <imgui.h>

#include <string>
#include <vector>

class GameObject;

// The "Add Component" window: every registered component type, filtered by
// the "Name" field, with the types that cannot be added to the Object
// Editor's object drawn red and explained in a tooltip.  Up and Down move the
// highlight, Enter or a click adds the type (an undoable edit) and closes the
// window; Escape, or a left click outside every GUI window, closes it.
class ComponentWindow : public EditorWindow
{
public:
  struct Entry
  {
    bool available = true;
    std::string name;
  };

  ComponentWindow();

  void Draw() override;
  // Empties the filter, lists every type, puts the highlight on the first
  // and makes the window open 230 x 400 with the keyboard in the filter.
  void OnOpen() override;

  const std::vector<Entry>& GetEntries() const { return m_Entries; }
  int GetSelection() const { return m_Selection; }
  const char* GetFilterText() const { return m_Filter.InputBuf; }

  // True when a component of the type can be added to the object: no object,
  // or one that has every type the type requires and none of the type itself.
  static bool CanAdd(const GameObject* object, const std::string& typeName);
  // The lines of the tooltip of a type that cannot be added: that it is
  // there already, or the types it requires.
  static std::vector<std::string> WhyNot(const GameObject* object, const std::string& typeName);

private:
  // The listed types: those that pass the filter, in registry order.
  void RebuildEntries();
  // Where the highlight goes when the filter changes: the entry whose name is
  // what was typed (case aside, as the filter itself), else the first.
  int FirstChoice() const;
  // Moves the highlight by the arrow keys, within the list.
  void MoveSelection();
  // Draws one entry; true when its button chose it.
  bool DrawEntry(int index, const GameObject* object);
  // Adds the chosen type to the shown object, records the edit, refreshes
  // the room's preview and closes the window.  Nothing without an object.
  void AddChosen(const std::string& typeName);

  ImGuiTextFilter m_Filter;
  std::vector<Entry> m_Entries;
  bool m_FocusRequest = false;
  int m_Selection = 0;
};
