#include "engine/GameObject.h"

#include "core/GameLog.h"
#include "engine/Component.h"
#include "engine/EventManager.h"
#include "engine/Space.h"
#include "engine/TypeRecord.h"
#include "reflection/PropertyFamilies.h"

#include <algorithm>

GameObject::~GameObject()
{
  if (m_Space)
    for (Component* component : m_Components)
      m_Space->GetEventManager().DisconnectAll(component);

  for (std::size_t i = 0; i < m_Components.size(); ++i)
    if (IsRunning(m_Components[i]))
      m_Components[i]->Uninitialize();

  std::vector<Component*> components = std::move(m_Components);
  m_Components.clear();
  for (Component* component : components)
    std::unique_ptr<Component> owned(component);
}

const Meta::Data* GameObject::GetType() const
{
  return &Meta::TypeOf<GameObject>();
}

void GameObject::Initialize()
{
  for (std::size_t i = 0; i < m_Components.size(); ++i)
  {
    Component* component = m_Components[i];
    component->SetOwner(this);
    component->Initialize();
  }
  m_Initialized = true;
  if (m_Space)
    m_Space->QueueStart(m_Id);
}

void GameObject::InitializeGraphics()
{
  for (std::size_t i = 0; i < m_Components.size(); ++i)
    if (IsGraphicsComponentType(m_Components[i]->GetType()))
      StartComponent(*m_Components[i]);
  m_GraphicsOnly = true;
}

void GameObject::StartComponent(Component& component)
{
  if (std::find(m_StartedAlone.begin(), m_StartedAlone.end(), &component) == m_StartedAlone.end())
    m_StartedAlone.push_back(&component);
  component.SetOwner(this);
  component.Initialize();
}

bool GameObject::IsRunning(const Component* component) const
{
  return m_Initialized ||
         std::find(m_StartedAlone.begin(), m_StartedAlone.end(), component) != m_StartedAlone.end();
}

Component* GameObject::AddComponent(const std::string& typeName)
{
  std::unique_ptr<Component> component = Component::Create(typeName);
  if (!component)
  {
    EH_ERROR(typeName + " is not a component!");
    return nullptr;
  }
  return Append(std::move(component), true);
}

Component* GameObject::AddComponentUninitialized(const std::string& typeName)
{
  std::unique_ptr<Component> component = Component::Create(typeName);
  if (!component)
  {
    EH_ERROR(typeName + " is not a component!");
    return nullptr;
  }
  return Append(std::move(component), false);
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component)
{
  return component ? Append(std::move(component), true) : nullptr;
}

Component* GameObject::AddComponentUninitialized(std::unique_ptr<Component> component)
{
  return component ? Append(std::move(component), false) : nullptr;
}

Component* GameObject::Append(std::unique_ptr<Component> owned, bool initialize)
{
  Component* component = owned.release();
  m_Components.push_back(component);
  if (!initialize)
  {
    component->SetOwner(this);
    return component;
  }
  if (m_Initialized)
  {
    component->SetOwner(this);
    component->Initialize();
  }
  else if (m_GraphicsOnly && IsGraphicsComponentType(component->GetType()))
    StartComponent(*component);
  return component;
}

void GameObject::RemoveComponent(Component* component)
{
  auto it = std::find(m_Components.begin(), m_Components.end(), component);
  if (!component || it == m_Components.end())
    return;

  if (IsRunning(component))
  {
    component->Uninitialize();
    DisconnectFromSpace(component);
  }
  m_StartedAlone.erase(std::remove(m_StartedAlone.begin(), m_StartedAlone.end(), component),
                       m_StartedAlone.end());
  // Uninitialize may have changed the list; find the entry again.
  it = std::find(m_Components.begin(), m_Components.end(), component);
  if (it != m_Components.end())
    m_Components.erase(it);
  std::unique_ptr<Component> owned(component);
}

void GameObject::DisconnectFromSpace(Component* component)
{
  if (m_Space)
    m_Space->GetEventManager().DisconnectAll(component);
}

Component* GameObject::GetComponent(unsigned typeId) const
{
  for (Component* component : m_Components)
    if (component->GetId() == typeId)
      return component;
  return nullptr;
}

Component* GameObject::FindComponentByName(const std::string& typeName) const
{
  for (Component* component : m_Components)
    if (component->GetTypeName() == typeName)
      return component;
  return nullptr;
}

bool GameObject::HasDependencies(const std::string& typeName) const
{
  for (const std::string& required : Component::GetDependencies(typeName))
    if (!FindComponentByName(required))
      return false;
  return true;
}

bool GameObject::CanRemoveComponent(const std::string& typeName) const
{
  for (Component* component : m_Components)
  {
    const std::string name = component->GetTypeName();
    if (name == typeName)
      continue;
    const std::vector<std::string>& dependencies = Component::GetDependencies(name);
    if (std::find(dependencies.begin(), dependencies.end(), typeName) != dependencies.end())
      return false;
  }
  return true;
}

std::unique_ptr<GameObject> GameObject::Clone() const
{
  auto clone = std::make_unique<GameObject>();
  clone->m_Name = m_Name;
  clone->m_ArchetypeId = m_ArchetypeId;
  for (const Component* component : m_Components)
    clone->m_Components.push_back(component->Clone().release());
  return clone;
}

void GameObject::Destroy()
{
  if (m_Space)
    m_Space->DestroyObject(this);
}

namespace
{
GameObject::LuaComponentNameRegistrar g_LuaComponentNameRegistrar = nullptr;
}

void GameObject::SetLuaComponentNameRegistrar(LuaComponentNameRegistrar registrar)
{
  g_LuaComponentNameRegistrar = registrar;
}

void GameObject::RegisterLuaComponentName(const std::string& name, unsigned typeId)
{
  if (g_LuaComponentNameRegistrar)
  {
    g_LuaComponentNameRegistrar(name, typeId);
    return;
  }
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class_func<GameObject, Component*>::Create(
      name, [typeId](const GameObject& object) { return object.GetComponent(typeId); }))
    .SetExpose();
}

bool GameObject::IsGraphicsComponentType(const Meta::Data* type)
{
  return Engine::HasKind(type, Engine::TypeKind::GraphicsComponent);
}

bool GameObject::IsParticleComponentType(const Meta::Data* type)
{
  return Engine::HasKind(type, Engine::TypeKind::ParticleComponent);
}
