#include "rooms/RoomManager.h"

#include "core/FileChange.h"
#include "core/FilePlace.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/NameRule.h"
#include "core/ReadFailure.h"
#include "core/SingleInstance.h"
#include "core/TextFile.h"
#include "core/Utf8.h"
#include "engine/ArchetypeHooks.h"
#include "engine/ArchetypeManager.h"
#include "engine/FileWatcher.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "luabridge/ScriptError.h"
#include "platform/StopSignal.h"
#include "reflection/Registrar.h"
#include "reflection/Serializer.h"
#include "rooms/Room.h"
#include "rooms/RoomEditorHooks.h"
#include "rooms/RoomObjectNames.h"

#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

namespace fs = std::filesystem;

namespace
{
// An index from 0 to count - 1 drawn with the process-wide generator.
std::size_t DrawIndex(std::size_t count)
{
  std::uniform_int_distribution<std::size_t> distribution(0, count - 1);
  return distribution(Util::RandomGenerator());
}

const char* const kMainBiomes[] = {"Cave", "Ice", "Lava"};
const std::size_t kPickedRoomsKept = 3;
const std::size_t kAddedRoomsKept = 4;
const float kDifficultyBand = 1.5f;

Engine::SingleInstance<RoomManager> g_Instance;

RoomEditorHooks& Editor()
{
  return RoomEditorHooks::Installed();
}

const char* const kRoomFolder = "Rooms/";
const char* const kRoomExtension = ".txt";
const char* const kBiomeFile = "Biomes.txt";

bool UsesArchetype(const Room& room, unsigned archetypeId)
{
  const Util::PointerView<GameObject> prototypes = room.GetPrototypes();
  return std::any_of(prototypes.begin(), prototypes.end(), [archetypeId](const GameObject* object) {
    return object && object->GetArchetype() == archetypeId;
  });
}
}

RoomManager& RoomManager::Get()
{
  return g_Instance.Get();
}

bool RoomManager::Exists()
{
  return g_Instance.Exists();
}

void RoomManager::Destroy()
{
  g_Instance.Destroy();
}

// The archetype manager's hooks, answered by the room manager; installed for
// its lifetime.
class RoomManager::ArchetypeFollower final : public Engine::ArchetypeHooks
{
public:
  explicit ArchetypeFollower(RoomManager& rooms) : m_Rooms(rooms) {}

  void ArchetypeChanging(const Engine::ArchetypeChange& change) override
  {
    m_Rooms.PrepareArchetypeChange(change);
  }
  void ArchetypeChanged(const Engine::ArchetypeChange& change) override
  {
    m_Rooms.CarryArchetypeChange(change);
  }
  void ArchetypeArrived(const std::string& name, unsigned id) override
  {
    m_Rooms.TakeKeptObjects(name, id);
  }
  void ArchetypeRenaming(const std::string& oldName, const std::string& newName, unsigned id,
                         Util::FileChange& change) override
  {
    static_cast<void>(id);
    m_Rooms.AddArchetypeRename(oldName, newName, change);
  }
  void ArchetypeRenamed(const std::string& oldName, const std::string& newName,
                        unsigned id) override
  {
    m_Rooms.TakeArchetypeRename(oldName, newName, id);
  }
  void ArchetypeSaveWritten(bool written) override { m_Rooms.SaveWritten(written); }

private:
  RoomManager& m_Rooms;
  // Last, so that it ends first.
  Installation m_Installation{*this};
};

struct RoomManager::ArchetypeUser
{
  Room* room = nullptr;
  // Whether the room held unsaved changes before the archetype changed.
  bool holdsChanges = false;
  // The room's form against the archetype as it was.
  std::string form;
  // For a room with unsaved changes whose file a save may rewrite: what
  // its file holds, read against the archetype as it was (none when the
  // file does not read whole), and that room's form then.
  std::unique_ptr<Room> file;
  std::string fileForm;
};

RoomManager::RoomManager() : m_ArchetypeFollower(std::make_unique<ArchetypeFollower>(*this)) {}

RoomManager::~RoomManager()
{
  m_ArchetypeFollower.reset();
  if (FileWatcher::Exists())
    FileWatcher::Get().RemoveOwner(this);
  m_Rooms.clear();
}

const Meta::Data* RoomManager::GetType() const
{
  return &Meta::TypeOf<RoomManager>();
}

// ---- loading --------------------------------------------------------------------------

void RoomManager::Initialize()
{
  FileWatcher& watcher = FileWatcher::Get();
  watcher.AddFile(
    Util::File::GetDataDirectory() + kBiomeFile, true,
    [this](const std::string& path) { LoadBiomes(path); }, this);
  if (!m_Biomes.empty())
    m_CurrentBiome = m_Biomes.begin()->first;

  const std::string folder = Util::File::GetDataDirectory() + kRoomFolder;
  std::vector<std::string> files;
  Util::GetDataFiles(folder, files, true, "room file", kRoomExtension);
  // By room name, and of two files of one name (Arena.txt, Arena.old.txt)
  // the one named exactly after the room first, so that it is the one kept.
  std::stable_sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    const std::string nameA = Util::GetFileName(a);
    const std::string nameB = Util::GetFileName(b);
    return nameA != nameB ? nameA < nameB : a.size() < b.size();
  });
  for (const std::string& path : files)
  {
    // Each room is a step of the start, for a stop signal that waits.
    Platform::StopSignal::StartGoesOn();
    // A room's name is its file's name, and no word of any data file: any
    // name plays, as long as the editor can show it.
    if (!Util::IsUtf8(Util::GetFileName(path)))
    {
      EH_ERROR("The room file is left out: its name is not UTF-8 text (written in another code "
               "page), which the editor cannot show. Rename the file to a name of UTF-8 text "
               "and start the game again to bring the room back." +
               Util::PlaceText(Util::ShownText(path)));
      continue;
    }
    watcher.AddFile(
      path, false, [this](const std::string& file) { FileChanged(file); }, this);
    // The first load may write the file back in normalised form; the
    // watcher's reloads never write.
    LoadRoomFile(path, true);
  }

  if (!m_Rooms.empty() && m_Rooms.front())
  {
    SetCurrentRoom(m_Rooms.front()->GetName());
    Editor().ShowRoom(m_Rooms.front()->GetName(), 0);
  }
}

void RoomManager::LoadRoom(const std::string& path)
{
  LoadRoomFile(path, false);
}

void RoomManager::FileChanged(const std::string& path)
{
  const std::string name = Util::GetFileName(path);
  Room* room = GetRoom(name);
  // A room whose only difference from its file is that the file did not
  // read back (it was cut short) takes the file as it is now, as a room
  // without changes does.
  if (room && room->File().Path() == path && room->HoldsOwnChanges())
  {
    // A file that holds what the room took from it, or what the person
    // chose to keep the room's changes over, brings nothing new to ask
    // about (it was touched, or the change was seen before).
    if (room->File().Seen().StillHeld(path))
      return;
    // Loading the file would drop changes nobody saved: the editor asks
    // first (or keeps them); without one the file is loaded, and the log
    // says what was dropped.  A room kept is no longer what its file holds,
    // whatever it holds later, until it is saved or read again.
    if (Editor().HoldReload(name, path))
    {
      room->File().ChangedUnread();
      return;
    }
    EH_WARNING("The file of the room " + name +
               " changed on disk and is loaded again; the room's "
               "changes that were not saved are lost." +
               Util::PlaceText(path));
  }
  LoadRoom(path);
}

void RoomManager::LoadRoomFile(const std::string& path, bool mayRewrite)
{
  Editor().ReleaseFocus();

  auto room = std::make_unique<Room>();
  const std::string name = Util::GetFileName(path);
  // The room read before from this file, when there is one: a file that
  // does not read back keeps it as it is, and it counts as unsaved (the
  // next start would not find it so), so that Save writes it again.
  Room* const kept = [&]() -> Room* {
    Room* known = GetRoom(name);
    return known && known->File().Path() == path ? known : nullptr;
  }();
  const Util::ReadFailure failure = Util::ProbeRead(path);
  if (failure.Missing())
  {
    // A file that went away (or never came) leaves the catalogue as it is:
    // the room it held stays usable and can still be saved again.
    EH_WARNING("The room file cannot be read: " + path);
    if (kept)
    {
      kept->File().DoesNotReadBack();
      kept->File().Seen().Took(std::nullopt);
    }
    return;
  }
  auto known = m_RoomIndex.find(name);
  if (failure.Failed())
  {
    // A file that is there but cannot be read changes nothing either.
    EH_ERROR(Util::CannotRead("room file", path, failure) +
             (known == m_RoomIndex.end() ? "; the room " + name + " is left out of the rooms."
                                         : "; the room " + name + " read before is kept.") +
             Util::NewestBackupText(path));
    if (kept)
    {
      kept->File().DoesNotReadBack();
      kept->File().Seen().Forget();
    }
    return;
  }
  const std::string& knownPath = GetRoomPath(name);
  if (!knownPath.empty() && knownPath != path)
  {
    // Two files of one room name: the first keeps the name (and its
    // rewrites), the other is not loaded.
    EH_WARNING("The room files " + knownPath + " and " + path + " both hold the room \"" + name +
               "\"; " + knownPath + " is kept and " + path + " is not loaded.");
    return;
  }
  std::size_t stopLine = 0;
  const bool complete = room->LoadFromFile(path, mayRewrite, &stopLine);
  room->SetName(name);
  room->File().SetPath(path);

  if (known == m_RoomIndex.end() && !complete)
  {
    // An empty, binary or damaged file, or one with more than its room
    // block: reported, never rewritten, and left out of the catalogue, so
    // that the game cannot pick a room it does not hold.
    EH_ERROR("The room file could not be read whole; it is left out of the rooms and not "
             "rewritten." +
             Util::PlaceText(path, stopLine) + Util::NewestBackupText(path));
    return;
  }
  if (known != m_RoomIndex.end() && !complete)
  {
    // A reload of a file cut short (a write still in progress, a damaged
    // file) keeps the room that was read before; a complete write of the
    // file loads it again.
    EH_WARNING("The room file was not read to its end and is not loaded again: " + path);
    if (kept)
    {
      kept->File().DoesNotReadBack();
      kept->File().Seen().Took(room->File().Seen().Bytes());
    }
    return;
  }
  AwaitKeptArchetypes(*room);
  if (known == m_RoomIndex.end())
  {
    m_Rooms.push_back(std::move(room));
    m_RoomIndex[name] = static_cast<unsigned>(m_Rooms.size());
    return;
  }
  std::unique_ptr<Room>& slot = m_Rooms[known->second - 1];
  const std::unique_ptr<Room> old = std::move(slot);
  slot = std::move(room);
  if (m_CurrentRoom == old.get())
  {
    m_CurrentRoom = slot.get();
    // The recorded edits were made on the room as it was: applied to the
    // room read again they would write values it never had.  A reload is
    // a new room for the history, as loading another one is, and the
    // editor's view of the room shows the room read, whichever way the
    // file came to be read.
    Editor().CurrentRoomReadAgain();
  }
  Forget(old.get());
}

void RoomManager::Forget(const Room* room)
{
  if (!room)
    return;
  m_RecentRooms.erase(std::remove(m_RecentRooms.begin(), m_RecentRooms.end(), room),
                      m_RecentRooms.end());
  if (m_CurrentRoom == room)
    m_CurrentRoom = nullptr;
}

void RoomManager::LoadBiomes(const std::string& path)
{
  Util::Serializer reader;
  Util::ReadFailure failure;
  if (!reader.OpenRead(path, &failure))
  {
    // Without the file there is the one biome "Cave"; a file that is there
    // but cannot be read keeps the biomes read before.
    if (!failure.Missing())
      EH_ERROR(Util::CannotRead("biome file", path, failure) +
               (m_Biomes.empty() ? "; the one biome \"Cave\" stands in."
                                 : "; the biomes read before stay."));
    if (failure.Missing() || m_Biomes.empty())
    {
      m_Biomes.clear();
      m_Biomes["Cave"] = Biome();
    }
    return;
  }
  std::map<std::string, Biome> biomes;
  std::string name;
  while (reader.stream >> name)
  {
    if (name.compare(0, 2, "//") == 0)
    {
      std::string rest;
      std::getline(reader.stream, rest);
      continue;
    }
    Biome& biome = biomes[name];
    reader.ReadObject(biome);
    if (reader.stream.fail())
      break;
  }
  if (reader.ReadErrors() != 0)
  {
    // The reader reported the entry (file and line); the file is left out:
    // the biomes read before stay, or the one biome "Cave" without any.
    EH_ERROR("The biome file could not be read and is left out." + Util::PlaceText(path));
    if (m_Biomes.empty())
      m_Biomes["Cave"] = Biome();
    return;
  }
  m_Biomes = std::move(biomes);
}

// ---- the catalogue -------------------------------------------------------------------

void RoomManager::SetCurrentRoom(const std::string& name)
{
  Room* room = GetRoom(name);
  if (!room)
  {
    EH_ERROR("The room \"" + name + "\" doesn't exist!");
    return;
  }
  Editor().ClearHistory();
  Editor().ReleaseFocus();
  m_CurrentRoom = room;
  m_FloorSize = room->GetFloorSize();
  m_GridSize = {static_cast<int>(room->m_GridSize.x), static_cast<int>(room->m_GridSize.y)};
}

std::string RoomManager::NameRefusal(const std::string& name, const std::string& path) const
{
  return Util::NewNameRefusal(name, "A room", m_RoomIndex.count(name) != 0, path);
}

std::string RoomManager::NewRoomPath(const std::string& name)
{
  return Util::File::GetDataDirectory() + kRoomFolder + name + kRoomExtension;
}

bool RoomManager::Refuses(const std::string& name, const std::string& path,
                          std::string* refusal) const
{
  return Util::IsRefused(NameRefusal(name, path), name, "room", refusal);
}

bool RoomManager::NewRoom(const std::string& name, std::string* refusal)
{
  const std::string path = NewRoomPath(name);
  if (Refuses(name, path, refusal))
    return false;
  Util::CreateDirectories(path);
  if (!Room().WriteToFile(path))
  {
    EH_WARNING("New room: the file " + path + " could not be written");
    return false;
  }
  FileWatcher::Get().AddFile(
    path, true, [this](const std::string& file) { FileChanged(file); }, this);
  return m_RoomIndex.count(name) != 0;
}

bool RoomManager::CopyRoom(const std::string& sourcePath, const std::string& newName,
                           std::string* refusal)
{
  const std::string target = Util::PathBeside(sourcePath, newName);
  if (Refuses(newName, target, refusal))
    return false;
  // The copy is a new file holding the room file's bytes, written whole or
  // not at all.
  if (const std::string fault = Util::CopyWhole(
        sourcePath, target, "the copy of the room file " + sourcePath + " to " + target);
      !fault.empty())
  {
    EH_WARNING("Copy room: " + sourcePath + " could not be copied to " + target + fault);
    return false;
  }
  FileWatcher::Get().AddFile(
    target, true, [this](const std::string& file) { FileChanged(file); }, this);
  return m_RoomIndex.count(newName) != 0;
}

bool RoomManager::RenameRoom(const std::string& oldName, const std::string& newName,
                             std::string* refusal)
{
  auto known = m_RoomIndex.find(oldName);
  if (known == m_RoomIndex.end())
    return false;
  const unsigned index = known->second;
  const std::string oldPath = GetRoomPath(oldName);
  const std::string newPath = Util::PathBeside(oldPath, newName);
  if (Refuses(newName, newPath, refusal))
    return false;

  // The file moves after its backup, or stays as it is: a read-only file,
  // a folder that may not be written or a backup that cannot be taken
  // renames nothing, and an ERROR says why.
  Util::FileChange change("the rename of the room " + oldName + " to " + newName);
  change.Move(oldPath, newPath);
  const Util::FileChange::Result result = change.Apply();
  if (!result)
  {
    EH_ERROR(
      Util::NotMadeText("The room " + oldName + " is not renamed to " + newName + ": ", result));
    return false;
  }
  DeleteRoom(oldName, false);
  m_RoomIndex[newName] = index;
  FileWatcher::Get().RenameFile(oldPath, newPath);
  if (Room* room = m_Rooms[index - 1].get())
  {
    room->SetName(newName);
    room->File().SetPath(newPath);
  }
  return true;
}

bool RoomManager::DeleteRoom(const std::string& name, bool deleteFile)
{
  Room* const named = GetRoom(name);
  const std::string path = named ? named->File().Path() : std::string();
  if (deleteFile && !path.empty())
  {
    // The file goes only after its backup, and the room only with its file:
    // without either the room stays as it is, watched and listed.
    Util::FileChange change("the delete of the room " + name);
    change.Remove(path);
    const Util::FileChange::Result result = change.Apply();
    if (!result)
    {
      EH_ERROR(Util::NotMadeText("The room " + name + " is not deleted: ", result));
      return false;
    }
    FileWatcher::Get().RemoveFile(path);
  }

  auto known = m_RoomIndex.find(name);
  if (known != m_RoomIndex.end())
  {
    const unsigned index = known->second;
    if (deleteFile)
    {
      const std::unique_ptr<Room> room = std::move(m_Rooms[index - 1]);
      m_Rooms.erase(m_Rooms.begin() + (index - 1));
      for (auto& entry : m_RoomIndex)
        if (entry.second > index)
          --entry.second;
      Forget(room.get());
    }
    m_RoomIndex.erase(name);
  }
  return true;
}

const std::string& RoomManager::GetRoomPath(const std::string& name) const
{
  static const std::string none;
  const Room* room = GetRoom(name);
  return room ? room->File().Path() : none;
}

void RoomManager::GetRoomNames(std::vector<const char*>& names) const
{
  for (const Room* room : GetRooms())
    if (room)
      names.push_back(room->GetName().c_str());
}

Room* RoomManager::GetRoom(const std::string& name) const
{
  const unsigned index = GetRoomIndex(name);
  return index == 0 || index > m_Rooms.size() ? nullptr : m_Rooms[index - 1].get();
}

unsigned RoomManager::GetRoomIndex(const std::string& name) const
{
  auto it = m_RoomIndex.find(name);
  return it == m_RoomIndex.end() ? 0u : it->second;
}

Room* RoomManager::OwningRoom(const GameObject* object) const
{
  for (Room* room : GetRooms())
  {
    if (!room)
      continue;
    const Util::PointerView<GameObject> prototypes = room->GetPrototypes();
    if (std::find(prototypes.begin(), prototypes.end(), object) != prototypes.end())
      return room;
  }
  return nullptr;
}

// ---- biomes ---------------------------------------------------------------------------

Math::Color RoomManager::GetCurrentBiomeColor() const
{
  auto it = m_Biomes.find(m_CurrentBiome);
  return it == m_Biomes.end() ? Math::Color(0.0f, 0.0f, 0.0f, 1.0f) : it->second.m_RoomColor;
}

void RoomManager::GetBiomeNames(std::vector<const char*>& names) const
{
  for (const auto& entry : m_Biomes)
    names.push_back(entry.first.c_str());
}

void RoomManager::SetBiome(const std::string& name)
{
  m_ForcedMainBiome = true;
  m_MainBiome = name;
}

// ---- the run --------------------------------------------------------------------------

void RoomManager::AddToOldRoomList(const std::string& name)
{
  Room* room = GetRoom(name);
  if (!room)
    return;
  m_RecentRooms.push_back(room);
  if (m_RecentRooms.size() > kAddedRoomsKept)
    m_RecentRooms.pop_front();
}

std::vector<Room*> RoomManager::NearestRooms(bool bossRooms, bool skipRecent) const
{
  float best = std::numeric_limits<float>::max();
  std::vector<Room*> candidates;
  for (Room* room : GetRooms())
  {
    if (!room || room->m_BossRoom != bossRooms)
      continue;
    if (skipRecent &&
        std::find(m_RecentRooms.begin(), m_RecentRooms.end(), room) != m_RecentRooms.end())
      continue;
    const float distance = std::fabs(m_Difficulty - room->m_Difficulty);
    if (!(distance <= best))
      continue;
    if (std::fabs(distance - best) >= kDifficultyBand)
    {
      candidates.clear();
      best = distance;
    }
    candidates.push_back(room);
  }
  return candidates;
}

void RoomManager::MakePickedRoomCurrent(Room* room)
{
  // The editor's undo records and the room object it shows belong to the
  // room shown before: applied now they would reach a room that is not on
  // screen (or, by index, the wrong objects of this one).
  Editor().ClearHistory();
  Editor().ReleaseFocus();
  m_CurrentRoom = room;
}

void RoomManager::PickRoom()
{
  if (m_RoomCount == m_RoomsUntilBoss)
  {
    PickBossRoom();
    return;
  }
  std::vector<Room*> candidates = NearestRooms(false, true);
  if (candidates.empty() && !m_RecentRooms.empty())
  {
    EH_WARNING("PickRoom: every room is among the recent rooms; the recent rooms are ignored");
    candidates = NearestRooms(false, false);
  }
  if (candidates.empty())
  {
    EH_WARNING(
      "PickRoom: the catalogue holds no room that is not a boss room; the current room stays");
    return;
  }
  MakePickedRoomCurrent(candidates[DrawIndex(candidates.size())]);
  m_RecentRooms.push_back(m_CurrentRoom);
  while (m_RecentRooms.size() > kPickedRoomsKept)
    m_RecentRooms.pop_front();
}

void RoomManager::PickBossRoom()
{
  const std::vector<Room*> candidates = NearestRooms(true, false);
  if (candidates.empty())
  {
    EH_WARNING("PickRoom: the catalogue holds no boss room; the current room stays");
    return;
  }
  MakePickedRoomCurrent(candidates[DrawIndex(candidates.size())]);
}

void RoomManager::PickRandomRoom()
{
  if (m_Rooms.size() == 1)
    return;
  const Util::PointerView<Room> rooms = GetRooms();
  const bool another = std::any_of(
    rooms.begin(), rooms.end(), [this](const Room* room) { return room && room != m_CurrentRoom; });
  if (!another)
  {
    EH_WARNING("PickRandomRoom: the catalogue holds no other room; the current room stays");
    return;
  }
  Room* room = nullptr;
  while (!room || room == m_CurrentRoom)
    room = rooms[DrawIndex(rooms.size())];
  MakePickedRoomCurrent(room);
}

void RoomManager::PickRandomMainBiome()
{
  if (m_ForcedMainBiome)
  {
    m_ForcedMainBiome = false;
    return;
  }
  m_MainBiome = kMainBiomes[DrawIndex(std::size(kMainBiomes))];
}

void RoomManager::PickRandomBiome()
{
  if (m_KeepCurrentBiome)
  {
    m_KeepCurrentBiome = false;
    return;
  }
  std::vector<const std::string*> candidates;
  for (const auto& entry : m_Biomes)
    if (entry.first.compare(0, m_MainBiome.size(), m_MainBiome) == 0)
      candidates.push_back(&entry.first);
  if (candidates.empty())
  {
    EH_WARNING("PickRandomBiome: no biome's name begins with \"" + m_MainBiome +
               "\"; the current biome stays");
    return;
  }
  m_CurrentBiome = *candidates[DrawIndex(candidates.size())];
}

void RoomManager::SetRoomsUntilBoss(unsigned count)
{
  m_RoomsUntilBoss = count;
  m_RoomCount = 0;
}

// ---- archetype edits ------------------------------------------------------------------

bool RoomManager::WriteRoomFile(const std::string& path, const Room& content)
{
  if (path.empty())
    return false;
  // A failed or refused write has reported itself, with the reason.
  return content.WriteToFile(path, Util::Backup::Take);
}

bool RoomManager::RewriteRoomFile(const Room& room)
{
  return WriteRoomFile(room.File().Path(), room);
}

void RoomManager::SaveRoom(const Room& room)
{
  const std::string& path = room.File().Path();
  std::error_code error;
  if (path.empty() || (!room.HasUnsavedChanges() && std::filesystem::exists(path, error)))
    return;
  RewriteRoomFile(room);
}

std::vector<const Room*> RoomManager::GetUnsavedRooms() const
{
  std::vector<const Room*> unsaved;
  for (const Room* room : GetRooms())
    if (room && !room->File().Path().empty() && room->HasUnsavedChanges())
      unsaved.push_back(room);
  return unsaved;
}

std::optional<std::string> RoomManager::FileForm(const Room& room) const
{
  Room read;
  if (room.File().Path().empty() || !read.LoadFromFile(room.File().Path(), false))
    return std::nullopt;
  read.SetName(room.GetName());
  return read.SavedForm();
}

void RoomManager::PrepareArchetypeChange(const Engine::ArchetypeChange& change)
{
  using Cause = Engine::ArchetypeChange::Cause;
  m_ArchetypeUsers.clear();
  const unsigned id = change.Id();
  for (Room* room : GetRooms())
  {
    if (!room)
      continue;
    // A room takes part when it uses the archetype, or (for a save) when
    // its file names it; whether a room holds unsaved changes costs a
    // whole write of it, so it is asked only of rooms that may take part.
    const bool uses = UsesArchetype(*room, id);
    if (!uses && change.cause != Cause::Saved)
      continue;
    ArchetypeUser user;
    user.room = room;
    user.holdsChanges = room->HasUnsavedChanges();
    // A save may rewrite the file of a room with unsaved changes: what the
    // file holds is read now, while the archetype is as the file states
    // its objects against.
    const std::string& path = room->File().Path();
    std::string bytes;
    const bool readsFile = change.cause == Cause::Saved && user.holdsChanges && !path.empty() &&
                           Util::ReadFileBytes(path, bytes);
    const std::string text = readsFile ? Util::TextOfFileBytes(bytes) : std::string();
    const bool fileNamesIt =
      readsFile && RoomObjectNames::Count(text, change.before.GetName()) != 0;
    if (!uses && !fileNamesIt)
      continue;
    user.form = room->SavedForm();
    if (readsFile)
    {
      auto file = std::make_unique<Room>();
      if (file->ReadFromText(text, path))
      {
        file->File().SetPath(path);
        file->File().Seen().Took(std::move(bytes));
        file->SetName(room->GetName());
        user.fileForm = file->SavedForm();
        user.file = std::move(file);
      }
    }
    m_ArchetypeUsers.push_back(std::move(user));
  }
}

void RoomManager::CarryArchetypeChange(const Engine::ArchetypeChange& change)
{
  std::vector<ArchetypeUser> users = std::move(m_ArchetypeUsers);
  m_ArchetypeUsers.clear();
  // Each room file this writes is a change of its own, or a step of the
  // save's change: neither is read back as a change made outside.
  for (ArchetypeUser& user : users)
    FollowArchetypeChange(user, change);
  Editor().FollowArchetype(change.diffs, change.before, change.after);
}

void RoomManager::FollowArchetypeChange(ArchetypeUser& user, const Engine::ArchetypeChange& change)
{
  Room& room = *user.room;
  const std::string& path = room.File().Path();
  const unsigned id = change.Id();

  if (change.cause == Engine::ArchetypeChange::Cause::ReadAgain)
  {
    // A room without unsaved changes is what its file gives now.
    if (!user.holdsChanges && !path.empty())
    {
      Room read;
      if (read.LoadFromFile(path, false) && room.TakeObjectsOf(read))
      {
        room.File().Read();
        room.File().Seen().Took(read.File().Seen().Bytes());
        return;
      }
    }
    // A room with unsaved changes keeps them; its objects become what their
    // own entries give with the new archetype, as its file would give them.
    TakeObjectsFromForm(room, user.form, id);
    if (path.empty())
      return;
    if (const std::optional<std::string> form = user.holdsChanges ? FileForm(room) : std::nullopt)
      room.File().Holds(*form);
    else
      // The file no longer gives the room's objects (cut short, gone, or
      // changed on disk): the room keeps them and counts as unsaved.
      room.File().DoesNotReadBack();
    return;
  }

  // Saved in the editor: the objects keep what they showed where they state
  // it, the file follows the same way (never with unsaved changes), and
  // it is written only when its text changes.
  room.FollowArchetype(change.diffs, change.before, change.after);
  if (path.empty())
    return;
  if (!user.holdsChanges)
  {
    if (room.SavedForm() != user.form && !WriteFollowing(change, room, room))
      room.File().DoesNotReadBack();
    return;
  }
  if (!user.file)
  {
    EH_WARNING("The room " + room.GetName() + " takes the change of the archetype " +
               change.after.GetName() +
               ", but its file does not read whole and is not rewritten; the room counts as "
               "unsaved until it is saved." +
               Util::PlaceText(path));
    room.File().DoesNotReadBack();
    return;
  }
  user.file->FollowArchetype(change.diffs, change.before, change.after);
  std::string form = user.file->SavedForm();
  const bool rewrites = form != user.fileForm;
  if (rewrites && !WriteFollowing(change, room, *user.file))
  {
    room.File().DoesNotReadBack();
    return;
  }
  // Written with the save's other files, the room holds it once they are.
  if (rewrites && change.files)
    return;
  if (rewrites)
    room.File().Wrote(std::move(form));
  else
    room.File().Holds(std::move(form));
}

bool RoomManager::WriteFollowing(const Engine::ArchetypeChange& change, Room& room,
                                 const Room& content)
{
  const std::string& path = room.File().Path();
  if (!change.files)
    return WriteRoomFile(path, content);
  // Added to the save's change: what the file will hold is the room's once
  // every file of the change is written (SaveWritten).
  Util::Serializer writer;
  writer.OpenWriteText(path);
  content.WriteStream(writer);
  // A text that would hold a zero byte (a name a script gave) is not saved,
  // as the room's own write refuses it: the room counts as unsaved.
  Util::MadeText made = writer.Made();
  if (!made.refusal.empty())
  {
    EH_ERROR(made.refusal);
    return false;
  }
  // The text written is the form the file will hold; it is written only
  // while the file holds the bytes the content was read from.
  change.files->Write(path, made.text);
  content.File().Seen().ExpectIn(*change.files, path);
  m_SavedWrites.emplace_back(&room, std::move(made.text));
  return true;
}

void RoomManager::SaveWritten(bool written)
{
  std::vector<std::pair<Room*, std::string>> writes = std::move(m_SavedWrites);
  m_SavedWrites.clear();
  for (auto& [room, form] : writes)
  {
    if (written)
      room->File().Wrote(std::move(form));
    else
      // Its file still holds the room as it was before the archetype
      // changed, which its objects followed: the room counts as unsaved.
      room->File().DoesNotReadBack();
  }
}

void RoomManager::TakeObjectsFromForm(Room& room, const std::string& form, unsigned archetypeId)
{
  Room read;
  read.ReadFromText(form, room.File().Path());
  room.TakeObjectsOf(read, archetypeId);
}

std::vector<const Room*> RoomManager::RoomsNamingArchetype(const std::string& name) const
{
  std::vector<const Room*> naming;
  for (const Room* room : GetRooms())
  {
    std::string text;
    if (room && !room->File().Path().empty() && Util::ReadTextFile(room->File().Path(), text) &&
        RoomObjectNames::Count(text, name) != 0)
      naming.push_back(room);
  }
  return naming;
}

std::vector<std::pair<const Room*, std::size_t>> RoomManager::RoomsKeepingObjectsOf(
  const std::string& name) const
{
  std::vector<std::pair<const Room*, std::size_t>> keeping;
  for (const Room* room : GetRooms())
    if (room)
      if (const std::size_t count = room->CountKeptObjects(name))
        keeping.emplace_back(room, count);
  return keeping;
}

void RoomManager::TakeKeptObjects(const std::string& name, unsigned archetypeId)
{
  const GameObject* archetype = Engine::ArchetypeManager::Get().GetFileArchetype(archetypeId);
  if (!archetype)
    return;
  for (Room* room : GetRooms())
  {
    if (!room || room->CountKeptObjects(name) == 0)
      continue;
    // Asked before the objects change: a room that held what its file
    // holds holds it still (the file, read now, gives the objects taken).
    // A file that no longer reads back (gone, unreadable, cut short) still
    // does not: nothing here wrote or read it.
    const bool ownChanges = room->HoldsOwnChanges();
    const std::size_t keptAside = room->GetUnknownObjects().size();
    room->TakeKeptObjects(name, *archetype);
    if (!ownChanges)
      room->File().FormChanged(room->SavedForm());
    else
      // What its file holds, read now, is another room than the one
      // compared with before: the room counts as unsaved until it is saved.
      room->File().ChangedUnread();
    if (room == m_CurrentRoom)
      Editor().KeptObjectsTookArchetype(name, room->GetUnknownObjects().size() != keptAside);
  }
}

void RoomManager::AwaitKeptArchetypes(const Room& room)
{
  Engine::ArchetypeManager& archetypes = Engine::ArchetypeManager::Get();
  for (const UnknownArchetypeObject& kept : room.GetUnknownObjects())
    archetypes.AwaitArchetype(kept.archetype);
}

std::vector<std::pair<const Room*, std::size_t>> RoomManager::RoomsUsingArchetype(
  unsigned archetypeId) const
{
  std::vector<std::pair<const Room*, std::size_t>> users;
  for (const Room* room : GetRooms())
  {
    if (!room)
      continue;
    const Util::PointerView<GameObject> prototypes = room->GetPrototypes();
    const auto count = static_cast<std::size_t>(
      std::count_if(prototypes.begin(), prototypes.end(), [archetypeId](const GameObject* object) {
        return object && object->GetArchetype() == archetypeId;
      }));
    if (count != 0)
      users.emplace_back(room, count);
  }
  return users;
}

void RoomManager::AddArchetypeRename(const std::string& oldName, const std::string& newName,
                                     Util::FileChange& change) const
{
  // The room files that name the archetype are rewritten with that name
  // changed and nothing else; the other files are not touched.  A file that
  // cannot be read may name it: the change is refused then.
  for (const Room* room : GetRooms())
  {
    if (!room || room->File().Path().empty())
      continue;
    const std::string& path = room->File().Path();
    std::error_code error;
    // A file that is not there names nothing.
    if (!fs::exists(path, error) && !error)
      continue;
    std::string bytes;
    if (!Util::ReadFileBytes(path, bytes))
    {
      change.Refuse(path, "The file of the room " + room->GetName() + " (" + path +
                            ") could not be read, and may name it.");
      continue;
    }
    // Written only while the file holds the bytes read here: a save made
    // by another program meanwhile refuses the rename rather than be lost.
    if (RoomObjectNames::Count(bytes, oldName) != 0)
      change.Rewrite(path, bytes, RoomObjectNames::Rename(bytes, oldName, newName));
  }
  RefuseForLeftOutRooms(oldName, change);
}

void RoomManager::RefuseForLeftOutRooms(const std::string& oldName, Util::FileChange& change) const
{
  // A room file left out of the rooms (it did not read whole, it could not
  // be read, another file holds its room) is not rewritten: mended later,
  // it would name an archetype that is gone.  One that may name the
  // archetype refuses the rename, naming it.
  std::vector<std::string> files;
  Util::GetDataFiles(Util::File::GetDataDirectory() + kRoomFolder, files, true, "room file",
                     kRoomExtension);
  for (const std::string& path : files)
  {
    const Room* room = GetRoom(Util::GetFileName(path));
    if (room && room->File().Path() == path)
      continue;
    std::string bytes;
    if (!Util::ReadFileBytes(path, bytes))
      change.Refuse(path, "The room file " + path +
                            " is left out of the rooms and could not be read: it may name the "
                            "archetype " +
                            oldName +
                            ". Mend it, or move it out of the rooms' folder, and rename "
                            "the archetype again.");
    else if (RoomObjectNames::Count(bytes, oldName) != 0)
      change.Refuse(path, "The room file " + path +
                            " is left out of the rooms (it does not read whole, or another file "
                            "holds its room) and names the archetype " +
                            oldName +
                            ". Mend it, or move it out of the rooms' folder, and rename "
                            "the archetype again.");
  }
}

void RoomManager::TakeArchetypeRename(const std::string& oldName, const std::string& newName,
                                      unsigned archetypeId)
{
  // Every object of the archetype takes the new name, and every room the
  // name in the form its file holds; unsaved changes stay unsaved.
  for (Room* room : GetRooms())
  {
    if (!room)
      continue;
    for (GameObject* object : room->GetPrototypes())
      if (object && object->GetArchetype() == archetypeId)
        object->SetName(newName);
    if (const std::string* form = room->File().Form())
      room->File().FormChanged(RoomObjectNames::Rename(*form, oldName, newName));
    // The rename rewrote the file from what it held, that name changed.
    Util::SeenBytes& seen = room->File().Seen();
    if (seen.Known() && seen.Bytes() && RoomObjectNames::Count(*seen.Bytes(), oldName) != 0)
    {
      std::string renamed = RoomObjectNames::Rename(*seen.Bytes(), oldName, newName);
      if (seen.OverNewer())
        seen.KeepOver(std::move(renamed));
      else
        seen.Took(std::move(renamed));
    }
  }
  // What the rooms kept of the new name (objects of an archetype of that
  // name deleted before) takes the archetype, as their files name it.
  TakeKeptObjects(newName, archetypeId);
}

// ---- the editor's view of the current room --------------------------------------------

unsigned RoomManager::GetObjectIndex(GameObject* preview) const
{
  return Editor().GetObjectIndex(preview);
}

GameObject* RoomManager::GetEditorObject(unsigned index) const
{
  return Editor().GetEditorObject(index);
}

void RoomManager::SetFocusedObject(GameObject* object, unsigned index)
{
  Editor().SetFocusedObject(object, index);
}

void RoomManager::AddSelectedObject(GameObject* object, unsigned index)
{
  Editor().AddSelectedObject(object, index);
}

void RoomManager::UnselectObjects()
{
  Editor().UnselectObjects();
}

// ---- script functions -------------------------------------------------------------------

void RoomManager::ScriptClearEditorObjects()
{
  Editor().ClearEditorObjects();
}

void RoomManager::ScriptSetCurrentRoom(const std::string& name)
{
  RoomManager& manager = Get();
  if (!manager.GetRoom(name))
    throw luabridge::ScriptError("RoomManager.SetCurrentRoom: the room \"" + name +
                                 "\" doesn't exist! The current room stays.");
  manager.SetCurrentRoom(name);
}

Room* RoomManager::ScriptGetCurrentRoom()
{
  return Get().GetCurrentRoom();
}

void RoomManager::ScriptLoadRoomEditor()
{
  Editor().LoadRoomEditor();
}

void RoomManager::CreateCurrentEditableRoom()
{
  Editor().CreateCurrentEditableRoom();
}

void RoomManager::UpdateCurrentRoom()
{
  Editor().UpdateCurrentRoom();
}

void RoomManager::SetCamera(unsigned id)
{
  Get().m_CameraId = id;
}

void RoomManager::CreateCurrentRoom()
{
  Room* room = Get().GetCurrentRoom();
  if (!room)
  {
    EH_WARNING("CreateCurrentRoom: there is no current room to build");
    return;
  }
  room->Create();
}

void RoomManager::ScriptPickRandomRoom()
{
  Get().PickRandomRoom();
}

RoomManager* RoomManager::GetInstance()
{
  return &Get();
}

// The script class's names keep this order.  Building rooms for play, the
// room editor's per-frame editing and the choice of the next room and biome
// take their places (marked below) when they are built.
template <>
void Meta::Register<RoomManager>(Meta::Data& record)
{
  Meta::Registrar<RoomManager> r(record, "RoomManager",
                                 Meta::DerivedClassInfoNoCopyConstructor<RoomManager>::Instance());
  r.ValueHandler();
  r.Category("Rooms");
  r.AddStaticMethod("CreateCurrentRoom", &RoomManager::CreateCurrentRoom).SetExpose();
  r.AddStaticMethod("CreateCurrentEditableRoom", &RoomManager::CreateCurrentEditableRoom)
    .SetExpose();
  r.AddStaticMethod("UpdateCurrentRoom", &RoomManager::UpdateCurrentRoom).SetExpose();
  r.AddStaticMethod("ClearEditorObjects", &RoomManager::ScriptClearEditorObjects).SetExpose();
  r.AddStaticMethod("PickRandomRoom", &RoomManager::ScriptPickRandomRoom).SetExpose();
  r.AddStaticMethod("SetCurrentRoom", &RoomManager::ScriptSetCurrentRoom).SetExpose();
  r.AddStaticMethod("GetCurrentRoom", &RoomManager::ScriptGetCurrentRoom).SetExpose();
  r.AddStaticMethod("LoadRoomEditor", &RoomManager::ScriptLoadRoomEditor).SetExpose();
  r.AddStaticMethod("SetCamera", &RoomManager::SetCamera).SetExpose();
  r.AddStaticMethod("Get", &RoomManager::GetInstance).SetExpose();
  r.AddMethod("PickRandomMainBiome", &RoomManager::PickRandomMainBiome).SetExpose();
  r.AddMethod("PickRandomBiome", &RoomManager::PickRandomBiome).SetExpose();
  r.AddMethod("SetBiome", &RoomManager::SetBiome).SetExpose();
  r.AddMethod("PickRoom", &RoomManager::PickRoom).SetExpose();
  r.AddMethod("ClearOldRooms", &RoomManager::ClearOldRooms).SetExpose();
  r.AddMethod("AddToOldRoomList", &RoomManager::AddToOldRoomList).SetExpose();
  r.AddMethod("SetRoomsUntilBoss", &RoomManager::SetRoomsUntilBoss).SetExpose();
  r.AddMethod("GetRoomsUntilBoss", &RoomManager::GetRoomsUntilBoss).SetExpose();
  r.AddMethod("GetCurrentRoomCount", &RoomManager::GetCurrentRoomCount).SetExpose();
  r.AddMethod("IncrementRoomCount", &RoomManager::IncrementRoomCount).SetExpose();
  r.AddMethod("GetObjectIndex", &RoomManager::GetObjectIndex).SetExpose();
  r.AddMethod("GetEditorObject", &RoomManager::GetEditorObject).SetExpose();
  r.AddMethod("SetFocusedObject", &RoomManager::SetFocusedObject).SetExpose();
  r.AddMethod("AddSelectedObject", &RoomManager::AddSelectedObject).SetExpose();
  r.AddMethod("UnselectObjects", &RoomManager::UnselectObjects).SetExpose();
  r.AddMethod("GetCurrentBiomeName", &RoomManager::GetCurrentBiomeName).SetExpose();
  r.AddMember("m_Difficulty", &RoomManager::m_Difficulty).SetExpose().SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}
