// The editing of the current room: the view's rebuilding, adding and
// removing objects, growing and shrinking the tile grid, the floor's tiles,
// and what the room manager asks through its hooks.  One frame of editing
// with the mouse is in RoomEditingFrame.cpp, the panels in
// RoomEditingPanel.cpp.
#include "editor/RoomEditing.h"

#include "components/Camera.h"
#include "editor/EditorSystem.h"
#include "editor/FloorEvents.h"
#include "editor/ObjectEditor.h"
#include "editor/ObjectEvents.h"
#include "editor/RandomWindow.h"
#include "editor/RoomEditor.h"
#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "rooms/Room.h"
#include "rooms/RoomEditorHooks.h"
#include "rooms/RoomManager.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// How steeply the room camera's view must go down to meet the floor
// ahead of it (rather than far off at the horizon).
constexpr float kLeastDescent = 0.05f;

// Marks the boxes of the lines that Grow has just added while the floor is being edited.
const Math::Color kNewLineColor(1.0f, 0.0f, 0.0f, 1.0f);

// Positions the editor works out itself are kept to this many steps per
// world unit, so that the room file holds no float noise.
constexpr double kPlacesPerUnit = 1000.0;

// Rounds to the nearest thousandth, working in double so that the scaling adds no float error of
// its own: 1.23456 becomes 1234.56, then 1235, then 1.235. A coordinate of -0.0004 rounds to -0,
// which adding 0 turns into plain 0.
float Placed(float coordinate)
{
  const float rounded = static_cast<float>(
    std::round(static_cast<double>(coordinate) * kPlacesPerUnit) / kPlacesPerUnit);
  // No "-0" in the file for a point a hair below zero.
  return rounded + 0.0f;
}

// The grid stays centred on the world origin: when lines are added or
// removed on one side, the rest of the room moves by half a cell per line
// (columns along X, rows along Z), so that every object keeps its place on
// its cell.
Math::Vector3D HalfLineShift(const Room& room, int columns, int rows)
{
  // A positive count moves towards positive X or Z. Two columns added on the left, with cells 2
  // wide, give 2 * 0.5 * 2 = 2 along X. The y of m_GridSize is the cell's length along Z.
  return Math::Vector3D(static_cast<float>(columns) * 0.5f * room.m_GridSize.x, 0.0f,
                        static_cast<float>(rows) * 0.5f * room.m_GridSize.y);
}
}

// The room manager's editor hooks, answered by the room editing; installed
// for the editing's lifetime.
class RoomEditing::ManagerHooks final : public RoomEditorHooks
{
public:
  // Only the reference is stored, since the editing is still being constructed when it makes its
  // hooks. The editing owns them, so the reference stays good for as long as they exist.
  explicit ManagerHooks(RoomEditing& editing) : m_Editing(editing) {}

  void ClearHistory() override { m_Editing.ClearHistory(); }
  void ReleaseFocus() override { m_Editing.ReleaseFocus(); }
  void ShowRoom(const std::string& name, int index) override { m_Editing.ShowRoom(name, index); }
  void CurrentRoomReadAgain() override { m_Editing.CurrentRoomReadAgain(); }
  void KeptObjectsTookArchetype(const std::string& name, bool entered) override
  {
    m_Editing.KeptObjectsTookArchetype(name, entered);
  }
  void FollowArchetype(const std::vector<GameObject::ComponentDiff>& diffs,
                       const GameObject& before, const GameObject& after) override
  {
    m_Editing.FollowArchetype(diffs, before, after);
  }
  bool HoldReload(const std::string& name, const std::string& path) override
  {
    return m_Editing.HoldReload(name, path);
  }
  void CreateCurrentEditableRoom() override { m_Editing.CreateCurrentEditableRoom(); }
  void UpdateCurrentRoom() override { m_Editing.UpdateCurrentRoom(); }
  void ClearEditorObjects() override { m_Editing.ClearEditorObjects(); }
  void LoadRoomEditor() override { m_Editing.LoadRoomEditor(); }
  unsigned GetObjectIndex(GameObject* preview) const override
  {
    return m_Editing.GetObjectIndex(preview);
  }
  GameObject* GetEditorObject(unsigned index) const override
  {
    return m_Editing.GetEditorObject(index);
  }
  void SetFocusedObject(GameObject* object, unsigned index) override
  {
    m_Editing.SetFocusedObject(object, index);
  }
  void AddSelectedObject(GameObject* object, unsigned index) override
  {
    m_Editing.AddSelectedObject(object, index);
  }
  void UnselectObjects() override { m_Editing.UnselectObjects(); }

private:
  RoomEditing& m_Editing;
  // Last, so that it ends first.
  Installation m_Installation{*this};
};

RoomEditing::RoomEditing(EditorSystem& editor)
  : m_Editor(editor), m_Hooks(std::make_unique<ManagerHooks>(*this))
{
}

// The view's objects belong to the level space and are left to it.
RoomEditing::~RoomEditing() = default;

void RoomEditing::Record(std::unique_ptr<EditorEvent> event)
{
  m_Editor.GetHistory().Add(std::move(event));
}

int RoomEditing::GetWindowObjectIndex() const
{
  const RoomEditor* window = m_Editor.GetRoomEditor();
  return window ? window->GetObjectIndex() : -1;
}

// An index of -1, as RemoveObjects passes it, wraps to the largest unsigned value in the cast.
void RoomEditing::ShowObjectIndex(int index)
{
  if (RoomEditor* window = m_Editor.GetRoomEditor())
    window->SetObjectIndex(static_cast<unsigned>(index));
}

// Changes the object in place, so the callers here hand over a fresh clone and never the source.
// Without a Random window the object stays as it is.
void RoomEditing::RandomizeObject(GameObject& object) const
{
  if (const RandomWindow* randomWindow = m_Editor.GetRandomWindow())
    randomWindow->RandomizeObject(&object);
}

// ---- the current room ----------------------------------------------------------------

Room* RoomEditing::CurrentRoom()
{
  Room* room = RoomManager::Exists() ? RoomManager::Get().GetCurrentRoom() : nullptr;
  // Every change the editor makes reaches the room through here (its
  // objects' panels, the tools, the undo records): the room keeps its saved
  // form before the first of them, for the unsaved-changes question.
  if (room)
    room->KeepSavedForm();
  return room;
}

GameObject* RoomEditing::Prototype(int index)
{
  Room* room = CurrentRoom();
  // A negative index has to stop here: cast to unsigned, -1 would ask for the object at the
  // largest index there is.
  return room && index >= 0 ? room->GetGameObject(static_cast<unsigned>(index)) : nullptr;
}

// Turns the view's kNoIndex into -1, the "no object" that Prototype accepts back. The const_cast
// only serves the lookup's parameter type; the object is not changed here.
int RoomEditing::PrototypeIndex(const GameObject& object)
{
  Room* room = CurrentRoom();
  if (!room)
    return -1;
  const unsigned index = room->GetGameObjectIndex(const_cast<GameObject*>(&object));
  return index == RoomEditorView::kNoIndex ? -1 : static_cast<int>(index);
}

// ---- the view -----------------------------------------------------------------------------

void RoomEditing::CreateEditableRoom(bool recreatePreviews)
{
  Room* room = CurrentRoom();
  if (!room)
    return;
  // Later calls go by this flag: after a reload or an archetype change, the view is renewed only
  // while it shows the room.
  m_ShowsRoom = true;
  // Previews are rebuilt only on request. A change of mode or of the wall setting can keep them
  // and renew just the editor's own objects, the floor boxes or walls made below.
  if (recreatePreviews)
  {
    m_View.ClearRoomObjects();
    m_View.DestroyEditorObjects();
    m_View.CreatePreviews(*room);
  }
  else
    m_View.DestroyEditorObjects();

  // At most one of the two sets is made: boxes in floor mode, walls in object or zones mode when
  // the setting asks for them. In any other case the objects destroyed above are not replaced.
  if (m_EditorMode == EditorMode::Floor)
    m_View.CreateFloorBoxes(*room);
  else if ((m_EditorMode == EditorMode::Object || m_EditorMode == EditorMode::Zones) &&
           m_Settings.showWalls)
    m_View.CreateWalls(*room);
}

// ---- adding and removing objects ------------------------------------------------------------

GameObject* RoomEditing::AddObject(std::unique_ptr<GameObject> prototype)
{
  Room* room = CurrentRoom();
  if (!prototype || !room)
    return nullptr;
  // Taken before the move below empties the pointer. Moving a unique_ptr leaves the object at its
  // address, so the reference goes on naming the object that the room now owns.
  GameObject& added = *prototype;
  // The returned index is the place the object really got; the undo record and the preview both
  // need that one, not the ~0u asked for.
  const unsigned index = room->InsertObject(std::move(prototype), ~0u);
  Record(std::make_unique<ObjectAddEvent>(added, index));
  return m_View.AddPreviewOf(added, index);
}

// Puts an object at a given place without recording an event, unlike AddObject, so a caller that
// wants the step undone has to record it. The index the room returns replaces the one asked for,
// so that the preview is entered under the object's real place.
GameObject* RoomEditing::InsertObject(std::unique_ptr<GameObject> prototype, unsigned index)
{
  Room* room = CurrentRoom();
  if (!prototype || !room)
    return nullptr;
  const GameObject& inserted = *prototype;
  index = room->InsertObject(std::move(prototype), index);
  return m_View.AddPreviewOf(inserted, index);
}

// Takes objects out of the room and the view without recording an event. The indices may come in
// any order and more than once.
void RoomEditing::RemoveObjects(const std::vector<unsigned>& indices)
{
  Room* room = CurrentRoom();
  if (!room)
    return;
  std::vector<unsigned> sorted(indices);
  // Highest first, because a removal moves the later objects down by one: with 2 and 5 to go,
  // removing 2 first would leave 5 naming the object that was at 6. The sorting also puts equal
  // indices side by side, which std::unique needs to drop the repeats.
  std::sort(sorted.begin(), sorted.end(), std::greater<unsigned>());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  // Counted while the room's list is still whole, so that an index past its end is not passed to
  // the view.
  const std::size_t count = room->GetPrototypes().size();
  for (unsigned index : sorted)
    if (index < count)
      m_View.RemovePreviewObject(index);
  room->RemoveObjects(sorted);
  // The removal may have given the remaining objects other indices, so the focus, the selection
  // and the window's index are all dropped rather than left naming a different object.
  m_View.SetFocusedObject(nullptr, RoomEditorView::kNoIndex);
  m_View.UnselectObjects();
  ShowObjectIndex(-1);
}

// The clone is varied before it is added, so the room, the undo record and the preview all get the
// object in its final form. The source is left alone.
GameObject* RoomEditing::AddRandomizedObject(const GameObject* source)
{
  if (!source)
    return nullptr;
  std::unique_ptr<GameObject> clone = source->Clone();
  RandomizeObject(*clone);
  return AddObject(std::move(clone));
}

GameObject* RoomEditing::AddArchetypeInstance(unsigned archetypeId, const Math::Point3D& point)
{
  // The object is made as the archetype's file holds it: edits of the
  // archetype not saved yet are no part of it (nor of its room's file).
  const Engine::ArchetypeManager& archetypes = Engine::ArchetypeManager::Get();
  const GameObject* archetype =
    archetypes.GetArchetype(archetypeId) ? archetypes.GetFileArchetype(archetypeId) : nullptr;
  Room* room = CurrentRoom();
  if (!archetype || !room)
    return nullptr;
  std::unique_ptr<GameObject> clone = archetype->Clone();
  // Varied before the height is worked out below, since a random scale changes how high the object
  // has to stand.
  RandomizeObject(*clone);
  const std::pair<int, int> size = room->GetFloorSize();
  Transform* transform = clone->GetComponent<Transform>();
  // Without a transform or a floor the clone keeps the position it came with. The size test also
  // guards the clamps: for an empty floor their upper bound would be -1, below the lower one,
  // which std::clamp does not allow.
  if (transform && size.first > 0 && size.second > 0)
  {
    // A point beside the grid takes its height from the nearest border cell: with 10 columns,
    // column 12 becomes 9 and column -3 becomes 0. Only the height depends on this cell; the
    // object's X and Z stay those of the point.
    std::pair<int, int> cell = room->CellUnder(point.x, point.z);
    const int column = std::clamp(cell.first, 0, size.first - 1);
    const int row = std::clamp(cell.second, 0, size.second - 1);
    const auto& rows = room->GetRoomFloor().m_RoomVec;
    // A row can be shorter than the column asked for; a tile missing there counts as no wall.
    const bool wall =
      static_cast<std::size_t>(column) < rows[static_cast<std::size_t>(row)].size() &&
      rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] == Tile::Wall;
    // Half the scaled height lifts the object so that it rests on its underside: a Y scale of 2
    // gives 1 on the floor and 1 + Room::kBoxTop on a wall. The larger of this and the point's own
    // height is used below, so a point at 3 stays at 3 and one at 0 is raised.
    const float standing = transform->m_Scale.y * 0.5f + (wall ? Room::kBoxTop : 0.0f);
    transform->m_Position =
      Math::Point3D(Placed(point.x), Placed(std::max(standing, point.y)), Placed(point.z));
  }
  return AddObject(std::move(clone));
}

Math::Point3D RoomEditing::ViewCentreOnFloor()
{
  Engine::Space* level = Engine::Space::Level();
  // A camera id of 0 stands for no camera here. In that case, or when the camera lacks its lens or
  // transform, the world origin is the answer.
  const unsigned cameraId = RoomManager::Exists() ? RoomManager::Get().GetCamera() : 0;
  GameObject* camera = level && cameraId != 0 ? level->GetGameObject(cameraId) : nullptr;
  const Camera* lens = camera ? camera->GetComponent<Camera>() : nullptr;
  const Transform* transform = camera ? camera->GetComponent<Transform>() : nullptr;
  if (!lens || !transform)
    return Math::Point3D(0.0f, 0.0f, 0.0f);
  const Math::Point3D eye = transform->m_Position;
  const Math::Vector3D view = lens->GetViewVector();
  // Only a view that goes down reaches the floor, and only from above it.
  if (view.y < -kLeastDescent && eye.y > 0.0f)
  {
    // The number of view vectors from the eye down to height 0: from a height of 10 with a view.y
    // of -0.5 it is 20, since 10 - 0.5 * 20 = 0. The vector need not have length 1. The least
    // descent tested above keeps the result under 20 times the eye's height.
    const float along = -eye.y / view.y;
    return Math::Point3D(eye.x + view.x * along, 0.0f, eye.z + view.z * along);
  }
  // A view that is level or rises, or an eye at or below the floor, gives the spot at floor height
  // straight above or below the camera.
  return Math::Point3D(eye.x, 0.0f, eye.z);
}

Math::Point3D RoomEditing::FloorSpotNear(const Room& room, const Math::Point3D& point)
{
  const auto& rows = room.GetRoomFloor().m_RoomVec;
  const std::pair<int, int> size = room.GetFloorSize();
  const float gx = room.m_GridSize.x;
  const float gz = room.m_GridSize.y;
  // Written as "not greater than zero" so that a NaN cell size is caught too. The point then comes
  // back as it was given, its height included.
  if (size.first <= 0 || size.second <= 0 || !(gx > 0.0f) || !(gz > 0.0f))
    return point;
  const auto isFloor = [&rows](std::size_t column, std::size_t row) {
    return column < rows[row].size() &&
           (rows[row][column] == Tile::Floor || rows[row][column] == Tile::InvisibleFloor);
  };
  // The cell can lie outside the grid. The tests for negative values below must come before the
  // casts to std::size_t, which would turn -1 into a huge index.
  const std::pair<int, int> cell = room.CellUnder(point.x, point.z);
  if (cell.first >= 0 && cell.second >= 0 && cell.first < size.first && cell.second < size.second &&
      isFloor(static_cast<std::size_t>(cell.first), static_cast<std::size_t>(cell.second)))
    return Math::Point3D(point.x, 0.0f, point.z);

  const Math::Vector3D origin = room.GetGridOrigin();
  bool found = false;
  float best = 0.0f;
  Math::Point3D spot = point;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
    {
      if (!isFloor(c, r))
        continue;
      const float x = origin.x + static_cast<float>(c) * gx;
      const float z = origin.z + static_cast<float>(r) * gz;
      // The squared distance orders the cells just as the distance would, without a root: offsets
      // of 3 and 4 give 25, and lose to offsets of 4 and 0 with 16.
      const float distance = (x - point.x) * (x - point.x) + (z - point.z) * (z - point.z);
      // Only a strictly smaller distance replaces the best so far, so among equally near cells the
      // first in row order wins and the same point gives the same spot each time.
      if (!found || distance < best)
      {
        found = true;
        best = distance;
        spot = Math::Point3D(x, 0.0f, z);
      }
    }
  // Still the point as given when the grid has no floor tile at all.
  return spot;
}

void RoomEditing::AddArchetypeInstanceInView(unsigned archetypeId)
{
  Room* room = CurrentRoom();
  if (!room || !Engine::ArchetypeManager::Get().GetArchetype(archetypeId))
    return;
  GameObject* preview =
    AddArchetypeInstance(archetypeId, FloorSpotNear(*room, ViewCentreOnFloor()));
  // AddObject puts a new object at the end of the room's list, so with 7 objects in the room the
  // new one has index 6.
  const int index = static_cast<int>(room->GetPrototypes().size()) - 1;
  // The new object is the selection, as if it had been clicked.
  m_Grabbed = false;
  m_View.UnselectObjects();
  m_View.SetFocusedObject(nullptr, RoomEditorView::kNoIndex);
  if (preview)
    m_View.AddSelectedObject(preview, static_cast<unsigned>(index));
  ShowObjectIndex(index);
}

// Shifts the room's objects and the view's by the same offset, so that the two do not drift apart.
// Nothing is recorded here; Grow and RemoveBorder use it as part of a resize.
void RoomEditing::MoveObjects(const Math::Vector3D& offset)
{
  Room* room = CurrentRoom();
  if (!room)
    return;
  for (GameObject* object : room->GetPrototypes())
    if (object)
      if (Transform* transform = object->GetComponent<Transform>())
        transform->m_Position = transform->m_Position + offset;
  m_View.MoveEditorObjects(offset);
}

// ---- growing and shrinking the grid ------------------------------------------------------

void RoomEditing::Grow(Side side, unsigned count)
{
  Room* room = CurrentRoom();
  if (!room)
    return;
  // A reference into the room's own grid: the insertions below change the room directly.
  auto& rows = room->RoomFloorForEditing().m_RoomVec;
  if (rows.empty() || count == 0)
    return;
  // Read before anything is inserted, since new rows at the top become the front row and need this
  // length themselves.
  const std::size_t columns = rows.front().size();
  const bool sideways = side == Side::Left || side == Side::Right;
  const bool first = side == Side::Left || side == Side::Top;
  // The new lines of a grid: columns at the start or end of every row, or
  // rows as long as the first row was.
  const auto addLines = [&](std::vector<std::vector<int>>& lines, int value) {
    if (sideways)
      for (auto& line : lines)
        line.insert(first ? line.begin() : line.end(), count, value);
    else
      lines.insert(first ? lines.begin() : lines.end(), count, std::vector<int>(columns, value));
  };
  addLines(rows, Tile::Wall);
  // Lines added at the left or top push the rest towards positive X or Z, lines at the right or
  // bottom the other way. Three columns on the right, with cells 2 wide, give -3 * 0.5 * 2 = -3
  // along X.
  const int lines = first ? static_cast<int>(count) : -static_cast<int>(count);
  // Runs before the new boxes are made below, so that only the objects already there are shifted.
  MoveObjects(HalfLineShift(*room, sideways ? lines : 0, sideways ? 0 : lines));
  if (!IsEditingFloor())
    return;
  // The view's grid holds the index of each cell's box, or -1 for none. It has to grow on the same
  // side as the room's grid, or its entries would stand for the wrong tiles.
  addLines(m_View.GetEditorGrid(), -1);
  const unsigned total = static_cast<unsigned>(rows.size());
  for (unsigned r = 0; r < total; ++r)
  {
    const unsigned length = static_cast<unsigned>(rows[r].size());
    // Only the cells of the new lines get a box. Two columns added on the right of rows now 8 long
    // make c run over 6 and 7; two rows added at the top leave rows 0 and 1 to be filled whole,
    // and the others are skipped.
    unsigned from = 0;
    unsigned to = length;
    if (sideways)
    {
      from = first ? 0 : length - count;
      to = first ? count : length;
    }
    else if (first ? r >= count : r < total - count)
      continue;
    for (unsigned c = from; c < to; ++c)
      m_View.CreateBoxInGrid(*room, c, r, kNewLineColor);
  }
}

void RoomEditing::AddColumnsLeft(unsigned count)
{
  Grow(Side::Left, count);
}

void RoomEditing::AddColumnsRight(unsigned count)
{
  Grow(Side::Right, count);
}

void RoomEditing::AddRowsTop(unsigned count)
{
  Grow(Side::Top, count);
}

void RoomEditing::AddRowsBottom(unsigned count)
{
  Grow(Side::Bottom, count);
}

// Cuts lines off the four sides of the tile grid and shifts the objects so that they stay on their
// cells. Nothing is recorded here.
void RoomEditing::RemoveBorder(unsigned left, unsigned right, unsigned top, unsigned bottom)
{
  Room* room = CurrentRoom();
  if (!room)
    return;
  auto& rows = room->RoomFloorForEditing().m_RoomVec;
  if (rows.empty())
    return;
  const std::size_t rowCount = rows.size();
  const std::size_t columns = rows.front().size();
  // Removing every row or column (or more) removes none: the grid never
  // becomes empty.
  if (static_cast<std::size_t>(top) + bottom >= rowCount)
    top = bottom = 0;
  // Each direction is judged by itself: with 5 columns, a left of 3 and a right of 2 are both
  // dropped, while top and bottom can still be cut.
  if (static_cast<std::size_t>(left) + right >= columns)
    left = right = 0;
  if (left == 0 && right == 0 && top == 0 && bottom == 0)
    return;

  auto& grid = m_View.GetEditorGrid();
  const bool floorMode = IsEditingFloor();
  // The boxes are released before the grids are cut, because the entries to be cut hold the only
  // indices used here to find them.
  if (floorMode)
  {
    for (std::size_t r = 0; r < grid.size(); ++r)
      for (std::size_t c = 0; c < grid[r].size(); ++c)
      {
        // Sums instead of differences, since an unsigned size minus a larger count would wrap.
        // With 8 entries and a right of 2, entry 6 gives 8 >= 8 and goes, while entry 5 stays.
        const bool removed =
          c < left || c + right >= grid[r].size() || r < top || r + bottom >= grid.size();
        int& entry = grid[r][c];
        if (!removed || entry < 0)
          continue;
        m_View.ReleaseEditorObject(static_cast<std::size_t>(entry));
        entry = -1;
      }
  }

  const auto cut = [&](std::vector<std::vector<int>>& lines) {
    // The count is limited to the lines there are, here and in the cuts below, because erasing
    // past either end is undefined. A row of 3 tiles with 5 to cut on the right loses its 3, and
    // the cut on the left then finds none.
    lines.erase(lines.end() - std::min<std::size_t>(bottom, lines.size()), lines.end());
    lines.erase(lines.begin(), lines.begin() + std::min<std::size_t>(top, lines.size()));
    for (auto& line : lines)
    {
      line.erase(line.end() - std::min<std::size_t>(right, line.size()), line.end());
      line.erase(line.begin(), line.begin() + std::min<std::size_t>(left, line.size()));
    }
  };
  // The room's grid and the view's are cut by the same steps, so that a box index goes on standing
  // at its tile's place.
  cut(rows);
  if (floorMode)
    cut(grid);
  // The reverse of the shift in Grow: two columns cut on the left, with cells 2 wide, give (0 - 2)
  // * 0.5 * 2 = -2 along X.
  MoveObjects(HalfLineShift(*room, static_cast<int>(right) - static_cast<int>(left),
                            static_cast<int>(bottom) - static_cast<int>(top)));
}

// Positive amounts add lines on a side, negative ones remove them. Growing comes first, and the
// order matters: with 3 columns, a left of 2 and a right of -3 go to 5 and then to 2, whereas
// removing first would find all 3 columns asked for and remove none. The caller records the event,
// as ShrinkToFit does.
void RoomEditing::ResizeFloor(int left, int right, int top, int bottom)
{
  const auto grow = [](int amount) { return amount > 0 ? static_cast<unsigned>(amount) : 0u; };
  const auto shrink = [](int amount) { return amount < 0 ? static_cast<unsigned>(-amount) : 0u; };
  AddColumnsLeft(grow(left));
  AddColumnsRight(grow(right));
  AddRowsTop(grow(top));
  AddRowsBottom(grow(bottom));
  if (shrink(left) || shrink(right) || shrink(top) || shrink(bottom))
    RemoveBorder(shrink(left), shrink(right), shrink(top), shrink(bottom));
}

// Counts the outer rows and columns that are wall throughout, removes them in one resize and
// records that as one event.
void RoomEditing::ShrinkToFit()
{
  Room* room = CurrentRoom();
  if (!room)
    return;
  const auto& rows = room->GetRoomFloor().m_RoomVec;
  if (rows.empty() || rows.front().empty())
    return;
  const auto wallRow = [&](std::size_t r) {
    return std::all_of(rows[r].begin(), rows[r].end(), [](int tile) { return tile == Tile::Wall; });
  };
  const auto wallColumn = [&](std::size_t c) {
    return std::all_of(rows.begin(), rows.end(), [c](const std::vector<int>& row) {
      // A row too short to reach the column counts as wall there, so it does not keep the column
      // from being cut.
      return c >= row.size() || row[c] == Tile::Wall;
    });
  };
  const std::size_t rowCount = rows.size();
  const std::size_t columns = rows.front().size();
  std::size_t top = 0;
  while (top < rowCount && wallRow(top))
    ++top;
  // A grid of walls only has nothing to fit: it stays, and nothing is recorded.
  if (top == rowCount)
    return;
  // This count needs no limit: the row at top is not all wall, so the loop ends there at the
  // latest.
  std::size_t bottom = 0;
  while (wallRow(rowCount - 1 - bottom))
    ++bottom;
  std::size_t left = 0;
  while (wallColumn(left))
    ++left;
  std::size_t right = 0;
  while (wallColumn(columns - 1 - right))
    ++right;
  // Without a line to remove, no event is recorded, so the history gets no step that does nothing.
  if (left + right + top + bottom == 0)
    return;

  // ResizeFloor takes removals as negative amounts: two wall columns on the left and one wall row
  // at the bottom become -2, 0, 0, -1. The event keeps the same four numbers.
  const int l = -static_cast<int>(left), r = -static_cast<int>(right);
  const int t = -static_cast<int>(top), b = -static_cast<int>(bottom);
  ResizeFloor(l, r, t, b);
  Record(std::make_unique<FloorSizeEvent>(l, r, t, b));
}

// ---- the floor's tiles -------------------------------------------------------------------

void RoomEditing::SetTile(int x, unsigned y, unsigned value)
{
  // The box is recoloured only in floor mode and only when the room's SetTile returns true.
  Room* room = CurrentRoom();
  if (room && room->SetTile(x, y, value) && IsEditingFloor())
    m_View.ColorTileBox(x, static_cast<int>(y), static_cast<int>(value));
}

// Adds a block of tile differences to the floor, its first entry at the origin cell. A sign of 1
// applies the block and -1 takes it back: a tile of 2 with a difference of -1 becomes 1, and then
// 1 + 1 = 2 again. Parts of the block that lie outside the grid are left out.
void RoomEditing::ApplyFloorDeltas(int originColumn, int originRow,
                                   const std::vector<std::vector<int>>& deltas, int sign)
{
  Room* room = CurrentRoom();
  if (!room || deltas.empty())
    return;
  const auto& rows = room->GetRoomFloor().m_RoomVec;
  const std::size_t width = deltas.front().size();
  for (std::size_t j = 0; j < deltas.size(); ++j)
  {
    // Signed and wide, so that an origin before the grid does not wrap: with an originRow of -2,
    // the first two rows of the block are skipped and the third falls on row 0.
    const long long r = static_cast<long long>(originRow) + static_cast<long long>(j);
    if (r < 0 || static_cast<std::size_t>(r) >= rows.size())
      continue;
    for (std::size_t i = 0; i < width && i < deltas[j].size(); ++i)
    {
      const long long c = static_cast<long long>(originColumn) + static_cast<long long>(i);
      const auto& row = rows[static_cast<std::size_t>(r)];
      if (c < 0 || static_cast<std::size_t>(c) >= row.size() || deltas[j][i] == 0)
        continue;
      // Worked out from the tile as it is now, so the same block applied twice counts twice.
      const int value = row[static_cast<std::size_t>(c)] + sign * deltas[j][i];
      SetTile(static_cast<int>(c), static_cast<unsigned>(r), static_cast<unsigned>(value));
    }
  }
}

// ---- archetype edits ----------------------------------------------------------------------

void RoomEditing::FollowArchetype(const std::vector<GameObject::ComponentDiff>& diffs,
                                  const GameObject& before, const GameObject& after)
{
  // Runs even while the view shows no room; only showing the prototypes again, below, depends on
  // that.
  m_View.ApplyArchetypeChange(diffs, before, after);
  // Asked of the room manager itself: following takes no saved form.
  const Room* room = RoomManager::Get().GetCurrentRoom();
  if (room && m_ShowsRoom)
    m_View.ShowPrototypesOf(*room);
}

bool RoomEditing::RenameArchetype(const std::string& oldName, const std::string& newName,
                                  unsigned archetypeId, std::string* refusal)
{
  // The manager decides first. A refused name leaves the view untouched, and the refusal pointer
  // goes to the manager for the reason.
  if (!Engine::ArchetypeManager::Get().RenameArchetype(oldName, newName, refusal))
    return false;
  m_View.RenameArchetype(newName, archetypeId);
  return true;
}

// ---- the room manager's hooks ---------------------------------------------------------------

void RoomEditing::ClearHistory()
{
  m_Editor.ClearEditorEvents();
}

// The view's focus is dropped only when the object editor reports that it let go of an instance;
// the selection goes in either case.
void RoomEditing::ReleaseFocus()
{
  ObjectEditor* objectEditor = m_Editor.GetObjectEditor();
  if (objectEditor && objectEditor->DropInstance())
    m_View.SetFocusedObject(nullptr, RoomEditorView::kNoIndex);
  m_View.UnselectObjects();
}

void RoomEditing::ShowRoom(const std::string& name, int index)
{
  if (RoomEditor* window = m_Editor.GetRoomEditor())
    window->ShowRoom(name, index);
}

// Always true: the question takes the load over, and "Load File" comes back through ReadRoomAgain.
bool RoomEditing::HoldReload(const std::string& name, const std::string& path)
{
  m_Editor.GetReloadQuestion().Ask(name, path);
  return true;
}

void RoomEditing::ReadRoomAgain(const std::string& path)
{
  // When this replaces the current room, the room manager tells the editing
  // (CurrentRoomReadAgain), which shows the room read.
  RoomManager::Get().LoadRoom(path);
}

void RoomEditing::CurrentRoomReadAgain()
{
  // Cleared even when the view shows no room, since the undo records find objects by their places,
  // which may hold other objects in the room just read.
  ClearHistory();
  // The previews are copies of the objects of the room read before, entered
  // by their indices: left in the level they would stand for the objects of
  // the room read, and a tool that grabbed one would copy its old place into
  // the object of that index.
  if (m_ShowsRoom)
    CreateEditableRoom(true);
}

void RoomEditing::KeptObjectsTookArchetype(const std::string& name, bool entered)
{
  // Asked of the manager rather than through CurrentRoom, which would make the room keep its saved
  // form.
  const Room* room = RoomManager::Get().GetCurrentRoom();
  if (!room)
    return;
  // Nothing joined the object list, so the places and the history still hold and showing the
  // prototypes again is enough.
  if (!entered)
  {
    if (m_ShowsRoom)
      m_View.ShowPrototypesOf(*room);
    return;
  }
  // Read before CurrentRoomReadAgain, which clears the history; afterwards there would be no
  // telling whether undo steps were lost, and the notice is meant only for that case.
  const bool heldEdits = m_Editor.GetHistory().GetSize() != 0;
  CurrentRoomReadAgain();
  if (RoomEditor* window = m_Editor.GetRoomEditor(); window && heldEdits)
    window->SayNotice("The undo history of the room " + room->GetName() +
                      " ended: its objects of " + name +
                      ", kept aside while that archetype was gone, entered its object "
                      "list, where the history finds objects by their places.");
}

void RoomEditing::CreateCurrentEditableRoom()
{
  CreateEditableRoom(true);
}

void RoomEditing::ClearEditorObjects()
{
  // With the flag off, a later reload of the room does not build its previews again until
  // CreateEditableRoom has run.
  m_View.ClearEditorObjects();
  m_ShowsRoom = false;
}

void RoomEditing::ClearView()
{
  // The stroke and the grab are ended while the view still has its objects, so that no tool goes
  // on working with one that has been cleared.
  EndFloorStroke();
  m_Grabbed = false;
  m_View.Clear();
  m_ShowsRoom = false;
}

void RoomEditing::LoadRoomEditor()
{
  // Comes before the test for a room, so the old steps go even when there is no current room to
  // show.
  ClearHistory();
  Room* room = CurrentRoom();
  if (!room)
    return;
  const Util::PointerView<Room> rooms = RoomManager::Get().GetRooms();
  // The room's place among the manager's rooms, counted from 0, which the window is given together
  // with the name.
  const int position =
    static_cast<int>(std::find(rooms.begin(), rooms.end(), room) - rooms.begin());
  m_View.SetFocusedObject(nullptr, RoomEditorView::kNoIndex);
  m_View.UnselectObjects();
  ShowRoom(room->GetName(), position);
}

unsigned RoomEditing::GetObjectIndex(GameObject* preview) const
{
  return m_View.GetObjectIndex(preview);
}

GameObject* RoomEditing::GetEditorObject(unsigned index) const
{
  return m_View.GetEditorObject(index);
}

void RoomEditing::SetFocusedObject(GameObject* object, unsigned index)
{
  m_View.SetFocusedObject(object, index);
}

void RoomEditing::AddSelectedObject(GameObject* object, unsigned index)
{
  m_View.AddSelectedObject(object, index);
}

void RoomEditing::UnselectObjects()
{
  m_View.UnselectObjects();
}
