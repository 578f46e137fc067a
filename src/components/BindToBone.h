#pragma once
#include "engine/Component.h"
#include "math/Quaternion.h"
#include "math/Vector3D.h"

#include <cstdint>
#include <limits>
#include <string>

class Event;

// Keeps its object at a bone of another object's SkinnedMesh (a sword in a
// hand), with an offset in the bone's frame and a rotation after the bone's
// or the target's.  A bone of the object's own SkinnedMesh may be named as
// the grip that is made to coincide with the target bone.
class BindToBone : public Component
{
public:
  // Connects the step to the space's "GraphicsUpdate".
  void Initialize() override;
  // Keeps the object's starting rotation relative to what it is attached to.
  void PostInitialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  // Places the object; does nothing while the target, its skinned mesh or
  // the bone is missing.
  void Attach();

  std::string m_BoneName;
  std::string m_BoneBind;
  // Starts at an id no object has: nothing is attached until a script sets it.
  uint32_t m_Object = std::numeric_limits<uint32_t>::max();
  bool m_ChangeRotation = true;
  Math::Quaternion m_Rotation{0.0f, 0.0f, 0.0f, 1.0f};
  Math::Vector3D m_Offset{0.0f, 0.0f, 0.0f};

private:
  void OnGraphicsUpdate(Event* event);
};
