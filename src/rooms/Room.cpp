#include "rooms/Room.h"

#include "core/FileChange.h"
#include "core/FilePlace.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/TextFile.h"
#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "math/MathText.h"
#include "reflection/Registrar.h"
#include "reflection/Serializer.h"
#include "rooms/RoomManager.h"
#include "rooms/RoomObjectNames.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace
{
// The entries of a room file in the order in which they are written: the
// data members, then the properties.
const char* const kMemberOrder[] = {"Difficulty", "GridSize", "BiomeOverride", "PitDepth",
                                    "BossRoom"};
const char* const kPropertyOrder[] = {"RoomFloor", "Objects"};

constexpr unsigned kNoIndex = std::numeric_limits<unsigned>::max();

// The cell that a grid coordinate (counted in cells from the low edge of
// cell 0) falls in: rounded down, so that anything before the low edge lies
// before cell 0.  Far outside any grid it is kept within what an int holds.
int GridCell(float coordinate)
{
  constexpr float kFar = 1.0e9f;
  if (!(std::fabs(coordinate) < kFar))
    return coordinate > 0.0f ? static_cast<int>(kFar) : -static_cast<int>(kFar);
  return static_cast<int>(std::floor(coordinate));
}

// The cell index that a grid coordinate falls in, or kNoIndex for anything
// that does not land in [0, count).
unsigned CellIndex(float coordinate, std::size_t count)
{
  const int cell = GridCell(coordinate);
  if (cell < 0 || static_cast<std::size_t>(cell) >= count)
    return kNoIndex;
  return static_cast<unsigned>(cell);
}

// True for a cell size that lays the grid out: both sides above zero.
bool IsCellSize(const Math::Vector2D& size)
{
  const float largest = std::numeric_limits<float>::max();
  return size.x > 0.0f && size.y > 0.0f && size.x <= largest && size.y <= largest;
}

// A coordinate rounded for the ray walk, kept within a range that an int holds.
int RayCell(float coordinate)
{
  const float limit = 1.0e9f;
  if (std::isnan(coordinate))
    return 0;
  return static_cast<int>(std::round(std::clamp(coordinate, -limit, limit)));
}
}

Room::Room() = default;

Room::~Room()
{
  m_Objects.clear();
}

const Meta::Data* Room::GetType() const
{
  return &Meta::TypeOf<Room>();
}

// ---- files ---------------------------------------------------------------------------

bool Room::LoadFromFile(const std::string& path, bool mayRewrite, std::size_t* stopLine)
{
  // The file is read once: the reader and the check of its block share it,
  // and its bytes are kept, so that a save writes only over a file that
  // still holds them.
  std::string bytes;
  if (!Util::ReadFileBytes(path, bytes))
    return false;
  const bool complete = ReadText(Util::TextOfFileBytes(bytes), path, stopLine);
  m_File.Seen().Took(std::move(bytes));

  if (Util::RemoveFileErrors() && complete && mayRewrite && Util::IsRewritableDataFile(path))
  {
    // The normalised rewrite drops what the reader skipped; the old text goes
    // to the backups first, and without a backup there is no rewrite.  A
    // failed write has reported itself, with the reason.
    WriteToFile(path, Util::Backup::Take);
  }
  return complete;
}

bool Room::ReadFromText(const std::string& text, const std::string& name)
{
  return ReadText(text, name, nullptr);
}

bool Room::ReadText(const std::string& text, const std::string& name, std::size_t* stopLine)
{
  auto reader = std::make_unique<Util::Serializer>();
  reader->OpenReadText(text, name);
  // What the room held before is no saved form of what it reads now.
  m_File.ChangedUnread();
  const Util::BlockPlace place =
    reader->ReadNotedObject(static_cast<void*>(this), Meta::TypeOf<Room>());
  // A file without a floor entry reads like one with an empty floor block,
  // so that the room written from it reads back to the same room.
  if (m_RoomFloor.m_RoomVec.empty())
    SetRoomFloor(m_RoomFloor);
  // A cell size of zero (or below) would lay every cell on one spot, or the
  // grid out backwards: the room keeps the default size instead.
  if (!IsCellSize(m_GridSize))
  {
    std::ostringstream size;
    Math::Write(size, m_GridSize);
    EH_ERROR("The room's GridSize " + size.str() +
             " is no cell size: both values must be above 0. The room uses { 1 1 }." +
             Util::PlaceText(place.Entry("GridSize")));
    m_GridSize = Math::Vector2D(1.0f, 1.0f);
  }
  // Whole: the block read without a report, and nothing but blanks and
  // comments after it (a second block, text, UTF-16 or random bytes are not).
  // A value that names nothing (a misspelt enumeration value) was reported
  // and its entry keeps its value; the room is whole without it.
  const bool complete = !reader->stream.fail() && reader->ReadErrors() == reader->ValueErrors() &&
                        RoomObjectNames::ClosesItsBlock(text) && reader->ReadToEnd();
  if (stopLine)
    *stopLine = reader->ReadLineNumber();
  reader->Close();
  // The room holds what the text holds, as far as it took it: the changes
  // made from here on are the unsaved ones.  The saved form is taken before
  // the first of them (KeepSavedForm), not here.
  m_File.Read();
  return complete;
}

void Room::WriteStream(Util::Serializer& serializer) const
{
  const Meta::Data& record = Meta::TypeOf<Room>();
  void* self = const_cast<Room*>(this);
  serializer.stream << '\n';
  serializer.Indent();
  serializer.stream << "{\n";
  ++serializer.depth;
  for (const char* name : kMemberOrder)
    if (const Meta::Member* member = record.GetMember(name))
      member->Serialize(self, serializer);
  for (const char* name : kPropertyOrder)
    if (const Meta::Property* property = record.GetProperty(name))
      property->Serialize(self, serializer);
  --serializer.depth;
  serializer.Indent();
  serializer.stream << '}';
}

bool Room::WriteToFile(const std::string& path, Util::Backup backup) const
{
  // The text written is the saved form: kept here rather than written
  // again.  A room whose text would hold a zero byte (a name a script gave)
  // is not saved (Serializer::Made).  A file that no longer holds the bytes
  // the room took from it (another program or game saved it since) is not
  // written over, unless the person chose to keep the room's changes over
  // it.
  std::string written;
  Util::FileChange change("the save of the room " + m_Name);
  change.Write(
    path,
    [&] {
      Util::Serializer writer;
      writer.OpenWriteText(path);
      WriteStream(writer);
      Util::MadeText made = writer.Made();
      written = made.text;
      return made;
    },
    backup);
  const bool itsFile = path == m_File.Path();
  if (itsFile)
    m_File.Seen().ExpectIn(change, path);
  const Util::FileChange::Result result = change.Apply();
  if (!result)
  {
    EH_ERROR(result.reason);
    return false;
  }
  if (m_File.Seen().OverNewer() && itsFile)
    Util::SayWrittenOverNewer(path, result);
  m_File.Wrote(std::move(written));
  return true;
}

std::string Room::SavedForm() const
{
  Util::Serializer writer;
  writer.OpenWriteText(m_Name);
  WriteStream(writer);
  return writer.GetText();
}

void Room::KeepSavedForm()
{
  m_File.KeepForm([this] { return SavedForm(); });
}

bool Room::HasUnsavedChanges() const
{
  return m_File.HasUnsavedChanges([this] { return SavedForm(); });
}

bool Room::HoldsOwnChanges() const
{
  return m_File.HoldsOwnChanges([this] { return SavedForm(); });
}

void Room::FollowArchetype(const std::vector<GameObject::ComponentDiff>& diffs,
                           const GameObject& before, const GameObject& after)
{
  for (const std::unique_ptr<GameObject>& object : m_Objects)
    if (object)
      object->ApplyArchetypeChange(diffs, before, after);
}

bool Room::TakeObjectsOf(Room& read, unsigned onlyArchetype)
{
  const auto pairs = [](const std::unique_ptr<GameObject>& mine,
                        const std::unique_ptr<GameObject>& theirs) {
    return mine && theirs && mine->GetArchetype() == theirs->GetArchetype();
  };
  if (!std::equal(m_Objects.begin(), m_Objects.end(), read.m_Objects.begin(), read.m_Objects.end(),
                  pairs))
    return false;
  for (std::size_t i = 0; i < m_Objects.size(); ++i)
    if (onlyArchetype == 0 || m_Objects[i]->GetArchetype() == onlyArchetype)
      m_Objects[i]->TakeComponentsOf(*read.m_Objects[i]);
  m_Unknown = read.m_Unknown;
  return true;
}

// ---- the saved floor -----------------------------------------------------------------

RoomData& Room::RoomFloorForEditing()
{
  KeepSavedForm();
  return m_RoomFloor;
}

void Room::SetRoomFloor(const RoomData& value)
{
  KeepSavedForm();
  if (!value.m_RoomVec.empty() && !value.m_RoomVec.front().empty())
  {
    m_RoomFloor = value;
    return;
  }
  m_RoomFloor.m_RoomVec.assign(10, std::vector<int>(10, Tile::Wall));
}

bool Room::SetTile(int x, unsigned y, unsigned value)
{
  if (x < 0 || y >= m_RoomFloor.m_RoomVec.size())
    return false;
  std::vector<int>& row = m_RoomFloor.m_RoomVec[y];
  if (static_cast<unsigned>(x) >= row.size())
    return false;
  int& tile = row[static_cast<unsigned>(x)];
  if (tile == static_cast<int>(value))
    return false;
  KeepSavedForm();
  tile = static_cast<int>(value);
  return true;
}

std::pair<int, int> Room::GetFloorSize() const
{
  const auto& rows = m_RoomFloor.m_RoomVec;
  const int columns = rows.empty() ? 0 : static_cast<int>(rows.front().size());
  return {columns, static_cast<int>(rows.size())};
}

std::pair<int, int> Room::GetRoomToGrow() const
{
  const std::pair<int, int> size = GetFloorSize();
  const int limit = static_cast<int>(RoomData::kMaxSide);
  return {std::max(0, limit - size.first), std::max(0, limit - size.second)};
}

Math::Vector3D Room::GetGridOrigin() const
{
  const auto& rows = m_RoomFloor.m_RoomVec;
  if (rows.empty())
    return Math::Vector3D(0.0f, 0.0f, 0.0f);
  const float columns = static_cast<float>(rows.front().size());
  const float rowCount = static_cast<float>(rows.size());
  return Math::Vector3D(-columns * m_GridSize.x * 0.5f, -kBoxTop, -rowCount * m_GridSize.y * 0.5f);
}

std::pair<int, int> Room::CellUnder(float x, float z) const
{
  const std::pair<int, int> size = GetFloorSize();
  const auto cell = [](float coordinate, float cellSize, int count) {
    return GridCell(coordinate / cellSize + 0.5f + static_cast<float>(count) * 0.5f);
  };
  return {cell(x, m_GridSize.x, size.first), cell(z, m_GridSize.y, size.second)};
}

// ---- the working grid ----------------------------------------------------------------

int Room::FloorType(unsigned x, unsigned y) const
{
  const auto& rows = m_WorkingGrid.m_RoomVec;
  if (y >= rows.size() || x >= rows[y].size())
    return Tile::Wall;
  return rows[y][x];
}

int Room::FloorTypeFromPos(float x, float z) const
{
  const auto& rows = m_WorkingGrid.m_RoomVec;
  if (rows.empty())
    return Tile::Wall;
  const std::size_t rowCount = rows.size();
  const std::size_t columnCount = rows.front().size();
  const unsigned row = CellIndex(static_cast<float>(rowCount) * 0.5f + z + 0.5f, rowCount);
  if (row == kNoIndex)
    return Tile::Wall;
  const unsigned column =
    CellIndex(static_cast<float>(columnCount) * 0.5f + x + 0.5f, rows[row].size());
  if (column == kNoIndex)
    return Tile::Wall;
  return rows[row][column];
}

void Room::SetFloorFromRect(float a, float b, unsigned width, unsigned height, int value)
{
  auto& rows = m_WorkingGrid.m_RoomVec;
  if (rows.empty())
    return;
  const auto first = [](float coordinate) -> std::size_t {
    const float start = std::max(0.0f, coordinate);
    if (!(start < 4.0e9f))
      return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(start);
  };
  const std::size_t firstRow = first(static_cast<float>(rows.size()) * 0.5f + a + 0.5f);
  const std::size_t firstColumn = first(static_cast<float>(rows.front().size()) * 0.5f + b + 0.5f);
  for (std::size_t r = firstRow; r < rows.size() && r - firstRow < height; ++r)
    for (std::size_t c = firstColumn; c < rows[r].size() && c - firstColumn < width; ++c)
      rows[r][c] = value;
}

void Room::VisitRayCell(int c, int r, RoomRay& ray) const
{
  const int tile =
    (c >= 0 && r >= 0) ? FloorType(static_cast<unsigned>(c), static_cast<unsigned>(r)) : Tile::Wall;
  if (c >= 1 && r >= 1 && tile != Tile::Wall)
  {
    if (tile == Tile::Pit && !ray.m_FoundWall)
      ray.m_FoundPitFirst = true;
    return;
  }
  if (ray.m_FoundWall)
    return;
  const auto& rows = m_WorkingGrid.m_RoomVec;
  const float columns = static_cast<float>(rows.front().size());
  const float rowCount = static_cast<float>(rows.size());
  ray.m_FoundWall = true;
  ray.m_FirstWallPosition = Math::Point3D(static_cast<float>(c) - columns * 0.5f - 0.5f, 0.0f,
                                          static_cast<float>(r) - rowCount * 0.5f - 0.5f);
}

RoomRay Room::ShootRay(float x1, float z1, float x2, float z2) const
{
  RoomRay ray;
  const auto& rows = m_WorkingGrid.m_RoomVec;
  if (rows.empty())
    return ray;
  const float halfColumns = static_cast<float>(rows.front().size()) * 0.5f;
  const float halfRows = static_cast<float>(rows.size()) * 0.5f;
  const int sc = RayCell(halfColumns + x1 + 0.5f);
  const int sr = RayCell(halfRows + z1 + 0.5f);
  const int ec = RayCell(halfColumns + x2 + 0.5f);
  const int er = RayCell(halfRows + z2 + 0.5f);
  const auto tileAt = [this](int c, int r) {
    return (c >= 0 && r >= 0) ? FloorType(static_cast<unsigned>(c), static_cast<unsigned>(r))
                              : Tile::Wall;
  };
  ray.m_Start = tileAt(sc, sr);
  ray.m_End = tileAt(ec, er);
  const long long dc = static_cast<long long>(ec) - sc;
  const long long dr = static_cast<long long>(er) - sr;
  if (dc == 0 && dr == 0)
    return ray;

  // Once a wall is found no later cell changes the result, and every cell
  // outside the grid is a wall, so the walk stops there: a ray between far
  // away points costs no more than one across the grid.
  float e = 0.0f;
  const int stepc = dc < 0 ? -1 : 1;
  const int stepr = dr < 0 ? -1 : 1;
  if (std::llabs(dr) <= std::llabs(dc))
  {
    const float slope = std::fabs(static_cast<float>(dr) / static_cast<float>(dc));
    int r = sr;
    for (int c = sc;; c += stepc)
    {
      VisitRayCell(c, r, ray);
      e += slope;
      while (e > 0.5f && !ray.m_FoundWall)
      {
        VisitRayCell(c, r, ray);
        r += stepr;
        e -= 1.0f;
      }
      if (c == ec || ray.m_FoundWall)
        break;
    }
  }
  else
  {
    const float slope = std::fabs(static_cast<float>(dc) / static_cast<float>(dr));
    int c = sc;
    for (int r = sr;; r += stepr)
    {
      VisitRayCell(c, r, ray);
      e += slope;
      while (e > 0.5f && !ray.m_FoundWall)
      {
        VisitRayCell(c, r, ray);
        c += stepc;
        e -= 1.0f;
      }
      if (r == er || ray.m_FoundWall)
        break;
    }
  }
  return ray;
}

// ---- the prototypes -------------------------------------------------------------------

ObjectData Room::GetObjects() const
{
  ObjectData objects(GetPrototypes().ToVector());
  objects.m_Unknown = m_Unknown;
  return objects;
}

void Room::SetObjects(const ObjectData& objects)
{
  KeepSavedForm();
  m_Unknown = objects.m_Unknown;
  // Each object is looked up once among the room's own prototypes, the
  // objects seen before it and the other rooms' prototypes: in sets, so that
  // a list of tens of thousands (a large room read) takes linear time.
  std::unordered_map<const GameObject*, std::size_t> mine;
  mine.reserve(m_Objects.size());
  for (std::size_t i = 0; i < m_Objects.size(); ++i)
    mine.emplace(m_Objects[i].get(), i);
  std::unordered_set<const GameObject*> seen;
  seen.reserve(objects.m_Objects.size());
  // The other rooms' prototypes, gathered when first needed.
  std::unordered_set<const GameObject*> othersOwn;
  bool othersGathered = false;
  const auto ownedElsewhere = [&](const GameObject* object) {
    if (!othersGathered)
    {
      othersGathered = true;
      if (RoomManager::Exists())
        for (const Room* room : RoomManager::Get().GetRooms())
          if (room && room != this)
            for (const GameObject* prototype : room->GetPrototypes())
              othersOwn.insert(prototype);
    }
    return othersOwn.count(object) != 0;
  };

  std::vector<std::unique_ptr<GameObject>> taken;
  taken.reserve(objects.m_Objects.size());
  for (GameObject* object : objects.m_Objects)
  {
    if (!object || !seen.insert(object).second)
      continue;
    const auto own = mine.find(object);
    if (own != mine.end())
      taken.push_back(std::move(m_Objects[own->second]));
    else if (object->GetSpace() != nullptr || ownedElsewhere(object))
      taken.push_back(object->Clone());
    else
      // A new object of the list (read from a file): the room adopts it.
      taken.emplace_back(object);
  }
  // The prototypes of the old list that the new one lacks end here.
  m_Objects = std::move(taken);
}

namespace
{
// True for an object whose archetype was deleted (its name forgotten) and
// that the room writes under the name.
bool IsKeptOf(const GameObject& object, const std::string& name)
{
  return object.GetArchetype() != 0 && object.GetName() == name &&
         Engine::ArchetypeManager::Get().GetNameById(object.GetArchetype()).empty();
}

// The object that a block of a room's object list gives with the archetype,
// as the list's reader makes it.
std::unique_ptr<GameObject> ObjectOfBlock(const std::string& block, const GameObject& archetype,
                                          const std::string& file)
{
  std::unique_ptr<GameObject> object = archetype.Clone();
  Util::Serializer reader;
  reader.OpenReadText(block, file);
  if (reader.ReadUntil('{'))
    Engine::ArchetypeManager::AddComponentsFromStream(*object, reader);
  return object;
}

// The block the room writes of an object, against the archetype its file
// held.
std::string BlockOf(const GameObject& object)
{
  Util::Serializer writer;
  writer.OpenWriteText();
  writer.Put("{\n");
  ++writer.depth;
  object.WriteStream(writer,
                     Engine::ArchetypeManager::Get().GetFileArchetype(object.GetArchetype()));
  writer.Put("}");
  return writer.GetText();
}
}

std::size_t Room::CountKeptObjects(const std::string& name) const
{
  const auto kept =
    std::count_if(m_Unknown.begin(), m_Unknown.end(),
                  [&](const UnknownArchetypeObject& entry) { return entry.archetype == name; }) +
    std::count_if(
      m_Objects.begin(), m_Objects.end(),
      [&](const std::unique_ptr<GameObject>& object) { return object && IsKeptOf(*object, name); });
  return static_cast<std::size_t>(kept);
}

bool Room::TakeKeptObjects(const std::string& name, const GameObject& archetype)
{
  bool took = false;
  const std::string& file = m_File.Path();
  for (const std::unique_ptr<GameObject>& object : m_Objects)
    if (object && IsKeptOf(*object, name))
    {
      const std::unique_ptr<GameObject> read = ObjectOfBlock(BlockOf(*object), archetype, file);
      object->TakeComponentsOf(*read);
      object->SetArchetype(archetype.GetArchetype());
      took = true;
    }
  // The kept entries stand in the list's order; each one entering the list
  // moves those after it one place on.
  std::vector<UnknownArchetypeObject> still;
  std::size_t entered = 0;
  for (const UnknownArchetypeObject& kept : m_Unknown)
  {
    const std::size_t position = std::min(kept.position + entered, m_Objects.size());
    if (kept.archetype != name)
    {
      still.push_back(kept);
      still.back().position = position;
      continue;
    }
    std::unique_ptr<GameObject> object = ObjectOfBlock(kept.block, archetype, file);
    object->SetName(name);
    m_Objects.insert(m_Objects.begin() + static_cast<std::ptrdiff_t>(position), std::move(object));
    ++entered;
    took = true;
  }
  m_Unknown = std::move(still);
  return took;
}

GameObject* Room::GetGameObject(unsigned index) const
{
  return index < m_Objects.size() ? m_Objects[index].get() : nullptr;
}

unsigned Room::GetGameObjectIndex(GameObject* object) const
{
  const Util::PointerView<GameObject> prototypes = GetPrototypes();
  auto it = std::find(prototypes.begin(), prototypes.end(), object);
  return it == prototypes.end() ? kNoIndex : static_cast<unsigned>(it - prototypes.begin());
}

unsigned Room::InsertObject(std::unique_ptr<GameObject> prototype, unsigned index)
{
  KeepSavedForm();
  index = std::min<unsigned>(index, static_cast<unsigned>(m_Objects.size()));
  m_Objects.insert(m_Objects.begin() + index, std::move(prototype));
  // An object of an unknown archetype after the new place stays after the
  // objects it followed.
  for (UnknownArchetypeObject& kept : m_Unknown)
    if (kept.position > index)
      ++kept.position;
  return index;
}

void Room::RemoveObjects(const std::vector<unsigned>& indices)
{
  KeepSavedForm();
  std::vector<unsigned> sorted(indices);
  std::sort(sorted.begin(), sorted.end(), std::greater<unsigned>());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (unsigned index : sorted)
  {
    if (index >= m_Objects.size())
      continue;
    // Out of the list first, so that the list is whole while it ends.
    const std::unique_ptr<GameObject> removed = std::move(m_Objects[index]);
    m_Objects.erase(m_Objects.begin() + index);
    for (UnknownArchetypeObject& kept : m_Unknown)
      if (kept.position > index)
        --kept.position;
  }
}

template <>
void Meta::Register<Room>(Meta::Data& record)
{
  Meta::Registrar<Room> r(record, "Room",
                          Meta::DerivedClassInfoNoCopyConstructor<Room>::Instance());
  r.ValueHandler();
  r.Category("Rooms");
  r.AddMember("m_GridSize", &Room::m_GridSize).SetExpose().SetSerialize();
  r.AddProperty(Meta::Property_class<Room, const RoomData&, const RoomData&>::Create(
                  "RoomFloor", &Room::GetRoomFloor, &Room::SetRoomFloor))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Room, ObjectData, const ObjectData&>::Create(
                  "Objects", &Room::GetObjects, &Room::SetObjects))
    .SetExpose()
    .SetSerialize();
  r.AddMember("m_PitDepth", &Room::m_PitDepth).SetSerialize();
  r.AddMember("m_Difficulty", &Room::m_Difficulty).SetExpose().SetSerialize();
  r.AddMember("m_BiomeOverride", &Room::m_BiomeOverride).SetSerialize();
  r.AddMember("m_BossRoom", &Room::m_BossRoom).SetExpose().SetSerialize();
  r.AddMethod("FloorType", &Room::FloorType).SetExpose();
  r.AddMethod("FloorTypeFromPos", &Room::FloorTypeFromPos).SetExpose();
  r.AddMethod("SetFloorFromRect", &Room::SetFloorFromRect).SetExpose();
  r.AddMethod("ShootRay", &Room::ShootRay).SetExpose();
  r.AddMethod("GetName", &Room::GetName).SetExpose();
  r.AddMethod("GetGameObject", &Room::GetGameObject).SetExpose();
  r.AddMethod("GetGameObjectIndex", &Room::GetGameObjectIndex).SetExpose();
  r.AddMethod("LoadTestRoom", &Room::LoadTestRoom).SetExpose();
  r.AddMethod("SaveTestRoom", &Room::SaveTestRoom).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
