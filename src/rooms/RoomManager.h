#pragma once
#include "core/PointerView.h"
#include "engine/GameObject.h"
#include "math/Color.h"
#include "rooms/Biome.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class Room;
namespace Util
{
class FileChange;
}
namespace Engine
{
struct ArchetypeChange;
}
namespace Meta
{
class Data;
}

// The single owner of every room: the catalogue of rooms read from the
// room files (by name and by file path), the biome table, the current room
// and the choice state of a run.  The in-game editor keeps its view of the
// current room itself; the script functions that reach that view forward
// to the editor's hooks (RoomEditorHooks), and do nothing without an editor.
//
// Room files are watched: an edited file is loaded again and replaces its
// room.  A room's name is its file name without folders and without
// everything from its first ".".  Scripts reach the manager as the class
// "RoomManager".
class RoomManager
{
public:
  static RoomManager& Get();
  static bool Exists();
  // Destroys the room manager and its rooms (shutdown).
  static void Destroy();

  RoomManager();
  RoomManager(const RoomManager&) = delete;
  RoomManager& operator=(const RoomManager&) = delete;
  // Ends its file watches and destroys the rooms.
  virtual ~RoomManager();
  virtual const Meta::Data* GetType() const;

  // ---- loading ----

  // Reads "Biomes.txt", then every ".txt" file of "Rooms/" (sorted by name),
  // watching each, and makes the first room current.  A room's name is its
  // file's name, whatever it holds (a blank, a comma): the name rule is for
  // the names typed in New, Copy and Rename.  A file whose name is not
  // UTF-8 text, which the editor cannot show, is one ERROR naming it (its
  // odd bytes escaped) and saying how to bring it back, and is left out.
  void Initialize();
  // Loads one room file, at once: a new name is appended to the catalogue,
  // a known one replaces its room (and the current room when that was it).
  // A file changed on disk is loaded the same way (never written back),
  // unless its room holds changes that were not saved: then the editor asks
  // first (RoomEditorHooks::HoldReload).  A file that cannot be
  // opened changes nothing; a new file that does not read whole is reported
  // and left out; a second file of a known room name is reported and not
  // loaded.
  void LoadRoom(const std::string& path);
  // Reads the biome table (also the reload callback); without the file the
  // table holds the one biome "Cave".
  void LoadBiomes(const std::string& path);

  // ---- the catalogue ----

  // Makes the named room current; an unknown name is reported (an ERROR)
  // and changes nothing.
  void SetCurrentRoom(const std::string& name);
  Room* GetCurrentRoom() const { return m_CurrentRoom; }

  // The names a room is given (New, Copy, Rename) are refused for what the
  // name rule refuses (Util::NameRefusal), a name a room has and a file that
  // is there already: why goes to `refusal` when given (for the window where
  // the name was typed), else to a WARNING; nothing is written then.

  // Why a room cannot take the name with its file at the path; empty when
  // it can.
  std::string NameRefusal(const std::string& name, const std::string& path) const;
  // The file of a new room of the name: "Rooms/<name>.txt".
  static std::string NewRoomPath(const std::string& name);

  // Writes a default room to "Rooms/<name>.txt" and loads it.  True when
  // the room was added.
  bool NewRoom(const std::string& name, std::string* refusal = nullptr);
  // Copies a room file to the new name in the same folder and loads the
  // copy.  Refuses a refused name and a failed copy; nothing is registered
  // then.
  bool CopyRoom(const std::string& sourcePath, const std::string& newName,
                std::string* refusal = nullptr);
  // Renames a room's file (after a backup) and its catalogue entries (the
  // room keeps its place and takes the new name).  Refuses an unknown old
  // name (silently) and a refused new name; a file that may not be moved
  // (read-only, in a folder that may not be written), a failed backup or a
  // failed rename registers nothing, and an ERROR says why.
  bool RenameRoom(const std::string& oldName, const std::string& newName,
                  std::string* refusal = nullptr);
  // Forgets the name.  With deleteFile the room's file is backed up and
  // deleted, it stops being watched, the room is destroyed and the rooms
  // after it move down one place; a deleted current room leaves none
  // current.  When the file may not be removed (read-only, in a folder that
  // may not be written), the backup fails or the removal does, an ERROR
  // says why and nothing changes: false then.
  bool DeleteRoom(const std::string& name, bool deleteFile);

  // The path of the room's file (Room::File); empty for an unknown name.
  const std::string& GetRoomPath(const std::string& name) const;
  // Appends each room's name (catalogue order) to the list.
  void GetRoomNames(std::vector<const char*>& names) const;
  // The room whose name maps to the index (1-based); null when none.
  Room* GetRoom(const std::string& name) const;
  // The rooms of the catalogue in order (owned by the manager).
  Util::PointerView<Room> GetRooms() const { return Util::PointerView<Room>(m_Rooms); }
  // 1-based index of the name, 0 for an unknown name.
  unsigned GetRoomIndex(const std::string& name) const;
  // The room of the catalogue that holds the object as a prototype, or null.
  Room* OwningRoom(const GameObject* object) const;

  // ---- biomes ----

  // The colour of the current biome; opaque black when the table lacks it.
  Math::Color GetCurrentBiomeColor() const;
  const std::string& GetCurrentBiomeName() const { return m_CurrentBiome; }
  void SetCurrentBiomeName(const std::string& name) { m_CurrentBiome = name; }
  // Appends each biome's name (table order) to the list.
  void GetBiomeNames(std::vector<const char*>& names) const;
  const std::map<std::string, Biome>& GetBiomes() const { return m_Biomes; }
  const std::string& GetMainBiome() const { return m_MainBiome; }
  // Forces the main biome of the next main-biome choice.
  void SetBiome(const std::string& name);

  // ---- the run ----

  // The picks below make a room current as SetCurrentRoom does for the
  // editor: its undo history and the room object it shows end.

  // Makes the next room of the run current: the boss room when the count
  // has reached the rooms until boss, else a room near the target
  // difficulty that is not among the recent rooms (which keep the three
  // latest picks).  With no candidate the recent rooms are ignored once;
  // with still none the current room stays and a warning says why.
  void PickRoom();
  // Makes a boss room near the target difficulty current; the recent rooms
  // play no part.  Without a boss room the current room stays (warning).
  void PickBossRoom();
  // Makes a room current that is drawn from the whole catalogue and is not
  // the current one; with a single room nothing changes.
  void PickRandomRoom();
  // Draws the main biome from "Cave", "Ice", "Lava", unless SetBiome forced
  // it for this one call.
  void PickRandomMainBiome();
  // Draws the current biome among the biomes whose names begin with the main
  // biome; with none the current biome stays (warning).
  void PickRandomBiome();

  // Appends the named room to the recent rooms (up to four are kept).
  void AddToOldRoomList(const std::string& name);
  void ClearOldRooms() { m_RecentRooms.clear(); }
  const std::deque<Room*>& GetRecentRooms() const { return m_RecentRooms; }
  // Sets the rooms until the boss room and starts counting again.
  void SetRoomsUntilBoss(unsigned count);
  unsigned GetRoomsUntilBoss() const { return m_RoomsUntilBoss; }
  unsigned GetCurrentRoomCount() const { return m_RoomCount; }
  void IncrementRoomCount() { ++m_RoomCount; }

  // Rewrites a room's file (after a backup; none without one) under the
  // watcher's lock, so that the write causes no reload, only while the file
  // holds what the room took from it (Room::WriteToFile); a room without a
  // file is not written.  True when the file was written.
  bool RewriteRoomFile(const Room& room);
  // The editor's Save: rewrites the room's file as RewriteRoomFile does,
  // unless the file holds the room already (nothing changed since the room
  // read or wrote it, and the file is there): no change, no write and no
  // backup.
  void SaveRoom(const Room& room);
  // The rooms with a file that hold changes not saved to it, in catalogue
  // order: changes of their own, or a file that does not read back as the
  // room (Room::HasUnsavedChanges).
  std::vector<const Room*> GetUnsavedRooms() const;

  // ---- archetype edits ----

  // An archetype as its file holds it changed (Engine::ArchetypeHooks):
  // its file was read again, or the editor saved it.  Each room using it
  // follows in one of two ways, decided by the room alone
  // (FollowArchetypeChange), whether it holds unsaved changes being asked
  // before the archetype changes:
  // - its file read again, a room without unsaved changes reads its file
  //   again and holds exactly what the file gives with the new archetype;
  //   a room with unsaved changes keeps them, and its objects become what
  //   their own entries (stated, removed, added) give with the new
  //   archetype, as the file would; no room file is written;
  // - saved in the editor, the room's objects take the change where they do
  //   not state the entry, and keep whole a component the archetype lost
  //   whose entries they state (what it showed stays).  A room file whose
  //   text that changes is rewritten (after a backup, without a reload) with
  //   what the file held and the change, never with unsaved changes, which
  //   stay unsaved; a room without them stays saved.  A room whose file does
  //   not read whole keeps it as it is (a WARNING says so) and counts as
  //   unsaved.
  // The editor's view follows last (RoomEditorHooks::FollowArchetype).

  // Adds to the change the rewrite of every room file that names the
  // archetype (or refuses it for a room file that cannot be read, and for
  // a room file left out of the rooms that may name it).
  void AddArchetypeRename(const std::string& oldName, const std::string& newName,
                          Util::FileChange& change) const;
  // The rename was made on disk: the rooms' objects of the archetype and
  // the forms of their files take the new name, and what the rooms kept of
  // the new name takes the archetype.
  void TakeArchetypeRename(const std::string& oldName, const std::string& newName,
                           unsigned archetypeId);
  // The rooms whose files name the archetype, in catalogue order (a
  // rename changes them).
  std::vector<const Room*> RoomsNamingArchetype(const std::string& name) const;
  // The rooms holding objects of the archetype, each with how many, in
  // catalogue order.
  std::vector<std::pair<const Room*, std::size_t>> RoomsUsingArchetype(unsigned archetypeId) const;
  // The rooms keeping objects of the name without its archetype (one that
  // did not exist when they were read, or was deleted since), each with how
  // many, in catalogue order: an archetype that takes the name takes them.
  std::vector<std::pair<const Room*, std::size_t>> RoomsKeepingObjectsOf(
    const std::string& name) const;
  // The objects the rooms keep of the name take the archetype of that id,
  // which has come (Room::TakeKeptObjects).  A room that held no changes of
  // its own holds none after it; one whose file no longer reads back (gone,
  // unreadable, cut short) stays unsaved until it is written or read whole
  // again.  The editor's view of the current room shows it as it is now
  // (RoomEditorHooks::KeptObjectsTookArchetype).
  void TakeKeptObjects(const std::string& name, unsigned archetypeId);

  unsigned GetCamera() const { return m_CameraId; }
  // The current room's floor size and cell size when it was made current.
  std::pair<int, int> GetFloorSize() const { return m_FloorSize; }
  std::pair<int, int> GetGridSize() const { return m_GridSize; }

  // ---- the editor's view of the current room (forwarded to its hooks) ----

  // The prototype index of a preview; all bits set for none.
  unsigned GetObjectIndex(GameObject* preview) const;
  // The first preview (map order) of the index, or null.
  GameObject* GetEditorObject(unsigned index) const;
  void SetFocusedObject(GameObject* object, unsigned index);
  // Appends to the selection; focuses the object when none is focused.
  void AddSelectedObject(GameObject* object, unsigned index);
  void UnselectObjects();

  // ---- script functions (static, on the class) ----
  static void ScriptClearEditorObjects();
  // SetCurrentRoom for scripts: an unknown name changes nothing and throws
  // luabridge::ScriptError naming it, which the calling script gets as a Lua
  // error it can catch.
  static void ScriptSetCurrentRoom(const std::string& name);
  static Room* ScriptGetCurrentRoom();
  static void ScriptLoadRoomEditor();
  static void SetCamera(unsigned id);
  static RoomManager* GetInstance();
  static void ScriptPickRandomRoom();
  // Builds the current room for play (a warning without one).
  static void CreateCurrentRoom();
  // The editor's: its view of the current room with new previews, one frame
  // of editing of the current room, and the room editor pointed at it.
  static void CreateCurrentEditableRoom();
  static void UpdateCurrentRoom();

  // The target difficulty of the next room.
  float m_Difficulty = 0.0f;

private:
  class ArchetypeFollower;

  // LoadRoom, with the normalising rewrite allowed on the first load.  A
  // file that no longer reads (gone, unreadable, cut short) leaves its room
  // as it is, counting as unsaved (RoomFileLink::DoesNotReadBack).
  void LoadRoomFile(const std::string& path, bool mayRewrite);
  // The watch callback of a room file: loads it (LoadRoom), unless its room
  // holds unsaved changes and the editor holds the load (it asks first);
  // a file that still holds what such a room took from it (or what the
  // person kept the changes over) changes nothing.
  void FileChanged(const std::string& path);
  // Makes a picked room current; the editor lets go of what it showed of
  // the room before (its undo history, the object shown, the selection).
  void MakePickedRoomCurrent(Room* room);
  // Refuses the rename's change for each room file of the rooms' folder
  // that is left out of the rooms and may name the archetype.
  void RefuseForLeftOutRooms(const std::string& oldName, Util::FileChange& change) const;
  // The rooms (boss rooms or the others) nearest the target difficulty, in
  // catalogue order: a room opens a new list when its distance lies at
  // least 1.5 from the best so far, joins it when within that and not above.
  std::vector<Room*> NearestRooms(bool bossRooms, bool skipRecent) const;
  // Removes a room from the run's state that refers to it by identity.
  void Forget(const Room* room);
  // Why a name given to a room is refused, to `refusal` or a WARNING; false
  // when it is not.
  bool Refuses(const std::string& name, const std::string& path, std::string* refusal) const;
  // The archetype manager watches for the archetypes the room keeps objects
  // of, so that their files, put back while the game runs, bring them.
  static void AwaitKeptArchetypes(const Room& room);

  // What a room holds of an archetype about to change, taken while the
  // archetype manager still holds the archetype as its file held it.
  struct ArchetypeUser;
  // The first step of an archetype's change: which rooms use it, whether
  // each holds unsaved changes, and their forms against the archetype as
  // it was (with the file's objects read, for a room with unsaved changes
  // whose file a save may rewrite).
  void PrepareArchetypeChange(const Engine::ArchetypeChange& change);
  // The second step, once the manager holds the new archetype: each room
  // follows (FollowArchetypeChange), then the editor's view.
  void CarryArchetypeChange(const Engine::ArchetypeChange& change);
  // One room's part: reading its file again or applying the change.
  void FollowArchetypeChange(ArchetypeUser& user, const Engine::ArchetypeChange& change);
  // The room's objects of the archetype become what the form (the room's
  // text against the archetype as it was) gives with the archetype as it is.
  void TakeObjectsFromForm(Room& room, const std::string& form, unsigned archetypeId);
  // The form the room's file holds now, read with the archetypes as they
  // are; none when it does not read whole.
  std::optional<std::string> FileForm(const Room& room) const;
  // Writes the content (a room) to the file of the room of the name, after
  // a backup, without a reload; false when it was not written.
  bool WriteRoomFile(const std::string& path, const Room& content);
  // The rewrite of a room's file with the content (the room itself, or
  // its file's objects) as an archetype change has it: for a save, added
  // to the save's change of files (the room holds it once they are written,
  // SaveWritten); otherwise written now.  False when it cannot be.
  bool WriteFollowing(const Engine::ArchetypeChange& change, Room& room, const Room& content);
  // The files of a save were written (or none was): each room whose
  // rewrite was added holds it, or counts as unsaved.
  void SaveWritten(bool written);

  std::pair<int, int> m_FloorSize{0, 0};
  std::pair<int, int> m_GridSize{0, 0};
  std::vector<std::unique_ptr<Room>> m_Rooms;
  std::deque<Room*> m_RecentRooms;
  Room* m_CurrentRoom = nullptr;
  unsigned m_CameraId = 0;
  std::unordered_map<std::string, unsigned> m_RoomIndex;
  std::map<std::string, Biome> m_Biomes;
  std::string m_MainBiome;
  std::string m_CurrentBiome;
  bool m_KeepCurrentBiome = false;
  bool m_ForcedMainBiome = false;
  unsigned m_RoomCount = 0;
  unsigned m_RoomsUntilBoss = 6;
  // The rooms taking part in the archetype change under way, between its
  // two steps.
  std::vector<ArchetypeUser> m_ArchetypeUsers;
  // The rooms whose rewrites a save's change of files holds, each with the
  // form its file will hold, until the change is made.
  std::vector<std::pair<Room*, std::string>> m_SavedWrites;
  // The archetype hooks that carry archetype changes into the rooms,
  // installed for the manager's lifetime.
  std::unique_ptr<ArchetypeFollower> m_ArchetypeFollower;
};
