#pragma once
#include "core/Replacement.h"
#include "core/SeenBytes.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Meta
{
class Data;
}
namespace Util
{
class FileChange;
class Serializer;
}
class GameObject;

namespace Engine
{
// One node of the editor's tree of archetype folders.
class ArchetypeFolder
{
public:
  ArchetypeFolder() = default;
  ArchetypeFolder(std::string name, ArchetypeFolder* parent);
  ArchetypeFolder(const ArchetypeFolder&) = delete;
  ArchetypeFolder& operator=(const ArchetypeFolder&) = delete;

  // Destroys the sub-folders and empties the names.
  void Clear();
  // The folder holding the name (this one or one below) and the name's index
  // there, or (null, -1).
  std::pair<ArchetypeFolder*, int> Find(const std::string& name);
  // True when this folder or a folder below it holds the name.
  bool Contains(const std::string& name) const;
  // Draws the tree (inside a GUI frame); true when a folder's chosen name
  // changed, and then `changed` is that folder.  Each folder is a tree node
  // labelled with its name (the root kRootLabel) holding its list of names
  // (the hidden label kListLabel) and then its sub-folders.
  bool Draw(ArchetypeFolder*& changed);
  static constexpr const char* kRootLabel = "Archetypes";
  static constexpr const char* kListLabel = "##Names";

  // The sub-folder of the name, made when missing.
  ArchetypeFolder& SubFolder(const std::string& name);
  // Sorts the names, then the sub-folders by name, in every folder from the
  // deepest up.
  void Sort();

  std::vector<std::unique_ptr<ArchetypeFolder>> subFolders;
  // Empty for the root.
  std::string name;
  ArchetypeFolder* parent = nullptr;
  // The archetypes in this folder.
  std::vector<std::string> names;
  // Index of the name chosen in the folder's drop-down list.
  int selected = 0;
};

// The archetypes: named object templates, one per text file below the data
// folder's "Archetypes/" folder, numbered from 1 in load order.  Objects in a
// space are clones of them.  An archetype's name is its file name without
// folders and without everything from its first ".".  Ids are never reused:
// a deleted archetype leaves an empty place, a reloaded one keeps its id.
// The files are watched; an outside edit reloads the archetype under its id,
// unless the editor holds edits of it not saved yet: then whoever holds the
// reload (SetReloadHolder: the editor asks) decides.  A save writes only
// over a file that holds what the manager last read from it or wrote to it.
class ArchetypeManager
{
public:
  static ArchetypeManager& Get();
  static bool Exists();
  // Destroys the archetypes (shutdown).
  static void Destroy();

  ArchetypeManager();
  ArchetypeManager(const ArchetypeManager&) = delete;
  ArchetypeManager& operator=(const ArchetypeManager&) = delete;
  virtual ~ArchetypeManager();
  virtual const Meta::Data* GetType() const;

  // Loads every "*.txt" file of "Archetypes/" in the data folder, then those
  // of every folder below it, and watches each.  A file whose name (up to
  // its first ".") the name rule refuses (Util::NameRefusal) is one ERROR
  // naming it (its odd bytes escaped), why, and how to bring it back (a
  // rename of the file and a new start), and is left out: no archetype has
  // that name, and the rooms keep their objects of it as those of an
  // archetype that does not exist.
  void LoadArchetypes();
  // A new archetype object read from the file, or null (an ERROR naming the
  // file and the system's reason) when the file cannot be read.  Does not
  // enter it in the manager.  Under the remove-file-
  // errors flag and with mayRewrite the file is written back in normalised
  // form, but only a regular file inside the data folder (not one reached
  // through a link) and only after a backup was made.  A file that does not
  // read to its end is reported, never written back, and refused by
  // SaveArchetype until it reads whole again; so is a file that ends inside
  // an open block or right after a component's name (cut short), for which
  // `cutShort` is set when given.
  // `bytes`, when given, gets the file's bytes as read.
  std::unique_ptr<GameObject> LoadArchetype(const std::string& path, bool mayRewrite = true,
                                            bool* cutShort = nullptr, std::string* bytes = nullptr);
  // The watcher's callback: loads the file (never writing it back) and
  // enters or replaces the archetype of its name.  A file that cannot be
  // opened changes nothing, nor does a file cut short when the archetype
  // was read before, or one that reads empty (no component: a text editor's
  // save under way) when the archetype read before had components: the
  // version read before stays, and a WARNING says so.
  // Replacing an archetype tells the installed hooks (ArchetypeHooks) of
  // the change, cause ReadAgain.  Edits of the archetype not saved yet are
  // gone ("Reload Archetype", "Load File").
  void ReloadArchetype(const std::string& path);
  // Asked when the file of an archetype holding edits not saved yet
  // changed on disk (the watcher's callback): true when it takes the
  // reload over (it asks whether to keep the edits or load the file, and
  // keeps them when no one can be asked); false, or none installed, lets
  // the manager read the file now.
  using ReloadHolder = std::function<bool(const std::string& name, const std::string& path)>;
  void SetReloadHolder(ReloadHolder holder) { m_ReloadHolder = std::move(holder); }
  // Whether the archetype of the name holds edits that its file does not
  // (GetUnsavedArchetypes).
  bool HasUnsavedEdits(const std::string& name) const;
  // The person chose to keep the archetype's edits over what its file
  // holds now (another program or game saved it): the next save writes
  // over it and says so (Util::SeenBytes::KeepOver).
  void KeepEditsOverFile(const std::string& name);
  // Whether the file of the archetype of the name holds other bytes than
  // the manager last read from it or wrote to it (or those the edits were
  // kept over): another program or game saved it since.
  bool FileChangedSince(const std::string& name) const;
  // Reads component blocks and removal blocks into the object until the
  // stream ends or a word holding "}" is read (which ends an object nested
  // in a larger file).  True when the text was read to its end; false when
  // a "}" word (stored in stopWord when given) or a failed value stopped it.
  // An unknown component type is reported (its block skipped), and a second
  // block of a type reads into the same component, with a warning; under the
  // remove-file-errors flag neither is reported.  Of both, the first ones of
  // a file are reported with their names and lines, every later one by a
  // text that is the same for all of them, which the log counts.  A name
  // that no "{" follows is an error (so reported too), counted in the
  // serializer's ReadErrors: its entries are passed over up to its "}" or
  // the next component's name, and it adds nothing (a component the object
  // has keeps its values); the blocks after it are read.  A name that the
  // text ends with (no block follows) adds nothing and ends the reading; its
  // line goes to `nameAtEnd` when given.  Each component read keeps where
  // its block and its entries stand (Component::GetPlace) for the reports
  // made about it later; the object's own place is its caller's to set.  A
  // removal block of a registered type is noted on an object made from an
  // archetype (GameObject::NoteRemoved), whether or not it had the type, and
  // the entries each block holds are stated by its component
  // (Component::NoteStated).
  static bool AddComponentsFromStream(GameObject& object, Util::Serializer& serializer,
                                      std::string* stopWord = nullptr,
                                      std::size_t* nameAtEnd = nullptr);

  // The id of the name; 0 for a name that the manager does not hold.
  static unsigned Find(const std::string& name);
  unsigned GetIdByName(const std::string& name) const;
  // The name of the id; empty when no name has it.
  static std::string GetName(unsigned id);
  std::string GetNameById(unsigned id) const;
  // The file of the name; empty for a name that the manager does not hold.
  std::string GetArchetypePath(const std::string& name) const;

  // The names an archetype is given (New, Copy, Rename, Upload to
  // Archetype) are refused for what the name rule refuses (Util::NameRefusal),
  // a name the manager holds and a file that is there already: why goes to
  // `refusal` when given (for the window where the name was typed), else to
  // a WARNING; nothing is written then.

  // Why an archetype cannot take the name with its file at the path: the
  // name rule, a name the manager holds, a file there already; empty when
  // it can.
  std::string NameRefusal(const std::string& name, const std::string& path) const;
  // Where the file of an archetype given a name goes (the three below): the
  // place of the file of the archetype of that name deleted while the game
  // runs (in its sub-folder, so that a file put back there later is the
  // same archetype and not a second one of the name), else as each says.
  //
  // The file of a new archetype of the name: "Archetypes/<name>.txt".
  std::string NewArchetypePath(const std::string& name) const;
  // The file of the archetype after a rename to the new name: beside the
  // old one (empty for an old name the manager does not hold).
  std::string RenamedPath(const std::string& oldName, const std::string& newName) const;
  // The file of a copy under the new name: beside the source.
  std::string CopiedPath(const std::string& sourcePath, const std::string& newName) const;

  // Creates the file of the name (NewArchetypePath) holding the text (empty
  // by default), whole or not at all, and loads it under a new id; with
  // Backup::AsWritten the file as written goes to the backups too.  A
  // refused name does nothing.
  bool CreateArchetype(const std::string& name, std::string* refusal = nullptr,
                       const std::string& text = std::string(),
                       Util::Backup backup = Util::Backup::None);
  // Copies the file under the new name (CopiedPath, with the source's
  // extension) and loads the copy.  A refused name does nothing.
  bool CopyArchetype(const std::string& sourcePath, const std::string& newName,
                     std::string* refusal = nullptr);
  // Renames the archetype and its file (RenamedPath); the id stays.
  // Refuses an unknown old name (silently) and a refused new name.  The
  // file moves (after a backup) in one change with the rewrites of every
  // file that names the archetype, which the installed hooks add
  // (ArchetypeHooks::ArchetypeRenaming: the rooms'), whole or not at all
  // (Util::FileChange): a file that may not be written refuses the change
  // with nothing written, a step that fails on the way has every file put
  // back, and only then an ERROR says why; false then, and nothing changed.
  // Once done, the names change and the hooks are told
  // (ArchetypeHooks::ArchetypeRenamed).
  bool RenameArchetype(const std::string& oldName, const std::string& newName,
                       std::string* refusal = nullptr);
  // Forgets the name; with deleteFile also destroys the archetype (its id
  // stays taken) and deletes its file (after a backup).  The file's place
  // stays watched: a file put back there while the game runs loads as the
  // archetype of its name again.  A file that may not be removed (read-only,
  // in a folder that may not be written, no backup) keeps the archetype as
  // it was, with an ERROR that says why: false then.
  bool DeleteArchetype(const std::string& name, bool deleteFile);
  // Watches the files an archetype of the name would have in "Archetypes/"
  // and in each of its folders read at the start (a name the rule allows
  // and the manager does not hold), so that a file put in any of them while
  // the game runs loads at once (ReloadArchetype), telling the hooks that
  // it came (ArchetypeHooks::ArchetypeArrived).
  void AwaitArchetype(const std::string& name);
  // Writes the archetype of the name to its file (after a backup) without
  // causing a reload; false when the name is unknown or the write failed.
  // The room files that follow the change (ArchetypeHooks) are written in
  // one change with it, whole or not at all (Util::FileChange): a file that
  // may not be written saves nothing, one that fails on the way has every
  // file put back before the ERROR; the archetype then stays unsaved, and
  // the rooms that followed it in memory count as unsaved.
  // The archetype's components then name their lines in the file as saved.
  // A file that reads as the archetype, or holds the text to be written
  // already, is left alone (no write, no backup).  A file that holds other
  // bytes than the manager last read from it or wrote to it (another
  // program or game saved it since) is refused as changed since, unless
  // the person kept the edits over it (KeepEditsOverFile).  When the archetype differs from the one its file
  // held, the installed hooks (ArchetypeHooks) are told of the change, cause
  // Saved, once the file is written: the rooms follow the file.
  bool SaveArchetype(const std::string& name);
  // The names (in name order) of the archetypes with a file that the editor
  // changed in memory since their file was read or saved: what SaveArchetype
  // would take to their files.
  std::vector<std::string> GetUnsavedArchetypes() const;

  // Fills the editor's folder tree from the names and their files.
  void BuildFolderTree(ArchetypeFolder& root) const;
  // Changes whenever what BuildFolderTree shows changes: a name with a file
  // entered (loaded, made, or its file put back while the game runs),
  // renamed or forgotten.  A tree built at another value is out of date.
  unsigned GetNamesVersion() const { return m_NamesVersion; }

  // Adds an archetype made in memory and returns its id (1-based); a name
  // the manager does not hold yet is entered for it.
  unsigned AddArchetype(std::unique_ptr<GameObject> archetype);
  // Deletes an archetype; its id stays taken and finds nothing from now on.
  void RemoveArchetype(unsigned id);
  // The archetype of the id, or null for 0, an id beyond the list or a
  // deleted archetype.  The editor changes it in memory (GetArchetypeForEdit)
  // until it saves it.
  const GameObject* GetArchetype(unsigned id) const;
  GameObject* GetArchetypeForEdit(unsigned id);
  // The archetype of the id as its file holds it: as last read whole from
  // it or saved to it, whatever the editor changed since in memory.  Room
  // files state their objects against it, so the objects are read from and
  // written against it.  A deleted archetype keeps it, for the objects still
  // made from it; null for 0 or an id beyond the list.
  const GameObject* GetFileArchetype(unsigned id) const;
  unsigned GetArchetypeCount() const { return static_cast<unsigned>(m_Archetypes.size()); }
  const std::map<std::string, unsigned>& GetNameMap() const { return m_NameToId; }

private:
  // Reports a component name (or removal) that no "{" follows, with the
  // consequence, and counts it as a read error of the text.
  static void ReportUnopenedBlock(const std::string& name, const char* consequence,
                                  Util::Serializer& serializer);
  // Gives the archetype's components the places of their blocks in the text
  // just saved for them (read by the one reader into a scratch object), so
  // that their reports name the file as it now stands.
  static void TakeSavedPlaces(GameObject& archetype, const std::string& text,
                              const std::string& path);
  // Enters a loaded archetype: a new name is appended under the next id (and
  // the hooks told that it came), a known name replaces the archetype in its
  // place.
  unsigned Enter(const std::string& name, const std::string& path,
                 std::unique_ptr<GameObject> archetype);
  // The archetype of the id as its file holds it becomes `after`, telling
  // the hooks before and after (ArchetypeHooks), for a file read again or
  // (`saved`) one the editor saved.  The archetype in memory becomes
  // `working` when one is given.
  // For a save, `files` is the change of files that the hooks add their
  // rewrites to (ArchetypeChange::files).
  void ChangeFileArchetype(unsigned id, std::unique_ptr<GameObject> after,
                           std::unique_ptr<GameObject> working, bool saved,
                           Util::FileChange* files = nullptr);
  // Watches the file with ReloadArchetype as callback (once: an earlier
  // watch of the path ends), and loads it now when `load`.
  void Watch(const std::string& path, bool load = true);
  // Why a name given to an archetype is refused, to `refusal` or a WARNING;
  // false when it is not.
  bool Refuses(const std::string& name, const std::string& path, std::string* refusal) const;
  // Loads the file and enters its archetype (see ReloadArchetype).
  void LoadAndEnter(const std::string& path, bool mayRewrite);
  // The watcher's callback: ReloadArchetype, unless the archetype holds
  // edits not saved yet and the reload holder takes the reload over.
  void FileChanged(const std::string& path);
  // The file of an archetype given the name: that of the archetype of the
  // name deleted while the game runs, else `otherwise`.
  std::string PathFor(const std::string& name, std::string otherwise) const;

  std::vector<std::unique_ptr<GameObject>> m_Archetypes;
  // By id as m_Archetypes: each archetype as its file holds it.
  std::vector<std::unique_ptr<GameObject>> m_FileArchetypes;
  std::map<std::string, unsigned> m_NameToId;
  std::unordered_map<std::string, std::string> m_NameToPath;
  // Every file this manager watches, so that the watcher forgets them with it.
  std::vector<std::string> m_Watched;
  // Files whose last read stopped before their end (normalised paths).
  std::set<std::string> m_Unfinished;
  // The folders of archetype files read at the start ("Archetypes/" first).
  std::vector<std::string> m_Folders;
  // The files of the archetypes deleted while the game runs, by name, until
  // an archetype takes the name again.
  std::unordered_map<std::string, std::string> m_DeletedPaths;
  // Counts the changes of the names with files (GetNamesVersion).
  unsigned m_NamesVersion = 0;
  // By the archetypes' paths: what each file held when it was last read
  // into its archetype or written.
  std::unordered_map<std::string, Util::SeenBytes> m_Seen;
  ReloadHolder m_ReloadHolder;
};
}
