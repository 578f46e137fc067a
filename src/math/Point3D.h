#pragma once
#include <iosfwd>
#include <string>

#include "math/Vector3D.h"

namespace Math
{
// A position in 3D.  A point minus a point is a vector, a point plus a vector a point.
class Point3D
{
public:
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Point3D() = default;
  constexpr Point3D(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  bool IsNAN() const;
  void BreakOnNAN() const;
  void Zero() { x = y = z = 0.0f; }

  Vector3D ToVector() const { return {x, y, z}; }
  float DistanceSquared(const Point3D& other) const;
  float Distance(const Point3D& other) const;
  // "Point3D(x, y, z)" and a newline.
  std::string Print() const;
  // Writes "Point3D(%f,%f,%f)" to standard output without a newline; scripts
  // know it as "__print".
  void PrintToStdout() const;
  // A leftover of the script interface: ignores its argument and writes
  // "WAT <address of this>" to standard output.
  void MakeEqual(const Point3D& other) const;

  // x within 0.0001, y and z exactly.
  bool operator==(const Point3D& other) const;
  bool operator!=(const Point3D& other) const { return !(*this == other); }
  bool operator<(const Point3D& other) const;
  bool operator<=(const Point3D& other) const;

  Vector3D operator-(const Point3D& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Point3D operator-(const Vector3D& v) const { return {x - v.x, y - v.y, z - v.z}; }
  Point3D operator+(const Vector3D& v) const { return {x + v.x, y + v.y, z + v.z}; }
  Point3D operator+(const Point3D& p) const { return {x + p.x, y + p.y, z + p.z}; }
  Point3D operator*(float s) const { return {x * s, y * s, z * s}; }
  Point3D operator/(float s) const { return {x / s, y / s, z / s}; }

  const float* Data() const { return &x; }
  float* Data() { return &x; }
};

// Writes the Print text.
std::ostream& operator<<(std::ostream& stream, const Point3D& value);
}
