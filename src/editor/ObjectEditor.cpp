#include "editor/ObjectEditor.h"

#include "core/Utf8.h"
#include "editor/ArchetypeEditor.h"
#include "editor/ComponentWindow.h"
#include "editor/EditorSystem.h"
#include "editor/RoomEditing.h"
#include "editor/RoomEditor.h"
#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "reflection/Registrar.h"
#include "reflection/TextWidgets.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"

#include <imgui.h>

// A size of its own on first use: its panel fills whatever room the window
// has, so the GUI's fit to the contents would shrink it to nothing.
ObjectEditor::ObjectEditor() : EditorWindow("Object Editor", 350.0f, 450.0f) {}

const Meta::Data* ObjectEditor::GetType() const
{
  return &Meta::TypeOf<ObjectEditor>();
}

const char* ObjectEditor::TypeName(ObjectType type)
{
  switch (type)
  {
  case ObjectType::Archetype: return "Archetype";
  case ObjectType::ObjectInstance: return "Object Instance";
  case ObjectType::None: break;
  }
  return "None";
}

void ObjectEditor::SetCurrentObject(GameObject* object, ObjectType type)
{
  if (EditorSystem::Exists())
    if (ComponentWindow* window = EditorSystem::Get().GetComponentWindow())
      window->Close();
  m_Object = GameObjectHandle(object);
  m_Type = type;
  m_ArchetypeId = 0;
  m_Room = Util::LifeHandle();
  if (object && type == ObjectType::ObjectInstance && RoomManager::Exists())
  {
    // The current room's object, as a rule (it keeps its saved form from
    // here on, since the panels change the object in place); an object of
    // another room is noted as such, and is not shown.
    const Room* current = RoomEditing::CurrentRoom();
    const Room* owner = current && RoomEditing::PrototypeIndex(*object) >= 0
                          ? current
                          : RoomManager::Get().OwningRoom(object);
    if (owner)
      m_Room = owner->GetObjectLife().Handle();
  }
  if (object && type == ObjectType::Archetype)
  {
    const unsigned id = object->GetArchetype();
    if (Engine::ArchetypeManager::Get().GetArchetype(id) == object)
      m_ArchetypeId = id;
  }
}

bool ObjectEditor::DropInstance()
{
  if (m_Type != ObjectType::ObjectInstance)
    return false;
  SetCurrentObject(nullptr, ObjectType::None);
  return true;
}

GameObject* ObjectEditor::GetCurrentObject() const
{
  if (m_ArchetypeId != 0)
    return Engine::ArchetypeManager::Get().GetArchetypeForEdit(m_ArchetypeId);
  if (!m_Room.IsEmpty())
  {
    // Asked of the room manager itself: looking takes no saved form.
    const Room* current = RoomManager::Exists() ? RoomManager::Get().GetCurrentRoom() : nullptr;
    if (!current || current->GetObjectLife().Handle() != m_Room)
      return nullptr;
  }
  return m_Object.Get();
}

ObjectType ObjectEditor::GetObjectType() const
{
  return GetCurrentObject() ? m_Type : ObjectType::None;
}

void ObjectEditor::UpdateCurrentObjectGraphics()
{
  GameObject* object = GetCurrentObject();
  if (!object || !EditorSystem::Exists() || !RoomEditing::CurrentRoom())
    return;
  const RoomEditor* roomEditor = EditorSystem::Get().GetRoomEditor();
  if (!roomEditor || roomEditor->GetObjectIndex() < 0)
    return;
  const auto index = static_cast<unsigned>(roomEditor->GetObjectIndex());
  if (GameObject* preview = EditorSystem::Get().GetRoomEditing().GetEditorObject(index))
    object->CopyGraphicsComponents(*preview);
}

void ObjectEditor::GoToArchetype(const GameObject& object)
{
  const unsigned id = object.GetArchetype();
  GameObject* archetype = Engine::ArchetypeManager::Get().GetArchetypeForEdit(id);
  if (!archetype)
    return;
  SetCurrentObject(archetype, ObjectType::Archetype);
  if (ArchetypeEditor* window = EditorSystem::Get().GetArchetypeEditor())
    window->SetSelectedArchetypeId(id);
}

void ObjectEditor::Draw()
{
  // An object that went, or whose room is no longer the one on screen, is
  // let go for good: the window shows nothing until something is picked.
  if (m_Type != ObjectType::None && !GetCurrentObject())
    SetCurrentObject(nullptr, ObjectType::None);
  ImGui::Columns(2, nullptr, false);
  ImGui::Text("Type: %s", TypeName(m_Type));
  const GameObject* shown = GetCurrentObject();
  if (!shown)
  {
    ImGui::Columns(1);
    return;
  }
  ImGui::TextUnformatted("Name: ");
  ImGui::SameLine(0.0f, 0.0f);
  Meta::Widgets::ShownTextItem(Util::ShownText(shown->GetName()));
  ImGui::NextColumn();
  // After the button the rest of the frame already works on the archetype.
  if (m_Type == ObjectType::ObjectInstance && ImGui::Button("Go to Archetype"))
    GoToArchetype(*shown);
  ImGui::NextColumn();
  ImGui::Columns(1);

  if (ImGui::Button("Add Component"))
    if (ComponentWindow* window = EditorSystem::Get().GetComponentWindow())
      window->Set(true);

  ImGui::BeginChild("Object Viewer Sub");
  if (GameObject* object = GetCurrentObject())
    if (object->DisplayToEditor() && m_Type == ObjectType::ObjectInstance)
      UpdateCurrentObjectGraphics();
  ImGui::EndChild();
}

template <>
void Meta::Register<ObjectEditor>(Meta::Data& record)
{
  Meta::Registrar<ObjectEditor> r(record, "ObjectEditor", Meta::NoConstructors<ObjectEditor>());
  r.ValueHandler();
  r.Category("Editor");
  r.AddMethod("GetCurrentObject", &ObjectEditor::GetCurrentObject).SetExpose();
  r.AddMethod("SetCurrentObject", &ObjectEditor::SetCurrentObject).SetExpose();
  r.AddMethod("UpdateCurrentObjectGraphics", &ObjectEditor::UpdateCurrentObjectGraphics).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
