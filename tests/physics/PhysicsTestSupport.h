#pragma once
// A small world for the physics tests: one space with a physics system,
// objects made of a Transform, a PhysicsBody and a collider, a listener
// component that records the contact events it receives, and a debug-draw
// target that records what the colliders draw.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "math/Color.h"
#include "math/Point3D.h"
#include "math/Quaternion.h"
#include "math/Vector3D.h"
#include "physics/ColliderDebugDraw.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Event;

namespace PhysicsTest
{
// One contact event as a listener received it.
struct Received
{
  std::string name;  // "Collision", "DiffGroupCollision" or "GhostCollision"
  unsigned receiver; // the receiving object's id
  unsigned other;    // the event's m_Id
  Math::Vector3D normal;
};

// Every contact event received by any listener, in order of delivery.
std::vector<Received>& Log();

// Connects to the three contact events of its space and writes them to Log().
class Listener : public Component
{
public:
  void Initialize() override;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Listener>(*this); }
  const Meta::Data* GetType() const override;
  void OnContact(Event* event);

  // Runs after the event is logged (for example to destroy the object).
  std::function<void(Listener&)> onContact;
};

// Fills the listener's type record once.
void RegisterTestTypes();

// A space of its own with a physics system.
class World
{
public:
  World();
  ~World();

  Engine::Space& GetSpace() { return *m_Space; }
  PhysicsSystem& GetPhysics() { return *m_Physics; }

  // An object with a Transform at the position, a PhysicsBody, the given
  // collider (any component, may be null) and a Listener; initialised.
  GameObject* Add(const Math::Point3D& position, std::unique_ptr<Component> collider,
                  bool listen = true);
  // Prepares the object's components before it is initialised.
  GameObject* AddPrepared(const Math::Point3D& position, std::unique_ptr<Component> collider,
                          const std::function<void(GameObject&)>& prepare, bool listen = true);

  void Step(float dt = 0.02f, int times = 1);

private:
  std::unique_ptr<Engine::Space> m_Space;
  PhysicsSystem* m_Physics = nullptr;
};

PhysicsBody& Body(GameObject* object);
Transform& TransformOf(GameObject* object);

// Colliders of the common sizes.
std::unique_ptr<Component> AxisBox(const Math::Vector3D& dimensions = {1, 1, 1});
std::unique_ptr<Component> Box(const Math::Vector3D& dimensions = {1, 1, 1});
std::unique_ptr<Component> Sphere(float radius = 1.0f);
std::unique_ptr<Component> Plane(const Math::Vector3D& normal, const Math::Vector3D& offset = {});

// Records everything the colliders draw.
class RecordingDraw : public Physics::DebugDrawTarget
{
public:
  struct Call
  {
    std::string kind; // "sphere", "cube" or "line"
    Math::Point3D a;  // centre, or the line's start
    Math::Point3D b;  // the line's end
    Math::Vector3D size;
    float diameter = 0.0f;
    Math::Quaternion rotation;
    Math::Color colour;
    std::string channel;
  };

  RecordingDraw() { m_Previous = Physics::SetDebugDrawTarget(this); }
  ~RecordingDraw() override { Physics::SetDebugDrawTarget(m_Previous); }

  void RenderWireframeSphere(const Math::Point3D& centre, float size, const std::string& channel,
                             const Math::Color& colour) override;
  void RenderWireframeCube(const Math::Point3D& centre, const Math::Vector3D& size,
                           const std::string& channel, const Math::Quaternion& rotation,
                           const Math::Color& colour) override;
  void AddLine(const Math::Point3D& from, const Math::Point3D& to, const std::string& channel,
               const Math::Color& fromColour, const Math::Color& toColour) override;

  std::vector<Call> calls;

private:
  Physics::DebugDrawTarget* m_Previous = nullptr;
};

// Assertion helpers for vectors within a tolerance.
::testing::AssertionResult Near(const Math::Vector3D& actual, const Math::Vector3D& expected,
                                float tolerance = 1e-4f);
::testing::AssertionResult Near(const Math::Point3D& actual, const Math::Point3D& expected,
                                float tolerance = 1e-4f);
}
