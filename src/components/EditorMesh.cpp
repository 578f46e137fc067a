/*
 * Shows a mesh, or a blue wireframe box in its place, only while the current game state is the
 * editor's. Initialize does nothing in other states; otherwise it sets m_Active, which tells
 * Uninitialize whether there is anything to take back. In box mode the LogicUpdate event calls
 * DrawBox and normal rendering is switched off. Picking a box also depends on a check that is
 * installed from outside and shared by all instances.
 */
#include "components/EditorMesh.h"

#include "engine/GameObject.h"
#include "engine/GameState.h"
#include "engine/GameStateHooks.h"
#include "engine/GameStateManager.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "engine/TypeRecord.h"
#include "graphics/DebugDraw.h"
#include "math/Color.h"
#include "math/Quaternion.h"
#include "reflection/Registrar.h"

#include <utility>

namespace
{
// The function's static is constructed on first use, so the check can be installed during static
// initialisation in any order.
EditorMesh::ZonesModeCheck& ZonesCheck()
{
  static EditorMesh::ZonesModeCheck check;
  return check;
}
}

void EditorMesh::SetZonesModeCheck(ZonesModeCheck check)
{
  ZonesCheck() = std::move(check);
}

const EditorMesh::ZonesModeCheck& EditorMesh::GetZonesModeCheck()
{
  return ZonesCheck();
}

bool EditorMesh::InEditorState()
{
  if (!GameStateManager::Exists())
    return false;
  const GameState* state = GameStateManager::GetCurrentState();
  return state && state->GetName() == GameStateHooks::kEditorState;
}

std::unique_ptr<Component> EditorMesh::Clone() const
{
  auto copy = std::make_unique<EditorMesh>(*this);
  // The copy has registered nothing yet. With the flag carried over, its Uninitialize would undo a
  // registration that never took place.
  copy->m_Active = false;
  return copy;
}

const Meta::Data* EditorMesh::GetType() const
{
  return &Meta::TypeOf<EditorMesh>();
}

void EditorMesh::Initialize()
{
  if (!InEditorState())
    return;
  Mesh::Initialize();
  m_Active = true;
  if (!m_WireframeBox)
    return;
  GameObject* owner = GetOwner();
  Engine::Space* space = owner ? owner->GetSpace() : nullptr;
  if (space)
    space->GetEventManager().Connect(this, &EditorMesh::DrawBox, "LogicUpdate");
  m_Render = false;
}

void EditorMesh::Uninitialize()
{
  // Only what Initialize registered is taken back (the state may have
  // changed since).
  if (!m_Active)
    return;
  m_Active = false;
  Mesh::Uninitialize();
}

bool EditorMesh::IntersectRay(float& distance, float distanceSquared, const Math::Point3D& origin,
                              const Math::Vector3D& direction)
{
  // The check is tested before it is called, because calling an empty std::function throws. A mesh
  // without the box goes straight to the normal test.
  if (m_WireframeBox && InEditorState() && !(ZonesCheck() && ZonesCheck()()))
    return false;
  return Mesh::IntersectRay(distance, distanceSquared, origin, direction);
}

void EditorMesh::DrawBox(Event*)
{
  const Transform* transform = GetTransform();
  // The flag is read again on each event, so clearing it later stops the box. Setting it after
  // Initialize does not connect the event.
  if (!transform || !m_WireframeBox)
    return;
  // The rotation is a constant, so the box follows only the Transform's position and scale.
  Graphics::DebugDraw::RenderWireframeCube(transform->m_Position, transform->m_Scale, "Editor",
                                           Math::Quaternion(0.0f, 0.0f, 0.0f, 1.0f),
                                           Math::Color(0.0f, 0.0f, 1.0f, 1.0f));
}

template <>
void Meta::Register<EditorMesh>(Meta::Data& record)
{
  Meta::Registrar<EditorMesh> r(record, "EditorMesh");
  r.ValueHandler();
  r.Category("Graphics");
  r.Description("A mesh or blue box that marks places for the room editor, only in the editor");
  r.Parent<Mesh>();
  r.AddMember("m_WireframeBox", &EditorMesh::m_WireframeBox).SetExpose().SetSerialize();
  Component::AddDependency("EditorMesh", "Transform");
  // The graphics components are copied into a preview in their declared order.
  Engine::DeclareKind(record,
                      Engine::TypeKind::GraphicsComponent | Engine::TypeKind::ParticleComponent, 4);
  Component::RegisterComponentType<EditorMesh>("EditorMesh", &record);
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, EditorMesh*>::Create(
      "EditorMesh", &GameObject::GetComponent<EditorMesh>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
