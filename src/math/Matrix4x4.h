#pragma once
#include "math/Point3D.h"
#include "math/Vector3D.h"

namespace Math
{
class Quaternion;

// A 4x4 matrix of floats, stored row after row.  Points are row vectors
// transformed as (x, y, z, 1) * M, so the translation is the fourth row and a
// product a * b applies a first and then b.  The identity by default.
class Matrix4x4
{
public:
  // m[row][column].
  float m[4][4];

  constexpr Matrix4x4()
    : m{{1.0f, 0.0f, 0.0f, 0.0f},
        {0.0f, 1.0f, 0.0f, 0.0f},
        {0.0f, 0.0f, 1.0f, 0.0f},
        {0.0f, 0.0f, 0.0f, 1.0f}}
  {
  }
  constexpr Matrix4x4(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                      float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                      float m32, float m33)
    : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}}
  {
  }

  // Sixteen floats row after row, for uploads.
  const float* Data() const { return &m[0][0]; }
  float* Data() { return &m[0][0]; }
};

// a * b: a first, then b.
inline Matrix4x4 MatrixMultiply(const Matrix4x4& a, const Matrix4x4& b)
{
  Matrix4x4 result;
  for (int row = 0; row < 4; ++row)
  {
    const float* ar = a.m[row];
    for (int column = 0; column < 4; ++column)
    {
      // Summed in the pairing (x + z) + (y + w) of the four-lane routine
      // this replaces, so that results match it to the last bit.
      const float xz = ar[0] * b.m[0][column] + ar[2] * b.m[2][column];
      const float yw = ar[1] * b.m[1][column] + ar[3] * b.m[3][column];
      result.m[row][column] = xz + yw;
    }
  }
  return result;
}

inline Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b)
{
  return MatrixMultiply(a, b);
}

// a = a * b; returns a.
inline Matrix4x4& MatrixMultiplyInPlace(Matrix4x4& a, const Matrix4x4& b)
{
  a = MatrixMultiply(a, b);
  return a;
}

// (px, py, pz, 1) * m with x, y and z divided by the resulting w (no test for w = 0).
inline Point3D MatrixTransformPoint(const Matrix4x4& m, const Point3D& p)
{
  float out[4];
  for (int column = 0; column < 4; ++column)
    out[column] =
      ((p.z * m.m[2][column] + m.m[3][column]) + p.y * m.m[1][column]) + p.x * m.m[0][column];
  return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

// (vx, vy, vz, 0) * m: a direction turned by the matrix, without translation.
inline Vector3D MatrixTransformVector(const Matrix4x4& m, const Vector3D& v)
{
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

Matrix4x4 MatrixTranspose(const Matrix4x4& matrix);
// The inverse; a singular matrix gives non-finite entries (no determinant test).
Matrix4x4 MatrixInverse(const Matrix4x4& matrix);
// The transpose of the inverse, for transforming normals.
Matrix4x4 MatrixInverseTranspose(const Matrix4x4& matrix);
// Object placement: scale, then rotate, then translate.
Matrix4x4 MatrixTransformation(const Point3D& position, const Vector3D& scale,
                               const Quaternion& rotation);
Matrix4x4 MatrixTranslation(const Point3D& position);
Matrix4x4 MatrixScaling(const Vector3D& scale);
// Euler angles in radians (pitch x, yaw y, roll z): roll, then pitch, then yaw.
Matrix4x4 MatrixRotationEuler(const Vector3D& angles);
// Rotation by an angle in radians about an axis (normalised here; zero stays zero).
Matrix4x4 MatrixRotationAxis(const Vector3D& axis, float angle);
Matrix4x4 MatrixRotationQuaternion(const Quaternion& rotation);
// Right-handed perspective projection; the field of view is vertical, in radians.
Matrix4x4 MatrixPerspectiveFov(float fovY, float aspect, float nearZ, float farZ);
// Right-handed orthographic projection of the given box.
Matrix4x4 MatrixOrthographicOffCenter(float left, float right, float bottom, float top, float nearZ,
                                      float farZ);
// Right-handed view matrix looking from eye at focus.
Matrix4x4 MatrixLookAt(const Point3D& eye, const Point3D& focus, const Vector3D& up);
}
