#pragma once
#include "graphics/Vertex.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
// The vertex and index lists of the built-in shapes.  The lists are filled
// (after being emptied); the shapes carry no skin data.
namespace ModelShapes
{
// A box of the given edge centred on the origin: 24 vertices (four per face,
// faces -z, +z, +y, -y, -x, +x) and 36 indices, face f using the triangles
// (4f, 4f+1, 4f+2) and (4f, 4f+2, 4f+3).
void Box(float edge, std::vector<Vertex>& vertices, std::vector<uint32_t>& indices);
// A sphere of the given radius: a top pole, 13 rings of 11 vertices (the
// first and last of a ring lie on the same seam, u 0 and 1) and a bottom
// pole, 145 vertices; 780 indices (top cap, 12 bands, bottom cap).
void Sphere(float radius, std::vector<Vertex>& vertices, std::vector<uint32_t>& indices);
// A square of the given size in the plane z = 0 facing -z, 4 vertices and
// 2 triangles; size 2 covers normalised device coordinates -1 to 1.
void FullScreenQuad(float size, std::vector<Vertex>& vertices, std::vector<uint32_t>& indices);
}
}
