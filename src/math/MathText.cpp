#include "math/MathText.h"

#include "math/EulerText.h"

#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>

namespace Math
{
namespace
{
constexpr float kByteToUnit = 0.003921569f;

// std::to_chars without a precision gives the shortest round-trip form.
template <typename T>
void WriteShortest(std::ostream& stream, T value)
{
  char text[64];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  if (written.ec != std::errc())
  {
    stream << value;
    return;
  }
  stream.write(text, written.ptr - text);
}

void WriteComponents(std::ostream& stream, const float* values, int count)
{
  stream << "{ ";
  for (int i = 0; i < count; ++i)
  {
    if (i > 0)
      stream << ' ';
    WriteNumber(stream, values[i]);
  }
  stream << " }";
}

// Reads "{", `count` numbers and "}" into `values`; on failure `values` may
// hold a partial result, which the callers then discard.
bool ReadComponents(std::istream& stream, float* values, int count)
{
  if (!ReadUntil(stream, '{'))
    return false;
  for (int i = 0; i < count; ++i)
    stream >> values[i];
  if (!stream)
    return false;
  return ReadUntil(stream, '}');
}

template <typename T, int Count>
bool ReadValue(std::istream& stream, T& value)
{
  T read = value;
  if (!ReadComponents(stream, read.Data(), Count))
    return false;
  value = read;
  return true;
}
}

void WriteNumber(std::ostream& stream, float value)
{
  WriteShortest(stream, value);
}

void WriteNumber(std::ostream& stream, double value)
{
  WriteShortest(stream, value);
}

bool ReadUntil(std::istream& stream, char wanted)
{
  std::istream::int_type next;
  while ((next = stream.get()) != std::istream::traits_type::eof())
  {
    const char c = static_cast<char>(next);
    if (c == wanted)
      return true;
    if (c == '/' && stream.peek() == '/')
    {
      std::istream::int_type skipped;
      while ((skipped = stream.get()) != std::istream::traits_type::eof() && skipped != '\n')
      {
      }
      if (skipped == std::istream::traits_type::eof())
        return false;
    }
  }
  return false;
}

void Write(std::ostream& stream, const Vector2D& value)
{
  WriteComponents(stream, value.Data(), 2);
}
void Write(std::ostream& stream, const Vector3D& value)
{
  WriteComponents(stream, value.Data(), 3);
}
void Write(std::ostream& stream, const Vector4D& value)
{
  WriteComponents(stream, value.Data(), 4);
}
void Write(std::ostream& stream, const Point2D& value)
{
  WriteComponents(stream, value.Data(), 2);
}
void Write(std::ostream& stream, const Point3D& value)
{
  WriteComponents(stream, value.Data(), 3);
}
void Write(std::ostream& stream, const Point4D& value)
{
  WriteComponents(stream, value.Data(), 4);
}

void Write(std::ostream& stream, const Color& value)
{
  const float channels[4] = {std::floor(value.r * 255.0f), std::floor(value.g * 255.0f),
                             std::floor(value.b * 255.0f), std::floor(value.a * 255.0f)};
  WriteComponents(stream, channels, 4);
}

void Write(std::ostream& stream, const Quaternion& value)
{
  stream << StableEulerText(value);
}

bool Read(std::istream& stream, Vector2D& value)
{
  return ReadValue<Vector2D, 2>(stream, value);
}
bool Read(std::istream& stream, Vector3D& value)
{
  return ReadValue<Vector3D, 3>(stream, value);
}
bool Read(std::istream& stream, Vector4D& value)
{
  return ReadValue<Vector4D, 4>(stream, value);
}
bool Read(std::istream& stream, Point2D& value)
{
  return ReadValue<Point2D, 2>(stream, value);
}
bool Read(std::istream& stream, Point3D& value)
{
  return ReadValue<Point3D, 3>(stream, value);
}
bool Read(std::istream& stream, Point4D& value)
{
  return ReadValue<Point4D, 4>(stream, value);
}

bool Read(std::istream& stream, Color& value)
{
  float channels[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (!ReadComponents(stream, channels, 4))
    return false;
  for (float& channel : channels)
    channel = Saturate(std::floor(channel) * kByteToUnit);
  value = Color(channels[0], channels[1], channels[2], channels[3]);
  return true;
}

bool Read(std::istream& stream, Quaternion& value)
{
  float angles[3] = {0.0f, 0.0f, 0.0f};
  if (!ReadComponents(stream, angles, 3))
    return false;
  value = Quaternion::CreateFromEuler(angles[0], angles[1], angles[2]);
  return true;
}
}
