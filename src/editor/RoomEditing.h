#pragma once
#include "editor/EditorModes.h"
#include "editor/RoomEditorView.h"
#include "math/Point2D.h"
#include "math/Point3D.h"
#include "math/Quaternion.h"
#include "math/Vector3D.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class EditorEvent;
class EditorSystem;
class GameObject;
class Room;

// The settings of the room editor's panel that the editing reads.
struct RoomEditorSettings
{
  // The amount a side's button grows the room by.
  int addToSize = 1;
  // The floor brush's columns and rows.
  std::pair<int, int> brushSize{1, 1};
  bool snapToGrid = false;
  bool snapToFloor = false;
  // The room's built walls in the editor view outside Floor mode.
  bool showWalls = true;
};

// The drag of the focused object: its transform when the drag (or the
// current axis key) started, its transform when it was grabbed (or the tool
// changed), which the undo records compare against, and the grab offset
// (object position minus the point under the cursor, taken at the press
// point when the drag starts).  The tools move the object only once the
// pointer has gone the GUI's drag threshold from where the button went
// down, so that a click with a little jitter only selects.
struct RoomEditorDrag
{
  Math::Quaternion startRotation;
  Math::Vector3D startScale;
  Math::Vector3D grabOffset;
  Math::Point3D grabPosition;
  Math::Vector3D grabScale;
  Math::Quaternion grabRotation;
  // Where the left button went down, in window pixels, and whether the
  // pointer has gone past the drag threshold from there since.
  Math::Point2D pressPixel;
  bool moving = false;
};

// The editing of the current room in the level: the modes that steer it
// (shown in the Room Editor window), the settings of its panel, the view
// (previews, editor objects, selection), the room's edits that keep the
// view in step and record themselves in the editor's undo history, one
// frame of editing with the mouse (the floor brush and the object tools),
// and the room editor's panels.  Every edit works on the room manager's
// current room and does nothing without one.
//
// The editor system owns it.  For its lifetime it answers the room manager's
// editor hooks (RoomEditorHooks): what the manager tells the editor and the
// manager's script functions on the view reach it.  It is the editor's way
// to the current room: the rest of the editor asks it rather than the room
// manager.
class RoomEditing final
{
public:
  explicit RoomEditing(EditorSystem& editor);
  ~RoomEditing();
  RoomEditing(const RoomEditing&) = delete;
  RoomEditing& operator=(const RoomEditing&) = delete;

  // ---- modes and settings ----

  EditorMode GetEditorMode() const { return m_EditorMode; }
  void SetEditorMode(EditorMode mode) { m_EditorMode = mode; }
  ObjectMode GetObjectMode() const { return m_ObjectMode; }
  void SetObjectMode(ObjectMode mode) { m_ObjectMode = mode; }
  FloorMode GetFloorMode() const { return m_FloorMode; }
  void SetFloorMode(FloorMode mode) { m_FloorMode = mode; }
  bool IsEditingFloor() const { return m_EditorMode == EditorMode::Floor; }
  RoomEditorSettings& Settings() { return m_Settings; }
  const RoomEditorSettings& Settings() const { return m_Settings; }

  RoomEditorView& View() { return m_View; }
  const RoomEditorView& View() const { return m_View; }

  // ---- the current room ----

  // The room manager's current room, which keeps its saved form from here on
  // (Room::KeepSavedForm), since the editor may change it; null without one
  // (or without a room manager).
  static Room* CurrentRoom();
  // The current room's prototype at the index; null for none.
  static GameObject* Prototype(int index);
  // The index of the object among the current room's prototypes; -1 for
  // none.
  static int PrototypeIndex(const GameObject& object);

  // Rebuilds the view of the current room: with the flag new previews too;
  // then by the editor mode the tile boxes (Floor) or, with "Show Walls",
  // the room's walls and floors.
  void CreateEditableRoom(bool recreatePreviews);
  // True from a build of the view (CreateEditableRoom) until the view is let
  // go (ClearView, ClearEditorObjects): the level shows the current room.
  bool ShowsRoom() const { return m_ShowsRoom; }

  // ---- the room's edits ----

  // Appends the prototype (the room owns it from here on), records the
  // addition and returns its new preview (null without a level space).
  GameObject* AddObject(std::unique_ptr<GameObject> prototype);
  // Puts the prototype in the room's list at the index (the end at most)
  // and shows its preview, which it returns (null without a level space).
  GameObject* InsertObject(std::unique_ptr<GameObject> prototype, unsigned index);
  // Deletes the prototypes at the indices (repeated and unknown indices are
  // ignored) with their previews; the focus, the selection and the Room
  // Editor window's object end.
  void RemoveObjects(const std::vector<unsigned>& indices);
  // Adds a randomised clone of the source (by the Random window's presets)
  // as a new last prototype (through AddObject) and returns its preview.
  GameObject* AddRandomizedObject(const GameObject* source);
  // Places a randomised clone of the archetype (numbered from 1), as its
  // file holds it (Engine::ArchetypeManager::GetFileArchetype), at the
  // point, standing on the floor or on the wall of the cell under it, and
  // returns its preview (null without one).  The position is kept to
  // thousandths of a unit.
  GameObject* AddArchetypeInstance(unsigned archetypeId, const Math::Point3D& point);
  // "Create Instance": places the archetype's new object where the user can
  // see and click it, on the floor where the centre of the room camera's
  // view meets it, or on the floor cell nearest that point when it is a
  // wall, a pit or outside the grid; then selects it (focused, and shown in
  // the Object Editor, ready for its first edit).
  void AddArchetypeInstanceInView(unsigned archetypeId);
  // Where the centre of the room camera's view meets the floor plane
  // (Y = 0); the point under the camera when its view does not go down to
  // the floor, the origin without the camera.
  static Math::Point3D ViewCentreOnFloor();
  // The point when it lies on a floor cell (floor or invisible floor) of
  // the room, else the centre of the floor cell nearest it (the first of
  // equals in row order); the point itself when the room has no floor cell.
  static Math::Point3D FloorSpotNear(const Room& room, const Math::Point3D& point);

  // Grow the saved floor on one side by lines of walls (nothing without
  // rows); the rest of the room and the view move by half a cell per line
  // so that the grid stays centred.  In Floor mode the new cells get red
  // boxes.
  void AddColumnsLeft(unsigned count);
  void AddColumnsRight(unsigned count);
  void AddRowsTop(unsigned count);
  void AddRowsBottom(unsigned count);
  // Removes lines from the four sides.  Removing all rows or all columns
  // (or more) removes none of them, so the grid never gets empty.
  void RemoveBorder(unsigned left, unsigned right, unsigned top, unsigned bottom);
  // Grows the sides with positive amounts (left, right, top, bottom in this
  // order), then removes the negative amounts in one RemoveBorder.
  void ResizeFloor(int left, int right, int top, int bottom);
  // Removes the border lines that hold only walls and records it; a grid of
  // walls only is left as it is.
  void ShrinkToFit();
  // Sets one tile of the saved floor; a changed tile's box is recoloured
  // while the editor edits floors.
  void SetTile(int x, unsigned y, unsigned value);
  // Adds sign x delta to every cell of the rectangle at the origin cell
  // (cells outside the saved floor are skipped).
  void ApplyFloorDeltas(int originColumn, int originRow,
                        const std::vector<std::vector<int>>& deltas, int sign);
  // Moves every prototype and the view's objects by the offset.
  void MoveObjects(const Math::Vector3D& offset);

  // ---- one frame of editing ----

  // One frame of editing of the current room: the undo keys, the grid
  // lines, then the floor brush or the object tools (RoomEditingFrame.cpp).
  void UpdateCurrentRoom();
  // Closes the open floor stroke, recording it.
  void EndFloorStroke();
  // Applies "Snap to Grid" and "Snap To Floor" to a dragged position.
  void SnapPosition(Math::Point3D& position, const Math::Vector3D& scale) const;

  // ---- the panels (RoomEditingPanel.cpp) ----

  // The room editor's settings panel, then the current room's properties
  // panel (inside the Room Editor window).
  void DisplayToEditor();

  // ---- archetype edits ----

  // The view follows an archetype change that the rooms followed (the room
  // manager calls it last): its editor objects take the change, its
  // previews show their prototypes as they are now.
  void FollowArchetype(const std::vector<GameObject::ComponentDiff>& diffs,
                       const GameObject& before, const GameObject& after);
  // Renames the archetype of the id, its file and the room files that name
  // it, whole or not at all (Engine::ArchetypeManager::RenameArchetype,
  // whose `refusal` is for a refused name), and when that was done, the
  // view's objects of it.
  bool RenameArchetype(const std::string& oldName, const std::string& newName, unsigned archetypeId,
                       std::string* refusal = nullptr);

  // ---- what the room manager asks through its hooks ----

  // The undo history ends (another room is current, or it was read again).
  void ClearHistory();
  // The Object Editor stops showing a room object (the focus ends with it)
  // and the selection ends.
  void ReleaseFocus();
  // Shows the room in the Room Editor window's name field and list.
  void ShowRoom(const std::string& name, int index);
  // The file of a room with unsaved changes changed on disk: the editor's
  // reload question takes it over (true).
  bool HoldReload(const std::string& name, const std::string& path);
  // Reads a room's file again (RoomManager::LoadRoom); when that replaced
  // the current room while the view showed it, the view shows the room read.
  void ReadRoomAgain(const std::string& path);
  // The current room was read again and replaced (however its file came to
  // be read): the history ends, and a view that showed the room shows the
  // room read, with new previews.
  void CurrentRoomReadAgain();
  // The current room's kept objects of the name took the archetype that
  // came.  Those that took it in their places keep the history (whose
  // records find objects by place) and the previews, which show them as
  // they are now.  Objects that entered the list move those after them: the
  // history ends then, as for a room read again, and the Room Editor says
  // why when it held edits.
  void KeptObjectsTookArchetype(const std::string& name, bool entered);
  // The view of the current room with new previews.
  void CreateCurrentEditableRoom();
  // Lets every preview and editor object go.
  void ClearEditorObjects();
  // Lets every object of the view go and ends the selection, the focus and
  // an open floor stroke (recorded): the view is empty.
  void ClearView();
  // Points the room editor at the current room: the history ends, the focus
  // and selection end and the window shows the room.
  void LoadRoomEditor();
  // The view's previews, selection and focus.
  unsigned GetObjectIndex(GameObject* preview) const;
  GameObject* GetEditorObject(unsigned index) const;
  void SetFocusedObject(GameObject* object, unsigned index);
  void AddSelectedObject(GameObject* object, unsigned index);
  void UnselectObjects();

private:
  class Frame;
  class ManagerHooks;
  enum class Side
  {
    Left,
    Right,
    Top,
    Bottom
  };

  // Grows the saved floor on the side (see AddColumnsLeft).
  void Grow(Side side, unsigned count);

  // The undo history takes the record of an edit that is applied already.
  void Record(std::unique_ptr<EditorEvent> event);
  // The Room Editor window's object index (-1 without the window), and
  // setting it (the Object Editor then shows that prototype).
  int GetWindowObjectIndex() const;
  void ShowObjectIndex(int index);
  void RandomizeObject(GameObject& object) const;
  // The room's properties panel.
  void DisplayRoomPanel(Room& room);

  EditorSystem& m_Editor;
  EditorMode m_EditorMode = EditorMode::Object;
  ObjectMode m_ObjectMode = ObjectMode::Translate;
  FloorMode m_FloorMode = FloorMode::Floor;
  RoomEditorSettings m_Settings;
  RoomEditorView m_View;
  RoomEditorDrag m_Drag;
  // The open floor stroke: the cell of the record's entry [0][0] ((-1, -1)
  // when none is open) and per cell of its rectangle the tile change.
  std::pair<int, int> m_StrokeOrigin{-1, -1};
  std::vector<std::vector<int>> m_StrokeRecord;
  // The floor point under the brush's centre when it painted last, while the
  // left button stays down over the view in Floor mode: the next frame
  // paints the pointer's way on from there.
  std::optional<Math::Point3D> m_StrokePoint;
  // The object tool seen at the end of the previous frame, and whether the
  // last click in Object mode grabbed a preview.
  ObjectMode m_PreviousObjectMode = ObjectMode::Translate;
  bool m_Grabbed = false;
  // Whether the level shows the view of the current room (ShowsRoom).
  bool m_ShowsRoom = false;
  // Last, so that the hooks are taken out before anything else ends.
  std::unique_ptr<ManagerHooks> m_Hooks;
};
