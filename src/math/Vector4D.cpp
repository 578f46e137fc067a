/*
 * The out-of-line half of the four-component vector: the helpers get Data() and the count 4, so w
 * takes part in length, angle and comparisons just as x, y and z do.
 */
#include "math/Vector4D.h"

#include <ostream>
#include <sstream>

#include "math/MathCommon.h"

namespace Math
{
bool Vector4D::IsNAN() const
{
  return AnyNan(Data(), 4);
}

void Vector4D::BreakOnNAN() const
{
  BreakOnNanComponents(Data(), 4);
}

Vector4D& Vector4D::Normalize()
{
  NormalizeComponents(Data(), 4);
  return *this;
}

Vector4D Vector4D::CrossProduct(const Vector4D& b) const
{
  return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x, 0.0f};
}

Vector4D Vector4D::Reflect(const Vector4D& normal) const
{
  // The dot product includes w, so a normal with a w part changes more than the direction: (0, 1,
  // 0, 0) against (0, 1, 0, 1) has twice = 2 and gives (0, -1, 0, -2).
  const float twice = 2.0f * DotProduct(normal);
  return {x - twice * normal.x, y - twice * normal.y, z - twice * normal.z, w - twice * normal.w};
}

float Vector4D::AngleWithVector(const Vector4D& other) const
{
  return AngleBetween(Data(), other.Data(), 4);
}

float Vector4D::Length() const
{
  return std::sqrt(LengthSquare());
}

std::string Vector4D::Print() const
{
  std::ostringstream text;
  text << *this;
  return text.str();
}

bool Vector4D::operator==(const Vector4D& other) const
{
  return FirstNearRestExact(Data(), other.Data(), 4);
}

bool Vector4D::operator<(const Vector4D& other) const
{
  return AllLess(Data(), other.Data(), 4);
}

bool Vector4D::operator<=(const Vector4D& other) const
{
  return AllLessOrEqual(Data(), other.Data(), 4);
}

std::ostream& operator<<(std::ostream& stream, const Vector4D& value)
{
  return stream << "Vector4D(" << value.x << ", " << value.y << ", " << value.z << ", " << value.w
                << ")\n";
}
}
