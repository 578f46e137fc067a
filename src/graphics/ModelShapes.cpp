/*
 * Builds the vertex and index lists of a box, a sphere and a quad. Each function replaces the
 * contents of the caller's two lists, writing vertices as position, normal, tangent, u and v, then
 * triangles that index them. For a positive size, (second - first) x (third - first) of a triangle
 * points to the side its normals face, so reordering indices would turn triangles over.
 */
#include "graphics/ModelShapes.h"

#include <cmath>

namespace Graphics
{
namespace ModelShapes
{
namespace
{
constexpr int kRings = 13;
// One more than kSlices: the ring's end repeats its start with u 1, so the last slice runs from u
// 0.9 to 1 and not back to 0.
constexpr int kRingVertices = 11;
constexpr int kSlices = 10;
// pi / 14 and 2 pi / 10 in single precision, and the divisors of u and v.
constexpr float kRingStep = 0.22439948f;
constexpr float kSliceStep = 0.62831855f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

void Normalize(float& x, float& y, float& z)
{
  const float length = std::sqrt(x * x + y * y + z * z);
  // A zero vector stays zero: a sphere of radius 0 passes (0, 0, 0), and dividing would give NaN.
  if (length > 0.0f)
  {
    x /= length;
    y /= length;
    z /= length;
  }
}
}

void Box(float edge, std::vector<Vertex>& vertices, std::vector<uint32_t>& indices)
{
  const float h = edge / 2.0f;
  struct Corner
  {
    float x, y, z, u, v;
  };
  struct Face
  {
    float normal[3];
    // Points the way v grows: on the -z face v goes from 0 to 1 as x goes from -h to h.
    float tangent[3];
    Corner corners[4];
  };
  // Corners as signs of h, in vertex order, with their texture coordinates.
  const Face faces[6] = {
    {{0, 0, -1},
     {1, 0, 0},
     {{-1, -1, -1, 1, 0}, {-1, 1, -1, 0, 0}, {1, 1, -1, 0, 1}, {1, -1, -1, 1, 1}}},
    {{0, 0, 1},
     {-1, 0, 0},
     {{-1, -1, 1, 1, 1}, {1, -1, 1, 1, 0}, {1, 1, 1, 0, 0}, {-1, 1, 1, 0, 1}}},
    {{0, 1, 0}, {1, 0, 0}, {{-1, 1, -1, 1, 0}, {-1, 1, 1, 0, 0}, {1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}}},
    {{0, -1, 0},
     {-1, 0, 0},
     {{-1, -1, -1, 1, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0}, {-1, -1, 1, 0, 1}}},
    {{-1, 0, 0},
     {0, 0, -1},
     {{-1, -1, 1, 1, 0}, {-1, 1, 1, 0, 0}, {-1, 1, -1, 0, 1}, {-1, -1, -1, 1, 1}}},
    {{1, 0, 0}, {0, 0, 1}, {{1, -1, -1, 1, 0}, {1, 1, -1, 0, 0}, {1, 1, 1, 0, 1}, {1, -1, 1, 1, 1}}},
  };
  vertices.clear();
  indices.clear();
  vertices.reserve(24);
  indices.reserve(36);
  for (uint32_t f = 0; f < 6; ++f)
  {
    const Face& face = faces[f];
    // Each box corner is written once for each of the three faces meeting there, as their normals
    // differ.
    for (const Corner& c : face.corners)
      vertices.emplace_back(c.x * h, c.y * h, c.z * h, face.normal[0], face.normal[1],
                            face.normal[2], face.tangent[0], face.tangent[1], face.tangent[2], c.u,
                            c.v);
    const uint32_t first = 4 * f;
    indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
  }
}

void Sphere(float radius, std::vector<Vertex>& vertices, std::vector<uint32_t>& indices)
{
  vertices.clear();
  indices.clear();
  vertices.reserve(2 + kRings * kRingVertices);
  indices.reserve(780);

  vertices.emplace_back(0.0f, radius, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  for (int i = 1; i <= kRings; ++i)
  {
    // i runs from 1 to 13, which leaves out the poles; ring 7 lies at pi / 2, with y about 0 and v
    // 0.5.
    const float phi = static_cast<float>(i) * kRingStep;
    const float y = radius * std::cos(phi);
    const float ringRadius = radius * std::sin(phi);
    for (int j = 0; j < kRingVertices; ++j)
    {
      const float theta = static_cast<float>(j) * kSliceStep;
      const float x = ringRadius * std::cos(theta);
      const float z = ringRadius * std::sin(theta);
      float nx = x, ny = y, nz = z;
      Normalize(nx, ny, nz);
      // Horizontal direction in which theta, and with it u, grows.
      float tx = -z, ty = 0.0f, tz = x;
      Normalize(tx, ty, tz);
      vertices.emplace_back(x, y, z, nx, ny, nz, tx, ty, tz, theta / kTwoPi, phi / kPi);
    }
  }
  vertices.emplace_back(0.0f, -radius, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);

  // Top cap.
  for (uint32_t j = 1; j <= kSlices; ++j)
    indices.insert(indices.end(), {0u, j + 1, j});
  // Bands between neighbouring rings.
  for (uint32_t band = 0; band + 1 < kRings; ++band)
    for (uint32_t j = 0; j < kSlices; ++j)
    {
      // The 1 skips the top pole, and a + 11 lies right below a. Band 1 with j 2 gives a = 14 and
      // the triangles 14, 15, 25 and 25, 15, 26.
      const uint32_t a = 1 + kRingVertices * band + j;
      indices.insert(indices.end(), {a, a + 1, a + kRingVertices, a + kRingVertices, a + 1,
                                     a + kRingVertices + 1});
    }
  // Bottom cap.
  const uint32_t last = static_cast<uint32_t>(vertices.size() - 1);
  // last is 144, so the lowest ring starts at 133: j 0 gives 144, 133, 134 and j 9 gives 144, 142,
  // 143.
  for (uint32_t j = 0; j < kSlices; ++j)
    indices.insert(indices.end(), {last, last - kRingVertices + j, last - kSlices + j});
}

void FullScreenQuad(float size, std::vector<Vertex>& vertices, std::vector<uint32_t>& indices)
{
  const float h = size / 2.0f;
  vertices = {
    Vertex(-h, h, 0.0f, 0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f),
    Vertex(h, h, 0.0f, 0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f),
    Vertex(-h, -h, 0.0f, 0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f),
    Vertex(h, -h, 0.0f, 0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f),
  };
  indices = {0, 1, 2, 1, 3, 2};
}
}
}
