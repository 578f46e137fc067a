#pragma once
#include "editor/EditorWindow.h"
#include "engine/ArchetypeManager.h"

#include <string>

// The "Archetype" editor window: the folder tree of the archetype files,
// where archetypes are picked (and shown in the Object Editor), created,
// copied, renamed, deleted, reloaded and saved, an object of the room turned
// into a new archetype, or an archetype placed into the current room.  Every
// action that changes files asks first.
class ArchetypeEditor : public EditorWindow
{
public:
  ArchetypeEditor();
  ~ArchetypeEditor() override;

  void Draw() override;
  void OnOpen() override;

  // Makes the folder's entry the tree's selection and shows its archetype in
  // the Object Editor (nothing when the index lies past the folder's names).
  void SelectArchetype(Engine::ArchetypeFolder* folder, int index);

  // The archetype that "Rename", "Copy", "Reload Archetype" and "Save" work
  // on: the last one picked in the tree or reached with the Object Editor's
  // "Go to Archetype" (0 for none).  Setting it makes it the archetype shown
  // too (the caller shows it in the Object Editor).
  unsigned GetSelectedArchetypeId() const { return m_SelectedArchetypeId; }
  void SetSelectedArchetypeId(unsigned id);
  const std::string& GetArchetypeName() const { return m_ArchetypeName; }
  void SetArchetypeName(const std::string& name) { m_ArchetypeName = name; }
  Engine::ArchetypeFolder& GetRootFolder() { return m_RootFolder; }
  Engine::ArchetypeFolder* GetCurrentFolder() const { return m_CurrentFolder; }

  // The actions as the buttons run them ("Yes" answered where they ask),
  // with the names, ids and paths taken when the button was pressed.
  void CreateInstance();
  // A new archetype of the name made from the object, standing at the
  // origin in memory and in its file alike.
  void UploadToArchetype(const std::string& name, const GameObject& object);
  // A rename that not every room using the archetype can follow renames
  // nothing (an ERROR says why).
  void RenameSelected(const std::string& oldName, const std::string& newName, unsigned archetypeId);
  void CopySelected(const std::string& path, const std::string& newName);
  void DeleteArchetype(const std::string& name);
  void NewArchetype(const std::string& name);
  void ReloadSelected(const std::string& name, Engine::ArchetypeFolder* folder, int index);
  void SaveSelected();

private:
  // The selected archetype when it still exists, else null.
  GameObject* SelectedArchetype() const;
  std::string SelectedName() const;
  // Builds the tree again and selects the name in it (the tree and the
  // Object Editor stay when the name is not found).
  void RefreshTree(const std::string& name);
  // True when the folder is still part of the tree (folders go when the
  // tree is built again).
  bool InTree(const Engine::ArchetypeFolder* folder) const;
  void DrawButtons();

  Engine::ArchetypeFolder m_RootFolder;
  unsigned m_SelectedArchetypeId = 1;
  // The archetype the window and the Object Editor show, which "Create
  // Instance" places: the one selected, or the one the window's own actions
  // showed since (the new archetype after "New", "Copy" or "Upload to
  // Archetype", the tree's first entry after "Delete"); 0 for none.
  unsigned m_ShownArchetypeId = 1;
  std::string m_ArchetypeName;
  Engine::ArchetypeFolder* m_CurrentFolder = &m_RootFolder;
};
