/*
 * Sets up a miniature world in which emitter behaviour can be stepped and counted. Archetypes live
 * in a manager reached through static calls, so the scene clears it at both ends of its life.
 * Particle archetypes are registered first, then an emitter is added, and each tick broadcasts a
 * logic update through the space. "EmittedObjects" events end up in the counter, while ObjectsOf
 * looks at what is alive in the space.
 */
#include "EmitterScene.h"

#include "engine/EventManager.h"
#include "gameplay/EmittedObjects.h"
#include "reflection/Registrar.h"

namespace GameplayTest
{
void EmittedCounter::Initialize()
{
  GetOwner()->GetSpace()->GetEventManager().Connect(this, &EmittedCounter::OnEmitted,
                                                    "EmittedObjects");
}

std::unique_ptr<Component> EmittedCounter::Clone() const
{
  return std::make_unique<EmittedCounter>(*this);
}

const Meta::Data* EmittedCounter::GetType() const
{
  // The static's initialiser runs the lambda on the first call alone, so the type is registered
  // once however often it is asked for.
  static const bool registered = [] {
    Meta::Registrar<EmittedCounter> r(Meta::TypeOf<EmittedCounter>(), "GameplayTestCounter");
    r.Parent<Component>();
    return true;
  }();
  (void)registered;
  return &Meta::TypeOf<EmittedCounter>();
}

void EmittedCounter::OnEmitted(Event* event)
{
  // The cast is unchecked and relies on this handler being connected to "EmittedObjects" alone.
  // Each event adds one entry: five objects in one frame give {5}, four spread over frames give
  // {1, 1, 1, 1}.
  counts.push_back(static_cast<EmittedObjects*>(event)->m_EmittedObjects);
}

Scene::Scene()
{
  Engine::ArchetypeManager::Destroy();
  m_Space.AddSystem(std::make_unique<Graphics::GraphicsSpace>(m_Queue),
                    &Meta::TypeOf<Graphics::GraphicsSpace>());
}

Scene::~Scene()
{
  // Objects are destroyed and collected while the archetype manager still exists.
  m_Space.DestroyAllGameObjects();
  m_Space.GarbageCollectObjects();
  Engine::ArchetypeManager::Destroy();
}

unsigned Scene::AddParticleArchetype(const std::string& name, bool body,
                                     const Math::Vector3D& scale)
{
  auto archetype = std::make_unique<GameObject>();
  archetype->SetName(name);
  auto transform = std::make_unique<Transform>();
  transform->m_Scale = scale;
  archetype->AddComponentUninitialized(std::move(transform));
  archetype->AddComponentUninitialized(std::make_unique<Mesh>());
  if (body)
    archetype->AddComponentUninitialized(std::make_unique<PhysicsBody>());
  const unsigned id = Engine::ArchetypeManager::Get().AddArchetype(std::move(archetype));
  return id;
}

GameObject* Scene::AddEmitter(const std::function<void(GameObject&, ObjectEmitter&)>& prepare,
                              const Math::Point3D& at)
{
  auto object = std::make_unique<GameObject>();
  object->SetName("Emitter");
  auto transform = std::make_unique<Transform>();
  transform->m_Position = at;
  object->AddComponentUninitialized(std::move(transform));
  auto* emitter = static_cast<ObjectEmitter*>(
    object->AddComponentUninitialized(std::make_unique<ObjectEmitter>()));
  object->AddComponentUninitialized(std::make_unique<EmittedCounter>());
  // Runs before AddObject initialises the components, so they start with these settings.
  prepare(*object, *emitter);
  return m_Space.AddObject(std::move(object), true);
}

void Scene::Tick(float dt, int times)
{
  for (int i = 0; i < times; ++i)
  {
    GenericEvent::LogicUpdate event(dt, 0.0f);
    m_Space.BroadcastEvent(&event);
    // Collecting inside the loop removes destroyed objects before the next update.
    m_Space.GarbageCollectObjects();
  }
}

std::vector<GameObject*> Scene::ObjectsOf(const std::string& archetype) const
{
  const unsigned id = Engine::ArchetypeManager::Find(archetype);
  std::vector<GameObject*> found;
  // Id 0 stands for an unknown name and must not match objects whose own archetype id is 0.
  for (const auto& entry : m_Space.GetObjects())
    if (id != 0 && entry.second->GetArchetype() == id)
      found.push_back(entry.second.get());
  return found;
}
}
