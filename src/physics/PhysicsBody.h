#pragma once
#include "engine/Component.h"
#include "math/Point3D.h"
#include "math/Vector3D.h"
#include "physics/Material.h"

#include <cstdint>
#include <vector>

class PhysicsSystem;
class Transform;

// Makes its object a moving body: velocity, its own gravity, a surface
// material, a collision group with the list of groups it collides with
// solidly, and the ghost switch.  Its mass is derived where needed: Density
// times the product of the Transform's scale components; 0 means immovable.
class PhysicsBody : public Component
{
public:
  PhysicsBody() = default;
  // A copy belongs to no system until its own Initialize.
  PhysicsBody(const PhysicsBody& other);
  PhysicsBody& operator=(const PhysicsBody&) = delete;
  ~PhysicsBody() override;

  // Finds the Transform and joins the space's physics system.
  void Initialize() override;
  // Leaves the physics system.
  void Uninitialize() override;
  std::unique_ptr<Component> Clone() const override;
  bool DisplayToEditor() override;
  const Meta::Data* GetType() const override;

  void AddVelocity(const Math::Vector3D& velocity);
  // Appends the group, even when it is already listed.
  void AddToList(int group);
  // Erases the first element equal to the group; nothing when absent.
  void RemoveFromList(int group);

  Material GetMaterial() const { return m_Material; }
  void SetMaterial(const Material& material);
  int GetGroup() const { return m_Group; }
  void SetGroup(int group) { m_Group = group; }
  std::vector<int> GetList() const { return m_list; }
  void SetList(const std::vector<int>& list) { m_list = list; }
  bool GetGhost() const { return m_Ghost; }
  void SetGhost(bool ghost) { m_Ghost = ghost; }
  Math::Vector3D GetGravity() const { return m_Gravity; }
  void SetGravity(const Math::Vector3D& gravity) { m_Gravity = gravity; }

  // True when this body's list holds the other's group or the other's list
  // holds this body's group.
  bool IsRelatedTo(const PhysicsBody& other) const;
  // Density times the product of the scale components; 0 without a Transform.
  float GetMass() const;
  // The owner's Transform found at Initialize (null before or without one).
  Transform* GetTransform() const { return m_Transform; }
  Math::Point3D GetPosition() const;
  // Writes the position of the body's Transform (nothing without one).
  void SetPosition(const Math::Point3D& position);

  // Called by the physics system that this body joined when it goes away.
  void ForgetSystem() { m_System = nullptr; }

  // The physics step's note of the bodies it found for its colliders: marks
  // the body with the step's number and returns false when it already bore
  // it (the body serves two colliders in that step).
  bool MarkStep(std::uint64_t step)
  {
    const bool fresh = m_StepMark != step;
    m_StepMark = step;
    return fresh;
  }
  bool IsMarkedForStep(std::uint64_t step) const { return m_StepMark == step; }

  Math::Vector3D m_Velocity{0.0f, 0.0f, 0.0f};
  Material m_Material;
  int m_Group = 0;
  std::vector<int> m_list;
  bool m_Ghost = false;
  Math::Vector3D m_Gravity{0.0f, 0.0f, 0.0f};

private:
  void LeaveSystem();

  Transform* m_Transform = nullptr;
  PhysicsSystem* m_System = nullptr;
  std::uint64_t m_StepMark = 0;
};
