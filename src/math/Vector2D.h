#pragma once
#include <iosfwd>
#include <string>

namespace Math
{
// A two-component direction or offset.  Plain value: two floats, no heap.
class Vector2D
{
public:
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vector2D() = default;
  constexpr Vector2D(float x_, float y_) : x(x_), y(y_) {}

  bool IsNAN() const;
  void BreakOnNAN() const;
  void Zero() { x = y = 0.0f; }

  // Divides by the length; a zero vector stays zero, an infinite one becomes NaN.
  Vector2D& Normalize();
  // this - 2 (this . normal) normal; the normal is used as given.
  Vector2D Reflect(const Vector2D& normal) const;
  float DotProduct(const Vector2D& other) const { return x * other.x + y * other.y; }
  // Angle between the two directions in degrees.
  float AngleWithVector(const Vector2D& other) const;
  float Length() const;
  float LengthSquare() const { return DotProduct(*this); }
  // "Vector2D(x, y)" and a newline.
  std::string Print() const;

  // x within 0.0001, y exactly.
  bool operator==(const Vector2D& other) const;
  bool operator!=(const Vector2D& other) const { return !(*this == other); }
  // True when every component is less (or less or equal) than the other's.
  bool operator<(const Vector2D& other) const;
  bool operator<=(const Vector2D& other) const;

  Vector2D operator+(const Vector2D& other) const { return {x + other.x, y + other.y}; }
  Vector2D operator-(const Vector2D& other) const { return {x - other.x, y - other.y}; }
  Vector2D operator*(float s) const { return {x * s, y * s}; }
  Vector2D operator/(float s) const { return {x / s, y / s}; }
  Vector2D operator-() const { return {-x, -y}; }

  const float* Data() const { return &x; }
  float* Data() { return &x; }
};

// Writes the Print text.
std::ostream& operator<<(std::ostream& stream, const Vector2D& value);
}
