/*
 * Builds a one-space physics world, steps it and collects what its components report. An object is
 * put together completely before the space receives it, so its components find one another when
 * they are initialised, and its listener connects to the contact events at that point. Stepping
 * updates the physics system directly; the events it sends reach the listeners, which append them
 * to one log shared by all worlds. A new world empties that log, so a test makes its world first,
 * then steps, then reads.
 */
#include "PhysicsTestSupport.h"

#include "engine/EventManager.h"
#include "physics/ColliderAxisCube.h"
#include "physics/ColliderCube.h"
#include "physics/ColliderPlane.h"
#include "physics/ColliderSphere.h"
#include "physics/CollisionEvents.h"
#include "reflection/Registrar.h"

#include <cmath>
#include <sstream>

namespace PhysicsTest
{
// Made on the first call and kept until the program ends. Entries pile up over successive steps,
// so a test that wants the events of one step takes a single step or clears the log.
std::vector<Received>& Log()
{
  static std::vector<Received> log;
  return log;
}

void Listener::Initialize()
{
  // A listener outside a space connects to nothing and so records nothing.
  Engine::Space* space = GetOwner() ? GetOwner()->GetSpace() : nullptr;
  if (!space)
    return;
  for (const char* name : {"Collision", "DiffGroupCollision", "GhostCollision"})
    space->GetEventManager().Connect(this, &Listener::OnContact, name);
}

void Listener::OnContact(Event* event)
{
  // The cast is unchecked, so this handler may be connected only to events that are ContactEvents,
  // as the three names in Initialize are.
  const auto* contact = static_cast<const ContactEvent*>(event);
  // The values are copied into the log before the callback runs, so the entry is there even when
  // the callback destroys the owner.
  Log().push_back(
    {event->GetType()->GetName(), GetOwner()->GetId(), contact->m_Id, contact->m_Normal});
  if (onContact)
    onContact(*this);
}

const Meta::Data* Listener::GetType() const
{
  return &Meta::TypeOf<Listener>();
}

void RegisterTestTypes()
{
  // Each World constructor comes through here, but the type record must be filled once per
  // process.
  static bool done = false;
  if (done)
    return;
  done = true;
  Meta::Registrar<Listener> r(Meta::TypeOf<Listener>(), "PhysicsTestListener");
  r.Parent<Component>();
}

// The types are registered before any listener can be added. The plain pointer to the system is
// taken before the move, which leaves the local pointer null; the space owns the system from then
// on, so m_Physics is valid as long as m_Space.
World::World() : m_Space(std::make_unique<Engine::Space>(0))
{
  RegisterTestTypes();
  auto physics = std::make_unique<PhysicsSystem>();
  m_Physics = physics.get();
  m_Space->AddSystem(std::move(physics), &Meta::TypeOf<PhysicsSystem>());
  Log().clear();
}

World::~World() = default;

GameObject* World::Add(const Math::Point3D& position, std::unique_ptr<Component> collider,
                       bool listen)
{
  return AddPrepared(position, std::move(collider), nullptr, listen);
}

// The prepare callback runs last, when all components are in place, but before AddObject
// initialises them, so it can set values that initialisation reads. The space owns the object; the
// returned pointer is good until the object is destroyed and collected.
GameObject* World::AddPrepared(const Math::Point3D& position, std::unique_ptr<Component> collider,
                               const std::function<void(GameObject&)>& prepare, bool listen)
{
  auto object = std::make_unique<GameObject>();
  auto transform = std::make_unique<Transform>();
  transform->m_Position = position;
  object->AddComponent(std::move(transform));
  object->AddComponent(std::make_unique<PhysicsBody>());
  if (collider)
    object->AddComponent(std::move(collider));
  if (listen)
    object->AddComponent(std::make_unique<Listener>());
  if (prepare)
    prepare(*object);
  return m_Space->AddObject(std::move(object), true);
}

// Runs the physics system and nothing else of the space, so a test that destroys objects calls
// GarbageCollectObjects itself.
void World::Step(float dt, int times)
{
  for (int i = 0; i < times; ++i)
    m_Physics->Update(dt);
}

// The object must still have its PhysicsBody; a test that removes the component cannot use this
// afterwards.
PhysicsBody& Body(GameObject* object)
{
  return *object->GetComponent<PhysicsBody>();
}

Transform& TransformOf(GameObject* object)
{
  return *object->GetComponent<Transform>();
}

std::unique_ptr<Component> AxisBox(const Math::Vector3D& dimensions)
{
  auto box = std::make_unique<ColliderAxisCube>();
  box->SetDimensions(dimensions);
  return box;
}

std::unique_ptr<Component> Box(const Math::Vector3D& dimensions)
{
  auto box = std::make_unique<ColliderCube>();
  box->SetDimensions(dimensions);
  return box;
}

std::unique_ptr<Component> Sphere(float radius)
{
  auto sphere = std::make_unique<ColliderSphere>();
  sphere->SetRadius(radius);
  return sphere;
}

// The vector goes through SetNormal, so it need not have length 1. A zero normal is allowed and
// gives a plane that touches nothing.
std::unique_ptr<Component> Plane(const Math::Vector3D& normal, const Math::Vector3D& offset)
{
  auto plane = std::make_unique<ColliderPlane>();
  plane->SetNormal(normal);
  plane->SetOffset(offset);
  return plane;
}

// The size is recorded as a diameter, so a test compares it with twice the radius.
void RecordingDraw::RenderWireframeSphere(const Math::Point3D& centre, float size,
                                          const std::string& channel, const Math::Color& colour)
{
  Call call;
  call.kind = "sphere";
  call.a = centre;
  call.diameter = size;
  call.colour = colour;
  call.channel = channel;
  calls.push_back(call);
}

void RecordingDraw::RenderWireframeCube(const Math::Point3D& centre, const Math::Vector3D& size,
                                        const std::string& channel,
                                        const Math::Quaternion& rotation, const Math::Color& colour)
{
  Call call;
  call.kind = "cube";
  call.a = centre;
  call.size = size;
  call.rotation = rotation;
  call.colour = colour;
  call.channel = channel;
  calls.push_back(call);
}

// Keeps the start colour alone; the end colour is left unnamed because it is not recorded.
void RecordingDraw::AddLine(const Math::Point3D& from, const Math::Point3D& to,
                            const std::string& channel, const Math::Color& fromColour,
                            const Math::Color&)
{
  Call call;
  call.kind = "line";
  call.a = from;
  call.b = to;
  call.colour = fromColour;
  call.channel = channel;
  calls.push_back(call);
}

namespace
{
// One body for both vectors and points, as it needs just x, y and z. Each axis is compared on its
// own, and a difference equal to the tolerance passes. A NaN fails, because every comparison with
// it is false.
template <class V>
::testing::AssertionResult NearImpl(const V& actual, const V& expected, float tolerance)
{
  if (std::fabs(actual.x - expected.x) <= tolerance &&
      std::fabs(actual.y - expected.y) <= tolerance &&
      std::fabs(actual.z - expected.z) <= tolerance)
    return ::testing::AssertionSuccess();
  std::ostringstream text;
  text << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within " << tolerance
       << " of (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
  return ::testing::AssertionFailure() << text.str();
}
}

::testing::AssertionResult Near(const Math::Vector3D& actual, const Math::Vector3D& expected,
                                float tolerance)
{
  return NearImpl(actual, expected, tolerance);
}

::testing::AssertionResult Near(const Math::Point3D& actual, const Math::Point3D& expected,
                                float tolerance)
{
  return NearImpl(actual, expected, tolerance);
}
}
