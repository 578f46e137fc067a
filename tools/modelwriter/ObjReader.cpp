/*
 * Turns OBJ text into an indexed triangle mesh with a normal and a tangent for each vertex.
 * ParseObj reads line by line, collecting positions, texture coordinates and normals in lists, and
 * builds vertices only when a face corner refers to them. Corners with the same references share a
 * vertex, and polygons are cut into triangles. Once the whole text is read, CompleteFrames makes a
 * pass over the triangles to sum directions and then a pass over the vertices to finish them.
 */
#include "ModelDescription.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

namespace ModelTool
{
namespace
{
struct Float3
{
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

Float3 Sub(const float* a, const float* b)
{
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Float3 Cross(const Float3& a, const Float3& b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Scales v to length 1 in place. Returns false and leaves v untouched when its length is zero or
// NaN, so callers must supply a fallback direction.
bool Normalize(float* v)
{
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(length > 0.0f))
    return false;
  v[0] /= length;
  v[1] /= length;
  v[2] /= length;
  return true;
}

// "-1" is the last element so far; 0 is no element.  -1 (result) when the
// text is no valid reference.
long Resolve(const std::string& text, size_t count)
{
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || value == 0)
    return -1;
  // With count 4, "4" gives 3 and "-1" gives 3, while "5" gives 4 and "-5" gives -1, both out of
  // range. The count is that of the elements read so far, so a face can't refer forward.
  const long index = value > 0 ? value - 1 : static_cast<long>(count) + value;
  return index >= 0 && static_cast<size_t>(index) < count ? index : -1;
}

// Completes normals (averaged from the faces where the file gave none) and
// tangents (along u where the texture coordinates allow, else any
// direction perpendicular to the normal).
void CompleteFrames(std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices,
                    const std::vector<bool>& hasNormal)
{
  std::vector<Float3> faceNormals(vertices.size());
  std::vector<Float3> tangents(vertices.size());
  for (size_t k = 0; k + 2 < indices.size(); k += 3)
  {
    const Vertex& a = vertices[indices[k]];
    const Vertex& b = vertices[indices[k + 1]];
    const Vertex& c = vertices[indices[k + 2]];
    const Float3 e1 = Sub(b.position, a.position);
    const Float3 e2 = Sub(c.position, a.position);
    // Left unnormalized on purpose of the sum below: its length is twice the triangle's area, so
    // larger faces weigh more in the averaged normal.
    const Float3 n = Cross(e1, e2);
    const float du1 = b.uv[0] - a.uv[0], dv1 = b.uv[1] - a.uv[1];
    const float du2 = c.uv[0] - a.uv[0], dv2 = c.uv[1] - a.uv[1];
    const float det = du1 * dv2 - du2 * dv1;
    Float3 t;
    // Solves e1 = du1*T + dv1*B and e2 = du2*T + dv2*B for T, the direction in which u grows.
    // Edges (2,0,0) and (0,2,0) with uv steps (1,0) and (0,1) give det 1 and T = (2,0,0). A zero
    // det means the uv triangle has no area; t then stays zero and adds nothing.
    if (det != 0.0f)
    {
      const float r = 1.0f / det;
      t = {(e1.x * dv2 - e2.x * dv1) * r, (e1.y * dv2 - e2.y * dv1) * r,
           (e1.z * dv2 - e2.z * dv1) * r};
    }
    for (size_t corner = 0; corner < 3; ++corner)
    {
      const uint32_t i = indices[k + corner];
      faceNormals[i] = {faceNormals[i].x + n.x, faceNormals[i].y + n.y, faceNormals[i].z + n.z};
      tangents[i] = {tangents[i].x + t.x, tangents[i].y + t.y, tangents[i].z + t.z};
    }
  }
  for (size_t i = 0; i < vertices.size(); ++i)
  {
    Vertex& vertex = vertices[i];
    if (!hasNormal[i])
    {
      vertex.normal[0] = faceNormals[i].x;
      vertex.normal[1] = faceNormals[i].y;
      vertex.normal[2] = faceNormals[i].z;
    }
    // Normals from the file are brought to unit length here too. The fallback covers zero normals,
    // such as those of faces without area or faces whose sums cancel.
    if (!Normalize(vertex.normal))
    {
      vertex.normal[0] = 0.0f;
      vertex.normal[1] = 1.0f;
      vertex.normal[2] = 0.0f;
    }
    // The tangent without its part along the normal.
    const float* n = vertex.normal;
    float t[3] = {tangents[i].x, tangents[i].y, tangents[i].z};
    const float along = t[0] * n[0] + t[1] * n[1] + t[2] * n[2];
    for (int c = 0; c < 3; ++c)
      t[c] -= along * n[c];
    // Fails when no face gave a tangent, or when the sum was parallel to the normal and nothing
    // was left.
    if (!Normalize(t))
    {
      // Any direction perpendicular to the normal.
      const Float3 axis = std::fabs(n[0]) < 0.9f ? Float3{1, 0, 0} : Float3{0, 1, 0};
      const Float3 p = Cross(Float3{n[0], n[1], n[2]}, axis);
      t[0] = p.x;
      t[1] = p.y;
      t[2] = p.z;
      Normalize(t);
    }
    vertex.tangent[0] = t[0];
    vertex.tangent[1] = t[1];
    vertex.tangent[2] = t[2];
  }
}
}

// Returns false with error set on the first bad line; description may then hold part of the mesh.
// The mesh should come in empty, because hasNormal is matched to its vertices by index.
bool ParseObj(const std::string& text, const std::string& fileName, Description& description,
              std::string& error)
{
  std::vector<Float3> positions, normals;
  std::vector<std::pair<float, float>> uvs;
  // Maps position, uv and normal indices to a vertex, with -1 for a part not given. One position
  // used with two uvs becomes two vertices, and normals computed for them are averaged separately.
  std::map<std::tuple<long, long, long>, uint32_t> corners;
  std::vector<Vertex>& vertices = description.mesh.vertices;
  std::vector<uint32_t>& indices = description.mesh.indices;
  std::vector<bool> hasNormal;

  std::istringstream lines(text);
  std::string content;
  int number = 0;
  auto fail = [&](const std::string& message) {
    error = fileName + ":" + std::to_string(number) + ": " + message;
    return false;
  };
  while (std::getline(lines, content))
  {
    // Counted before blank and comment lines are skipped, so that error messages match the file.
    ++number;
    const size_t comment = content.find('#');
    if (comment != std::string::npos)
      content.erase(comment);
    std::istringstream words(content);
    std::string keyword;
    if (!(words >> keyword))
      continue;
    // Keywords other than the four handled here are passed over without an error.
    if (keyword == "v" || keyword == "vn")
    {
      Float3 value;
      if (!(words >> value.x >> value.y >> value.z))
        return fail("\"" + keyword + "\" needs three numbers");
      (keyword == "v" ? positions : normals).push_back(value);
    }
    else if (keyword == "vt")
    {
      float u = 0.0f, v = 0.0f;
      if (!(words >> u))
        return fail("\"vt\" needs at least one number");
      // The second number is optional: "vt 0.25" leaves v at 0 and stores (0.25, 1), since v is
      // flipped.
      words >> v;
      uvs.emplace_back(u, 1.0f - v);
    }
    else if (keyword == "f")
    {
      std::vector<uint32_t> polygon;
      std::string corner;
      while (words >> corner)
      {
        // Splits at slashes and keeps empty parts: "3//2" gives "3", "" and "2", a corner with a
        // normal but no uv.
        std::string parts[3];
        size_t part = 0;
        for (char c : corner)
        {
          if (c == '/')
          {
            if (++part > 2)
              return fail("corner \"" + corner + "\" has too many parts");
          }
          else
            parts[part] += c;
        }
        const long p = Resolve(parts[0], positions.size());
        const long t = parts[1].empty() ? -1 : Resolve(parts[1], uvs.size());
        const long n = parts[2].empty() ? -1 : Resolve(parts[2], normals.size());
        // An omitted part and a bad reference both yield -1, so the text is checked again to tell
        // them apart. The position can't be omitted.
        if (p < 0 || (!parts[1].empty() && t < 0) || (!parts[2].empty() && n < 0))
          return fail("corner \"" + corner + "\" refers to an element not defined above");
        const auto key = std::make_tuple(p, t, n);
        auto found = corners.find(key);
        if (found == corners.end())
        {
          Vertex vertex;
          vertex.position[0] = positions[p].x;
          vertex.position[1] = positions[p].y;
          vertex.position[2] = positions[p].z;
          if (t >= 0)
          {
            vertex.uv[0] = uvs[t].first;
            vertex.uv[1] = uvs[t].second;
          }
          if (n >= 0)
          {
            vertex.normal[0] = normals[n].x;
            vertex.normal[1] = normals[n].y;
            vertex.normal[2] = normals[n].z;
          }
          // The size before push_back is the index the new vertex will get, so these steps must
          // keep their order.
          found = corners.emplace(key, static_cast<uint32_t>(vertices.size())).first;
          vertices.push_back(vertex);
          hasNormal.push_back(n >= 0);
        }
        polygon.push_back(found->second);
      }
      if (polygon.size() < 3)
        return fail("a face needs at least three corners");
      // Makes a fan around the first corner: corners 0 1 2 3 become triangles 0 1 2 and 0 2 3,
      // keeping the winding.
      for (size_t i = 1; i + 1 < polygon.size(); ++i)
        indices.insert(indices.end(), {polygon[0], polygon[i], polygon[i + 1]});
    }
  }
  // Vertices are made from the corners of faces: without faces there is no
  // mesh, and the game refuses a mesh file without vertices.
  if (indices.empty())
  {
    error = fileName + ": no faces (\"f\" lines), so there is no mesh to write";
    return false;
  }
  CompleteFrames(vertices, indices, hasNormal);
  return true;
}
}
