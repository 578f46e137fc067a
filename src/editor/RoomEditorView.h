#pragma once
#include "engine/GameObject.h"
#include "engine/GameObjectHandle.h"
#include "math/Color.h"
#include "math/Vector3D.h"
#include "rooms/RoomEditorHooks.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

class Room;

// The room editor's view of the current room in the level: the preview of
// each prototype (a graphics-only clone, by prototype index), the editor
// objects (the coloured tile boxes of Floor mode and the built walls of the
// other modes) with the editor grid that enters the tile boxes by cell, the
// selection of previews and the focused one.  The objects belong to the
// level space; the view only refers to them, by their handles, and queues
// them for destruction there when it lets them go.  An object that the level
// destroyed on its own (a new game state clearing it) is gone from the view
// from then on: the view never touches it again, nor an object that took its
// place, and never destroys an object it did not make.
class RoomEditorView
{
public:
  static constexpr unsigned kNoIndex = RoomEditorHooks::kNoIndex;

  RoomEditorView() = default;
  RoomEditorView(const RoomEditorView&) = delete;
  RoomEditorView& operator=(const RoomEditorView&) = delete;

  // ---- building it from a room ----

  // A preview object for every prototype, entered in the preview map.
  void CreatePreviews(const Room& room);
  // Adds the preview of the prototype at the index (a graphics-only clone in
  // the level space) and returns it; null without a level space.
  GameObject* AddPreviewOf(const GameObject& prototype, unsigned index);
  // One coloured box per tile (Floor mode), entered in the editor grid; the
  // grid first becomes one empty entry (-1) per cell of the room.
  void CreateFloorBoxes(const Room& room);
  // The box of one cell: a graphics-only clone of "EditorFloor" in the
  // level, 15 high with its top at Y = 0, in the colour.
  void CreateBoxInGrid(const Room& room, unsigned column, unsigned row, const Math::Color& color);
  // The room's editor build (walls, floors and boxes) as editor objects.
  void CreateWalls(Room& room);

  // ---- previews ----

  // Queues every preview object for destruction and empties the preview map.
  void ClearRoomObjects();
  // Records a preview of the prototype at the index; the previews of that
  // index and above move up one first.
  void AddPreviewObject(GameObject* preview, unsigned index);
  // Destroys the first preview of the index; the indices above move down one.
  void RemovePreviewObject(unsigned index);
  // The prototype index of a preview; kNoIndex for none.
  unsigned GetObjectIndex(GameObject* preview) const;
  // The first preview (map order) of the index, or null.
  GameObject* GetEditorObject(unsigned index) const;
  // The previews that still exist, with their prototype indices.
  std::map<GameObject*, unsigned> GetPreviewMap() const;

  // ---- editor objects ----

  // Queues every editor object for destruction, empties them and the grid.
  void DestroyEditorObjects();
  // Both of the above.
  void ClearEditorObjects();
  void AddEditorObject(GameObject* object);
  // Queues the editor object at the position for destruction; its slot
  // stays, empty, so that the editor grid's positions keep their meaning.
  void ReleaseEditorObject(std::size_t position);
  // Colours the tile box of a cell (its mesh's diffuse colour) as the tile
  // value's; nothing for a cell without a box or a value without a colour.
  void ColorTileBox(int column, int row, int tile);
  std::vector<std::vector<int>>& GetEditorGrid() { return m_EditorGrid; }
  // The editor objects by position (the editor grid's entries); null for
  // one that was released or is gone.
  std::vector<GameObject*> GetEditorObjects() const;

  // Adds the offset to the position of every editor and preview object.
  void MoveEditorObjects(const Math::Vector3D& offset);
  // Carries a change of an archetype into the editor objects.
  void ApplyArchetypeChange(const std::vector<GameObject::ComponentDiff>& diffs,
                            const GameObject& before, const GameObject& after);
  // Every preview that differs from the room's prototype of its index takes
  // that prototype's components (GameObject::TakeComponentsOf) and
  // archetype, staying the object that is selected or focused.
  void ShowPrototypesOf(const Room& room);
  // Gives the editor and preview objects of the archetype its new name.
  void RenameArchetype(const std::string& newName, unsigned archetypeId);

  // ---- selection and focus ----

  void SetFocusedObject(GameObject* object, unsigned index);
  // The focused object and its index; (null, -1) when none is focused or it
  // is gone.
  std::pair<GameObject*, int> GetFocusedObject() const;
  // Appends to the selection; focuses the object when none is focused.
  void AddSelectedObject(GameObject* object, unsigned index);
  void UnselectObjects() { m_Selection.clear(); }
  // The selected objects that still exist, in the order of selection.
  std::vector<std::pair<GameObject*, unsigned>> GetSelectedObjects() const;
  bool IsSelected(const GameObject* object) const;

  // ---- the whole view ----

  // Lets every object go (queueing those that still exist for destruction)
  // and ends the selection and the focus: the view is empty.
  void Clear();

private:
  // A preview and the index of its prototype.
  struct Preview
  {
    GameObjectHandle object;
    unsigned index;
  };
  // Drops the previews that are gone from the map, so that the indices of
  // those left can be moved up and down.
  void ForgetGonePreviews();

  std::vector<GameObjectHandle> m_EditorObjects;
  std::vector<std::vector<int>> m_EditorGrid;
  // Keyed by address for the map's order; an entry counts only while its
  // handle finds the object.
  std::map<GameObject*, Preview> m_PreviewMap;
  std::vector<std::pair<GameObjectHandle, unsigned>> m_Selection;
  GameObjectHandle m_FocusedObject;
  int m_FocusedIndex = -1;
};
