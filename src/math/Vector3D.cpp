/*
 * The out-of-line half of the three-component vector: tests and comparisons pass Data() and the
 * count 3 to shared component helpers, which relies on x, y and z lying in that order, while the
 * products are written out by component.
 */
#include "math/Vector3D.h"

#include <ostream>
#include <sstream>

#include "math/MathCommon.h"
#include "math/Point3D.h"

namespace Math
{
bool Vector3D::IsNAN() const
{
  return AnyNan(Data(), 3);
}

void Vector3D::BreakOnNAN() const
{
  BreakOnNanComponents(Data(), 3);
}

Point3D Vector3D::ToPoint() const
{
  return {x, y, z};
}

Vector3D Vector3D::CrossProduct(const Vector3D& b) const
{
  // The order of the operands matters: (1, 0, 0) x (0, 1, 0) gives (0, 0, 1), and swapping them
  // negates it. Parallel vectors or a zero one give zero.
  return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
}

Vector3D Vector3D::Reflect(const Vector3D& normal) const
{
  const float twice = 2.0f * DotProduct(normal);
  return {x - twice * normal.x, y - twice * normal.y, z - twice * normal.z};
}

float Vector3D::AngleWithVector(const Vector3D& other) const
{
  return AngleBetween(Data(), other.Data(), 3) * kRadiansToDegrees;
}

float Vector3D::Length() const
{
  return std::sqrt(LengthSquare());
}

std::string Vector3D::Print() const
{
  std::ostringstream text;
  text << *this;
  return text.str();
}

bool Vector3D::operator==(const Vector3D& other) const
{
  return FirstNearRestExact(Data(), other.Data(), 3);
}

bool Vector3D::operator<(const Vector3D& other) const
{
  return AllLess(Data(), other.Data(), 3);
}

bool Vector3D::operator<=(const Vector3D& other) const
{
  return AllLessOrEqual(Data(), other.Data(), 3);
}

std::ostream& operator<<(std::ostream& stream, const Vector3D& value)
{
  return stream << "Vector3D(" << value.x << ", " << value.y << ", " << value.z << ")\n";
}
}
