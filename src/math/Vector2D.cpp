/*
 * The out-of-line half of the two-component vector: most methods pass Data() and the count 2 to
 * component helpers, so x and y have to stay adjacent floats in that order.
 */
#include "math/Vector2D.h"

#include <ostream>
#include <sstream>

#include "math/MathCommon.h"

namespace Math
{
bool Vector2D::IsNAN() const
{
  return AnyNan(Data(), 2);
}

void Vector2D::BreakOnNAN() const
{
  BreakOnNanComponents(Data(), 2);
}

Vector2D& Vector2D::Normalize()
{
  NormalizeComponents(Data(), 2);
  return *this;
}

Vector2D Vector2D::Reflect(const Vector2D& normal) const
{
  // With a unit normal this mirrors the vector: (1, -1) against (0, 1) gives twice = -2 and the
  // result (1, 1). A longer normal overshoots.
  const float twice = 2.0f * DotProduct(normal);
  return {x - twice * normal.x, y - twice * normal.y};
}

float Vector2D::AngleWithVector(const Vector2D& other) const
{
  return AngleBetween(Data(), other.Data(), 2) * kRadiansToDegrees;
}

float Vector2D::Length() const
{
  return std::sqrt(LengthSquare());
}

std::string Vector2D::Print() const
{
  std::ostringstream text;
  text << *this;
  return text.str();
}

bool Vector2D::operator==(const Vector2D& other) const
{
  return FirstNearRestExact(Data(), other.Data(), 2);
}

bool Vector2D::operator<(const Vector2D& other) const
{
  return AllLess(Data(), other.Data(), 2);
}

bool Vector2D::operator<=(const Vector2D& other) const
{
  return AllLessOrEqual(Data(), other.Data(), 2);
}

std::ostream& operator<<(std::ostream& stream, const Vector2D& value)
{
  return stream << "Vector2D(" << value.x << ", " << value.y << ")\n";
}
}
