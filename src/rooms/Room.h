#pragma once
#include "core/ObjectLife.h"
#include "core/PointerView.h"
#include "core/Replacement.h"
#include "engine/GameObject.h"
#include "math/Point3D.h"
#include "math/Vector2D.h"
#include "math/Vector3D.h"
#include "rooms/RoomData.h"
#include "rooms/RoomFileLink.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Meta
{
class Data;
}
namespace Util
{
class Serializer;
}

// One level of a run: a tile grid of walls, floors, pits and invisible
// floors, plus an ordered list of placed objects (prototypes: clones of
// archetypes with their own changes, owned by the room, never in a space).
//
// The grid is centred on the world origin, x along world X and y along
// world Z; in unit cells, cell (x, y) covers X from x - C/2 - 0.5 to
// x - C/2 + 0.5 and Z likewise with R, where C is the length of row 0 and R
// the number of rows.
//
// Two grids: the saved floor (what the file holds and the room editor
// changes) and the working grid (what play reads and scripts change; a
// copy of the saved floor made when the room is built).
//
// A room is never copied: its prototypes have one owner.
class Room
{
public:
  // The height of a wall's top above the floor plane (Y = 0): objects on a
  // wall stand this high; the saved floor's grid lies as far below it.
  static constexpr float kBoxTop = 7.5f;

  Room();
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;
  // Deletes the prototypes.
  virtual ~Room();
  virtual const Meta::Data* GetType() const;

  // ---- files ----

  // Reads the room from its file.  Under the remove-file-errors flag and
  // with mayRewrite the file is then written back in normalised form (after
  // a backup, without causing a reload), but only when the whole file was
  // read, and only a regular file inside the data folder.  Returns false
  // when the file could not be opened or was not read whole: cut short, a
  // report while reading, or anything but blanks and comments before or
  // after the room's block (a second block, a UTF-16 or binary file).
  // stopLine, when given, receives the line at which reading stopped.
  bool LoadFromFile(const std::string& path, bool mayRewrite = true,
                    std::size_t* stopLine = nullptr);
  // Writes the room as one block, in the order of the room file format.
  void WriteStream(Util::Serializer& serializer) const;
  // Writes the room file as a change of one step (Util::FileChange, which
  // holds the file watcher off while it writes), after a backup of the file
  // as it stands with Backup::Take, only while the file holds the bytes the
  // room took from it (RoomFileLink::Seen, when known): one that another
  // program or game saved since is refused as changed since, unless the
  // person kept the room's changes over it (Util::SeenBytes::KeepOver),
  // when the save says that it wrote over that text.  False when the file could
  // not be written (the old file then stays as it was; an ERROR says why);
  // after a write the text written is what the file holds
  // (RoomFileLink::Wrote).
  bool WriteToFile(const std::string& path, Util::Backup backup = Util::Backup::None) const;
  // The room as WriteStream writes it, as text.
  std::string SavedForm() const;
  // Reads the room from a text as LoadFromFile reads its file (`name`
  // standing for the file in reports), without any rewrite; true when the
  // text was read whole.
  bool ReadFromText(const std::string& text, const std::string& name);

  // How the room stands to its file (its path, what it read, whether the
  // file reads back).  The room's own changes (its floor, tiles and object
  // list) keep the form its file holds before they are made
  // (KeepSavedForm); whoever changes the room otherwise (the editor,
  // through the prototypes' components or the data members) calls
  // KeepSavedForm first.
  RoomFileLink& File() { return m_File; }
  const RoomFileLink& File() const { return m_File; }
  void KeepSavedForm();
  // True when the room holds changes that its file does not: its own
  // (HoldsOwnChanges), or its file no longer reads back as the room.
  bool HasUnsavedChanges() const;
  // True when the room differs from what it last read from or wrote to its
  // file (RoomFileLink::HoldsOwnChanges).
  bool HoldsOwnChanges() const;
  // The prototypes made from an archetype take its change from `before` to
  // `after` (GameObject::ApplyArchetypeChange), as far as they agree with
  // `before` and do not state the entries.  Nothing else changes: the file
  // is not written, and how the room stands to its file is its caller's to
  // say.
  void FollowArchetype(const std::vector<GameObject::ComponentDiff>& diffs,
                       const GameObject& before, const GameObject& after);
  // The prototypes take the components, place and removal notes of the
  // objects of another room (read from a file or a text) at the same
  // indices, each staying itself, and the room takes its objects of unknown
  // archetypes; only those made from the archetype `onlyArchetype`, unless
  // it is 0.  False, with nothing taken, when the lists do not pair up
  // (another number of objects, or another archetype at an index).  How the
  // room stands to its file is its caller's to say.
  bool TakeObjectsOf(Room& read, unsigned onlyArchetype = 0);

  // ---- name ----

  const std::string& GetName() const { return m_Name; }
  void SetName(const std::string& name) { m_Name = name; }

  // ---- the saved floor ----

  const RoomData& GetRoomFloor() const { return m_RoomFloor; }
  // The saved floor for the room editor, which grows and shrinks it (the
  // saved form is kept first).
  RoomData& RoomFloorForEditing();
  // Copies the rows and bounds of a record with at least one value in its
  // first row; any other record makes the floor 10 rows of 10 walls (the
  // bounds then stay as they were).
  void SetRoomFloor(const RoomData& value);
  // Sets one tile of the saved floor; a cell outside the grid is left alone.
  // True when the tile changed.
  bool SetTile(int x, unsigned y, unsigned value);
  // Columns (length of row 0) and rows of the saved floor.
  std::pair<int, int> GetFloorSize() const;
  // How many columns and how many rows the saved floor may still grow by
  // before it reaches the largest grid (RoomData::kMaxSide a side).
  std::pair<int, int> GetRoomToGrow() const;

  // The geometry of the saved floor.  C and R are its columns (row 0) and
  // rows, (gx, gy) the cell size.  The centre of cell (c, r) lies at
  // X = origin.x + c gx, Z = origin.z + r gy; the cell under a world point
  // (x, z) is (floor(x / gx + 0.5 + C / 2), floor(z / gy + 0.5 + R / 2)):
  // a point before the grid's low edge lies before cell 0.

  // (-C gx / 2, -7.5, -R gy / 2); zero without rows.
  Math::Vector3D GetGridOrigin() const;
  // The cell under a world point (may lie outside the grid).  The one
  // rounding of points to cells: whoever asks which cell a point is in asks
  // this.
  std::pair<int, int> CellUnder(float x, float z) const;

  // ---- the working grid ----

  const RoomData& GetWorkingGrid() const { return m_WorkingGrid; }
  RoomData& GetWorkingGrid() { return m_WorkingGrid; }
  // The tile at (x, y); 0 (wall) outside the grid.
  int FloorType(unsigned x, unsigned y) const;
  // The tile under a world position in unit cells, rounded down as
  // CellUnder does; 0 outside the grid.
  int FloorTypeFromPos(float x, float z) const;
  // Fills a rectangle: `a` selects the first row and `b` the first column
  // (the reverse of FloorTypeFromPos), both clamped to the grid's start.
  void SetFloorFromRect(float a, float b, unsigned width, unsigned height, int value);
  // Walks the cells between two world points (unit cells).
  RoomRay ShootRay(float x1, float z1, float x2, float z2) const;

  // ---- the prototypes ----

  // A copy of the pointer list, with the objects of unknown archetypes.
  ObjectData GetObjects() const;
  // Takes the given objects as the room's prototypes, and its objects of
  // unknown archetypes.  Prototypes of the old list that the new one lacks
  // are deleted.  An object that another owner holds (one in a space) is
  // taken as a clone, and repeated pointers count once, so that no object
  // ever has two owners.
  void SetObjects(const ObjectData& objects);
  // The objects of archetypes that did not exist when the room was read,
  // kept as its file gave them (their positions follow the prototypes
  // inserted and removed before them).
  const std::vector<UnknownArchetypeObject>& GetUnknownObjects() const { return m_Unknown; }
  // How many objects the room keeps of the name without its archetype:
  // those of an archetype that did not exist when the room was read, and
  // those whose archetype was deleted since (its name forgotten).
  std::size_t CountKeptObjects(const std::string& name) const;
  // The objects kept of the name become objects of the archetype (which has
  // that name now), as the room's file would give them with it: each is read
  // from what the room writes of it, and those kept as the file gave them
  // enter the list where they stand.  Nothing else changes; how the room
  // stands to its file is its caller's to say.  True when an object did.
  bool TakeKeptObjects(const std::string& name, const GameObject& archetype);
  Util::PointerView<GameObject> GetPrototypes() const
  {
    return Util::PointerView<GameObject>(m_Objects);
  }
  // The prototype at the index, or null.
  GameObject* GetGameObject(unsigned index) const;
  // The index of the prototype, or all bits set when it is none of them.
  unsigned GetGameObjectIndex(GameObject* object) const;
  // Puts the prototype (now owned by the room) in the list at the index
  // (the end at most) and returns that index.
  unsigned InsertObject(std::unique_ptr<GameObject> prototype, unsigned index);
  // Deletes the prototypes at the indices (repeated and unknown indices are
  // ignored); the others keep their order.
  void RemoveObjects(const std::vector<unsigned>& indices);

  // ---- building into the level ----

  // Enters the room for play: the room's biome override forces the main
  // biome, the biome is drawn, the working grid becomes a copy of the saved
  // floor, then the bounds, the environment and the placed objects.  The
  // build asks for a pending stop signal between its objects and the wall
  // meshes' chunks: from one on it makes nothing more (and says so in the
  // log), so that the game ends at once.
  void Create();
  // Spans the saved floor's bounds over the low corners of the wall cells
  // (and of cells the working grid lacks); without walls they stay at the
  // largest float (Left, Bottom) and its negative (Right, Top).
  void ComputeBounds();
  // Builds the environment in the "Level" space: the wall and floor meshes,
  // boxes over the walls and pits, border walls 30 cells thick, and (play
  // only) the floor collision plane, tinted with the biome colour in play.
  // The editor build makes graphics-only objects, keeps the archetypes'
  // colours and returns the objects it made (for the editor's view); the
  // build for play returns none.
  std::vector<GameObject*> CreateEnviroment(bool editor);
  // Clones every prototype into the "Level" space and initialises it.
  void CreateObjects();

  // Kept for scripts that still call them; they do nothing.
  void LoadTestRoom() {}
  void SaveTestRoom() {}

  Math::Vector2D m_GridSize{1.0f, 1.0f};
  float m_PitDepth = 10.0f;
  float m_Difficulty = 0.0f;
  bool m_BossRoom = false;
  std::string m_BiomeOverride;

  // The room's life, which the references scripts hold of it and of its
  // grids ask (the room manager replaces rooms whose files change).
  const Util::ObjectLife& GetObjectLife() const { return m_ObjectLife; }

private:
  // Reads the room from the text of its file (`name` standing for the file
  // in reports); true when it was read whole.
  bool ReadText(const std::string& text, const std::string& name, std::size_t* stopLine);
  void VisitRayCell(int c, int r, RoomRay& ray) const;
  // Says in the log that a stop signal left the room's build unfinished.
  void ReportStoppedBuild() const;

  // First, so that it ends last.
  Util::ObjectLife m_ObjectLife;
  RoomData m_RoomFloor;
  RoomData m_WorkingGrid;
  std::string m_Name;
  std::vector<std::unique_ptr<GameObject>> m_Objects;
  std::vector<UnknownArchetypeObject> m_Unknown;
  // Mutable: comparing the room with its file takes the form its file holds
  // the first time it is asked after a read.
  mutable RoomFileLink m_File;
};
