#pragma once
#include <cmath>
#include <iosfwd>
#include <limits>
#include <string>

namespace Math
{
class Point3D;

// A three-component direction or offset.  Plain value: three floats, no heap.
class Vector3D
{
public:
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vector3D() = default;
  constexpr Vector3D(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  bool IsNAN() const;
  void BreakOnNAN() const;
  void Zero() { x = y = z = 0.0f; }

  // Divides by the length; a zero vector is left alone, an infinite one becomes NaN.
  // Kept here, unrolled, as the physics step normalises directions by the
  // hundred thousand; the operations are those of NormalizeComponents.
  Vector3D& Normalize()
  {
    const float lengthSquared = LengthSquare();
    if (lengthSquared == 0.0f)
      return *this;
    if (lengthSquared == std::numeric_limits<float>::infinity())
    {
      x = y = z = std::numeric_limits<float>::quiet_NaN();
      return *this;
    }
    const float length = std::sqrt(lengthSquared);
    x /= length;
    y /= length;
    z /= length;
    return *this;
  }
  Point3D ToPoint() const;
  // this x other.
  Vector3D CrossProduct(const Vector3D& other) const;
  // this - 2 (this . normal) normal; the normal is used as given.
  Vector3D Reflect(const Vector3D& normal) const;
  float DotProduct(const Vector3D& other) const { return x * other.x + y * other.y + z * other.z; }
  // Angle between the two directions in degrees.
  float AngleWithVector(const Vector3D& other) const;
  float Length() const;
  float LengthSquare() const { return DotProduct(*this); }
  // "Vector3D(x, y, z)" and a newline.
  std::string Print() const;

  // x within 0.0001, y and z exactly.
  bool operator==(const Vector3D& other) const;
  bool operator!=(const Vector3D& other) const { return !(*this == other); }
  bool operator<(const Vector3D& other) const;
  bool operator<=(const Vector3D& other) const;

  Vector3D operator+(const Vector3D& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vector3D operator-(const Vector3D& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vector3D operator*(float s) const { return {x * s, y * s, z * s}; }
  Vector3D operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3D operator-() const { return {-x, -y, -z}; }

  const float* Data() const { return &x; }
  float* Data() { return &x; }
};

// Writes the Print text.
std::ostream& operator<<(std::ostream& stream, const Vector3D& value);
}
