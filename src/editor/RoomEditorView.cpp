/*
 * Builds the objects that stand for a room in the level and keeps them in step with it while it is
 * edited. Previews sit in a map with the index of their prototype, and those indices are shifted
 * whenever a preview is entered or removed. Tile boxes and walls go into a list that is only
 * appended to until it is emptied whole, because the editor grid stores positions in that list:
 * CreateFloorBoxes fills the grid and ColorTileBox reads it to find a box again. Selection and
 * focus are kept apart from both, so clearing the objects does not end them; Clear does all of it
 * together.
 */
#include "editor/RoomEditorView.h"

#include "components/Mesh.h"
#include "core/FilePlace.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "engine/ArchetypeManager.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "rooms/Room.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr float kBoxHeight = 15.0f;

// The editor's colour of each tile value that gets a box.
bool BoxColor(int tile, Math::Color& color)
{
  // A value outside these four returns false and leaves the colour unset, so both callers must
  // stop on false before using it.
  switch (tile)
  {
  case Tile::Wall: color = Math::Color(1.0f, 0.0f, 0.0f, 1.0f); return true;
  case Tile::Floor: color = Math::Color(0.5f, 0.5f, 0.5f, 1.0f); return true;
  case Tile::Pit: color = Math::Color(0.0f, 1.0f, 0.0f, 1.0f); return true;
  case Tile::InvisibleFloor: color = Math::Color(0.0f, 0.0f, 1.0f, 1.0f); return true;
  default: return false;
  }
}

// A graphics-only clone of the object in the level space; null without one.
GameObject* CloneIntoLevel(const GameObject& source)
{
  Engine::Space* level = Engine::Space::Level();
  if (!level)
    return nullptr;
  GameObject* clone = level->AddObject(source.Clone(), false);
  if (clone)
    clone->InitializeGraphics();
  return clone;
}

// Queues the object for destruction in its space, when it still exists.
void DestroyInSpace(const GameObjectHandle& handle)
{
  // The handle is resolved first, so an object that is already gone is skipped instead of being
  // reached through a stale pointer.
  if (GameObject* object = handle.Get())
    if (Engine::Space* space = object->GetSpace())
      space->DestroyObject(object);
}
}

// ---- building it from a room ------------------------------------------------------------

void RoomEditorView::CreatePreviews(const Room& room)
{
  // The previews come in the order of their indices, so none moves another:
  // they are entered all at once (one pass over the map, not one per
  // preview, which made a room of many objects take minutes).  Previews
  // already in the view move up past them, as adding them one by one does.
  const Util::PointerView<GameObject> prototypes = room.GetPrototypes();
  // The clones are collected before the map is touched, because the shift below needs to know how
  // many were really made. Each keeps its position in the room as its index, so a null prototype
  // or a failed clone does not renumber the ones after it.
  std::vector<std::pair<GameObject*, unsigned>> made;
  made.reserve(prototypes.size());
  for (std::size_t i = 0; i < prototypes.size(); ++i)
    if (prototypes[i])
      if (GameObject* preview = CloneIntoLevel(*prototypes[i]))
        made.emplace_back(preview, static_cast<unsigned>(i));
  ForgetGonePreviews();
  // With three previews made, old entries at 0 and 1 become 3 and 4. This must run before the new
  // entries go in, or they would be shifted too.
  for (auto& entry : m_PreviewMap)
    entry.second.index += static_cast<unsigned>(made.size());
  for (const auto& [preview, index] : made)
    m_PreviewMap[preview] = Preview{GameObjectHandle(preview), index};
}

GameObject* RoomEditorView::AddPreviewOf(const GameObject& prototype, unsigned index)
{
  // Without a clone nothing is entered. The check matters because AddPreviewObject moves the
  // indices up even for a null preview.
  GameObject* preview = CloneIntoLevel(prototype);
  if (preview)
    AddPreviewObject(preview, index);
  return preview;
}

void RoomEditorView::CreateFloorBoxes(const Room& room)
{
  const std::pair<int, int> size = room.GetFloorSize();
  // The outer vector holds rows and the inner one columns, so a floor size of (4, 3) gives 3 rows
  // of 4 entries. Cells are therefore read as [row][column], the reverse of the column, row order
  // of the parameters.
  m_EditorGrid.assign(static_cast<std::size_t>(size.second),
                      std::vector<int>(static_cast<std::size_t>(size.first), -1));
  const auto& rows = room.GetRoomFloor().m_RoomVec;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
    {
      Math::Color color;
      // A tile without a colour gets no box and its cell stays -1, so ColorTileBox finds nothing
      // to colour there later.
      if (BoxColor(rows[r][c], color))
        CreateBoxInGrid(room, static_cast<unsigned>(c), static_cast<unsigned>(r), color);
    }
}

void RoomEditorView::CreateBoxInGrid(const Room& room, unsigned column, unsigned row,
                                     const Math::Color& color)
{
  // An id of 0 means that the archetype was not found. Returning then leaves the cell at -1, which
  // ColorTileBox takes as no box.
  const unsigned id = Engine::ArchetypeManager::Find("EditorFloor");
  if (id == 0)
  {
    // The floor is edited without its boxes; the archetype's file is missing
    // (or was deleted) from the data folder.
    EH_ERROR("We need an archetype called \"EditorFloor\" for the rooms! The floor is shown "
             "without its boxes." +
             Util::PlaceText(Util::File::GetDataDirectory() + "Archetypes/EditorFloor.txt"));
    return;
  }
  const GameObject* archetype = Engine::ArchetypeManager::Get().GetArchetype(id);
  GameObject* box = archetype ? CloneIntoLevel(*archetype) : nullptr;
  if (!box)
    return;
  const Math::Vector3D origin = room.GetGridOrigin();
  if (Transform* transform = box->GetComponent<Transform>())
  {
    transform->m_Scale = Math::Vector3D(room.m_GridSize.x, kBoxHeight, room.m_GridSize.y);
    // Columns run along X and rows along Z, which is why the grid size's y scales the Z position.
    // With an origin x of -10 and cells 5 wide, column 3 is placed at x = 5.
    transform->m_Position =
      Math::Point3D(origin.x + static_cast<float>(column) * room.m_GridSize.x, -Room::kBoxTop,
                    origin.z + static_cast<float>(row) * room.m_GridSize.y);
  }
  if (Mesh* mesh = box->GetComponent<Mesh>())
    mesh->GetMaterial().SetDiffuse(color);

  // The box is appended first, so its position is the new size less one: with 4 objects already
  // listed it gets 4, and that is what its cell stores.
  AddEditorObject(box);
  if (row < m_EditorGrid.size() && column < m_EditorGrid[row].size())
    m_EditorGrid[row][column] = static_cast<int>(m_EditorObjects.size()) - 1;
}

void RoomEditorView::CreateWalls(Room& room)
{
  // These objects share the list with the tile boxes but are not entered in the grid, so
  // ColorTileBox does not reach them.
  for (GameObject* object : room.CreateEnviroment(true))
    AddEditorObject(object);
}

// ---- previews --------------------------------------------------------------------------

void RoomEditorView::ClearRoomObjects()
{
  for (const auto& entry : m_PreviewMap)
    DestroyInSpace(entry.second.object);
  m_PreviewMap.clear();
}

void RoomEditorView::ForgetGonePreviews()
{
  // Erasing returns the iterator that follows, so the loop steps forward only past entries it
  // keeps.
  for (auto it = m_PreviewMap.begin(); it != m_PreviewMap.end();)
    it = it->second.object.IsAlive() ? std::next(it) : m_PreviewMap.erase(it);
}

void RoomEditorView::AddPreviewObject(GameObject* preview, unsigned index)
{
  ForgetGonePreviews();
  // Makes room at the index: with previews at 0, 1 and 2, adding at 1 moves the last two to 2 and
  // 3. The new entry goes in afterwards so that it is not moved itself.
  for (auto& entry : m_PreviewMap)
    if (entry.second.index >= index)
      ++entry.second.index;
  if (preview)
    m_PreviewMap[preview] = Preview{GameObjectHandle(preview), index};
}

void RoomEditorView::RemovePreviewObject(unsigned index)
{
  // Gone previews are dropped first, so that one of them cannot be matched in place of a living
  // preview with the same index.
  ForgetGonePreviews();
  for (auto it = m_PreviewMap.begin(); it != m_PreviewMap.end(); ++it)
  {
    if (it->second.index != index)
      continue;
    DestroyInSpace(it->second.object);
    m_PreviewMap.erase(it);
    // The iterator is invalid after the erase, so the loop has to end here; one call removes at
    // most one preview.
    break;
  }
  // Closes the gap: removing 1 from 0, 1, 2, 3 turns 2 and 3 into 1 and 2. It runs even when no
  // preview had the index, since the prototypes above it move down all the same.
  for (auto& entry : m_PreviewMap)
    if (entry.second.index > index)
      --entry.second.index;
}

unsigned RoomEditorView::GetObjectIndex(GameObject* preview) const
{
  auto it = m_PreviewMap.find(preview);
  // A new object may live at the address of a destroyed one, so finding the key is not enough: the
  // handle must still lead to this very object.
  if (it == m_PreviewMap.end() || it->second.object.Get() != preview)
    return kNoIndex;
  return it->second.index;
}

GameObject* RoomEditorView::GetEditorObject(unsigned index) const
{
  // An entry whose object is gone does not end the search, as a later one with the same index may
  // still be alive.
  for (const auto& entry : m_PreviewMap)
    if (entry.second.index == index)
      if (GameObject* preview = entry.second.object.Get())
        return preview;
  return nullptr;
}

std::map<GameObject*, unsigned> RoomEditorView::GetPreviewMap() const
{
  std::map<GameObject*, unsigned> previews;
  for (const auto& entry : m_PreviewMap)
    if (GameObject* preview = entry.second.object.Get())
      previews.emplace(preview, entry.second.index);
  return previews;
}

// ---- editor objects ----------------------------------------------------------------------

void RoomEditorView::DestroyEditorObjects()
{
  for (const GameObjectHandle& object : m_EditorObjects)
    DestroyInSpace(object);
  m_EditorObjects.clear();
  // The grid goes with the list, because its positions would otherwise point at whatever is added
  // next.
  m_EditorGrid.clear();
}

void RoomEditorView::ClearEditorObjects()
{
  ClearRoomObjects();
  DestroyEditorObjects();
}

void RoomEditorView::AddEditorObject(GameObject* object)
{
  m_EditorObjects.emplace_back(object);
}

std::vector<GameObject*> RoomEditorView::GetEditorObjects() const
{
  std::vector<GameObject*> objects;
  objects.reserve(m_EditorObjects.size());
  for (const GameObjectHandle& object : m_EditorObjects)
    objects.push_back(object.Get());
  // Nulls are kept in the result so that its positions match the grid's entries.
  return objects;
}

void RoomEditorView::ReleaseEditorObject(std::size_t position)
{
  if (position >= m_EditorObjects.size())
    return;
  DestroyInSpace(m_EditorObjects[position]);
  m_EditorObjects[position] = GameObjectHandle();
}

void RoomEditorView::ColorTileBox(int column, int row, int tile)
{
  Math::Color color;
  if (!BoxColor(tile, color))
    return;
  // The signs are tested before the casts, since a negative number would turn into a huge unsigned
  // one.
  if (row < 0 || column < 0 || static_cast<std::size_t>(row) >= m_EditorGrid.size() ||
      static_cast<std::size_t>(column) >= m_EditorGrid[static_cast<std::size_t>(row)].size())
    return;
  const int index = m_EditorGrid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  if (index < 0 || static_cast<std::size_t>(index) >= m_EditorObjects.size())
    return;
  // This tile is the box object and hides the parameter of the same name, whose value has already
  // been turned into the colour.
  if (GameObject* tile = m_EditorObjects[static_cast<std::size_t>(index)].Get())
    if (Mesh* mesh = tile->GetComponent<Mesh>())
      mesh->GetMaterial().SetDiffuse(color);
}

void RoomEditorView::MoveEditorObjects(const Math::Vector3D& offset)
{
  const auto move = [&offset](const GameObjectHandle& handle) {
    GameObject* object = handle.Get();
    if (!object)
      return;
    if (Transform* transform = object->GetComponent<Transform>())
      transform->m_Position = transform->m_Position + offset;
  };
  for (const GameObjectHandle& object : m_EditorObjects)
    move(object);
  for (const auto& entry : m_PreviewMap)
    move(entry.second.object);
}

void RoomEditorView::ApplyArchetypeChange(const std::vector<GameObject::ComponentDiff>& diffs,
                                          const GameObject& before, const GameObject& after)
{
  // Previews are left alone here; ShowPrototypesOf brings them in line with the room's prototypes.
  for (const GameObjectHandle& handle : m_EditorObjects)
    if (GameObject* object = handle.Get())
      object->ApplyArchetypeChange(diffs, before, after);
}

void RoomEditorView::ShowPrototypesOf(const Room& room)
{
  for (const auto& entry : m_PreviewMap)
  {
    GameObject* preview = entry.second.object.Get();
    const GameObject* prototype = room.GetGameObject(entry.second.index);
    if (!preview || !prototype)
      continue;
    // The components come from a fresh clone, so the room's own prototype is only read.
    if (!preview->HasSameComponents(*prototype))
      preview->TakeComponentsOf(*prototype->Clone());
    // A kept object that took the archetype of its name is one of it now.
    if (preview->GetArchetype() != prototype->GetArchetype())
      preview->SetArchetype(prototype->GetArchetype());
  }
}

void RoomEditorView::RenameArchetype(const std::string& newName, unsigned archetypeId)
{
  const auto rename = [&](const GameObjectHandle& handle) {
    GameObject* object = handle.Get();
    // Objects are matched by archetype id and not by their present name.
    if (object && object->GetArchetype() == archetypeId)
      object->SetName(newName);
  };
  for (const GameObjectHandle& object : m_EditorObjects)
    rename(object);
  for (const auto& entry : m_PreviewMap)
    rename(entry.second.object);
}

// ---- selection and focus -------------------------------------------------------------------

void RoomEditorView::SetFocusedObject(GameObject* object, unsigned index)
{
  m_FocusedObject = GameObjectHandle(object);
  // The index is stored even for a null object, but GetFocusedObject reports -1 whenever the
  // handle finds nothing, so it is not seen then.
  m_FocusedIndex = static_cast<int>(index);
}

std::pair<GameObject*, int> RoomEditorView::GetFocusedObject() const
{
  GameObject* focused = m_FocusedObject.Get();
  return {focused, focused ? m_FocusedIndex : -1};
}

void RoomEditorView::AddSelectedObject(GameObject* object, unsigned index)
{
  // Nothing checks for duplicates: an object added twice is listed twice.
  m_Selection.emplace_back(GameObjectHandle(object), index);
  // A focused object that has been destroyed counts as none, so the next selected object takes
  // over the focus.
  if (!m_FocusedObject.Get())
    SetFocusedObject(object, index);
}

std::vector<std::pair<GameObject*, unsigned>> RoomEditorView::GetSelectedObjects() const
{
  std::vector<std::pair<GameObject*, unsigned>> selection;
  // Gone objects are left out of the result but stay in m_Selection until UnselectObjects.
  for (const auto& entry : m_Selection)
    if (GameObject* object = entry.first.Get())
      selection.emplace_back(object, entry.second);
  return selection;
}

bool RoomEditorView::IsSelected(const GameObject* object) const
{
  if (!object)
    return false;
  const GameObjectHandle handle(object);
  return std::any_of(m_Selection.begin(), m_Selection.end(),
                     [&handle](const std::pair<GameObjectHandle, unsigned>& entry) {
                       return entry.first == handle;
                     });
}

// ---- the whole view ------------------------------------------------------------------------

void RoomEditorView::Clear()
{
  ClearEditorObjects();
  UnselectObjects();
  SetFocusedObject(nullptr, kNoIndex);
}
