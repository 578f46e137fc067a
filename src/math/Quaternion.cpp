#include "math/Quaternion.h"

#include <cmath>
#include <ostream>
#include <sstream>

#include "math/MathCommon.h"

namespace Math
{
namespace
{
constexpr float kSlerpLinearThreshold = 1.0f - 0.00001f;
constexpr float kFloatEpsilon = 1.192092896e-7f;
// Below this value of 2 (from . to) + 2 the directions count as opposite
// (within about 0.06 degrees), where the half-angle formula loses all precision.
constexpr float kOppositeThreshold = 1.0e-6f;

Quaternion Scaled(const Quaternion& q, float s)
{
  return {q.x * s, q.y * s, q.z * s, q.w * s};
}

// The multiplicative inverse; a (nearly) zero quaternion gives zero.
Quaternion Inverse(const Quaternion& q)
{
  const float lengthSquared = q.LengthSquare();
  if (lengthSquared <= kFloatEpsilon)
    return {0.0f, 0.0f, 0.0f, 0.0f};
  return {-q.x / lengthSquared, -q.y / lengthSquared, -q.z / lengthSquared, q.w / lengthSquared};
}

// Natural logarithm of a unit quaternion: (axis times half angle, 0).
Quaternion Ln(const Quaternion& q)
{
  const Quaternion vectorPart(q.x, q.y, q.z, 0.0f);
  if (!(std::fabs(q.w) <= kSlerpLinearThreshold))
    return vectorPart;
  const float theta = std::acos(q.w);
  return Scaled(vectorPart, theta / std::sin(theta));
}

// Exponential of a pure quaternion (x, y, z, ignored w).
Quaternion Exp(const Quaternion& q)
{
  const float theta = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  const float scale = std::fabs(theta) <= kFloatEpsilon ? 1.0f : std::sin(theta) / theta;
  return {q.x * scale, q.y * scale, q.z * scale, std::cos(theta)};
}

// The rotation (r, 0, 0), (0, r, 0) or (0, 0, r) in radians, applied after `q`.
Quaternion TurnedBy(const Quaternion& q, float pitch, float yaw, float roll)
{
  return q * Quaternion::CreateFromEulerRadians(pitch, yaw, roll);
}

constexpr float kRotateStepScale = kDegreesToRadians * kDegreesToRadians;
}

Quaternion::Quaternion(const Vector3D& axis, float angleDegrees)
{
  Vector3D unit = axis;
  unit.Normalize();
  const float half = angleDegrees * kDegreesToRadians * 0.5f;
  const float s = std::sin(half);
  x = unit.x * s;
  y = unit.y * s;
  z = unit.z * s;
  w = std::cos(half);
}

Quaternion Quaternion::CreateFromEuler(float pitch, float yaw, float roll)
{
  return CreateFromEulerRadians(pitch * kDegreesToRadians, yaw * kDegreesToRadians,
                                roll * kDegreesToRadians);
}

Quaternion Quaternion::CreateFromEulerRadians(float pitch, float yaw, float roll)
{
  const float halfPitch = pitch * 0.5f;
  const float halfYaw = yaw * 0.5f;
  const float halfRoll = roll * 0.5f;
  const float sp = std::sin(halfPitch), cp = std::cos(halfPitch);
  const float sy = std::sin(halfYaw), cy = std::cos(halfYaw);
  const float sr = std::sin(halfRoll), cr = std::cos(halfRoll);
  return {sp * cy * cr + cp * sy * sr, cp * sy * cr - sp * cy * sr, cp * cy * sr - sp * sy * cr,
          cp * cy * cr + sp * sy * sr};
}

Quaternion Quaternion::CreateFromVectors(const Vector3D& from, const Vector3D& to)
{
  const float twiceCosinePlusTwo = 2.0f * from.DotProduct(to) + 2.0f;
  if (twiceCosinePlusTwo <= kOppositeThreshold)
  {
    // Half turn about any axis perpendicular to `from`: the cross product
    // with the coordinate axis that `from` leans on least.
    const float ax = std::fabs(from.x), ay = std::fabs(from.y), az = std::fabs(from.z);
    Vector3D helper(1.0f, 0.0f, 0.0f);
    if (ay <= ax && ay <= az)
      helper = Vector3D(0.0f, 1.0f, 0.0f);
    else if (az <= ax && az <= ay)
      helper = Vector3D(0.0f, 0.0f, 1.0f);
    Vector3D axis = from.CrossProduct(helper);
    axis.Normalize();
    return {axis.x, axis.y, axis.z, 0.0f};
  }
  const float s = std::sqrt(twiceCosinePlusTwo);
  const Vector3D c = from.CrossProduct(to);
  return {c.x / s, c.y / s, c.z / s, s / 2.0f};
}

bool Quaternion::IsNAN() const
{
  return AnyNan(Data(), 4);
}

void Quaternion::BreakOnNAN() const
{
  BreakOnNanComponents(Data(), 4);
}

Quaternion& Quaternion::RotateX(float angle)
{
  *this = TurnedBy(*this, angle * kRotateStepScale, 0.0f, 0.0f);
  return *this;
}

Quaternion& Quaternion::RotateY(float angle)
{
  *this = TurnedBy(*this, 0.0f, angle * kRotateStepScale, 0.0f);
  return *this;
}

Quaternion& Quaternion::RotateZ(float angle)
{
  *this = TurnedBy(*this, 0.0f, 0.0f, angle * kRotateStepScale);
  return *this;
}

Vector3D Quaternion::GetEulerAngles()
{
  Normalize();
  const double qx = x, qy = y, qz = z, qw = w;
  const float t = x * w - z * y;
  float pitch = 0.0f;
  float yaw = 0.0f;
  float roll = 0.0f;
  if (t > 0.499f)
  {
    roll = static_cast<float>(2.0 * std::atan2(qz, qw));
    pitch = kHalfPi;
  }
  else if (t < -0.499f)
  {
    roll = static_cast<float>(2.0 * std::atan2(qz, qw));
    pitch = -kHalfPi;
  }
  else
  {
    roll =
      static_cast<float>(std::atan2(2.0 * (qw * qz + qx * qy), 1.0 - 2.0 * (qz * qz + qx * qx)));
    pitch = static_cast<float>(std::asin(2.0 * static_cast<double>(t)));
    yaw =
      static_cast<float>(std::atan2(2.0 * (qw * qy + qx * qz), 1.0 - 2.0 * (qy * qy + qx * qx)));
  }
  return {pitch * kRadiansToDegrees, yaw * kRadiansToDegrees, roll * kRadiansToDegrees};
}

Quaternion& Quaternion::Normalize()
{
  NormalizeComponents(Data(), 4);
  return *this;
}

Quaternion Quaternion::Slerp(const Quaternion& other, float t) const
{
  float cosOmega = DotProduct(other);
  const float sign = cosOmega < 0.0f ? -1.0f : 1.0f;
  cosOmega *= sign;

  float weightThis = 1.0f - t;
  float weightOther = t;
  if (cosOmega < kSlerpLinearThreshold)
  {
    const float sinOmega = std::sqrt(1.0f - cosOmega * cosOmega);
    const float omega = std::atan2(sinOmega, cosOmega);
    weightThis = std::sin(weightThis * omega) / sinOmega;
    weightOther = std::sin(weightOther * omega) / sinOmega;
  }
  weightOther *= sign;
  return Scaled(*this, weightThis) + Scaled(other, weightOther);
}

Quaternion Quaternion::Squad(const Quaternion& q0, const Quaternion& q2, const Quaternion& q3,
                             float t) const
{
  const Quaternion& q1 = *this;
  // Control points: pick the signs that keep each pair of neighbours on the
  // same hemisphere, then A and B from the logarithms around q1 and q2.
  const Quaternion sq2 =
    (q1 + q2).LengthSquare() < (q1 - q2).LengthSquare() ? Scaled(q2, -1.0f) : q2;
  const Quaternion sq0 =
    (q0 + q1).LengthSquare() < (q0 - q1).LengthSquare() ? Scaled(q0, -1.0f) : q0;
  const Quaternion sq3 =
    (sq2 + q3).LengthSquare() < (sq2 - q3).LengthSquare() ? Scaled(q3, -1.0f) : q3;

  const Quaternion inverseQ1 = Inverse(q1);
  const Quaternion inverseQ2 = Inverse(sq2);
  const Quaternion lnQ0 = Ln(inverseQ1 * sq0);
  const Quaternion lnQ2 = Ln(inverseQ1 * sq2);
  const Quaternion lnQ1 = Ln(inverseQ2 * q1);
  const Quaternion lnQ3 = Ln(inverseQ2 * sq3);
  const Quaternion expQ02 = Exp(Scaled(lnQ0 + lnQ2, -0.25f));
  const Quaternion expQ13 = Exp(Scaled(lnQ1 + lnQ3, -0.25f));
  const Quaternion a = q1 * expQ02;
  const Quaternion b = sq2 * expQ13;
  const Quaternion& c = sq2;

  return q1.Slerp(c, t).Slerp(a.Slerp(b, t), 2.0f * t * (1.0f - t));
}

float Quaternion::Length() const
{
  return std::sqrt(LengthSquare());
}

std::string Quaternion::Print() const
{
  std::ostringstream text;
  text << *this;
  return text.str();
}

Point3D Quaternion::RotatePoint(const Point3D& point) const
{
  return RotateVector(point.ToVector()).ToPoint();
}

bool Quaternion::operator==(const Quaternion& other) const
{
  return FirstNearRestExact(Data(), other.Data(), 4);
}

bool Quaternion::operator!=(const Quaternion& o) const
{
  return x != o.x || y != o.y || z != o.z || w != o.w;
}

Quaternion& Quaternion::operator*=(const Quaternion& other)
{
  *this = *this * other;
  return *this;
}

std::ostream& operator<<(std::ostream& stream, const Quaternion& value)
{
  return stream << "Quaternion(" << value.x << "i, " << value.y << "j, " << value.z << "k, "
                << value.w << ")\n";
}
}
