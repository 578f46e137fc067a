#pragma once
#include <cstdint>

// One vertex of a model as the vertex buffer and the mesh files hold it: 72
// bytes, no padding.  The seven skin values are the bone influences of
// skinned meshes, kept exactly as the file stores them; the skinned vertex
// program's input signature decides how they split into indices and
// weights.  Vertices without skinning (version-1 files, built-in shapes)
// carry zeros there.
struct Vertex
{
  static constexpr uint32_t kSkinValues = 7;
  // Bytes of a vertex without its skin data (what version-1 files store).
  static constexpr uint32_t kUnskinnedBytes = 44;

  float position[3] = {0.0f, 0.0f, 0.0f};
  float normal[3] = {0.0f, 0.0f, 0.0f};
  float tangent[3] = {0.0f, 0.0f, 0.0f};
  float uv[2] = {0.0f, 0.0f};
  uint32_t skin[kSkinValues] = {0, 0, 0, 0, 0, 0, 0};

  Vertex() = default;
  Vertex(float x, float y, float z, float nx, float ny, float nz, float tx, float ty, float tz,
         float u, float v)
    : position{x, y, z}, normal{nx, ny, nz}, tangent{tx, ty, tz}, uv{u, v}
  {
  }
};

static_assert(sizeof(Vertex) == 72, "the vertex buffer stride and the file record are 72 bytes");
static_assert(sizeof(float) == 4, "vertex floats are 32-bit");
