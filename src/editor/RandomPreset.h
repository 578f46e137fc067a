#pragma once
#include "math/Color.h"
#include "math/Quaternion.h"
#include "math/Vector3D.h"

#include <vector>

namespace Meta
{
class Data;
}

// How one value of a newly placed object varies: bit 0 adds a random offset
// within the setting's range value, bit 1 takes the base from its group.
enum RandomMode : int
{
  kRandomNone = 0,
  kRandomRange = 1,
  kRandomGroup = 2,
  kRandomBoth = 3,
};

// One setting of a preset.  Its text form is a block of the three fields in
// this order (the text format's random-setting values).
template <class T>
struct RandomSetting
{
  // The RandomMode bits.
  int mode = kRandomNone;
  // The spread drawn around the base value.
  T range;
  // The base values one of which is drawn.
  std::vector<T> group;
};

// How the room editor varies an object it places from an archetype: its
// rotation and scale, and the diffuse and specular colours of its mesh and
// of its light.  Presets live by name in "RandomPresets.txt".
class RandomPreset
{
public:
  RandomPreset() = default;
  RandomPreset(const RandomPreset&) = default;
  RandomPreset& operator=(const RandomPreset&) = default;
  virtual ~RandomPreset() = default;

  virtual const Meta::Data* GetType() const;

  // Rotation ranges are three Euler angles in degrees; scale ranges three
  // spreads; colour ranges four components 0..1 of which red, green and
  // blue are used.
  RandomSetting<Math::Quaternion> m_Rotation{kRandomNone, Math::Quaternion(0, 0, 0, 1), {}};
  RandomSetting<Math::Vector3D> m_Scale{kRandomNone, Math::Vector3D(0, 0, 0), {}};
  RandomSetting<Math::Color> m_MeshDiffuse{kRandomNone, Math::Color(0.0f, 0.0f, 0.0f, 1.0f), {}};
  RandomSetting<Math::Color> m_MeshSpecular{kRandomNone, Math::Color(0.0f, 0.0f, 0.0f, 1.0f), {}};
  RandomSetting<Math::Color> m_LightDiffuse{kRandomNone, Math::Color(0.0f, 0.0f, 0.0f, 1.0f), {}};
  RandomSetting<Math::Color> m_LightSpecular{kRandomNone, Math::Color(0.0f, 0.0f, 0.0f, 1.0f), {}};
};
