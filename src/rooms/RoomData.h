#pragma once
#include "math/Point3D.h"
#include "reflection/Serializer.h"

#include <cstddef>
#include <string>
#include <vector>

class GameObject;
namespace Meta
{
class Data;
}

// The value of one cell of a room's tile grid.  Scripts see the numbers.
using TileValue = int;
namespace Tile
{
constexpr TileValue Wall = 0;
constexpr TileValue Floor = 1;
constexpr TileValue Pit = 2;
constexpr TileValue InvisibleFloor = 3;
// True for the four kinds above.
constexpr bool IsKnown(TileValue tile)
{
  return tile >= Wall && tile <= InvisibleFloor;
}
}

// The tile rows of a room and the world bounds of the built room.  The row
// index is a cell's y and the index inside a row its x; the number of
// columns is always that of row 0.  In files only the rows are written (see
// the stream forms below); the bounds are set when a room is built.
class RoomData
{
public:
  // The largest grid a room may have: this many columns and this many rows.
  // What a room costs to enter play grows with its cells, and most with
  // walls and floors mixed cell by cell (every cell its own boxes, every
  // edge a wall face): a grid of this size enters play in a few seconds
  // and about a gigabyte even then.  Room files with a larger grid are
  // refused, and the room editor grows no grid beyond it.
  static constexpr std::size_t kMaxSide = 200;

  RoomData() = default;
  RoomData(const RoomData&) = default;
  RoomData& operator=(const RoomData&) = default;
  virtual ~RoomData() = default;
  virtual const Meta::Data* GetType() const;

  // The rows, as scripts read them (a copy).
  std::vector<std::vector<int>> GetRoomVec() const { return m_RoomVec; }

  bool operator==(const RoomData& other) const;

  std::vector<std::vector<int>> m_RoomVec;
  float m_Left = 0.0f;
  float m_Right = 0.0f;
  float m_Top = 0.0f;
  float m_Bottom = 0.0f;
};

// An object of a room file whose archetype does not exist when the file is
// read (deleted, or its file gone for a while): it is kept as the file gives
// it, the archetype's name and the object's block as they stand in the
// file, and written back unchanged, so that the object returns with its
// archetype.  It takes no part in play or in the editor.
struct UnknownArchetypeObject
{
  std::string archetype;
  // The block from its "{" to its "}", as the file holds it.
  std::string block;
  // How many of the list's objects stand before it.
  std::size_t position = 0;

  bool operator==(const UnknownArchetypeObject& other) const
  {
    return archetype == other.archetype && block == other.block && position == other.position;
  }
};

// A room's list of placed objects as a value: the pointers only, never the
// ownership (the room owns its prototypes), and the objects of archetypes
// that do not exist.
class ObjectData
{
public:
  ObjectData() = default;
  explicit ObjectData(std::vector<GameObject*> objects) : m_Objects(std::move(objects)) {}
  ObjectData(const ObjectData&) = default;
  ObjectData& operator=(const ObjectData&) = default;
  virtual ~ObjectData() = default;
  virtual const Meta::Data* GetType() const;

  std::vector<GameObject*> GetObjectList() const { return m_Objects; }

  bool operator==(const ObjectData& other) const
  {
    return m_Objects == other.m_Objects && m_Unknown == other.m_Unknown;
  }

  std::vector<GameObject*> m_Objects;
  std::vector<UnknownArchetypeObject> m_Unknown;
};

// What a tile ray met (Room::ShootRay).
class RoomRay
{
public:
  RoomRay() = default;
  RoomRay(const RoomRay&) = default;
  RoomRay& operator=(const RoomRay&) = default;
  virtual ~RoomRay() = default;
  virtual const Meta::Data* GetType() const;

  // The tiles of the first and the last cell of the ray.
  TileValue m_Start = Tile::Wall;
  TileValue m_End = Tile::Wall;
  bool m_FoundWall = false;
  // A pit was crossed before any wall.
  bool m_FoundPitFirst = false;
  // The unit-cell position of the first wall met.
  Math::Point3D m_FirstWallPosition;
};

namespace Util
{
// The tile block of a room file: the value starts on the line after the
// entry's name with "{", one line per row holding its numbers separated by
// single blanks, then "}".  Reading takes every line up to the first one that
// holds a "}" (which ends the block, whatever else it holds); a line holds
// exactly the integers on it, so a blank line is an empty row.
//
// A block with more rows, or a row with more values, than RoomData::kMaxSide
// is refused: an ERROR names the file and the line, reading stops there and
// the stream fails.  A row whose length differs from the first row's and a
// value that is no known tile are reported (the first of each in a block,
// with its file and line) and read as they are.
template <>
struct ValueText<RoomData, ValueKind::Object> : EntryLine<RoomData>
{
  static void Write(Serializer& serializer, const RoomData& value);
  static void Read(Serializer& serializer, RoomData& value);
  static bool Equal(const RoomData& a, const RoomData& b) { return a == b; }
};

// The object list of a room file: a block of entries, each the name of an
// archetype followed by a block of component changes against it, as its
// file holds it (Engine::ArchetypeManager::GetFileArchetype).  Reading
// clones the named archetype and applies the changes; the objects read are
// new and owned by whoever takes the list (Room::SetObjects).  A name is
// taken whole, whatever it holds (RoomObjectNames::NameSize).  An entry
// whose archetype does not exist is kept as it stands
// (UnknownArchetypeObject), and one WARNING per list names the missing
// archetypes; so is an entry whose name no archetype can have
// (Util::NameRefusal: a brace, a quote or a blank in it, written by an older
// program), with one ERROR per list naming each such name, why and the line
// of its first object.  Writing writes each object's differences from that
// archetype and each kept entry unchanged, in the order read; a name that
// would not read back as itself is not written (Serializer::RefuseText).
template <>
struct ValueText<ObjectData, ValueKind::Object> : EntryLine<ObjectData>
{
  static void Write(Serializer& serializer, const ObjectData& value);
  static void Read(Serializer& serializer, ObjectData& value);
  static bool Equal(const ObjectData& a, const ObjectData& b) { return a == b; }
};
}
