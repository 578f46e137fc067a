#include "math/Point2D.h"

#include <ostream>
#include <sstream>

#include "math/MathCommon.h"

namespace Math
{
bool Point2D::IsNAN() const
{
  return AnyNan(Data(), 2);
}

void Point2D::BreakOnNAN() const
{
  BreakOnNanComponents(Data(), 2);
}

float Point2D::DistanceSquared(const Point2D& other) const
{
  return (*this - other).LengthSquare();
}

float Point2D::Distance(const Point2D& other) const
{
  return std::sqrt(DistanceSquared(other));
}

std::string Point2D::Print() const
{
  std::ostringstream text;
  text << *this;
  return text.str();
}

bool Point2D::operator==(const Point2D& other) const
{
  return FirstNearRestExact(Data(), other.Data(), 2);
}

bool Point2D::operator<(const Point2D& other) const
{
  return AllLess(Data(), other.Data(), 2);
}

bool Point2D::operator<=(const Point2D& other) const
{
  return AllLessOrEqual(Data(), other.Data(), 2);
}

std::ostream& operator<<(std::ostream& stream, const Point2D& value)
{
  return stream << "Point2D(" << value.x << ", " << value.y << ")\n";
}
}
