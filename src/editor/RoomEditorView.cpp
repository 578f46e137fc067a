#include "editor/RoomEditorView.h"

#include "components/Mesh.h"
#include "core/GameLog.h"
#include "engine/ArchetypeManager.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "rooms/Room.h"

#include <algorithm>

namespace
{
constexpr float kBoxHeight = 15.0f;

// The editor's colour of each tile value that gets a box.
bool BoxColor(int tile, Math::Color& color)
{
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

void DestroyInSpace(GameObject* object)
{
  if (object)
    if (Engine::Space* space = object->GetSpace())
      space->DestroyObject(object);
}
}

// ---- building it from a room ------------------------------------------------------------

void RoomEditorView::CreatePreviews(const Room& room)
{
  const Util::PointerView<GameObject> prototypes = room.GetPrototypes();
  for (std::size_t i = 0; i < prototypes.size(); ++i)
    if (prototypes[i])
      AddPreviewOf(*prototypes[i], static_cast<unsigned>(i));
}

GameObject* RoomEditorView::AddPreviewOf(const GameObject& prototype, unsigned index)
{
  GameObject* preview = CloneIntoLevel(prototype);
  if (preview)
    AddPreviewObject(preview, index);
  return preview;
}

void RoomEditorView::CreateFloorBoxes(const Room& room)
{
  const std::pair<int, int> size = room.GetFloorSize();
  m_EditorGrid.assign(static_cast<std::size_t>(size.second),
                      std::vector<int>(static_cast<std::size_t>(size.first), -1));
  const auto& rows = room.GetRoomFloor().m_RoomVec;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
    {
      Math::Color color;
      if (BoxColor(rows[r][c], color))
        CreateBoxInGrid(room, static_cast<unsigned>(c), static_cast<unsigned>(r), color);
    }
}

void RoomEditorView::CreateBoxInGrid(const Room& room, unsigned column, unsigned row,
                                     const Math::Color& color)
{
  const unsigned id = Engine::ArchetypeManager::Find("EditorFloor");
  if (id == 0)
  {
    EH_FATAL("We need an archetype called \"EditorFloor\" for the rooms!");
    // Once the report is ignored there is still nothing to clone: no box.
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
    transform->m_Position =
      Math::Point3D(origin.x + static_cast<float>(column) * room.m_GridSize.x, -Room::kBoxTop,
                    origin.z + static_cast<float>(row) * room.m_GridSize.y);
  }
  if (Mesh* mesh = box->GetComponent<Mesh>())
    mesh->GetMaterial().SetDiffuse(color);

  AddEditorObject(box);
  if (row < m_EditorGrid.size() && column < m_EditorGrid[row].size())
    m_EditorGrid[row][column] = static_cast<int>(m_EditorObjects.size()) - 1;
}

void RoomEditorView::CreateWalls(Room& room)
{
  for (GameObject* object : room.CreateEnviroment(true))
    AddEditorObject(object);
}

// ---- previews --------------------------------------------------------------------------

void RoomEditorView::ClearRoomObjects()
{
  for (const auto& entry : m_PreviewMap)
    DestroyInSpace(entry.first);
  m_PreviewMap.clear();
}

void RoomEditorView::AddPreviewObject(GameObject* preview, unsigned index)
{
  for (auto& entry : m_PreviewMap)
    if (entry.second >= index)
      ++entry.second;
  m_PreviewMap[preview] = index;
}

void RoomEditorView::RemovePreviewObject(unsigned index)
{
  for (auto it = m_PreviewMap.begin(); it != m_PreviewMap.end(); ++it)
  {
    if (it->second != index)
      continue;
    DestroyInSpace(it->first);
    m_PreviewMap.erase(it);
    break;
  }
  for (auto& entry : m_PreviewMap)
    if (entry.second > index)
      --entry.second;
}

unsigned RoomEditorView::GetObjectIndex(GameObject* preview) const
{
  auto it = m_PreviewMap.find(preview);
  return it == m_PreviewMap.end() ? kNoIndex : it->second;
}

GameObject* RoomEditorView::GetEditorObject(unsigned index) const
{
  for (const auto& entry : m_PreviewMap)
    if (entry.second == index)
      return entry.first;
  return nullptr;
}

// ---- editor objects ----------------------------------------------------------------------

void RoomEditorView::DestroyEditorObjects()
{
  for (GameObject* object : m_EditorObjects)
    DestroyInSpace(object);
  m_EditorObjects.clear();
  m_EditorGrid.clear();
}

void RoomEditorView::ClearEditorObjects()
{
  ClearRoomObjects();
  DestroyEditorObjects();
}

void RoomEditorView::AddEditorObject(GameObject* object)
{
  m_EditorObjects.push_back(object);
}

void RoomEditorView::ReleaseEditorObject(std::size_t position)
{
  if (position >= m_EditorObjects.size())
    return;
  DestroyInSpace(m_EditorObjects[position]);
  m_EditorObjects[position] = nullptr;
}

void RoomEditorView::ColorTileBox(int column, int row, int tile)
{
  Math::Color color;
  if (!BoxColor(tile, color))
    return;
  if (row < 0 || column < 0 || static_cast<std::size_t>(row) >= m_EditorGrid.size() ||
      static_cast<std::size_t>(column) >= m_EditorGrid[static_cast<std::size_t>(row)].size())
    return;
  const int index = m_EditorGrid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  if (index < 0 || static_cast<std::size_t>(index) >= m_EditorObjects.size())
    return;
  if (GameObject* tile = m_EditorObjects[static_cast<std::size_t>(index)])
    if (Mesh* mesh = tile->GetComponent<Mesh>())
      mesh->GetMaterial().SetDiffuse(color);
}

void RoomEditorView::MoveEditorObjects(const Math::Vector3D& offset)
{
  const auto move = [&offset](GameObject* object) {
    if (!object)
      return;
    if (Transform* transform = object->GetComponent<Transform>())
      transform->m_Position = transform->m_Position + offset;
  };
  for (GameObject* object : m_EditorObjects)
    move(object);
  for (const auto& entry : m_PreviewMap)
    move(entry.first);
}

void RoomEditorView::ApplyArchetypeChange(const std::vector<GameObject::ComponentDiff>& diffs,
                                          const GameObject& before, const GameObject& after)
{
  for (GameObject* object : m_EditorObjects)
    if (object)
      object->ApplyArchetypeChange(diffs, before, after);
  for (const auto& entry : m_PreviewMap)
    entry.first->ApplyArchetypeChange(diffs, before, after);
}

void RoomEditorView::RenameArchetype(const std::string& newName, unsigned archetypeId)
{
  const auto rename = [&](GameObject* object) {
    if (object && object->GetArchetype() == archetypeId)
      object->SetName(newName);
  };
  for (GameObject* object : m_EditorObjects)
    rename(object);
  for (const auto& entry : m_PreviewMap)
    rename(entry.first);
}

// ---- selection and focus -------------------------------------------------------------------

void RoomEditorView::SetFocusedObject(GameObject* object, unsigned index)
{
  m_FocusedObject = object;
  m_FocusedIndex = static_cast<int>(index);
}

void RoomEditorView::AddSelectedObject(GameObject* object, unsigned index)
{
  m_Selection.emplace_back(object, index);
  if (!m_FocusedObject)
    SetFocusedObject(object, index);
}

bool RoomEditorView::IsSelected(const GameObject* object) const
{
  return std::any_of(
    m_Selection.begin(), m_Selection.end(),
    [object](const std::pair<GameObject*, unsigned>& entry) { return entry.first == object; });
}
