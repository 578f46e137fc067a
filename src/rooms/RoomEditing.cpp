// The room's editor operations: the tile boxes and previews of the editor
// view, adding objects, growing and shrinking the tile grid, and one frame of
// editing with the mouse (the floor brush and the object tools).
#include "rooms/Room.h"

#include "components/Mesh.h"
#include "core/GameLog.h"
#include "engine/ArchetypeManager.h"
#include "engine/ComponentPanel.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "graphics/DebugDraw.h"
#include "graphics/GraphicsSpace.h"
#include "input/BoundInput.h"
#include "input/GuiInput.h"
#include "input/RawInput.h"
#include "reflection/ValueEdit.h"
#include "rooms/RoomManager.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <imgui/imgui.h>

namespace
{
// Boxes are this tall and are centred at -kBoxTop, so each spans -15 to 0 and its upper face lies
// on the plane y = 0 that the mouse picks on.
constexpr float kBoxHeight = 15.0f;
// Half of kBoxHeight; change both together. It also serves as the height of a wall tile's top when
// an object is stood on it.
constexpr float kBoxTop = 7.5f;
// Slightly above y = 0, where the upper faces of the boxes lie, so that the grid lines do not
// coincide with them.
constexpr float kLineHeight = 0.05f;
// Lower bound of a scale on each axis, so that a long drag cannot bring it to zero or turn it
// negative.
constexpr float kMinimumScale = 0.01f;
constexpr float kRotationPerUnit = 5000.0f;
constexpr float kScalePerUnit = 5.0f;
constexpr float kMinimumPitDepth = 0.05f;
const char* const kEditorChannel = "Editor";

// Key codes of the raw input.
constexpr int kShift = 0x10;
constexpr int kCtrl = 0x11;
constexpr int kDelete = 0x2E;
constexpr int kKeyC = 'C';
constexpr int kKeyX = 'X';
constexpr int kKeyY = 'Y';
constexpr int kKeyZ = 'Z';

// Shared by every room: the object tool seen at the end of the previous
// frame, and whether the last click in Object mode grabbed a preview.
int g_PreviousObjectMode = 0;
// Set by Grab and kept after the button is released, so that the release can still be recorded. A
// click on nothing clears it unless Ctrl is held; a click on something that is no preview always
// clears it.
bool g_Grabbed = false;

// The editor's colour of each tile value that gets a box.
bool BoxColor(int tile, Math::Color& color)
{
  // A value outside the four kinds leaves the colour untouched and returns false, and its cell
  // then gets no box.
  switch (tile)
  {
  case Tile::Wall: color = Math::Color(1.0f, 0.0f, 0.0f, 1.0f); return true;
  case Tile::Floor: color = Math::Color(0.5f, 0.5f, 0.5f, 1.0f); return true;
  case Tile::Pit: color = Math::Color(0.0f, 1.0f, 0.0f, 1.0f); return true;
  case Tile::InvisibleFloor: color = Math::Color(0.0f, 0.0f, 1.0f, 1.0f); return true;
  default: return false;
  }
}

// The same red as a wall's box, because the lines added to a grid are filled with Tile::Wall.
const Math::Color kNewLineColor(1.0f, 0.0f, 0.0f, 1.0f);

// The tile a floor brush paints; false for an unknown brush.
bool BrushTile(FloorMode mode, int& tile)
{
  switch (mode)
  {
  case FloorMode::Floor: tile = Tile::Floor; return true;
  case FloorMode::Pit: tile = Tile::Pit; return true;
  case FloorMode::InvisibleFloor: tile = Tile::InvisibleFloor; return true;
  case FloorMode::Wall: tile = Tile::Wall; return true;
  default: return false;
  }
}

// The state of one key in this frame of the raw input.
struct Keys
{
  // Pressed and Released compare this frame with the previous one, so each holds for a single
  // frame per key stroke, while Held lasts as long as the key is down.
  const RawInput& input;
  bool Held(int code) const { return input.IsDown(code); }
  bool Pressed(int code) const { return input.IsDown(code) && !input.WasDown(code); }
  bool Released(int code) const { return !input.IsDown(code) && input.WasDown(code); }
  bool Changed(int code) const { return Pressed(code) || Released(code); }
};

// A graphics-only clone of the object in the level space; null without one.
GameObject* CloneIntoLevel(const GameObject& source)
{
  Engine::Space* level = Engine::Space::Level();
  if (!level)
    return nullptr;
  // The clone is handed over to the space, so callers get a pointer that they must not delete.
  GameObject* clone = level->AddObject(source.Clone(), false);
  if (clone)
    clone->InitializeGraphics();
  return clone;
}

Graphics::GraphicsSpace* LevelGraphics()
{
  Engine::Space* level = Engine::Space::Level();
  return level ? level->GetSystem<Graphics::GraphicsSpace>() : nullptr;
}

// The mouse position in whole pixels.
int MouseX(const RawInput& input)
{
  return static_cast<int>(input.GetMousePosition().x);
}
int MouseY(const RawInput& input)
{
  return static_cast<int>(input.GetMousePosition().y);
}
}

// ---- geometry --------------------------------------------------------------------------

Math::Vector3D Room::GetGridOrigin() const
{
  const auto& rows = m_RoomFloor.m_RoomVec;
  if (rows.empty())
    return Math::Vector3D(0.0f, 0.0f, 0.0f);
  const float columns = static_cast<float>(rows.front().size());
  const float rowCount = static_cast<float>(rows.size());
  // This is the centre of cell (0, 0), not the grid's corner: with 10 columns of width 1 it is x =
  // -5, and column 0 reaches from -5.5 to -4.5. The y is the centre height of a box.
  return Math::Vector3D(-columns * m_GridSize.x * 0.5f, -kBoxTop, -rowCount * m_GridSize.y * 0.5f);
}

// The inverse of placing a cell at the grid origin plus its index times the cell size, returned as
// column and row. The result is not limited to the grid: callers must clamp it or test it before
// indexing the rows.
std::pair<int, int> Room::CellUnder(float x, float z) const
{
  const std::pair<int, int> size = GetFloorSize();
  const auto cell = [](float coordinate, float cellSize, int count) {
    // With 10 columns of width 1, x = -5 gives -5 + 0.5 + 5 = 0.5 and so column 0, and x = 4.4
    // gives 9.9 and so column 9. The test below is written as a negation so that a NaN is caught
    // too (it becomes -1000000000), since converting such values to int is undefined.
    const float value = coordinate / cellSize + 0.5f + static_cast<float>(count) * 0.5f;
    // Far outside any grid; kept within what an int holds.
    if (!(std::fabs(value) < 1.0e9f))
      return value > 0.0f ? 1000000000 : -1000000000;
    return static_cast<int>(value);
  };
  return {cell(x, m_GridSize.x, size.first), cell(z, m_GridSize.y, size.second)};
}

// ---- the editor view -------------------------------------------------------------------

void Room::CreateFloorEditorObjects()
{
  // The manager's editor grid should have the shape of these rows before this runs, as
  // CreateBoxInGrid notes a box only in a cell that the grid has. Each row is walked by its own
  // length, so uneven rows are fine.
  const auto& rows = m_RoomFloor.m_RoomVec;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
    {
      Math::Color color;
      if (BoxColor(rows[r][c], color))
        CreateBoxInGrid(static_cast<unsigned>(c), static_cast<unsigned>(r), color);
    }
}

// Makes the box of one cell from the "EditorFloor" archetype, places it by the grid's current
// size, and registers it with the manager. The rows must have their final size by then, since the
// origin moves with the number of columns and rows.
void Room::CreateBoxInGrid(unsigned column, unsigned row, const Math::Color& color)
{
  const unsigned id = Engine::ArchetypeManager::Find("EditorFloor");
  if (id == 0)
  {
    EH_REPORT_SITE_AT(true, "We need an archetype called \"EditorFloor\" for the rooms!",
                      "Room::CreateBoxInGrid", "Room", 2571);
    // Once the report is ignored there is still nothing to clone: no box.
    return;
  }
  const GameObject* archetype = Engine::ArchetypeManager::Get().GetArchetype(id);
  GameObject* box = archetype ? CloneIntoLevel(*archetype) : nullptr;
  if (!box)
    return;
  const Math::Vector3D origin = GetGridOrigin();
  if (Transform* transform = box->GetComponent<Transform>())
  {
    transform->m_Scale = Math::Vector3D(m_GridSize.x, kBoxHeight, m_GridSize.y);
    // Column 3 of 10 with width 1 lies at -5 + 3 = -2.
    transform->m_Position =
      Math::Point3D(origin.x + static_cast<float>(column) * m_GridSize.x, -kBoxTop,
                    origin.z + static_cast<float>(row) * m_GridSize.y);
  }
  if (Mesh* mesh = box->GetComponent<Mesh>())
    mesh->GetMaterial().SetDiffuse(color);

  RoomManager& manager = RoomManager::Get();
  manager.AddEditorObject(box);
  // An entry of the editor grid is the position of the cell's box in the manager's list, or -1 for
  // none. The box was added just above, so it is the last one; reading the size before
  // AddEditorObject would give the wrong box.
  auto& grid = manager.GetEditorGrid();
  if (row < grid.size() && column < grid[row].size())
    grid[row][column] = static_cast<int>(manager.GetEditorObjects().size()) - 1;
}

void Room::CreateEditorObjects()
{
  RoomManager& manager = RoomManager::Get();
  // The preview is registered with the prototype's index in m_Objects. Empty slots are skipped
  // without closing the gap, so the indices of later objects stay right.
  for (std::size_t i = 0; i < m_Objects.size(); ++i)
    if (m_Objects[i])
      if (GameObject* preview = CloneIntoLevel(*m_Objects[i]))
        manager.AddPreviewObject(preview, static_cast<unsigned>(i));
}

// ---- adding objects --------------------------------------------------------------------

GameObject* Room::AddObject(std::unique_ptr<GameObject> prototype)
{
  if (!prototype)
    return nullptr;
  // Taken before the push, so it is the slot the prototype is about to get.
  const unsigned index = static_cast<unsigned>(m_Objects.size());
  // The reference outlives the move below: only the owning pointer moves into the list, the object
  // itself stays where it is.
  GameObject& added = *prototype;
  m_Objects.push_back(std::move(prototype));
  const RoomEditorHooks& hooks = RoomManager::GetEditorHooks();
  if (hooks.recordObjectAdd)
    hooks.recordObjectAdd(added, index);
  // The result is the preview, not the prototype. Without a level space it is null, although the
  // prototype has been added and recorded all the same.
  GameObject* preview = CloneIntoLevel(added);
  if (preview)
    RoomManager::Get().AddPreviewObject(preview, index);
  return preview;
}

// Clones the archetype, varies it, sets it down at the point and passes it to AddObject. An
// unknown id adds nothing; an object without a Transform, or a room without cells, skips only the
// placing.
void Room::AddArchetypeInstance(unsigned archetypeId, const Math::Point3D& point)
{
  const GameObject* archetype = Engine::ArchetypeManager::Get().GetArchetype(archetypeId);
  if (!archetype)
    return;
  std::unique_ptr<GameObject> clone = archetype->Clone();
  // Comes before the placing, so that the standing height below is worked out from the scale the
  // object ends up with.
  RoomManager::Get().RandomizeObject(*clone);
  const std::pair<int, int> size = GetFloorSize();
  Transform* transform = clone->GetComponent<Transform>();
  if (transform && size.first > 0 && size.second > 0)
  {
    std::pair<int, int> cell = CellUnder(point.x, point.z);
    // A point outside the grid is judged by the nearest border cell; the object still keeps the x
    // and z it was given.
    const int column = std::clamp(cell.first, 0, size.first - 1);
    const int row = std::clamp(cell.second, 0, size.second - 1);
    const auto& rows = m_RoomFloor.m_RoomVec;
    // The column was clamped to the length of row 0, and this row may be shorter, so its own
    // length is tested before the cell is read.
    const bool wall =
      static_cast<std::size_t>(column) < rows[static_cast<std::size_t>(row)].size() &&
      rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] == Tile::Wall;
    // The y at which the object's underside touches the tile: with a height of 2 that is 1 on a
    // floor and 8.5 on a wall.
    const float standing = transform->m_Scale.y * 0.5f + (wall ? kBoxTop : 0.0f);
    // The larger height wins, so a point above the tile leaves the object in the air and a lower
    // one is raised until the object stands.
    transform->m_Position = Math::Point3D(point.x, std::max(standing, point.y), point.z);
  }
  AddObject(std::move(clone));
}

void Room::MoveObjects(const Math::Vector3D& offset)
{
  // The grid is centred again whenever its size changes, which shifts its existing cells.
  // Prototypes and the manager's editor objects get the same offset, so that both stay over their
  // tiles.
  for (GameObject* object : GetPrototypes())
    if (object)
      if (Transform* transform = object->GetComponent<Transform>())
        transform->m_Position = transform->m_Position + offset;
  RoomManager::Get().MoveEditorObjects(offset);
}

// ---- growing and shrinking the grid ------------------------------------------------------

void Room::AddColumnsLeft(unsigned count)
{
  auto& rows = m_RoomFloor.m_RoomVec;
  if (rows.empty() || count == 0)
    return;
  // The order here matters for all four ways of growing: first the rows, then the shift of what
  // exists, then the editor grid, and last the new boxes. These are placed by the new size already
  // and must not be shifted again.
  for (auto& row : rows)
    row.insert(row.begin(), count, Tile::Wall);
  // With cells one unit wide, adding 2 columns to 10 moves the old column 0 from x = -5 to index 2
  // of 12, at -6 + 2 = -4: a shift of +1, which is 2 * 0.5.
  MoveObjects(Math::Vector3D(static_cast<float>(count) * 0.5f, 0.0f, 0.0f));
  RoomManager& manager = RoomManager::Get();
  if (!manager.IsEditingFloor())
    return;
  // The -1 entries give the new cells a place in which CreateBoxInGrid can note their boxes. The
  // old entries move along with their cells and keep pointing at the same boxes.
  for (auto& row : manager.GetEditorGrid())
    row.insert(row.begin(), count, -1);
  for (unsigned r = 0; r < rows.size(); ++r)
    for (unsigned c = 0; c < count; ++c)
      CreateBoxInGrid(c, r, kNewLineColor);
}

void Room::AddColumnsRight(unsigned count)
{
  auto& rows = m_RoomFloor.m_RoomVec;
  if (rows.empty() || count == 0)
    return;
  for (auto& row : rows)
    row.insert(row.end(), count, Tile::Wall);
  // Here the old cells keep their indices and only the origin moves: from 10 to 12 columns, column
  // 0 goes from -5 to -6, hence the negative offset.
  MoveObjects(Math::Vector3D(-static_cast<float>(count) * 0.5f, 0.0f, 0.0f));
  RoomManager& manager = RoomManager::Get();
  if (!manager.IsEditingFloor())
    return;
  for (auto& row : manager.GetEditorGrid())
    row.insert(row.end(), count, -1);
  for (unsigned r = 0; r < rows.size(); ++r)
  {
    // Each row's own length is used, so the boxes land on the cells just appended even when rows
    // differ: length 12 and count 2 give columns 10 and 11.
    const unsigned length = static_cast<unsigned>(rows[r].size());
    for (unsigned c = length - count; c < length; ++c)
      CreateBoxInGrid(c, r, kNewLineColor);
  }
}

void Room::AddRowsTop(unsigned count)
{
  auto& rows = m_RoomFloor.m_RoomVec;
  if (rows.empty() || count == 0)
    return;
  const std::size_t columns = rows.front().size();
  // Row 0 is the top and has the lowest z. New rows take the length of the old row 0, so the
  // grid's number of columns does not change.
  rows.insert(rows.begin(), count, std::vector<int>(columns, Tile::Wall));
  // The old rows now have higher indices, so they move towards positive z by half of the added
  // rows, as the columns do in AddColumnsLeft.
  MoveObjects(Math::Vector3D(0.0f, 0.0f, static_cast<float>(count) * 0.5f));
  RoomManager& manager = RoomManager::Get();
  if (!manager.IsEditingFloor())
    return;
  auto& grid = manager.GetEditorGrid();
  grid.insert(grid.begin(), count, std::vector<int>(columns, -1));
  for (unsigned r = 0; r < count; ++r)
    for (unsigned c = 0; c < columns; ++c)
      CreateBoxInGrid(c, r, kNewLineColor);
}

void Room::AddRowsBottom(unsigned count)
{
  auto& rows = m_RoomFloor.m_RoomVec;
  if (rows.empty() || count == 0)
    return;
  const std::size_t columns = rows.front().size();
  rows.insert(rows.end(), count, std::vector<int>(columns, Tile::Wall));
  MoveObjects(Math::Vector3D(0.0f, 0.0f, -static_cast<float>(count) * 0.5f));
  RoomManager& manager = RoomManager::Get();
  if (!manager.IsEditingFloor())
    return;
  auto& grid = manager.GetEditorGrid();
  grid.insert(grid.end(), count, std::vector<int>(columns, -1));
  // Counted after the insertion, so the new rows are the last ones, from total - count up to total
  // - 1.
  const unsigned total = static_cast<unsigned>(rows.size());
  for (unsigned r = total - count; r < total; ++r)
    for (unsigned c = 0; c < columns; ++c)
      CreateBoxInGrid(c, r, kNewLineColor);
}

// Cuts the given numbers of columns and rows off the four sides. The box of each cut cell is
// released, the tiles and the editor grid are cut alike, and the rest is shifted to the new
// centre.
void Room::RemoveBorder(unsigned left, unsigned right, unsigned top, unsigned bottom)
{
  auto& rows = m_RoomFloor.m_RoomVec;
  if (rows.empty())
    return;
  const std::size_t rowCount = rows.size();
  const std::size_t columns = rows.front().size();
  // Removing every row or column (or more) removes none: the grid never
  // becomes empty.
  if (static_cast<std::size_t>(top) + bottom >= rowCount)
    top = bottom = 0;
  // The two directions are judged apart: on 10 columns, left 6 and right 4 are both dropped, while
  // top and bottom still apply. The sum is made in size_t so that two large unsigned counts do not
  // wrap on a 64-bit build.
  if (static_cast<std::size_t>(left) + right >= columns)
    left = right = 0;
  if (left == 0 && right == 0 && top == 0 && bottom == 0)
    return;

  RoomManager& manager = RoomManager::Get();
  auto& grid = manager.GetEditorGrid();
  const bool floorMode = manager.IsEditingFloor();
  // The boxes go before the cut, because the grid entries are what leads from a cell to its box.
  // The remaining entries are not renumbered, so ReleaseEditorObject has to leave the positions of
  // the other boxes as they are.
  if (floorMode)
  {
    const auto& objects = manager.GetEditorObjects();
    for (std::size_t r = 0; r < grid.size(); ++r)
      for (std::size_t c = 0; c < grid[r].size(); ++c)
      {
        // Written with sums, as an unsigned difference could wrap below zero. With 10 columns and
        // right = 2, columns 8 and 9 meet the test, since 8 + 2 >= 10.
        const bool removed =
          c < left || c + right >= grid[r].size() || r < top || r + bottom >= grid.size();
        int& entry = grid[r][c];
        if (!removed || entry < 0)
          continue;
        const std::size_t position = static_cast<std::size_t>(entry);
        if (position < objects.size())
          manager.ReleaseEditorObject(position);
        entry = -1;
      }
  }

  // The end is cut first and the start is then limited by what is left, so a short line becomes
  // empty at worst: for one cell with left = right = 1, the right cut takes it and the left cut
  // takes none.
  const auto cut = [&](std::vector<std::vector<int>>& lines) {
    lines.erase(lines.end() - std::min<std::size_t>(bottom, lines.size()), lines.end());
    lines.erase(lines.begin(), lines.begin() + std::min<std::size_t>(top, lines.size()));
    for (auto& line : lines)
    {
      line.erase(line.end() - std::min<std::size_t>(right, line.size()), line.end());
      line.erase(line.begin(), line.begin() + std::min<std::size_t>(left, line.size()));
    }
  };
  cut(rows);
  if (floorMode)
    cut(grid);
  // The reverse of the shifts made on growing: taking 2 of 10 columns off the left moves old
  // column 2 from x = -3 to index 0 of 8 at x = -4, and (0 - 2) * 0.5 is -1.
  MoveObjects(Math::Vector3D((static_cast<float>(right) - static_cast<float>(left)) * 0.5f, 0.0f,
                             (static_cast<float>(bottom) - static_cast<float>(top)) * 0.5f));
}

// A positive amount adds lines on its side, a negative one removes them. Growing comes first, so
// that a removal is measured against the larger grid: 10 columns with left 5 and right -10 leave
// 5, where removing first would have been refused. Nothing is recorded for undo here; that is up
// to the caller.
void Room::ResizeFloor(int left, int right, int top, int bottom)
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

// Counts the border rows and columns that hold only walls, removes them through ResizeFloor and
// records the change.
void Room::ShrinkToFit()
{
  const auto& rows = m_RoomFloor.m_RoomVec;
  if (rows.empty() || rows.front().empty())
    return;
  const auto wallRow = [&](std::size_t r) {
    return std::all_of(rows[r].begin(), rows[r].end(), [](int tile) { return tile == Tile::Wall; });
  };
  // A row too short to reach the column counts as wall there, so it does not keep the column from
  // being removed.
  const auto wallColumn = [&](std::size_t c) {
    return std::all_of(rows.begin(), rows.end(), [c](const std::vector<int>& row) {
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
  // Needs no bound of its own: the search from the top stopped at a row that is not all wall, so
  // this one stops there at the latest.
  std::size_t bottom = 0;
  while (wallRow(rowCount - 1 - bottom))
    ++bottom;
  std::size_t left = 0;
  while (wallColumn(left))
    ++left;
  std::size_t right = 0;
  while (wallColumn(columns - 1 - right))
    ++right;
  if (left + right + top + bottom == 0)
    return;

  // ResizeFloor takes removals as negative amounts: two wall rows at the top become t = -2. The
  // hook gets the same signed values.
  const int l = -static_cast<int>(left), r = -static_cast<int>(right);
  const int t = -static_cast<int>(top), b = -static_cast<int>(bottom);
  ResizeFloor(l, r, t, b);
  const RoomEditorHooks& hooks = RoomManager::GetEditorHooks();
  if (hooks.recordFloorSize)
    hooks.recordFloorSize(l, r, t, b);
}

// Adds a stroke's record to the tiles, multiplied by the sign. A wall (0) painted as pit (2) has
// the delta 2: sign 1 turns 0 into 2, and sign -1 turns 2 back into 0. The tiles must therefore be
// in the state that matches the sign, or the sums are other tiles.
void Room::ApplyFloorDeltas(int originColumn, int originRow,
                            const std::vector<std::vector<int>>& deltas, int sign)
{
  const auto& rows = m_RoomFloor.m_RoomVec;
  if (deltas.empty())
    return;
  const std::size_t width = deltas.front().size();
  for (std::size_t j = 0; j < deltas.size(); ++j)
  {
    // Computed in long long so that the sum cannot overflow an int, and tested for being negative
    // before the cast to an unsigned index. Rows and columns of the record that lie outside the
    // grid are skipped.
    const long long r = static_cast<long long>(originRow) + static_cast<long long>(j);
    if (r < 0 || static_cast<std::size_t>(r) >= rows.size())
      continue;
    for (std::size_t i = 0; i < width && i < deltas[j].size(); ++i)
    {
      const long long c = static_cast<long long>(originColumn) + static_cast<long long>(i);
      const auto& row = rows[static_cast<std::size_t>(r)];
      if (c < 0 || static_cast<std::size_t>(c) >= row.size() || deltas[j][i] == 0)
        continue;
      // A delta of 0 marks a cell the stroke did not change and was skipped above, so SetTile runs
      // for changed cells only.
      const int value = row[static_cast<std::size_t>(c)] + sign * deltas[j][i];
      SetTile(static_cast<int>(c), static_cast<unsigned>(r), static_cast<unsigned>(value));
    }
  }
}

// ---- one frame of editing ----------------------------------------------------------------

namespace
{
// The painting and the object tools of one frame, over one room.
class RoomEditorFrame
{
public:
  // Built anew each frame and holding only references, so nothing stored here lasts. What a drag
  // or stroke needs across frames is in the manager (m_Drag, m_StrokeOrigin, m_StrokeRecord) and
  // in the two variables at the top.
  RoomEditorFrame(Room& room, RoomManager& manager, const RawInput& input)
    : m_Room(room), m_Manager(manager), m_Input(input), m_Keys{input}
  {
  }

  void DrawGridLines() const;
  void FloorTools();
  void ObjectTools(bool modeChanged);

private:
  void Paint(Graphics::GraphicsSpace& graphics);
  void RecordStrokeCell(int column, int row, int tile);
  void Click(Graphics::GraphicsSpace& graphics);
  void DropSelection();
  void Grab(Graphics::GraphicsSpace& graphics, GameObject& picked, unsigned index);
  void Duplicate(GameObject*& picked, unsigned& index);
  void Drag(Graphics::GraphicsSpace& graphics, Transform& transform, bool modeChanged);
  void Translate(Graphics::GraphicsSpace& graphics, Transform& transform);
  void Rotate(Graphics::GraphicsSpace& graphics, Transform& transform);
  void Scale(Graphics::GraphicsSpace& graphics, Transform& transform);
  void Record(ObjectMode tool, const Transform& transform);
  Transform* FocusedPrototypeTransform() const;
  Math::Point3D GrabPoint(Graphics::GraphicsSpace& graphics, const Math::Point3D& position,
                          bool vertical) const;

  Room& m_Room;
  RoomManager& m_Manager;
  const RawInput& m_Input;
  Keys m_Keys;
};

void RoomEditorFrame::DrawGridLines() const
{
  const std::pair<int, int> size = m_Room.GetFloorSize();
  const Math::Vector3D origin = m_Room.GetGridOrigin();
  const float gx = m_Room.m_GridSize.x;
  const float gy = m_Room.m_GridSize.y;
  // The origin is the centre of the first cell, so half a cell back is the outer edge: -5 - 0.5 =
  // -5.5 for 10 columns of width 1.
  const float x0 = origin.x - gx * 0.5f;
  const float z0 = origin.z - gy * 0.5f;
  const Math::Color white(1.0f, 1.0f, 1.0f, 1.0f);
  // Each line is the lower edge of its row or column; the far edges of the
  // last row and column carry none.
  for (int r = 0; r < size.second; ++r)
  {
    const float z = z0 + static_cast<float>(r) * gy;
    Graphics::DebugDraw::AddLine(
      Math::Point3D(x0, kLineHeight, z),
      Math::Point3D(x0 + static_cast<float>(size.first) * gx, kLineHeight, z), kEditorChannel,
      white, white);
  }
  for (int c = 0; c < size.first; ++c)
  {
    const float x = x0 + static_cast<float>(c) * gx;
    Graphics::DebugDraw::AddLine(
      Math::Point3D(x, kLineHeight, z0),
      Math::Point3D(x, kLineHeight, z0 + static_cast<float>(size.second) * gy), kEditorChannel,
      white, white);
  }
}

// A right click moves on to the next brush, and holding the left button paints. A stroke lasts
// from the first painted cell to the button's release, and EndFloorStroke records it as one edit.
void RoomEditorFrame::FloorTools()
{
  const bool wantsMouse = GuiInput::WantsMouse();
  if (!m_Keys.Held(Input::Mouse_Left) && m_Keys.Pressed(Input::Mouse_Right) && !wantsMouse)
  {
    // Closes a stroke that is still open before the brush changes, so that each recorded stroke
    // belongs to one brush. Requiring the left button to be up serves the same end.
    m_Room.EndFloorStroke();
    // Steps through the four modes and wraps from 3 to 0.
    const int next = (static_cast<int>(m_Manager.GetFloorMode()) + 1) % 4;
    m_Manager.SetFloorMode(static_cast<FloorMode>(next));
  }
  if (m_Keys.Released(Input::Mouse_Left) && !wantsMouse)
    m_Room.EndFloorStroke();
  if (m_Keys.Held(Input::Mouse_Left) && !wantsMouse)
    if (Graphics::GraphicsSpace* graphics = LevelGraphics())
      Paint(*graphics);
}

// Paints the brush's rectangle around the cell under the mouse, taken on the plane y = 0. It runs
// each frame while the button is held, so the same cells are usually painted many times in one
// stroke.
void RoomEditorFrame::Paint(Graphics::GraphicsSpace& graphics)
{
  const Math::Point3D hit = graphics.GetXZPlaneIntersection(MouseX(m_Input), MouseY(m_Input), 0.0f);
  const std::pair<int, int> centre = m_Room.CellUnder(hit.x, hit.z);
  const std::pair<int, int> size = m_Room.GetFloorSize();
  const int bx = m_Manager.m_BrushSize.first;
  const int by = m_Manager.m_BrushSize.second;
  int tile = 0;
  if (!BrushTile(m_Manager.GetFloorMode(), tile))
    return;
  // The brush covers exactly its size in cells; an even size reaches one cell further to the low
  // side. Size 3 runs from -1 to 1, size 2 from -1 to 0, and size 1 is the centre cell alone.
  for (int i = -(bx / 2); i <= static_cast<int>(bx * 0.5f + 0.5f) - 1; ++i)
    for (int j = -(by / 2); j <= static_cast<int>(by * 0.5f + 0.5f) - 1; ++j)
    {
      // Cells beyond the grid are left out one by one, so a brush at the border still paints the
      // part that lies inside.
      const long long c = static_cast<long long>(centre.first) + i;
      const long long r = static_cast<long long>(centre.second) + j;
      if (c < 0 || r < 0 || c >= size.first || r >= size.second)
        continue;
      // Must come before SetTile, as it reads the cell's old value from the room to form the
      // delta.
      RecordStrokeCell(static_cast<int>(c), static_cast<int>(r), tile);
      m_Room.SetTile(static_cast<int>(c), static_cast<unsigned>(r), static_cast<unsigned>(tile));
    }
}

// Keeps the stroke as a rectangle of deltas whose first cell is m_StrokeOrigin, enlarged just
// enough to hold each new cell. From the single cell (3, 2), painting (5, 1) appends 2 columns and
// puts one row in front, giving origin (3, 1) and 3 by 2 cells. The cell must lie inside the
// room's rows.
void RoomEditorFrame::RecordStrokeCell(int column, int row, int tile)
{
  std::pair<int, int>& origin = m_Manager.m_StrokeOrigin;
  auto& record = m_Manager.m_StrokeRecord;
  // An origin of -1 or an empty record means that no stroke is open: this cell starts one.
  if (origin.first == -1 || origin.second == -1 || record.empty())
  {
    origin = {column, row};
    record.assign(1, std::vector<int>(1, 0));
  }
  int width = static_cast<int>(record.front().size());
  if (column < origin.first)
  {
    for (auto& line : record)
      line.insert(line.begin(), static_cast<std::size_t>(origin.first - column), 0);
    origin.first = column;
  }
  else if (column > origin.first + width - 1)
  {
    for (auto& line : record)
      line.insert(line.end(), static_cast<std::size_t>(column - origin.first - width + 1), 0);
  }
  // Read again because the columns may just have grown; rows added below must have the new width,
  // or the record would not stay a rectangle.
  width = static_cast<int>(record.front().size());
  const int height = static_cast<int>(record.size());
  if (row < origin.second)
  {
    record.insert(record.begin(), static_cast<std::size_t>(origin.second - row),
                  std::vector<int>(static_cast<std::size_t>(width), 0));
    origin.second = row;
  }
  else if (row > origin.second + height - 1)
  {
    record.insert(record.end(), static_cast<std::size_t>(row - origin.second - height + 1),
                  std::vector<int>(static_cast<std::size_t>(width), 0));
  }
  const int before =
    m_Room.GetRoomFloor().m_RoomVec[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  // When a cell is painted again in the same stroke it already holds the tile. Its delta is then
  // left alone, as writing 0 would lose the change: a wall painted as pit keeps its 2 in all later
  // frames.
  if (before != tile)
    record[static_cast<std::size_t>(row - origin.second)]
          [static_cast<std::size_t>(column - origin.first)] = tile - before;
}

// One frame of the object tools: a click may change selection and focus, the selection is framed,
// a held button drags the focused object, and a release or a change of tool records what the drag
// did.
void RoomEditorFrame::ObjectTools(bool modeChanged)
{
  Graphics::GraphicsSpace* graphics = LevelGraphics();
  // Without a graphics space nothing can be picked or dragged.
  if (!graphics)
    return;
  if (m_Keys.Pressed(Input::Mouse_Left) && !GuiInput::IsHoveringAnyWindow())
    Click(*graphics);

  // Read after the click, so that a new selection is framed in the same frame.
  const auto selection = m_Manager.GetSelectedObjects();
  for (const auto& entry : selection)
    if (const Transform* transform = entry.first ? entry.first->GetComponent<Transform>() : nullptr)
      Graphics::DebugDraw::RenderWireframeCube(transform->m_Position, transform->m_Scale,
                                               kEditorChannel, transform->m_Rotation,
                                               Math::Color(1.0f, 0.0f, 0.0f, 1.0f));

  const bool wantsMouse = GuiInput::WantsMouse();
  // Also read after the click, which may have moved the focus to another object or to a fresh
  // copy.
  GameObject* focused = m_Manager.GetFocusedObject().first;
  Transform* transform = focused ? focused->GetComponent<Transform>() : nullptr;
  if (m_Keys.Held(Input::Mouse_Left))
  {
    if (wantsMouse)
      return;
    if (m_Manager.GetObjectMode() != ObjectMode::Select && transform && g_Grabbed)
      Drag(*graphics, *transform, modeChanged);
  }

  if (wantsMouse || !transform)
    return;
  const bool released = m_Keys.Released(Input::Mouse_Left) && g_Grabbed;
  // Changing the tool with the button held ends one change and begins the next, so the first is
  // recorded without waiting for the release.
  const bool switched = m_Keys.Held(Input::Mouse_Left) && modeChanged;
  // After a switch the change belongs to the previous tool. Drag has reset only the new tool's
  // grab value by now, so the previous tool's value is still there to measure against.
  if (released || switched)
    Record(modeChanged ? static_cast<ObjectMode>(g_PreviousObjectMode) : m_Manager.GetObjectMode(),
           *transform);
}

// Picks the preview under the mouse and makes it the focused, grabbed object. Ctrl adds to the
// selection instead of replacing it, and Shift with the Translate tool copies the selection and
// grabs the copy.
void RoomEditorFrame::Click(Graphics::GraphicsSpace& graphics)
{
  GameObject* picked = graphics.Pick(MouseX(m_Input), MouseY(m_Input));
  const bool ctrl = m_Keys.Held(kCtrl);
  if (!picked)
  {
    if (!ctrl)
    {
      g_Grabbed = false;
      DropSelection();
    }
    return;
  }
  unsigned index = m_Manager.GetObjectIndex(picked);
  // The picked object is none of the previews, a floor box for example. It counts as a click on
  // nothing, but ends the grab even with Ctrl held.
  if (index == static_cast<unsigned>(-1))
  {
    g_Grabbed = false;
    if (!ctrl)
      DropSelection();
    return;
  }
  if (m_Keys.Held(kShift) && m_Manager.GetObjectMode() == ObjectMode::Translate)
    Duplicate(picked, index);
  // Clicking an object that is already selected leaves the selection whole, so that a group can be
  // dragged by any of its members.
  if (!m_Manager.IsSelected(picked))
  {
    if (!ctrl)
      m_Manager.UnselectObjects();
    m_Manager.AddSelectedObject(picked, index);
  }
  m_Manager.SetFocusedObject(picked, index);
  Grab(graphics, *picked, index);
}

void RoomEditorFrame::DropSelection()
{
  // The index -1 stands for no object; FocusedPrototypeTransform tests for it as a negative int.
  m_Manager.SetFocusedObject(nullptr, static_cast<unsigned>(-1));
  m_Manager.UnselectObjects();
  const RoomEditorHooks& hooks = RoomManager::GetEditorHooks();
  if (hooks.dropObjectEditorInstance)
    hooks.dropObjectEditorInstance();
}

// Copies each selected object and selects the copies in place of the originals. Both parameters
// are changed to the copy of the clicked object, so the drag that follows moves the copies and
// leaves the originals where they are.
void RoomEditorFrame::Duplicate(GameObject*& picked, unsigned& index)
{
  // Brings the clicked object into the selection first, as only selected objects are copied below.
  if (!m_Manager.IsSelected(picked))
  {
    if (!m_Keys.Held(kCtrl))
      m_Manager.UnselectObjects();
    m_Manager.AddSelectedObject(picked, index);
  }
  // A copy of the list, because the selection is emptied and filled again while the loop runs.
  const auto copied = m_Manager.GetSelectedObjects();
  m_Manager.UnselectObjects();
  // Kept apart, since picked itself is replaced inside the loop.
  GameObject* const clicked = picked;
  for (const auto& entry : copied)
  {
    GameObject* prototype = m_Room.GetGameObject(entry.second);
    GameObject* copy = m_Room.AddRandomizedObject(prototype ? prototype : entry.first);
    if (!copy)
      continue;
    const unsigned copyIndex = m_Manager.GetObjectIndex(copy);
    m_Manager.AddSelectedObject(copy, copyIndex);
    if (entry.first == clicked)
    {
      picked = copy;
      index = copyIndex;
    }
  }
}

// The point under the mouse on a plane through the given position: the upright XY plane at its z,
// or the horizontal one at its y. Since the plane passes through the object, the mouse follows it
// at its own height or depth.
Math::Point3D RoomEditorFrame::GrabPoint(Graphics::GraphicsSpace& graphics,
                                         const Math::Point3D& position, bool vertical) const
{
  return vertical ? graphics.GetXYPlaneIntersection(MouseX(m_Input), MouseY(m_Input), position.z)
                  : graphics.GetXZPlaneIntersection(MouseX(m_Input), MouseY(m_Input), position.y);
}

// Stores the state a drag starts from. The start values are the base that Rotate and Scale compute
// from and renew when an axis key changes; the grab values stay as they are until the tool
// changes, so Record can measure the whole drag.
void RoomEditorFrame::Grab(Graphics::GraphicsSpace& graphics, GameObject& picked, unsigned index)
{
  if (Transform* transform = picked.GetComponent<Transform>())
  {
    RoomEditorDrag& drag = m_Manager.m_Drag;
    drag.startRotation = transform->m_Rotation;
    drag.startScale = transform->m_Scale;
    drag.grabPosition = transform->m_Position;
    drag.grabScale = transform->m_Scale;
    drag.grabRotation = transform->m_Rotation;
    // Keeps the object from jumping to the mouse: grabbed at x = 2.6 with its position at 3, the
    // offset is 0.4, and moving the mouse to 5 puts the object at 5.4.
    drag.grabOffset =
      transform->m_Position - GrabPoint(graphics, transform->m_Position, m_Keys.Held(kCtrl));
  }
  g_Grabbed = true;
  m_Manager.NotifyObjectIndex(static_cast<int>(index));
}

// The tools change the preview and then its prototype through this, because the prototype is what
// the room keeps. Null when nothing is focused, the slot is empty, or the prototype has no
// Transform.
Transform* RoomEditorFrame::FocusedPrototypeTransform() const
{
  const int index = m_Manager.GetFocusedObject().second;
  GameObject* prototype = index >= 0 ? m_Room.GetGameObject(static_cast<unsigned>(index)) : nullptr;
  return prototype ? prototype->GetComponent<Transform>() : nullptr;
}

void RoomEditorFrame::Drag(Graphics::GraphicsSpace& graphics, Transform& transform,
                           bool modeChanged)
{
  const ObjectMode mode = m_Manager.GetObjectMode();
  RoomEditorDrag& drag = m_Manager.m_Drag;
  // The new tool's change is measured from the moment of the switch, not from the click that began
  // the drag.
  if (modeChanged)
  {
    if (mode == ObjectMode::Translate)
      drag.grabPosition = transform.m_Position;
    else if (mode == ObjectMode::Scale)
      drag.grabScale = transform.m_Scale;
    else if (mode == ObjectMode::Rotate)
      drag.grabRotation = transform.m_Rotation;
  }
  switch (mode)
  {
  case ObjectMode::Translate: Translate(graphics, transform); break;
  case ObjectMode::Rotate: Rotate(graphics, transform); break;
  case ObjectMode::Scale: Scale(graphics, transform); break;
  default: break;
  }
}

// Moves the focused object with the mouse, in the horizontal plane with its y kept, or with Ctrl
// in the upright plane with its z kept. The other selected objects follow by the same distance, as
// do the prototypes.
void RoomEditorFrame::Translate(Graphics::GraphicsSpace& graphics, Transform& transform)
{
  RoomEditorDrag& drag = m_Manager.m_Drag;
  const Math::Point3D p = transform.m_Position;
  // Changing planes in mid-drag keeps the object where it is.
  if (m_Keys.Pressed(kCtrl))
    drag.grabOffset = p - GrabPoint(graphics, p, true);
  else if (m_Keys.Released(kCtrl))
    drag.grabOffset = p - GrabPoint(graphics, p, false);

  Math::Point3D position;
  if (m_Keys.Held(kCtrl))
  {
    const Math::Point3D h = GrabPoint(graphics, p, true);
    position = Math::Point3D(h.x + drag.grabOffset.x, h.y + drag.grabOffset.y, p.z);
  }
  else
  {
    const Math::Point3D h = GrabPoint(graphics, p, false);
    position = Math::Point3D(h.x + drag.grabOffset.x, p.y, h.z + drag.grabOffset.z);
  }
  // Snapped before the distance is taken, so the rest of the selection moves by the snapped step
  // and keeps its layout; the others are not snapped themselves.
  m_Room.SnapPosition(position, transform.m_Scale);
  const Math::Vector3D delta = position - p;
  transform.m_Position = position;
  if (Transform* prototype = FocusedPrototypeTransform())
    prototype->m_Position = position;

  // The focused object has been moved already; without the test below it would move by the
  // distance twice.
  GameObject* focused = m_Manager.GetFocusedObject().first;
  for (const auto& entry : m_Manager.GetSelectedObjects())
  {
    if (!entry.first || entry.first == focused)
      continue;
    Transform* other = entry.first->GetComponent<Transform>();
    if (!other)
      continue;
    other->m_Position = other->m_Position + delta;
    if (GameObject* prototype = m_Room.GetGameObject(entry.second))
      if (Transform* prototypeTransform = prototype->GetComponent<Transform>())
        prototypeTransform->m_Position = other->m_Position;
  }
}

// Turns the object about the axis whose key is held. The rotation is computed each frame from the
// start rotation and the whole mouse distance, so no rounding builds up over the frames.
void RoomEditorFrame::Rotate(Graphics::GraphicsSpace& graphics, Transform& transform)
{
  RoomEditorDrag& drag = m_Manager.m_Drag;
  const Math::Point3D p = transform.m_Position;
  const Math::Point3D h = GrabPoint(graphics, p, false);
  // Pressing or releasing an axis key starts over from the current rotation and mouse point. The
  // distance is 0 at that moment, so the turn made about the previous axis is kept and the object
  // does not jump.
  if (m_Keys.Changed(kKeyX) || m_Keys.Changed(kKeyY) || m_Keys.Changed(kKeyC) ||
      m_Keys.Changed(kKeyZ))
  {
    drag.startRotation = transform.m_Rotation;
    drag.grabOffset = p - h;
  }
  // What remains is the earlier mouse point minus the current one, so it is positive towards lower
  // x: with the object at 5, a mouse going from 2 to 3 gives (5 - 3) - 3 = -1.
  const float dx = (p.x - h.x) - drag.grabOffset.x;
  const float dz = (p.z - h.z) - drag.grabOffset.z;
  Math::Quaternion q = drag.startRotation;
  // One axis at a time: Y (or C) comes before X, and X before Z. With none held the object is left
  // as it is.
  if (m_Keys.Held(kKeyY) || m_Keys.Held(kKeyC))
    q.RotateY(dx * kRotationPerUnit);
  else if (m_Keys.Held(kKeyX))
    q.RotateX(dz * kRotationPerUnit);
  else if (m_Keys.Held(kKeyZ))
    q.RotateZ(dx * kRotationPerUnit);
  else
    return;
  q.Normalize();
  transform.SetRotation(q);
  if (Transform* prototype = FocusedPrototypeTransform())
    prototype->SetRotation(q);
}

void RoomEditorFrame::Scale(Graphics::GraphicsSpace& graphics, Transform& transform)
{
  RoomEditorDrag& drag = m_Manager.m_Drag;
  const Math::Point3D p = transform.m_Position;
  const Math::Point3D h = GrabPoint(graphics, p, false);
  if (m_Keys.Changed(kKeyX) || m_Keys.Changed(kKeyY) || m_Keys.Changed(kKeyC) ||
      m_Keys.Changed(kKeyZ))
  {
    drag.startScale = transform.m_Scale;
    drag.grabOffset = p - h;
  }
  const float dx = (p.x - h.x) - drag.grabOffset.x;
  const float dz = (p.z - h.z) - drag.grabOffset.z;
  Math::Vector3D s = drag.startScale;
  if (m_Keys.Held(kKeyY) || m_Keys.Held(kKeyC))
    s.y += dz * kScalePerUnit;
  else if (m_Keys.Held(kKeyX))
    s.x += dx * kScalePerUnit;
  else if (m_Keys.Held(kKeyZ))
    s.z += dz * kScalePerUnit;
  // Reached without an axis key as well; the scale is then set to the start scale again, which the
  // key's release made equal to the current one.
  s.x = std::max(s.x, kMinimumScale);
  s.y = std::max(s.y, kMinimumScale);
  s.z = std::max(s.z, kMinimumScale);
  transform.SetScale(s);
  if (Transform* prototype = FocusedPrototypeTransform())
    prototype->SetScale(s);
}

// Reports a finished change to the editor's hooks, measured against the grab values. Small
// differences are dropped, so a click without a drag records nothing. A focused object must exist,
// which ObjectTools has checked through its Transform.
void RoomEditorFrame::Record(ObjectMode tool, const Transform& transform)
{
  const RoomEditorHooks& hooks = RoomManager::GetEditorHooks();
  const RoomEditorDrag& drag = m_Manager.m_Drag;
  GameObject* focused = m_Manager.GetFocusedObject().first;
  switch (tool)
  {
  case ObjectMode::Translate: {
    const Math::Vector3D d = transform.m_Position - drag.grabPosition;
    if (d.Length() > 0.001f && hooks.recordMove)
    {
      // The whole selection was moved by the same distance, so one record covers it; scaling and
      // turning below concern the focused object alone.
      std::vector<unsigned> ids;
      for (const auto& entry : m_Manager.GetSelectedObjects())
        if (entry.first)
          ids.push_back(entry.first->GetId());
      hooks.recordMove(ids, d);
    }
    break;
  }
  case ObjectMode::Scale: {
    const Math::Vector3D d = transform.m_Scale - drag.grabScale;
    if (d.Length() > 0.001f && hooks.recordScale)
      hooks.recordScale(focused->GetId(), d);
    break;
  }
  case ObjectMode::Rotate: {
    Math::Quaternion q = transform.m_Rotation - drag.grabRotation;
    q.Normalize();
    const Math::Vector3D e = q.GetEulerAngles();
    const bool turned = std::fabs(e.x) > 0.01f || std::fabs(e.y) > 0.01f || std::fabs(e.z) > 0.01f;
    if (turned && hooks.recordRotation)
      hooks.recordRotation(focused->GetId(), transform.m_Rotation, drag.grabRotation);
    break;
  }
  default: break;
  }
}
}

// Runs one frame of the editor for this room: undo and redo keys, grid lines, then the tools of
// the current mode. A room without cells gets neither lines nor tools.
void Room::UpdateEditor()
{
  RoomManager& manager = RoomManager::Get();
  const ObjectMode objectMode = manager.GetObjectMode();
  const bool modeChanged = static_cast<int>(objectMode) != g_PreviousObjectMode;
  const RoomEditorHooks& hooks = RoomManager::GetEditorHooks();
  // Comes before the tools, so that they work on the tiles and the selection as undo or redo has
  // left them.
  if (hooks.applyUndoRedoKeys)
    hooks.applyUndoRedoKeys();

  const auto& rows = m_RoomFloor.m_RoomVec;
  if (!rows.empty() && !rows.front().empty())
  {
    RoomEditorFrame frame(*this, manager, RawInput::Get());
    frame.DrawGridLines();
    const EditorMode mode = manager.GetEditorMode();
    if (mode == EditorMode::Object || mode == EditorMode::Zones)
      frame.ObjectTools(modeChanged);
    else
      frame.FloorTools();
  }
  // Asked for again, because the mode may have changed during this frame; the next frame compares
  // with the value found here.
  g_PreviousObjectMode = static_cast<int>(manager.GetObjectMode());
}

// Hands the stroke's record to the hook and clears it, so that the next painted cell starts a new
// one. Calling it with no stroke open records nothing.
void Room::EndFloorStroke()
{
  RoomManager& manager = RoomManager::Get();
  const std::pair<int, int> origin = manager.m_StrokeOrigin;
  if (origin.first != -1 && origin.second != -1)
  {
    const RoomEditorHooks& hooks = RoomManager::GetEditorHooks();
    if (hooks.recordFloorEdit)
      hooks.recordFloorEdit(origin.first, origin.second, manager.m_StrokeRecord);
  }
  // Only after the hook has run, as the hook is given the record itself.
  manager.m_StrokeOrigin = {-1, -1};
  manager.m_StrokeRecord.clear();
}

// Applies the manager's snapping settings: x and z to the centre of a cell, then y so that an
// object of this scale stands on the tile below. With both settings off the position stays as it
// is.
void Room::SnapPosition(Math::Point3D& position, const Math::Vector3D& scale) const
{
  const RoomManager& manager = RoomManager::Get();
  const std::pair<int, int> size = GetFloorSize();
  if (manager.m_SnapToGrid)
  {
    // Cell centres lie on whole multiples of the cell size for an even count and halfway between
    // for an odd one. With size 1, 1.3 becomes 1 for 10 columns and 1.5 for 9; the sign of s makes
    // -1.3 become -1 and -1.5 alike.
    const auto snap = [](float value, float cell, int count) {
      const float s = value > 0.0f ? 0.5f : -0.5f;
      if (count % 2 == 0)
        return std::trunc(value / cell + s) * cell;
      return (std::trunc(value / cell) + s) * cell;
    };
    position.x = snap(position.x, m_GridSize.x, size.first);
    position.z = snap(position.z, m_GridSize.y, size.second);
  }
  if (manager.m_SnapToFloor)
  {
    // Uses x and z as snapped above, so the height fits the tile the object ends up on. Outside
    // the grid, or past the end of a short row, y is left alone.
    const std::pair<int, int> cell = CellUnder(position.x, position.z);
    const auto& rows = m_RoomFloor.m_RoomVec;
    if (cell.second >= 0 && cell.second < size.second && cell.first >= 0 &&
        cell.first < size.first &&
        static_cast<std::size_t>(cell.first) < rows[static_cast<std::size_t>(cell.second)].size())
    {
      const int tile =
        rows[static_cast<std::size_t>(cell.second)][static_cast<std::size_t>(cell.first)];
      position.y = scale.y * 0.5f + (tile == Tile::Wall ? kBoxTop : 0.0f);
    }
  }
}

// ---- the properties panel ----------------------------------------------------------------

void Room::DisplayToEditor()
{
  RoomManager& manager = RoomManager::Get();
  ImGui::InputFloat("Difficulty", &m_Difficulty, 0.0f, 0.0f, "%.3f");
  ImGui::Checkbox("Boss Room", &m_BossRoom);
  // Kept to compare with, so that the editable room is rebuilt only when the value really changed.
  const float pitDepth = m_PitDepth;
  if (ImGui::InputFloat("Pit Depth", &m_PitDepth, 0.0f, 0.0f, "%.3f") && m_PitDepth != pitDepth)
  {
    // Limited before the rebuild, which then sees the value that is kept: an entry of 0 becomes
    // 0.05.
    m_PitDepth = std::max(m_PitDepth, kMinimumPitDepth);
    manager.CreateEditableRoom(false);
  }
  Meta::Widgets::EditString("Biome Override", m_BiomeOverride);

  const int count = static_cast<int>(m_Objects.size());
  int selected = manager.GetEditorObjectIndex();
  // The remembered index may lie past the end of this room's list. With no objects it becomes -1,
  // which shows no entry as chosen.
  if (selected >= count)
    selected = count - 1;
  // Captures nothing, so that it converts to the plain function pointer ImGui calls; the room
  // reaches it through the data argument.
  const auto name = [](void* data, int index, const char** text) {
    const auto* room = static_cast<const Room*>(data);
    const GameObject* object = room->GetGameObject(static_cast<unsigned>(index));
    *text = object ? object->GetName().c_str() : "";
    return true;
  };
  // The entry the list names as chosen may be shown nowhere (the Object
  // Editor starts empty, a click in the level picks another object):
  // choosing it picks it as well.
  if (ImGui::Combo("Objects", &selected, name, this, count, 7) && selected >= 0)
  {
    manager.NotifyObjectIndex(selected);
    const unsigned index = static_cast<unsigned>(selected);
    if (GameObject* preview = manager.GetEditorObject(index))
    {
      // Adds to the selection and keeps what was selected before, unlike a plain click on an
      // unselected object in the level.
      if (!manager.IsSelected(preview))
        manager.AddSelectedObject(preview, index);
      manager.SetFocusedObject(preview, index);
    }
    else
      manager.SetFocusedObject(nullptr, index);
  }

  const bool clicked = ImGui::Button("Delete Object");
  // Only the frame in which the key goes down counts, and not while a text field has the keyboard,
  // where Delete edits the text.
  const bool deleteKey = RawInput::Get().IsDown(kDelete) && !RawInput::Get().WasDown(kDelete) &&
                         !GuiInput::WantsKeyboard() && !m_Objects.empty();
  if (!clicked && !deleteKey)
    return;
  const Engine::ComponentPanelHooks& panel = Engine::GetComponentPanelHooks();
  // Without the hook, or while the panel shows something other than an object of the room, neither
  // the button nor the key deletes anything.
  const bool showsInstance =
    panel.objectType &&
    panel.objectType() == Engine::ComponentPanelHooks::ObjectType::ObjectInstance;
  if (!showsInstance)
    return;
  // Copied here and again into the lambda, because the answer to the question may come in a later
  // frame, when the manager's selection has changed.
  const auto selection = manager.GetSelectedObjects();
  auto remove = [this, selection] {
    // The room may have changed while the question was open: only indices
    // that still hold an object are deleted.
    RoomManager& rooms = RoomManager::Get();
    // Compares the pointer only: the room's members are not touched until it is known to be the
    // current room.
    if (rooms.GetCurrentRoom() != this)
      return;
    std::vector<GameObject*> prototypes;
    std::vector<unsigned> indices;
    for (const auto& entry : selection)
      if (GameObject* prototype = GetGameObject(entry.second))
        if (std::find(indices.begin(), indices.end(), entry.second) == indices.end())
        {
          prototypes.push_back(prototype);
          indices.push_back(entry.second);
        }
    if (indices.empty())
      return;
    const RoomEditorHooks& hooks = RoomManager::GetEditorHooks();
    // Recorded before the removal, while the prototypes still exist.
    if (hooks.recordObjectDelete)
      hooks.recordObjectDelete(prototypes, indices);
    RemoveObjects(indices);
  };
  if (panel.confirm)
    panel.confirm("Are you sure you want to delete all selected objects?", remove);
  else
    remove();
}
