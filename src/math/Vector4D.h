#pragma once
#include <iosfwd>
#include <string>

namespace Math
{
// A four-component vector; also the form of a plane (a, b, c, d).
class Vector4D
{
public:
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr Vector4D() = default;
  constexpr Vector4D(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  bool IsNAN() const;
  void BreakOnNAN() const;
  void Zero() { x = y = z = w = 0.0f; }

  // Divides all four components by the four-component length; zero stays zero.
  Vector4D& Normalize();
  // Cross product of the x, y, z parts; w of the result is 0.
  Vector4D CrossProduct(const Vector4D& other) const;
  // this - 2 (this . normal) normal over all four components.
  Vector4D Reflect(const Vector4D& normal) const;
  float DotProduct(const Vector4D& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
  // Angle between the two vectors in radians (not degrees, unlike 2D and 3D).
  float AngleWithVector(const Vector4D& other) const;
  float Length() const;
  float LengthSquare() const { return DotProduct(*this); }
  // "Vector4D(x, y, z, w)" and a newline.
  std::string Print() const;

  // x within 0.0001, y, z and w exactly.
  bool operator==(const Vector4D& other) const;
  bool operator!=(const Vector4D& other) const { return !(*this == other); }
  bool operator<(const Vector4D& other) const;
  bool operator<=(const Vector4D& other) const;

  Vector4D operator+(const Vector4D& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  Vector4D operator-(const Vector4D& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  Vector4D operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  Vector4D operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
  Vector4D operator-() const { return {-x, -y, -z, -w}; }

  const float* Data() const { return &x; }
  float* Data() { return &x; }
};

// Writes the Print text.
std::ostream& operator<<(std::ostream& stream, const Vector4D& value);
}
