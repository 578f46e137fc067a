#pragma once
#include <iosfwd>
#include <type_traits>

#include "math/Color.h"
#include "math/Point2D.h"
#include "math/Point3D.h"
#include "math/Point4D.h"
#include "math/Quaternion.h"
#include "math/Vector2D.h"
#include "math/Vector3D.h"
#include "math/Vector4D.h"

// The data-file forms of the math values, as one entry's value in the text
// object format:
//   vectors and points  { 1 2 3 }          each number the shortest text that reads
//                                          back to the same float (WriteNumber)
//   colours             { 255 127 0 255 }  channels times 255, floored
//   quaternions         { 10 20 30 }       Euler angles (pitch, yaw, roll) in degrees
// The readers pass everything up to the "{" (a "//" comment running to the end
// of its line), extract the numbers and pass everything up to the "}".  They
// return false when the stream failed or ended first; the value is then left
// as it was, and the caller reports the failure with its file name.
namespace Math
{
// Reads up to and including `wanted`; "//" starts a comment that is skipped to
// the end of its line.  False when the stream ends first.
bool ReadUntil(std::istream& stream, char wanted);

// Writes the shortest decimal text that reads back to exactly the same value
// ("-3.1415927", "1e-06", "123456.79"), so that rewriting a data file never
// moves a value.  Infinities and NaN are written as "inf", "-inf" and "nan".
void WriteNumber(std::ostream& stream, float value);
void WriteNumber(std::ostream& stream, double value);

void Write(std::ostream& stream, const Vector2D& value);
void Write(std::ostream& stream, const Vector3D& value);
void Write(std::ostream& stream, const Vector4D& value);
void Write(std::ostream& stream, const Point2D& value);
void Write(std::ostream& stream, const Point3D& value);
void Write(std::ostream& stream, const Point4D& value);
void Write(std::ostream& stream, const Color& value);
// Writes the Euler angles of the rotation as StableEulerText (EulerText.h)
// chooses them: reading the text back and writing again gives the same text.
void Write(std::ostream& stream, const Quaternion& value);

bool Read(std::istream& stream, Vector2D& value);
bool Read(std::istream& stream, Vector3D& value);
bool Read(std::istream& stream, Vector4D& value);
bool Read(std::istream& stream, Point2D& value);
bool Read(std::istream& stream, Point3D& value);
bool Read(std::istream& stream, Point4D& value);
// Each number is floored, multiplied by 0.003921569 and clamped to 0..1.
bool Read(std::istream& stream, Color& value);
// Stores the rotation of the three Euler angles.
bool Read(std::istream& stream, Quaternion& value);

// How many numbers the text of each value holds, and the value that the
// numbers read from its text stand for (what Read stores), for readers that
// take the numbers out of a text themselves.
template <class T>
constexpr int TextComponentCount()
{
  if constexpr (std::is_same_v<T, Vector2D> || std::is_same_v<T, Point2D>)
    return 2;
  else if constexpr (std::is_same_v<T, Vector4D> || std::is_same_v<T, Point4D> ||
                     std::is_same_v<T, Color>)
    return 4;
  else
    return 3;
}
void FromTextComponents(const float* values, Vector2D& value);
void FromTextComponents(const float* values, Vector3D& value);
void FromTextComponents(const float* values, Vector4D& value);
void FromTextComponents(const float* values, Point2D& value);
void FromTextComponents(const float* values, Point3D& value);
void FromTextComponents(const float* values, Point4D& value);
void FromTextComponents(const float* values, Color& value);
void FromTextComponents(const float* values, Quaternion& value);

// The same under the names the script value handlers use.
inline void WriteColor(std::ostream& stream, const Color& value)
{
  Write(stream, value);
}
inline bool ReadColor(std::istream& stream, Color& value)
{
  return Read(stream, value);
}
inline void WriteQuaternion(std::ostream& stream, const Quaternion& value)
{
  Write(stream, value);
}
inline bool ReadQuaternion(std::istream& stream, Quaternion& value)
{
  return Read(stream, value);
}
}
