#pragma once

namespace Meta
{
class Data;
}

// The surface of a body: friction, restitution and density.  A value type
// with a type-record getter, as the math types have.
class Material
{
public:
  Material() = default;
  Material(float friction, float bounciness, float density)
    : Friction(friction), Bounciness(bounciness), Density(density)
  {
  }
  Material(const Material&) = default;
  Material& operator=(const Material&) = default;
  virtual ~Material() = default;

  virtual const Meta::Data* GetType() const;

  // Exact comparison of the three values (files write only what differs).
  bool operator==(const Material& other) const
  {
    return Friction == other.Friction && Bounciness == other.Bounciness && Density == other.Density;
  }
  bool operator!=(const Material& other) const { return !(*this == other); }

  // Friction coefficient; a pair uses sqrt(Fa^2 + Fb^2).
  float Friction = 0.0f;
  // Restitution; a pair uses the smaller of the two.
  float Bounciness = 1.0f;
  // Mass per unit of scale volume; 0 makes the body immovable.
  float Density = 1.0f;
};
