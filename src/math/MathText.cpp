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

template <typename T>
bool ReadValue(std::istream& stream, T& value)
{
  float components[TextComponentCount<T>()] = {};
  if (!ReadComponents(stream, components, TextComponentCount<T>()))
    return false;
  FromTextComponents(components, value);
  return true;
}
}

void FromTextComponents(const float* values, Vector2D& value)
{
  value = Vector2D(values[0], values[1]);
}
void FromTextComponents(const float* values, Vector3D& value)
{
  value = Vector3D(values[0], values[1], values[2]);
}
void FromTextComponents(const float* values, Vector4D& value)
{
  value = Vector4D(values[0], values[1], values[2], values[3]);
}
void FromTextComponents(const float* values, Point2D& value)
{
  value = Point2D(values[0], values[1]);
}
void FromTextComponents(const float* values, Point3D& value)
{
  value = Point3D(values[0], values[1], values[2]);
}
void FromTextComponents(const float* values, Point4D& value)
{
  value = Point4D(values[0], values[1], values[2], values[3]);
}

// Each number is floored, multiplied by 0.003921569 and clamped to 0..1.
void FromTextComponents(const float* values, Color& value)
{
  float channels[4];
  for (int i = 0; i < 4; ++i)
    channels[i] = Saturate(std::floor(values[i]) * kByteToUnit);
  value = Color(channels[0], channels[1], channels[2], channels[3]);
}

// The rotation of the three Euler angles.
void FromTextComponents(const float* values, Quaternion& value)
{
  value = Quaternion::CreateFromEuler(values[0], values[1], values[2]);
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
  return ReadValue(stream, value);
}
bool Read(std::istream& stream, Vector3D& value)
{
  return ReadValue(stream, value);
}
bool Read(std::istream& stream, Vector4D& value)
{
  return ReadValue(stream, value);
}
bool Read(std::istream& stream, Point2D& value)
{
  return ReadValue(stream, value);
}
bool Read(std::istream& stream, Point3D& value)
{
  return ReadValue(stream, value);
}
bool Read(std::istream& stream, Point4D& value)
{
  return ReadValue(stream, value);
}
bool Read(std::istream& stream, Color& value)
{
  return ReadValue(stream, value);
}
bool Read(std::istream& stream, Quaternion& value)
{
  return ReadValue(stream, value);
}
}
