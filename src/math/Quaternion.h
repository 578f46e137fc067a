#pragma once
#include <iosfwd>
#include <string>

#include "math/Point3D.h"
#include "math/Vector3D.h"

namespace Math
{
// A rotation: vector part (x, y, z), scalar part w; the identity by default.
//
// Products follow the engine's convention: a * b is the rotation a followed
// by the rotation b (in Hamilton notation b a).  Euler angles are (pitch about
// X, yaw about Y, roll about Z), applied roll first, then pitch, then yaw; in
// degrees wherever they meet scripts, files and the editor.
class Quaternion
{
public:
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  // The rotation by an angle in degrees about an axis; the axis is normalised
  // first (a zero axis stays zero).
  Quaternion(const Vector3D& axis, float angleDegrees);

  // The rotation of Euler angles in degrees.
  static Quaternion CreateFromEuler(float pitch, float yaw, float roll);
  // The same from angles in radians.
  static Quaternion CreateFromEulerRadians(float pitch, float yaw, float roll);
  // The rotation that turns the unit direction `from` onto the unit direction
  // `to`.  Opposite directions give the half turn about an axis perpendicular
  // to `from`.
  static Quaternion CreateFromVectors(const Vector3D& from, const Vector3D& to);

  bool IsNAN() const;
  void BreakOnNAN() const;
  // Sets (0, 0, 0, 1).
  void Identity() { *this = Quaternion(); }

  // Turn further about X, Y or Z (this = this * turn).  The angle is scaled by
  // the square of kDegreesToRadians (about 0.000305 per unit), which the
  // editor's rotation handle is tuned for; the result is not normalised.
  Quaternion& RotateX(float angle);
  Quaternion& RotateY(float angle);
  Quaternion& RotateZ(float angle);

  // Normalises this quaternion in place, then returns (pitch, yaw, roll) in degrees.
  Vector3D GetEulerAngles();
  // Divides by the four-component length; a zero quaternion stays zero.
  Quaternion& Normalize();

  // Spherical interpolation from this (t = 0) to `other` (t = 1) on the shorter arc.
  Quaternion Slerp(const Quaternion& other, float t) const;
  // Spherical quadrangle interpolation from this (as q1) to q2, with q0
  // before and q3 after.
  Quaternion Squad(const Quaternion& q0, const Quaternion& q2, const Quaternion& q3, float t) const;

  float DotProduct(const Quaternion& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
  float Length() const;
  float LengthSquare() const { return DotProduct(*this); }
  // "Quaternion(xi, yj, zk, w)" and a newline.
  std::string Print() const;

  // The point or vector rotated (q v q^-1 for a unit quaternion; not normalised first).
  Point3D RotatePoint(const Point3D& point) const;
  Vector3D RotateVector(const Vector3D& vector) const
  {
    // (conjugate * v) * this in the engine's product order.
    const Quaternion rotated = (-*this * Quaternion(vector.x, vector.y, vector.z, 0.0f)) * *this;
    return {rotated.x, rotated.y, rotated.z};
  }
  Vector3D MultVec(const Vector3D& vector) const { return RotateVector(vector); }

  // x within 0.0001, y, z and w exactly.
  bool operator==(const Quaternion& other) const;
  // True when any component differs at all: not the negation of ==.
  bool operator!=(const Quaternion& other) const;

  Quaternion operator+(const Quaternion& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  Quaternion operator-(const Quaternion& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  // The conjugate (-x, -y, -z, w).
  Quaternion operator-() const { return {-x, -y, -z, w}; }
  // This rotation followed by `other`.
  Quaternion operator*(const Quaternion& b) const
  {
    return {b.w * x + b.x * w + b.y * z - b.z * y, b.w * y - b.x * z + b.y * w + b.z * x,
            b.w * z + b.x * y - b.y * x + b.z * w, b.w * w - b.x * x - b.y * y - b.z * z};
  }
  Vector3D operator*(const Vector3D& vector) const { return RotateVector(vector); }
  Point3D operator*(const Point3D& point) const { return RotatePoint(point); }
  Quaternion& operator*=(const Quaternion& other);

  const float* Data() const { return &x; }
  float* Data() { return &x; }
};

// Writes the Print text.
std::ostream& operator<<(std::ostream& stream, const Quaternion& value);
}
