#pragma once
#include <iosfwd>
#include <string>

#include "math/Vector4D.h"

namespace Math
{
// A homogeneous point: w is 1 by default and after Zero; its vector form has w = 0.
class Point4D
{
public:
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  constexpr Point4D() = default;
  constexpr Point4D(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  bool IsNAN() const;
  void BreakOnNAN() const;
  // Sets (0, 0, 0, 1).
  void Zero();

  Vector4D ToVector() const { return {x, y, z, 0.0f}; }
  // Over all four components, w included.
  float DistanceSquared(const Point4D& other) const;
  float Distance(const Point4D& other) const;
  // "Point4D(x, y, z, w)" and a newline.
  std::string Print() const;

  // x within 0.0001, y, z and w exactly.
  bool operator==(const Point4D& other) const;
  bool operator!=(const Point4D& other) const { return !(*this == other); }
  bool operator<(const Point4D& other) const;
  bool operator<=(const Point4D& other) const;

  Point4D operator-(const Vector4D& v) const { return {x - v.x, y - v.y, z - v.z, w - v.w}; }
  Point4D operator+(const Vector4D& v) const { return {x + v.x, y + v.y, z + v.z, w + v.w}; }

  const float* Data() const { return &x; }
  float* Data() { return &x; }
};

// Writes the Print text.
std::ostream& operator<<(std::ostream& stream, const Point4D& value);
}
