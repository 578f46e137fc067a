// One frame of editing of the current room with the mouse: the grid lines,
// the floor brush with its stroke record, and the object tools (picking,
// selecting, duplicating, moving, turning and scaling the previews, each
// finished edit recorded in the undo history).
#include "editor/RoomEditing.h"

#include "editor/EditorSystem.h"
#include "editor/FloorEvents.h"
#include "editor/GridWalk.h"
#include "editor/ObjectEditor.h"
#include "editor/TransformEvents.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "graphics/DebugDraw.h"
#include "graphics/GraphicsSpace.h"
#include "input/BoundInput.h"
#include "input/GuiInput.h"
#include "input/RawInput.h"
#include "rooms/Room.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace
{
// The floor plane is Y = 0, so the grid lines are lifted a little off it and do not lie in the
// same plane as the floor.
constexpr float kLineHeight = 0.05f;
// Scale clamps all three axes to this, so a drag past zero can neither flatten an object nor turn
// its scale negative.
constexpr float kMinimumScale = 0.01f;
// Factor from floor travel in world units to the angle handed to the quaternion's Rotate calls: a
// travel of 0.01 gives 50.
constexpr float kRotationPerUnit = 5000.0f;
// Scale gained per world unit of floor travel: dragging 0.2 units adds 1.0 to the axis.
constexpr float kScalePerUnit = 5.0f;
const char* const kEditorChannel = "Editor";

// Key codes of the raw input.
constexpr int kShift = 0x10;
constexpr int kCtrl = 0x11;
constexpr int kKeyC = 'C';
constexpr int kKeyX = 'X';
constexpr int kKeyY = 'Y';
constexpr int kKeyZ = 'Z';

// The tile a floor brush paints; false for an unknown brush.
bool BrushTile(FloorMode mode, int& tile)
{
  // For an unknown brush the tile is left untouched, so the caller has to test the result before
  // using it.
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
  const RawInput& input;
  bool Held(int code) const { return input.IsDown(code); }
  // Pressed and Released are edges between the previous frame and this one: each is true for a
  // single frame per key stroke, and both are false while a key stays down.
  bool Pressed(int code) const { return input.IsDown(code) && !input.WasDown(code); }
  bool Released(int code) const { return !input.IsDown(code) && input.WasDown(code); }
  bool Changed(int code) const { return Pressed(code) || Released(code); }
};

Graphics::GraphicsSpace* LevelGraphics()
{
  // Looked up again on each call, so no pointer to the level's graphics is kept between frames.
  // Callers must handle null.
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

// The painting and the object tools of one frame, over the current room.
class RoomEditing::Frame
{
public:
  // A Frame is built anew in each UpdateCurrentRoom and holds references, so it must not outlive
  // that call. Whatever has to survive to the next frame (the drag, the open stroke, the grabbed
  // flag) is kept in RoomEditing instead.
  Frame(RoomEditing& editing, Room& room, const RawInput& input)
    : m_Editing(editing), m_View(editing.m_View), m_Room(room), m_Input(input), m_Keys{input}
  {
  }

  void DrawGridLines() const;
  void FloorTools();
  void ObjectTools(bool modeChanged);

private:
  // The brush's reach from its centre cell, in columns and rows.
  struct Brush
  {
    // Offsets with both ends included. Brush size 1 gives 0..0, size 2 gives -1..0, size 3 gives
    // -1..1, and size 0 gives 0..-1, an empty range that paints nothing.
    int lowX;
    int highX;
    int lowY;
    int highY;
  };
  void Paint(Graphics::GraphicsSpace& graphics);
  // The cells under the brush's centre along the pointer's way since the
  // point painted last in this drag (through every position the pointer
  // took in between), or the cell under the pointer when the drag starts.
  std::vector<GridWalk::Cell> BrushWay(Graphics::GraphicsSpace& graphics, const Brush& brush);
  // A floor point in cells of the room's grid: cell (c, r) covers
  // [c, c + 1) x [r, r + 1).
  Math::Point2D GridPoint(const Math::Point3D& point) const;
  void RecordStrokeCell(int column, int row, int tile);
  void Click(Graphics::GraphicsSpace& graphics);
  void DropSelection();
  void Grab(GameObject& picked, unsigned index);
  void Duplicate(GameObject*& picked, unsigned& index);
  void Drag(Graphics::GraphicsSpace& graphics, Transform& transform, bool modeChanged);
  // Whether the pointer has gone the GUI's drag threshold from the press, in
  // this frame or on its way through it.
  bool PastDragThreshold() const;
  // `starts`: the drag passed the threshold in this frame, and its grab
  // offset was just taken at the press point with the keys held now.
  void Translate(Graphics::GraphicsSpace& graphics, Transform& transform, bool starts);
  void Rotate(Graphics::GraphicsSpace& graphics, Transform& transform, bool starts);
  void Scale(Graphics::GraphicsSpace& graphics, Transform& transform, bool starts);
  // How far a rotate or scale drag has moved over the floor (x, z).
  struct AxisDrag
  {
    bool restarted; // an axis key went down or up: the caller takes its start value again
    float dx;
    float dz;
  };
  AxisDrag FollowAxisDrag(Graphics::GraphicsSpace& graphics, const Math::Point3D& position,
                          bool starts);
  void Record(ObjectMode tool, const Transform& transform);
  Transform* FocusedPrototypeTransform() const;
  // The point of the floor's plane through `position` (or, vertical, of the
  // upright plane through it) under the pixel.
  Math::Point3D GrabPoint(Graphics::GraphicsSpace& graphics, const Math::Point3D& position,
                          bool vertical, const Math::Point2D& pixel) const;
  Math::Point3D GrabPoint(Graphics::GraphicsSpace& graphics, const Math::Point3D& position,
                          bool vertical) const
  {
    return GrabPoint(graphics, position, vertical, m_Input.GetMousePosition());
  }

  RoomEditing& m_Editing;
  RoomEditorView& m_View;
  Room& m_Room;
  const RawInput& m_Input;
  Keys m_Keys;
};

void RoomEditing::Frame::DrawGridLines() const
{
  const std::pair<int, int> size = m_Room.GetFloorSize();
  const Math::Vector3D origin = m_Room.GetGridOrigin();
  const float gx = m_Room.m_GridSize.x;
  const float gy = m_Room.m_GridSize.y;
  // The grid origin is treated as the centre of cell (0, 0), so half a cell is taken off to reach
  // that cell's lower edge.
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

void RoomEditing::Frame::FloorTools()
{
  const bool wantsMouse = GuiInput::WantsMouse();
  // A right click steps through the four brushes, from 3 back to 0. It is ignored while the left
  // button paints, and the stroke is closed first, so tiles of the next brush go into a record of
  // their own.
  if (!m_Keys.Held(Input::Mouse_Left) && m_Keys.Pressed(Input::Mouse_Right) && !wantsMouse)
  {
    m_Editing.EndFloorStroke();
    const int next = (static_cast<int>(m_Editing.m_FloorMode) + 1) % 4;
    m_Editing.m_FloorMode = static_cast<FloorMode>(next);
  }
  if (m_Keys.Released(Input::Mouse_Left) && !wantsMouse)
    m_Editing.EndFloorStroke();
  Graphics::GraphicsSpace* graphics = LevelGraphics();
  // Over a GUI window the last painted point is forgotten but the stroke record stays open. A
  // brush that comes back with the button still down starts at the cell under the pointer, not
  // with a line across the window, and its tiles join the same undo record.
  if (m_Keys.Held(Input::Mouse_Left) && !wantsMouse && graphics)
    Paint(*graphics);
  else
    m_Editing.m_StrokePoint.reset();
}

Math::Point2D RoomEditing::Frame::GridPoint(const Math::Point3D& point) const
{
  // With 4 columns of width 1, x = 0 gives 0 + 0.5 + 2 = 2.5, the middle of column 2, and x = -2
  // gives 0.5, the middle of column 0. BrushWay takes a drag's first cell from Room::CellUnder and
  // the later ones from here, so both must agree on where cells begin.
  const std::pair<int, int> size = m_Room.GetFloorSize();
  return Math::Point2D(point.x / m_Room.m_GridSize.x + 0.5f + static_cast<float>(size.first) * 0.5f,
                       point.z / m_Room.m_GridSize.y + 0.5f +
                         static_cast<float>(size.second) * 0.5f);
}

std::vector<GridWalk::Cell> RoomEditing::Frame::BrushWay(Graphics::GraphicsSpace& graphics,
                                                         const Brush& brush)
{
  const auto floorPoint = [&graphics](const Math::Point2D& pixel) {
    return graphics.GetXZPlaneIntersection(static_cast<int>(pixel.x), static_cast<int>(pixel.y),
                                           0.0f);
  };
  const Math::Point3D hit = floorPoint(m_Input.GetMousePosition());
  // A reference to the point kept in RoomEditing: assigning it below is what hands this frame's
  // end to the next frame as its start.
  std::optional<Math::Point3D>& last = m_Editing.m_StrokePoint;
  std::vector<GridWalk::Cell> centres;
  if (!last)
    centres.push_back(m_Room.CellUnder(hit.x, hit.z));
  else
  {
    // Only centres from which the brush reaches a cell of the grid matter.
    const std::pair<int, int> size = m_Room.GetFloorSize();
    // Bounds the walk, so a pointer far outside the grid does not fill the list with useless
    // cells. With 10 columns and a brush reaching -1..1, centres from column -1 to 10 touch the
    // grid, covering -1 to 11; the area runs from -2 to 12, one cell wider on each side.
    const GridWalk::Area area{
      static_cast<float>(-brush.highX - 1), static_cast<float>(size.first - brush.lowX + 1),
      static_cast<float>(-brush.highY - 1), static_cast<float>(size.second - brush.lowY + 1)};
    Math::Point2D from = GridPoint(*last);
    // Each segment starts where the one before ended, so the mouse path must be walked in its
    // order and the current position last. Cells may repeat in the result; Paint removes the
    // repeats.
    const auto walkTo = [&](const Math::Point2D& to) {
      GridWalk::CellsAlong(from, to, area, centres);
      from = to;
    };
    for (const Math::Point2D& pixel : m_Input.GetMousePath())
      walkTo(GridPoint(floorPoint(pixel)));
    walkTo(GridPoint(hit));
  }
  last = hit;
  return centres;
}

// Spreads the brush over each centre from BrushWay, drops cells outside the floor, and then
// records and sets each remaining cell once. An unknown brush returns before BrushWay runs, so the
// stored stroke point does not move.
void RoomEditing::Frame::Paint(Graphics::GraphicsSpace& graphics)
{
  int tile = 0;
  if (!BrushTile(m_Editing.m_FloorMode, tile))
    return;
  const int bx = m_Editing.m_Settings.brushSize.first;
  const int by = m_Editing.m_Settings.brushSize.second;
  // An even size reaches one cell further toward the lower indices.
  const Brush brush{-(bx / 2), static_cast<int>(bx * 0.5f + 0.5f) - 1, -(by / 2),
                    static_cast<int>(by * 0.5f + 0.5f) - 1};
  const std::pair<int, int> size = m_Room.GetFloorSize();
  std::vector<GridWalk::Cell> cells;
  for (const GridWalk::Cell& centre : BrushWay(graphics, brush))
    for (int i = brush.lowX; i <= brush.highX; ++i)
      for (int j = brush.lowY; j <= brush.highY; ++j)
      {
        // Widened before adding, so a centre near the limits of int cannot overflow when the brush
        // offset is added. After the range test the narrowing casts are exact.
        const long long c = static_cast<long long>(centre.first) + i;
        const long long r = static_cast<long long>(centre.second) + j;
        if (c < 0 || r < 0 || c >= size.first || r >= size.second)
          continue;
        cells.emplace_back(static_cast<int>(c), static_cast<int>(r));
      }
  // Each cell once, column by column.
  std::sort(cells.begin(), cells.end());
  // std::unique removes neighbours only, hence the sort before it. Overlapping brush positions
  // would otherwise record and set the same cell many times.
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  for (const GridWalk::Cell& cell : cells)
  {
    // Must come before SetTile: the record is the new tile minus the one still in the floor, and
    // that difference would be zero once the tile is set.
    RecordStrokeCell(cell.first, cell.second, tile);
    m_Editing.SetTile(cell.first, static_cast<unsigned>(cell.second), static_cast<unsigned>(tile));
  }
}

// Keeps the stroke as one rectangle of tile changes that grows to hold each painted cell, with 0
// for cells not changed. The cell must lie inside the saved floor, which Paint ensures, because
// the old tile is read from it without a check.
void RoomEditing::Frame::RecordStrokeCell(int column, int row, int tile)
{
  std::pair<int, int>& origin = m_Editing.m_StrokeOrigin;
  auto& record = m_Editing.m_StrokeRecord;
  if (origin.first == -1 || origin.second == -1 || record.empty())
  {
    origin = {column, row};
    record.assign(1, std::vector<int>(1, 0));
  }
  int width = static_cast<int>(record.front().size());
  if (column < origin.first)
  {
    // Painting column 3 when the rectangle starts at 5 puts two zeros in front of each line. The
    // origin then has to move to 3 as well, or the older entries would stand for the wrong cells.
    for (auto& line : record)
      line.insert(line.begin(), static_cast<std::size_t>(origin.first - column), 0);
    origin.first = column;
  }
  else if (column > origin.first + width - 1)
  {
    // With origin 5 and width 1, painting column 8 appends 8 - 5 - 1 + 1 = 3 zeros, so the lines
    // cover columns 5 to 8.
    for (auto& line : record)
      line.insert(line.end(), static_cast<std::size_t>(column - origin.first - width + 1), 0);
  }
  // Read again after the columns may have grown, so that rows inserted below get the same length
  // as the existing ones.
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
  // The difference is stored, not the tile, which lets ApplyFloorDeltas go either way by its sign.
  // When the brush passes again over a cell it has already set, the tiles are equal and the first
  // difference stays.
  const int before =
    m_Room.GetRoomFloor().m_RoomVec[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  if (before != tile)
    record[static_cast<std::size_t>(row - origin.second)]
          [static_cast<std::size_t>(column - origin.first)] = tile - before;
}

void RoomEditing::Frame::ObjectTools(bool modeChanged)
{
  Graphics::GraphicsSpace* graphics = LevelGraphics();
  // Without a graphics space nothing can be picked or dragged.
  if (!graphics)
    return;
  if (m_Keys.Pressed(Input::Mouse_Left))
  {
    // A press begins a new drag: the pointer has gone nowhere yet.
    m_Editing.m_Drag.pressPixel = m_Input.GetMousePosition();
    m_Editing.m_Drag.moving = false;
    if (!GuiInput::IsHoveringAnyWindow())
      Click(*graphics);
  }

  // Drawn after the click, so a new pick is outlined in the same frame, but before the drag, so
  // the boxes show where the objects stood before this frame's move.
  const auto& selection = m_View.GetSelectedObjects();
  for (const auto& entry : selection)
    if (const Transform* transform = entry.first ? entry.first->GetComponent<Transform>() : nullptr)
      Graphics::DebugDraw::RenderWireframeCube(transform->m_Position, transform->m_Scale,
                                               kEditorChannel, transform->m_Rotation,
                                               Math::Color(1.0f, 0.0f, 0.0f, 1.0f));

  const bool wantsMouse = GuiInput::WantsMouse();
  // Read after Click, which may have changed the focus or replaced it with a fresh duplicate.
  GameObject* focused = m_View.GetFocusedObject().first;
  Transform* transform = focused ? focused->GetComponent<Transform>() : nullptr;
  if (m_Keys.Held(Input::Mouse_Left))
  {
    if (wantsMouse)
      return;
    if (m_Editing.m_ObjectMode != ObjectMode::Select && transform && m_Editing.m_Grabbed)
      Drag(*graphics, *transform, modeChanged);
  }

  if (wantsMouse || !transform)
    return;
  // In the release frame the button is no longer held, so no drag runs and the transform is the
  // one from the last dragged frame. That is the final state to record.
  const bool released = m_Keys.Released(Input::Mouse_Left) && m_Editing.m_Grabbed;
  const bool switched = m_Keys.Held(Input::Mouse_Left) && modeChanged;
  // On a tool change the edit belongs to the tool that was active before. Drag has by then renewed
  // the grab value of the new tool only, so the old tool's grab value is still there to measure
  // against.
  if (released || switched)
    Record(modeChanged ? m_Editing.m_PreviousObjectMode : m_Editing.m_ObjectMode, *transform);
}

void RoomEditing::Frame::Click(Graphics::GraphicsSpace& graphics)
{
  GameObject* picked = graphics.Pick(MouseX(m_Input), MouseY(m_Input));
  const bool ctrl = m_Keys.Held(kCtrl);
  if (!picked)
  {
    // With Ctrl held a miss keeps the selection, so a slip while picking several objects does not
    // lose them.
    if (!ctrl)
    {
      m_Editing.m_Grabbed = false;
      DropSelection();
    }
    return;
  }
  unsigned index = m_View.GetObjectIndex(picked);
  // The pick can hit something that is not one of the view's previews. It ends the grab, and
  // without Ctrl it clears the selection as a click on nothing does.
  if (index == RoomEditorView::kNoIndex)
  {
    m_Editing.m_Grabbed = false;
    if (!ctrl)
      DropSelection();
    return;
  }
  // Duplicate replaces both picked and index with those of the copy, so everything below selects,
  // focuses and grabs the copy while the original stays where it was.
  if (m_Keys.Held(kShift) && m_Editing.m_ObjectMode == ObjectMode::Translate)
    Duplicate(picked, index);
  // An object that is already selected leaves the selection as it is, which is what lets a drag on
  // one member move the whole group.
  if (!m_View.IsSelected(picked))
  {
    if (!ctrl)
      m_View.UnselectObjects();
    m_View.AddSelectedObject(picked, index);
  }
  m_View.SetFocusedObject(picked, index);
  // Comes last because it takes the starting transform of the object that will really be dragged,
  // possibly a copy made just above.
  Grab(*picked, index);
}

void RoomEditing::Frame::DropSelection()
{
  // Focus, selection and the Object Editor's instance are dropped together, so the editor window
  // does not go on showing an object that is no longer selected.
  m_View.SetFocusedObject(nullptr, RoomEditorView::kNoIndex);
  m_View.UnselectObjects();
  if (ObjectEditor* objectEditor = m_Editing.m_Editor.GetObjectEditor())
    objectEditor->DropInstance();
}

void RoomEditing::Frame::Duplicate(GameObject*& picked, unsigned& index)
{
  // Brings the clicked object into the selection first, by the same Ctrl rule as a normal click,
  // so it is among the objects copied below.
  if (!m_View.IsSelected(picked))
  {
    if (!m_Keys.Held(kCtrl))
      m_View.UnselectObjects();
    m_View.AddSelectedObject(picked, index);
  }
  // Taken by value: the selection is emptied on the next line and filled with the copies inside
  // the loop, so a reference would change under the iteration.
  const auto copied = m_View.GetSelectedObjects();
  m_View.UnselectObjects();
  GameObject* const clicked = picked;
  for (const auto& entry : copied)
  {
    // The indices of the entries stay valid through the loop, since each copy is added as the last
    // prototype. The preview itself serves as the source when the room has no prototype at the
    // index.
    GameObject* prototype = m_Room.GetGameObject(entry.second);
    GameObject* copy = m_Editing.AddRandomizedObject(prototype ? prototype : entry.first);
    if (!copy)
      continue;
    const unsigned copyIndex = m_View.GetObjectIndex(copy);
    m_View.AddSelectedObject(copy, copyIndex);
    // If the clicked object could not be copied, picked keeps pointing to the original and the
    // drag moves that one.
    if (entry.first == clicked)
    {
      picked = copy;
      index = copyIndex;
    }
  }
}

Math::Point3D RoomEditing::Frame::GrabPoint(Graphics::GraphicsSpace& graphics,
                                            const Math::Point3D& position, bool vertical,
                                            const Math::Point2D& pixel) const
{
  const int x = static_cast<int>(pixel.x);
  const int y = static_cast<int>(pixel.y);
  // The plane goes through the object itself, not the floor, so an object high above the floor
  // still follows the pointer without a shift from perspective. The vertical plane keeps z fixed,
  // the level one keeps y fixed.
  return vertical ? graphics.GetXYPlaneIntersection(x, y, position.z)
                  : graphics.GetXZPlaneIntersection(x, y, position.y);
}

void RoomEditing::Frame::Grab(GameObject& picked, unsigned index)
{
  if (Transform* transform = picked.GetComponent<Transform>())
  {
    RoomEditorDrag& drag = m_Editing.m_Drag;
    // Start and grab values begin equal but part later: an axis key renews the start values, while
    // the grab values stay until the tool changes, so one undo record covers the whole drag.
    drag.startRotation = transform->m_Rotation;
    drag.startScale = transform->m_Scale;
    drag.grabPosition = transform->m_Position;
    drag.grabScale = transform->m_Scale;
    drag.grabRotation = transform->m_Rotation;
  }
  m_Editing.m_Grabbed = true;
  m_Editing.ShowObjectIndex(static_cast<int>(index));
}

Transform* RoomEditing::Frame::FocusedPrototypeTransform() const
{
  const int index = m_View.GetFocusedObject().second;
  // The tools change the preview and then copy the result to this prototype, which is what the
  // room holds. A negative index means nothing is focused.
  GameObject* prototype = index >= 0 ? m_Room.GetGameObject(static_cast<unsigned>(index)) : nullptr;
  return prototype ? prototype->GetComponent<Transform>() : nullptr;
}

void RoomEditing::Frame::Drag(Graphics::GraphicsSpace& graphics, Transform& transform,
                              bool modeChanged)
{
  const ObjectMode mode = m_Editing.m_ObjectMode;
  RoomEditorDrag& drag = m_Editing.m_Drag;
  // Only the new tool's grab value is renewed. The previous tool's value must survive this call,
  // because ObjectTools records that tool's edit right after it.
  if (modeChanged)
  {
    if (mode == ObjectMode::Translate)
      drag.grabPosition = transform.m_Position;
    else if (mode == ObjectMode::Scale)
      drag.grabScale = transform.m_Scale;
    else if (mode == ObjectMode::Rotate)
      drag.grabRotation = transform.m_Rotation;
  }
  bool starts = false;
  if (!drag.moving)
  {
    if (!PastDragThreshold())
      return;
    // The object follows the pointer from the press point on (it never lags
    // by the threshold), in the plane that the keys held now choose; rotate
    // and scale measure their travel over the floor.
    drag.moving = true;
    starts = true;
    const bool vertical = mode == ObjectMode::Translate && m_Keys.Held(kCtrl);
    // If the object is at x = 2.3 and the press hit x = 2.0, the offset is 0.3. With the pointer
    // now at 2.5 the object goes to 2.8 in this same frame, so the travel inside the threshold is
    // not lost.
    drag.grabOffset =
      transform.m_Position - GrabPoint(graphics, transform.m_Position, vertical, drag.pressPixel);
  }
  switch (mode)
  {
  case ObjectMode::Translate: Translate(graphics, transform, starts); break;
  case ObjectMode::Rotate: Rotate(graphics, transform, starts); break;
  case ObjectMode::Scale: Scale(graphics, transform, starts); break;
  default: break;
  }
}

bool RoomEditing::Frame::PastDragThreshold() const
{
  // The positions of the press's own frame came before the press.
  if (m_Keys.Pressed(Input::Mouse_Left))
    return false;
  const Math::Point2D& press = m_Editing.m_Drag.pressPixel;
  const float threshold = GuiInput::DragThreshold();
  const auto past = [&press, threshold](const Math::Point2D& pixel) {
    // Squared lengths are compared to avoid a root, and reaching the threshold exactly counts. The
    // path is tested too, so a quick move out and back between two frames still starts the drag.
    return pixel.DistanceSquared(press) >= threshold * threshold;
  };
  const std::vector<Math::Point2D>& path = m_Input.GetMousePath();
  return past(m_Input.GetMousePosition()) || std::any_of(path.begin(), path.end(), past);
}

void RoomEditing::Frame::Translate(Graphics::GraphicsSpace& graphics, Transform& transform,
                                   bool starts)
{
  RoomEditorDrag& drag = m_Editing.m_Drag;
  const Math::Point3D p = transform.m_Position;
  // Changing planes in mid-drag keeps the object where it is.
  if (!starts && m_Keys.Pressed(kCtrl))
    drag.grabOffset = p - GrabPoint(graphics, p, true);
  else if (!starts && m_Keys.Released(kCtrl))
    drag.grabOffset = p - GrabPoint(graphics, p, false);

  Math::Point3D position;
  // With Ctrl the object follows in x and y and keeps its z, otherwise it follows in x and z and
  // keeps its height.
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
  m_Editing.SnapPosition(position, transform.m_Scale);
  // Taken after snapping, so the rest of the selection moves by the step the focused object really
  // made. The others are not snapped themselves and keep their distances to it.
  const Math::Vector3D delta = position - p;
  transform.m_Position = position;
  if (Transform* prototype = FocusedPrototypeTransform())
    prototype->m_Position = position;

  GameObject* focused = m_View.GetFocusedObject().first;
  for (const auto& entry : m_View.GetSelectedObjects())
  {
    // The focused object has been moved above; moving it again here would double its step.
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

RoomEditing::Frame::AxisDrag RoomEditing::Frame::FollowAxisDrag(Graphics::GraphicsSpace& graphics,
                                                                const Math::Point3D& position,
                                                                bool starts)
{
  RoomEditorDrag& drag = m_Editing.m_Drag;
  const Math::Point3D h = GrabPoint(graphics, position, false);
  // An axis key changed before or as the drag starts counts from the press.
  const bool restarted = !starts && (m_Keys.Changed(kKeyX) || m_Keys.Changed(kKeyY) ||
                                     m_Keys.Changed(kKeyC) || m_Keys.Changed(kKeyZ));
  if (restarted)
    drag.grabOffset = position - h;
  // Travel is the press point minus the current one. With the object at x = 2 and the press at 1.5
  // the offset is 0.5; a pointer now at 1.2 gives (2 - 1.2) - 0.5 = 0.3, so moving toward lower x
  // counts as positive. After a restart both values are 0.
  return {restarted, (position.x - h.x) - drag.grabOffset.x,
          (position.z - h.z) - drag.grabOffset.z};
}

void RoomEditing::Frame::Rotate(Graphics::GraphicsSpace& graphics, Transform& transform,
                                bool starts)
{
  RoomEditorDrag& drag = m_Editing.m_Drag;
  const AxisDrag move = FollowAxisDrag(graphics, transform.m_Position, starts);
  // The turn made so far becomes the new base. Without this, the travel made under one axis key
  // would be applied again to the next axis.
  if (move.restarted)
    drag.startRotation = transform.m_Rotation;
  // Each frame turns the start rotation by the whole travel instead of adding to the last result,
  // so rounding does not build up and moving back undoes the turn.
  Math::Quaternion q = drag.startRotation;
  if (m_Keys.Held(kKeyY) || m_Keys.Held(kKeyC))
    q.RotateY(move.dx * kRotationPerUnit);
  else if (m_Keys.Held(kKeyX))
    q.RotateX(move.dz * kRotationPerUnit);
  else if (m_Keys.Held(kKeyZ))
    q.RotateZ(move.dx * kRotationPerUnit);
  else
    return;
  q.Normalize();
  transform.SetRotation(q);
  if (Transform* prototype = FocusedPrototypeTransform())
    prototype->SetRotation(q);
}

void RoomEditing::Frame::Scale(Graphics::GraphicsSpace& graphics, Transform& transform, bool starts)
{
  RoomEditorDrag& drag = m_Editing.m_Drag;
  const AxisDrag move = FollowAxisDrag(graphics, transform.m_Position, starts);
  if (move.restarted)
    drag.startScale = transform.m_Scale;
  // Also built from the start value each frame, so an axis held at the minimum grows again as soon
  // as the pointer comes back far enough. From 1.0, a travel of -0.3 gives -0.5 and is raised to
  // 0.01.
  Math::Vector3D s = drag.startScale;
  if (m_Keys.Held(kKeyY) || m_Keys.Held(kKeyC))
    s.y += move.dz * kScalePerUnit;
  else if (m_Keys.Held(kKeyX))
    s.x += move.dx * kScalePerUnit;
  else if (m_Keys.Held(kKeyZ))
    s.z += move.dz * kScalePerUnit;
  s.x = std::max(s.x, kMinimumScale);
  s.y = std::max(s.y, kMinimumScale);
  s.z = std::max(s.z, kMinimumScale);
  transform.SetScale(s);
  if (Transform* prototype = FocusedPrototypeTransform())
    prototype->SetScale(s);
}

void RoomEditing::Frame::Record(ObjectMode tool, const Transform& transform)
{
  const RoomEditorDrag& drag = m_Editing.m_Drag;
  // Not null in the cases that use it, since ObjectTools calls this only with the focused object's
  // own transform.
  GameObject* focused = m_View.GetFocusedObject().first;
  switch (tool)
  {
  case ObjectMode::Translate: {
    const Math::Vector3D d = transform.m_Position - drag.grabPosition;
    // A click that moved nothing stays below this length and leaves no entry in the undo history.
    if (d.Length() > 0.001f)
    {
      std::vector<GameObjectHandle> previews;
      // One offset is enough for all selected objects because Translate moved each of them by the
      // same steps.
      for (const auto& entry : m_View.GetSelectedObjects())
        if (entry.first)
          previews.push_back(entry.first->GetHandle());
      m_Editing.Record(std::make_unique<PositionEvent>(std::move(previews), d));
    }
    break;
  }
  case ObjectMode::Scale: {
    const Math::Vector3D d = transform.m_Scale - drag.grabScale;
    if (d.Length() > 0.001f)
      m_Editing.Record(std::make_unique<ScaleEvent>(d, focused->GetHandle()));
    break;
  }
  case ObjectMode::Rotate: {
    Math::Quaternion q = transform.m_Rotation - drag.grabRotation;
    q.Normalize();
    const Math::Vector3D e = q.GetEulerAngles();
    const bool turned = std::fabs(e.x) > 0.01f || std::fabs(e.y) > 0.01f || std::fabs(e.z) > 0.01f;
    // The rotation record takes both end states, the current rotation and the grabbed one, while
    // position and scale records take a difference.
    if (turned)
      m_Editing.Record(std::make_unique<RotationEvent>(transform.m_Rotation, drag.grabRotation,
                                                       focused->GetHandle()));
    break;
  }
  default: break;
  }
}

void RoomEditing::UpdateCurrentRoom()
{
  Room* room = CurrentRoom();
  if (!room)
    return;
  // Compared before the tools run and stored again at the end of the frame, so a tool change is
  // seen in exactly one frame, whether it came from a key or the panel.
  const bool modeChanged = m_ObjectMode != m_PreviousObjectMode;
  // Undo and redo may change the floor and the objects, so they run before the rows are looked at
  // and before the tools read any transform.
  m_Editor.GetHistory().ApplyUndoRedoKeys(RawInput::Get());

  const auto& rows = room->GetRoomFloor().m_RoomVec;
  bool floorTools = false;
  // An empty floor gets neither grid lines nor tools; the undo keys above still work on it.
  if (!rows.empty() && !rows.front().empty())
  {
    Frame frame(*this, *room, RawInput::Get());
    frame.DrawGridLines();
    if (m_EditorMode == EditorMode::Object || m_EditorMode == EditorMode::Zones)
      frame.ObjectTools(modeChanged);
    else
    {
      frame.FloorTools();
      floorTools = true;
    }
  }
  // A drag of the brush goes on only from frame to frame of the floor tools.
  if (!floorTools)
    m_StrokePoint.reset();
  m_PreviousObjectMode = m_ObjectMode;
}

void RoomEditing::EndFloorStroke()
{
  // Without an open stroke nothing is recorded, so callers may call this at any time. The origin
  // and the record are reset together, which makes the next painted cell begin a new rectangle.
  if (m_StrokeOrigin.first != -1 && m_StrokeOrigin.second != -1)
    Record(std::make_unique<EditFloorEvent>(m_StrokeOrigin.first, m_StrokeOrigin.second,
                                            m_StrokeRecord));
  m_StrokeOrigin = {-1, -1};
  m_StrokeRecord.clear();
  m_StrokePoint.reset();
}

void RoomEditing::SnapPosition(Math::Point3D& position, const Math::Vector3D& scale) const
{
  const Room* room = CurrentRoom();
  if (!room)
    return;
  const std::pair<int, int> size = room->GetFloorSize();
  if (m_Settings.snapToGrid)
  {
    // Snaps to cell centres, which lie on multiples of the cell size for an even count and halfway
    // between them for an odd one. With cell size 1, 1.3 becomes trunc(1.8) = 1 for 4 columns and
    // 1 + 0.5 = 1.5 for 3. The sign of s mirrors this for negative values: -1.3 gives -1 and -1.5.
    const auto snap = [](float value, float cell, int count) {
      const float s = value > 0.0f ? 0.5f : -0.5f;
      if (count % 2 == 0)
        return std::trunc(value / cell + s) * cell;
      return (std::trunc(value / cell) + s) * cell;
    };
    position.x = snap(position.x, room->m_GridSize.x, size.first);
    position.z = snap(position.z, room->m_GridSize.y, size.second);
  }
  if (m_Settings.snapToFloor)
  {
    // Looked up after the grid snap, so the height comes from the cell the object ends up on.
    const std::pair<int, int> cell = room->CellUnder(position.x, position.z);
    const auto& rows = room->GetRoomFloor().m_RoomVec;
    // Outside the floor, or beyond the end of a shorter row, the height is left as it was.
    if (cell.second >= 0 && cell.second < size.second && cell.first >= 0 &&
        cell.first < size.first &&
        static_cast<std::size_t>(cell.first) < rows[static_cast<std::size_t>(cell.second)].size())
    {
      const int tile =
        rows[static_cast<std::size_t>(cell.second)][static_cast<std::size_t>(cell.first)];
      // The position is the object's centre, so half its height puts its base on the surface: with
      // scale.y = 2 it gets y = 1 on a floor cell and 1 + kBoxTop on a wall.
      position.y = scale.y * 0.5f + (tile == Tile::Wall ? Room::kBoxTop : 0.0f);
    }
  }
}
