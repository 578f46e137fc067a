#pragma once
#include "math/Point3D.h"
#include "math/Vector3D.h"

// Small vector helpers shared by the colliders, the contact tests and the
// response.
namespace Physics
{
// The engine's tolerance for "equal" positions and directions.
constexpr float kEqualTolerance = 0.0001f;

// True when x, y and z each differ by at most the tolerance.
inline bool NearlyEqual(const Math::Vector3D& a, const Math::Vector3D& b)
{
  auto near = [](float p, float q) { return (p > q ? p - q : q - p) <= kEqualTolerance; };
  return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z);
}

inline bool NearlyZero(const Math::Vector3D& v)
{
  return NearlyEqual(v, Math::Vector3D());
}

// Component-wise product.
inline Math::Vector3D Scale(const Math::Vector3D& a, const Math::Vector3D& b)
{
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// A normalised copy (a zero vector stays zero).
inline Math::Vector3D Normalized(Math::Vector3D v)
{
  return v.Normalize();
}

inline Math::Vector3D ToVector(const Math::Point3D& p)
{
  return {p.x, p.y, p.z};
}

inline Math::Point3D ToPoint(const Math::Vector3D& v)
{
  return {v.x, v.y, v.z};
}
}
