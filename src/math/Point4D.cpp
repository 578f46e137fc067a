#include "math/Point4D.h"

#include <ostream>
#include <sstream>

#include "math/MathCommon.h"

namespace Math
{
bool Point4D::IsNAN() const
{
  return AnyNan(Data(), 4);
}

void Point4D::BreakOnNAN() const
{
  BreakOnNanComponents(Data(), 4);
}

void Point4D::Zero()
{
  x = y = z = 0.0f;
  w = 1.0f;
}

float Point4D::DistanceSquared(const Point4D& o) const
{
  const Vector4D difference(x - o.x, y - o.y, z - o.z, w - o.w);
  return difference.LengthSquare();
}

float Point4D::Distance(const Point4D& other) const
{
  return std::sqrt(DistanceSquared(other));
}

std::string Point4D::Print() const
{
  std::ostringstream text;
  text << *this;
  return text.str();
}

bool Point4D::operator==(const Point4D& other) const
{
  return FirstNearRestExact(Data(), other.Data(), 4);
}

bool Point4D::operator<(const Point4D& other) const
{
  return AllLess(Data(), other.Data(), 4);
}

bool Point4D::operator<=(const Point4D& other) const
{
  return AllLessOrEqual(Data(), other.Data(), 4);
}

std::ostream& operator<<(std::ostream& stream, const Point4D& value)
{
  return stream << "Point4D(" << value.x << ", " << value.y << ", " << value.z << ", " << value.w
                << ")\n";
}
}
