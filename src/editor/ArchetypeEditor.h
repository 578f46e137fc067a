#pragma once
#include "editor/EditorWindow.h"
#include "editor/NameFault.h"
#include "engine/ArchetypeManager.h"

#include <string>

class CaughtReports;
// The "Archetype" editor window: the folder tree of the archetype files,
// where archetypes are picked (and shown in the Object Editor), created,
// copied, renamed, deleted, reloaded and saved, an object of the room turned
// into a new archetype, or an archetype placed into the current room.  Every
// action that changes files asks first, and only for an action that will
// happen: a name refused (the name rule, a name taken) is said over the
// "Name" field instead, whole (the folder tree gives it room, so that no
// button moves, down to the least the tree keeps; a longer reason moves the
// field and the buttons down by the rest), and nothing is asked or
// written.  A file action refused (a file
// that may not be written, moved or removed) is said in the same place,
// why first, and writes nothing.  What the window refused stays said until
// its next action.  An archetype that
// takes a name the rooms keep objects of (its archetype deleted, or missing
// when they were read) asks naming those rooms and objects, which take it.
class ArchetypeEditor : public EditorWindow
{
public:
  ArchetypeEditor();
  ~ArchetypeEditor() override;

  void Draw() override;
  void OnOpen() override;

  // Makes the folder's entry the tree's selection and its archetype the
  // selected one, shown in the Object Editor (none when the index lies past
  // the folder's names).
  void SelectArchetype(Engine::ArchetypeFolder* folder, int index);

  // The archetype that every action of the window works on: the one the
  // tree, the "Name" field and the Object Editor show (0 for none).  It is
  // the one last picked in the tree, reached with the Object Editor's "Go to
  // Archetype", or shown by an action since (the new archetype after "New",
  // "Copy" or "Upload to Archetype", the tree's first entry after "Delete").
  unsigned GetSelectedArchetypeId() const { return m_SelectedArchetypeId; }
  // Selects the archetype and moves the tree's selection and the "Name"
  // field to it (the caller shows it in the Object Editor).
  void SetSelectedArchetypeId(unsigned id);
  const std::string& GetArchetypeName() const { return m_ArchetypeName; }
  // Why the name in the "Name" field was refused, shown over it; empty
  // when nothing is shown.
  const std::string& GetNameFault() const { return m_NameFault.Reason(); }
  // Why the last "Rename", "Delete", "Upload to Archetype", "Save" or "New"
  // left every file as it was (its ERROR, logged and said over the "Name"
  // field, why first, instead of asked in a box), while the archetype
  // selected then stays selected; empty when nothing is shown.
  const std::string& GetFileFault() const { return m_FileFault.Reason(); }
  void SetArchetypeName(const std::string& name) { m_ArchetypeName = name; }
  Engine::ArchetypeFolder& GetRootFolder() { return m_RootFolder; }
  Engine::ArchetypeFolder* GetCurrentFolder() const { return m_CurrentFolder; }

  // The actions as the buttons run them ("Yes" answered where they ask),
  // with the names, ids and paths taken when the button was pressed.  Each
  // (and each button pressed) ends what the window said it refused before.
  void CreateInstance();
  // A new archetype of the name made from the object, standing at the
  // origin in memory and in its file alike.  The actions that give a name
  // say in the window why one is refused (taken while a question was
  // open).
  void UploadToArchetype(const std::string& name, const GameObject& object);
  // The archetype's file and every room file that names it are renamed and
  // rewritten whole or not at all: a file that may not be written renames
  // nothing, and one that fails on the way has every file put back before
  // the ERROR that says why (said in the window, not in a box).
  void RenameSelected(const std::string& oldName, const std::string& newName, unsigned archetypeId);
  void CopySelected(const std::string& path, const std::string& newName);
  // True when the archetype and its file are gone; a file that may not be
  // removed keeps both, said in the window.
  bool DeleteArchetype(const std::string& name);
  void NewArchetype(const std::string& name);
  void ReloadSelected(const std::string& name, Engine::ArchetypeFolder* folder, int index);
  void SaveSelected();

private:
  // The selected archetype when it still exists, else null.
  GameObject* SelectedArchetype() const;
  std::string SelectedName() const;
  // Builds the tree from the archetype manager's names; the current folder
  // is the root.
  void BuildTree();
  // Builds the tree again when the manager's names changed since it was
  // built, keeping the selection on the archetype shown.
  void FollowNames();
  // Builds the tree again and selects the name in it (the selection and the
  // Object Editor stay when the name is not found).
  void RefreshTree(const std::string& name);
  // Puts the tree's selection on the name, leaving the Object Editor as it
  // is; false when the tree does not hold the name.
  bool MarkInTree(const std::string& name);
  // True when the folder is still part of the tree (folders go when the
  // tree is built again).
  bool InTree(const Engine::ArchetypeFolder* folder) const;
  void DrawButtons();
  // Says the reports caught (why an action left its files as they were) in
  // the window while the archetype of the name is selected; nothing when
  // none was caught.  Every file action's outcome is said through here.
  void ShowFileFault(const std::string& name, const CaughtReports& caught);
  // Says why the name was refused; true when it was.
  bool RefuseName(const std::string& name, const std::string& reason);
  // The next action starts: what the window refused before is no longer
  // said.
  void StartAction();

  Engine::ArchetypeFolder m_RootFolder;
  unsigned m_SelectedArchetypeId = 1;
  std::string m_ArchetypeName;
  Engine::ArchetypeFolder* m_CurrentFolder = &m_RootFolder;
  // The archetype manager's names version the tree was built at.
  unsigned m_TreeVersion = 0;
  NameFault m_NameFault;
  // Kept with the name of the archetype selected when the action was
  // refused, as a refused name is with the field's text.
  NameFault m_FileFault;
  // A refusal was just said: the window scrolls to it, should it stand out
  // of view, when it is drawn next.
  bool m_RevealFault = false;
};
