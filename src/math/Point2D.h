#pragma once
#include <iosfwd>
#include <string>

#include "math/Vector2D.h"

namespace Math
{
// A position in 2D.  A point minus a point is a vector, a point plus a vector a point.
class Point2D
{
public:
  float x = 0.0f;
  float y = 0.0f;

  constexpr Point2D() = default;
  constexpr Point2D(float x_, float y_) : x(x_), y(y_) {}

  bool IsNAN() const;
  void BreakOnNAN() const;
  void Zero() { x = y = 0.0f; }

  Vector2D ToVector() const { return {x, y}; }
  float DistanceSquared(const Point2D& other) const;
  float Distance(const Point2D& other) const;
  // "Point2D(x, y)" and a newline.
  std::string Print() const;

  // x within 0.0001, y exactly.
  bool operator==(const Point2D& other) const;
  bool operator!=(const Point2D& other) const { return !(*this == other); }
  bool operator<(const Point2D& other) const;
  bool operator<=(const Point2D& other) const;

  Vector2D operator-(const Point2D& o) const { return {x - o.x, y - o.y}; }
  Point2D operator-(const Vector2D& v) const { return {x - v.x, y - v.y}; }
  Point2D operator+(const Vector2D& v) const { return {x + v.x, y + v.y}; }

  const float* Data() const { return &x; }
  float* Data() { return &x; }
};

// Writes the Print text.
std::ostream& operator<<(std::ostream& stream, const Point2D& value);
}
