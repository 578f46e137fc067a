/*
 * Runs the life of an object and of the components it owns, from insertion through start and stop
 * to deletion. The ways of adding a component here meet in Insert, which starts it or not
 * according to the object's state. That state is m_Initialized for the whole object,
 * m_GraphicsOnly for its graphics parts and m_StartedAlone for single components; IsRunning reads
 * the first and last of these to decide what must be uninitialised. Component code can change the
 * list while it runs, so the start loops go by index and RemoveComponent searches twice.
 */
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
  // Connections go first, so that events sent through the space while the components stop no
  // longer reach them.
  if (m_Space)
    for (const auto& component : m_Components)
      m_Space->GetEventManager().DisconnectAll(component.get());

  for (std::size_t i = 0; i < m_Components.size(); ++i)
    if (IsRunning(m_Components[i].get()))
      m_Components[i]->Uninitialize();

  // Out of the list first, so that nothing finds a component while the
  // components are deleted; then deleted in list order.
  std::vector<std::unique_ptr<Component>> components = std::move(m_Components);
  m_Components.clear();
  for (std::unique_ptr<Component>& component : components)
    component.reset();
}

const Meta::Data* GameObject::GetType() const
{
  return &Meta::TypeOf<GameObject>();
}

void GameObject::Initialize()
{
  // The size is read again on each round, so a component appended by another's Initialize gets its
  // turn in this loop.
  for (std::size_t i = 0; i < m_Components.size(); ++i)
  {
    // A plain pointer, because an append during Initialize can move the list's storage and leave a
    // reference to the entry dangling.
    Component* component = m_Components[i].get();
    component->SetOwner(this);
    component->Initialize();
  }
  // Set only after the loop: were it set before, Insert would initialise a component added
  // meanwhile and the loop would then do so a second time.
  m_Initialized = true;
  if (m_Space)
    m_Space->QueueStart(m_Id);
}

void GameObject::InitializeGraphics()
{
  for (std::size_t i = 0; i < m_Components.size(); ++i)
    if (IsGraphicsComponentType(m_Components[i]->GetType()))
      StartComponent(*m_Components[i]);
  // Set after the loop for the same reason as m_Initialized: Insert leaves components appended
  // meanwhile to the loop.
  m_GraphicsOnly = true;
}

void GameObject::StartComponent(Component& component)
{
  // A component started twice is noted once, though its Initialize runs each time.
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

Component* GameObject::InsertComponent(std::size_t place, std::unique_ptr<Component> component)
{
  return component ? Insert(place, std::move(component), true) : nullptr;
}

Component* GameObject::Append(std::unique_ptr<Component> owned, bool initialize)
{
  return Insert(m_Components.size(), std::move(owned), initialize);
}

Component* GameObject::Insert(std::size_t place, std::unique_ptr<Component> owned, bool initialize)
{
  // Taken before the move below, which leaves the owning pointer empty.
  Component* component = owned.get();
  // A place beyond the end is cut to the end: place 9 in a list of 3 inserts at 3.
  m_Components.insert(m_Components.begin() +
                        static_cast<std::ptrdiff_t>(std::min(place, m_Components.size())),
                      std::move(owned));
  const auto noted =
    std::find(m_RemovedTypes.begin(), m_RemovedTypes.end(), component->GetTypeName());
  if (noted != m_RemovedTypes.end())
    m_RemovedTypes.erase(noted);
  if (!initialize)
  {
    component->SetOwner(this);
    return component;
  }
  // While Initialize is still running on a fresh object, neither branch applies and the component
  // is only appended; its loop starts it.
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
  if (!component || !FindOwned(component))
    return;

  if (IsRunning(component))
  {
    component->Uninitialize();
    DisconnectFromSpace(component);
  }
  // The note holds a bare address. If it stayed, a later component allocated at the same address
  // would count as running.
  m_StartedAlone.erase(std::remove(m_StartedAlone.begin(), m_StartedAlone.end(), component),
                       m_StartedAlone.end());
  // Uninitialize may have changed the list; find the entry again.
  std::unique_ptr<Component>* entry = FindOwned(component);
  // Uninitialize may have removed this very component, in which case nothing is left to do.
  if (!entry)
    return;
  // Taken out before the entry is erased, so the component is deleted on return, when the list has
  // closed up and no longer shows it.
  std::unique_ptr<Component> owned = std::move(*entry);
  m_Components.erase(m_Components.begin() + (entry - m_Components.data()));
}

std::unique_ptr<Component>* GameObject::FindOwned(const Component* component)
{
  auto it = std::find_if(
    m_Components.begin(), m_Components.end(),
    [component](const std::unique_ptr<Component>& entry) { return entry.get() == component; });
  // Points into the list's storage, so it holds only until the list next changes.
  return it == m_Components.end() ? nullptr : &*it;
}

void GameObject::DisconnectFromSpace(Component* component)
{
  if (m_Space)
    m_Space->GetEventManager().DisconnectAll(component);
}

Component* GameObject::GetComponent(unsigned typeId) const
{
  for (const auto& component : m_Components)
    if (component->GetId() == typeId)
      return component.get();
  return nullptr;
}

Component* GameObject::FindComponentByName(const std::string& typeName) const
{
  for (const auto& component : m_Components)
    if (component->GetTypeName() == typeName)
      return component.get();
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
  for (const auto& component : m_Components)
  {
    const std::string name = component->GetTypeName();
    // Components of the type itself do not count against it. One of another type that requires it
    // does, even when the object has a second component of the required type.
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
  clone->m_Place = m_Place;
  clone->m_RemovedTypes = m_RemovedTypes;
  // Fills the list directly rather than through Insert, which would erase removal notes just
  // copied. The clones get their owner when the new object is initialised or starts them.
  for (const auto& component : m_Components)
    clone->m_Components.push_back(component->CloneWithPlace());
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
  // The choice is made at each registration, so names registered before the registrar is installed
  // keep the plain property below.
  if (g_LuaComponentNameRegistrar)
  {
    g_LuaComponentNameRegistrar(name, typeId);
    return;
  }
  // The property captures the type id, not a component: each read searches the object's present
  // list and gives null when it has none of that type.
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
