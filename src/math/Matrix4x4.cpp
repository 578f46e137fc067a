#include "math/Matrix4x4.h"

#include <cmath>

#include "math/Quaternion.h"

namespace Math
{
Matrix4x4 MatrixTranspose(const Matrix4x4& matrix)
{
  Matrix4x4 result;
  for (int row = 0; row < 4; ++row)
  {
    for (int column = 0; column < 4; ++column)
      result.m[row][column] = matrix.m[column][row];
  }
  return result;
}

Matrix4x4 MatrixInverse(const Matrix4x4& matrix)
{
  // Cofactor expansion through the 2x2 sub-determinants of the upper and the
  // lower two rows.
  const float(&a)[4][4] = matrix.m;
  const float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
  const float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
  const float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
  const float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  const float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
  const float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];

  const float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
  const float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
  const float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
  const float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
  const float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
  const float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];

  const float determinant = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  const float inv = 1.0f / determinant;

  Matrix4x4 r;
  r.m[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * inv;
  r.m[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * inv;
  r.m[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * inv;
  r.m[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * inv;

  r.m[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * inv;
  r.m[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * inv;
  r.m[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * inv;
  r.m[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * inv;

  r.m[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * inv;
  r.m[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * inv;
  r.m[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * inv;
  r.m[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * inv;

  r.m[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * inv;
  r.m[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * inv;
  r.m[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * inv;
  r.m[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * inv;
  return r;
}

Matrix4x4 MatrixInverseTranspose(const Matrix4x4& matrix)
{
  return MatrixTranspose(MatrixInverse(matrix));
}

Matrix4x4 MatrixTransformation(const Point3D& position, const Vector3D& scale,
                               const Quaternion& rotation)
{
  Matrix4x4 result = MatrixRotationQuaternion(rotation);
  const float factors[3] = {scale.x, scale.y, scale.z};
  for (int row = 0; row < 3; ++row)
  {
    for (int column = 0; column < 4; ++column)
      result.m[row][column] *= factors[row];
  }
  result.m[3][0] = position.x;
  result.m[3][1] = position.y;
  result.m[3][2] = position.z;
  result.m[3][3] = 1.0f;
  return result;
}

Matrix4x4 MatrixTranslation(const Point3D& position)
{
  Matrix4x4 result;
  result.m[3][0] = position.x;
  result.m[3][1] = position.y;
  result.m[3][2] = position.z;
  return result;
}

Matrix4x4 MatrixScaling(const Vector3D& scale)
{
  Matrix4x4 result;
  result.m[0][0] = scale.x;
  result.m[1][1] = scale.y;
  result.m[2][2] = scale.z;
  return result;
}

Matrix4x4 MatrixRotationEuler(const Vector3D& angles)
{
  return MatrixRotationQuaternion(Quaternion::CreateFromEulerRadians(angles.x, angles.y, angles.z));
}

Matrix4x4 MatrixRotationAxis(const Vector3D& axis, float angle)
{
  Vector3D n = axis;
  n.Normalize();
  const float s = std::sin(angle);
  const float c = std::cos(angle);
  const float t = 1.0f - c;
  return Matrix4x4(t * n.x * n.x + c, s * n.z + t * n.x * n.y, t * n.z * n.x - s * n.y, 0.0f,
                   t * n.x * n.y - s * n.z, t * n.y * n.y + c, s * n.x + t * n.y * n.z, 0.0f,
                   s * n.y + t * n.z * n.x, t * n.y * n.z - s * n.x, t * n.z * n.z + c, 0.0f, 0.0f,
                   0.0f, 0.0f, 1.0f);
}

Matrix4x4 MatrixRotationQuaternion(const Quaternion& q)
{
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  return Matrix4x4(1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0.0f,
                   2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0.0f,
                   2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0.0f, 0.0f, 0.0f,
                   0.0f, 1.0f);
}

Matrix4x4 MatrixPerspectiveFov(float fovY, float aspect, float nearZ, float farZ)
{
  const float half = 0.5f * fovY;
  const float height = std::cos(half) / std::sin(half);
  const float width = height / aspect;
  const float range = farZ / (nearZ - farZ);
  return Matrix4x4(width, 0.0f, 0.0f, 0.0f, 0.0f, height, 0.0f, 0.0f, 0.0f, 0.0f, range, -1.0f,
                   0.0f, 0.0f, range * nearZ, 0.0f);
}

Matrix4x4 MatrixOrthographicOffCenter(float left, float right, float bottom, float top, float nearZ,
                                      float farZ)
{
  const float reciprocalWidth = 1.0f / (right - left);
  const float reciprocalHeight = 1.0f / (top - bottom);
  const float range = 1.0f / (nearZ - farZ);
  return Matrix4x4(reciprocalWidth + reciprocalWidth, 0.0f, 0.0f, 0.0f, 0.0f,
                   reciprocalHeight + reciprocalHeight, 0.0f, 0.0f, 0.0f, 0.0f, range, 0.0f,
                   -(left + right) * reciprocalWidth, -(top + bottom) * reciprocalHeight,
                   range * nearZ, 1.0f);
}

Matrix4x4 MatrixLookAt(const Point3D& eye, const Point3D& focus, const Vector3D& up)
{
  // Built as a look along eye - focus, the backward direction of a
  // right-handed camera.
  Vector3D back = eye - focus;
  back.Normalize();
  Vector3D side = up.CrossProduct(back);
  side.Normalize();
  const Vector3D upward = back.CrossProduct(side);
  const Vector3D e = eye.ToVector();
  return Matrix4x4(side.x, upward.x, back.x, 0.0f, side.y, upward.y, back.y, 0.0f, side.z, upward.z,
                   back.z, 0.0f, -side.DotProduct(e), -upward.DotProduct(e), -back.DotProduct(e),
                   1.0f);
}
}
