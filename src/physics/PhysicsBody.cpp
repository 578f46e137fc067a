/*
 * Ties a body to its object's Transform and its space's physics system, and offers its settings to
 * the editor and to reflection. Initialize looks up both and joins the system; Uninitialize and
 * the destructor leave it through the same helper, so either may come first. Position and mass are
 * read from the Transform on each call rather than stored, so a body without one has mass 0 and
 * ignores position writes.
 */
#include "physics/PhysicsBody.h"

#include "core/GameLog.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "physics/PhysicsSystem.h"
#include "reflection/Registrar.h"
#include "reflection/ValueEdit.h"

#include <imgui.h>

#include <algorithm>

// The copy keeps the source's Transform pointer until its own Initialize looks one up. Its system
// stays null because it was never added there: its destructor must not ask for a removal. The step
// mark is not copied either and starts at 0.
PhysicsBody::PhysicsBody(const PhysicsBody& other)
  : Component(other), m_Velocity(other.m_Velocity), m_Material(other.m_Material),
    m_Group(other.m_Group), m_list(other.m_list), m_Ghost(other.m_Ghost),
    m_Gravity(other.m_Gravity), m_Transform(other.m_Transform), m_System(nullptr)
{
}

PhysicsBody::~PhysicsBody()
{
  LeaveSystem();
}

void PhysicsBody::Initialize()
{
  GameObject* owner = GetOwner();
  m_Transform = owner ? owner->GetComponent<Transform>() : nullptr;
  if (!m_Transform)
    EH_ERROR("PhysicsBody needs transform component");

  // Leaving first lets Initialize run again, perhaps in another space, without the body staying
  // listed in the system it joined before.
  LeaveSystem();
  Engine::Space* space = owner ? owner->GetSpace() : nullptr;
  m_System = space ? space->GetSystem<PhysicsSystem>() : nullptr;
  if (m_System)
    m_System->AddBody(this);
  else if (space)
    EH_WARNING("The space " + space->GetName() +
               " has no physics; a PhysicsBody there neither moves nor collides");
}

void PhysicsBody::Uninitialize()
{
  LeaveSystem();
}

void PhysicsBody::LeaveSystem()
{
  // The pointer doubles as the membership flag. Clearing it makes a second call do nothing, as
  // when the destructor follows Uninitialize, and ForgetSystem clears it so that a system that has
  // gone away is not called.
  if (m_System)
    m_System->RemoveBody(this);
  m_System = nullptr;
}

std::unique_ptr<Component> PhysicsBody::Clone() const
{
  auto clone = std::make_unique<PhysicsBody>(*this);
  clone->SetOwner(GetOwner());
  return clone;
}

const Meta::Data* PhysicsBody::GetType() const
{
  return &Meta::TypeOf<PhysicsBody>();
}

void PhysicsBody::AddVelocity(const Math::Vector3D& velocity)
{
  m_Velocity = m_Velocity + velocity;
}

void PhysicsBody::AddToList(int group)
{
  m_list.push_back(group);
}

void PhysicsBody::RemoveFromList(int group)
{
  // Since AddToList keeps duplicates, a group added twice must be removed twice: taking 2 from {2,
  // 5, 2} leaves {5, 2}.
  auto it = std::find(m_list.begin(), m_list.end(), group);
  if (it != m_list.end())
    m_list.erase(it);
}

void PhysicsBody::SetMaterial(const Material& material)
{
  m_Material.Friction = material.Friction;
  m_Material.Bounciness = material.Bounciness;
  m_Material.Density = material.Density;
}

bool PhysicsBody::IsRelatedTo(const PhysicsBody& other) const
{
  auto lists = [](const std::vector<int>& list, int group) {
    return std::find(list.begin(), list.end(), group) != list.end();
  };
  // One side's list is enough: a body listing group 2 is related to a body of group 2 whose list
  // is empty. Sharing a group does not count unless one of them lists it.
  return lists(m_list, other.m_Group) || lists(other.m_list, m_Group);
}

float PhysicsBody::GetMass() const
{
  if (!m_Transform)
    return 0.0f;
  const Math::Vector3D& s = m_Transform->m_Scale;
  // Density 2 with scale (1, 2, 3) gives 12. A zero in any scale component gives 0, which makes
  // the body immovable just as zero density does.
  return m_Material.Density * (s.x * s.y * s.z);
}

Math::Point3D PhysicsBody::GetPosition() const
{
  return m_Transform ? m_Transform->m_Position : Math::Point3D();
}

void PhysicsBody::SetPosition(const Math::Point3D& position)
{
  if (m_Transform)
    m_Transform->m_Position = position;
}

bool PhysicsBody::DisplayToEditor()
{
  bool changed = false;
  // The results are gathered with |=, which always evaluates its right side, so every widget is
  // still drawn after an earlier one reports a change.
  changed |= ImGui::InputFloat3("Velocity", m_Velocity.Data());
  changed |= ImGui::Checkbox("Ghost", &m_Ghost);
  changed |= ImGui::InputFloat3("Gravity", m_Gravity.Data());
  changed |= ImGui::InputFloat("Bounciness", &m_Material.Bounciness);
  changed |= ImGui::InputFloat("Friction", &m_Material.Friction);
  changed |= ImGui::InputFloat("Density", &m_Material.Density);
  // The group is edited through a float copy. The cast drops any fraction, and the member is
  // written only when the widget reports an edit.
  float group = static_cast<float>(m_Group);
  if (ImGui::InputFloat("Group Id", &group, 1.0f, 100.0f, "%.0f"))
  {
    m_Group = static_cast<int>(group);
    changed = true;
  }
  ImGui::Text("Collision List");
  changed |= Meta::ValueEdit<std::vector<int>>::Edit("Collision List", m_list);
  if (ImGui::Button("Add New List"))
  {
    m_list.push_back(0);
    changed = true;
  }
  return changed;
}

template <>
void Meta::Register<PhysicsBody>(Meta::Data& record)
{
  using Body = PhysicsBody;
  Meta::Registrar<Body> r(record, "PhysicsBody");
  r.ValueHandler();
  r.Parent<Component>();
  r.AddMember("m_Velocity", &Body::m_Velocity).SetExpose().SetSerialize();
  // The getter returns a copy, so changing a material obtained this way affects the body only once
  // it is set back.
  r.AddProperty(Meta::Property_class<Body, Material, const Material&>::Create(
                  "Material", &Body::GetMaterial, &Body::SetMaterial))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(
     Meta::Property_class<Body, int, int>::Create("Group", &Body::GetGroup, &Body::SetGroup))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Body, std::vector<int>, const std::vector<int>&>::Create(
                  "List", &Body::GetList, &Body::SetList))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(
     Meta::Property_class<Body, bool, bool>::Create("Ghost", &Body::GetGhost, &Body::SetGhost))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Body, Math::Vector3D, const Math::Vector3D&>::Create(
                  "Gravity", &Body::GetGravity, &Body::SetGravity))
    .SetExpose()
    .SetSerialize();
  r.AddMethod("AddToList", &Body::AddToList).SetExpose();
  r.AddMethod("AddVelocity", &Body::AddVelocity).SetExpose();
  r.AddMethod("RemoveFromList", &Body::RemoveFromList).SetExpose();
  // Known to reflection only: neither scripts nor files see it under this name.
  r.AddMember("m_list", &Body::m_list);
  Component::AddDependency("PhysicsBody", "Transform");
  Component::RegisterComponentType<Body>("PhysicsBody", &record);
  // This adds to GameObject's record, not the body's: a property with a getter alone, through
  // which an object's body can be reached.
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, Body*>::Create(
      "PhysicsBody", &GameObject::GetComponent<Body>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
