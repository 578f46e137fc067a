#pragma once
#include "engine/Component.h"
#include "math/Point3D.h"
#include "math/Vector3D.h"

class PhysicsBody;
class PhysicsSystem;
class Transform;

// Base of the five collider shapes: the component that gives a body its
// shape.  A collider offers the physics step its world-space bounds
// (refreshed every step), its shape kind (which picks the contact test) and
// its support mapping (the farthest point of the shape in a direction).
// The position, rotation and scale come from the owner's Transform.
class Collider : public Component
{
public:
  // The shape kinds; 5 is not used.
  enum Kind : int
  {
    kNone = 0,
    kAxisCube = 1,
    kCube = 2,
    kSphere = 3,
    kArc = 4,
    kPlane = 6,
  };

  Collider() = default;
  // A copy belongs to no system until its own Initialize.
  Collider(const Collider& other);
  Collider& operator=(const Collider&) = delete;
  ~Collider() override;

  // Finds the Transform, joins the space's broad-phase tree and collider
  // list (planes: the plane list).
  void Initialize() override;
  // Leaves what Initialize joined.
  void Uninitialize() override;

  // Refreshes the bounds, then draws the shape on the "Collision" debug
  // channel.  The base does nothing.
  virtual void DrawDebug() {}
  // The first half of DrawDebug: the bounds (and what the shape keeps with
  // them) from the Transform as it is now, without drawing.  Nothing
  // without a Transform; the base does nothing.
  virtual void RefreshBounds() {}
  // The farthest point of the shape in the direction (world space); the
  // direction need not be unit length.  The base gives the world origin.
  virtual Math::Point3D Support(const Math::Vector3D& direction);
  // False while the shape has no extent to test (an arc that was never built).
  virtual bool HasShape() const { return true; }

  Math::Point3D ToLocal(const Math::Point3D& point) const;
  Math::Point3D ToWorld(const Math::Point3D& point) const;

  const Math::Point3D& GetMin() const { return m_Min; }
  const Math::Point3D& GetMax() const { return m_Max; }
  int GetKind() const { return m_Kind; }
  Transform* GetTransform() const { return m_Transform; }
  // The Transform's position, or the origin without a Transform.
  Math::Point3D GetPosition() const;

  // Called by the physics system this collider joined when it goes away.
  void ForgetSystem() { m_System = nullptr; }

  // The body of the owner (its first PhysicsBody) as the physics step found
  // it at its start; no component is added or removed during a step.
  PhysicsBody* GetStepBody() const { return m_StepBody; }
  void SetStepBody(PhysicsBody* body) { m_StepBody = body; }

protected:
  explicit Collider(Kind kind) : m_Kind(kind) {}

  // The owner's Transform, or null.
  Transform* FindTransform() const;
  // Joins the physics system of the owner's space, when it has one.
  void JoinSystem();
  // The physics system of the owner's space, or null.
  PhysicsSystem* FindSystem() const;
  void LeaveSystem();

  Transform* m_Transform = nullptr;
  Math::Point3D m_Min{0.0f, 0.0f, 0.0f};
  Math::Point3D m_Max{0.0f, 0.0f, 0.0f};
  int m_Kind = kNone;
  PhysicsSystem* m_System = nullptr;
  PhysicsBody* m_StepBody = nullptr;
};
