#include "math/Point3D.h"

#include <cstdio>
#include <ostream>
#include <sstream>

#include "math/MathCommon.h"

namespace Math
{
bool Point3D::IsNAN() const
{
  return AnyNan(Data(), 3);
}

void Point3D::BreakOnNAN() const
{
  BreakOnNanComponents(Data(), 3);
}

float Point3D::DistanceSquared(const Point3D& other) const
{
  return (*this - other).LengthSquare();
}

float Point3D::Distance(const Point3D& other) const
{
  return std::sqrt(DistanceSquared(other));
}

std::string Point3D::Print() const
{
  std::ostringstream text;
  text << *this;
  return text.str();
}

void Point3D::PrintToStdout() const
{
  std::printf("Point3D(%f,%f,%f)", static_cast<double>(x), static_cast<double>(y),
              static_cast<double>(z));
}

void Point3D::MakeEqual(const Point3D&) const
{
  std::printf("WAT %p\n", static_cast<const void*>(this));
}

bool Point3D::operator==(const Point3D& other) const
{
  return FirstNearRestExact(Data(), other.Data(), 3);
}

bool Point3D::operator<(const Point3D& other) const
{
  return AllLess(Data(), other.Data(), 3);
}

bool Point3D::operator<=(const Point3D& other) const
{
  return AllLessOrEqual(Data(), other.Data(), 3);
}

std::ostream& operator<<(std::ostream& stream, const Point3D& value)
{
  return stream << "Point3D(" << value.x << ", " << value.y << ", " << value.z << ")\n";
}
}
