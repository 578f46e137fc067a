/*
 * Builds a box's surface as a plain triangle list and registers it as a model. CreateMesh reads
 * the Transform's scale, BuildGeometry gathers the vertices, and StoreGeneratedModel hands them to
 * the model manager. BuildGeometry walks the table from Faces() and turns each enabled side into a
 * flat quad or a randomly displaced grid. Scale, density and the growing vertex list reach its
 * helpers through the m_Build members, so those must be set before a helper runs. Changing a
 * setting does nothing by itself; the next CreateMesh picks it up.
 */
#include "components/CustomMesh.h"

#include "core/GameLog.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/TypeRecord.h"
#include "graphics/GraphicsEngine.h"
#include "reflection/EnumRegistration.h"
#include "reflection/Registrar.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>

namespace
{
using Math::Vector3D;

// A zero vector comes back unchanged instead of being divided by zero, so a triangle without area
// gets a zero normal rather than NaN.
Vector3D Normalized(Vector3D v)
{
  const float length = v.Length();
  return length > 0.0f ? v / length : v;
}

Vertex MakeVertex(const Vector3D& position, const Vector3D& normal, const Vector3D& third, float u,
                  float v)
{
  return Vertex(position.x, position.y, position.z, normal.x, normal.y, normal.z, third.x, third.y,
                third.z, u, v);
}

// The points along one edge of a grid: the edge's length in world units
// times the square root of the density, never fewer than four.
int PointCount(float pointsPerUnit, const Vector3D& scale, const Vector3D& edge)
{
  // The edges run along one axis with length 1, so the dot product picks out the scale on that
  // axis. A density of 4 and a scale of 3 give 2 * 3 = 6 points. A negative density makes the root
  // NaN, which the next test turns into four points.
  const float count = std::sqrt(pointsPerUnit) * std::fabs(scale.DotProduct(edge));
  // Compared as floats first: a huge or NaN product must not overflow the cast.
  if (!(count >= 4.0f))
    return 4;
  return count > 4096.0f ? 4096 : static_cast<int>(count);
}
}

CustomMesh::CustomMesh() : GeneratedMesh("CustomMesh") {}

std::unique_ptr<Component> CustomMesh::Clone() const
{
  return std::make_unique<CustomMesh>(*this);
}

const Meta::Data* CustomMesh::GetType() const
{
  return &Meta::TypeOf<CustomMesh>();
}

void CustomMesh::Initialize()
{
  // The name has to be set before CreateMesh, which registers the model under it.
  NameGeneratedModel();
  // The clock in 100-nanosecond ticks, its low 32 bits.
  const auto ticks =
    std::chrono::duration_cast<std::chrono::duration<long long, std::ratio<1, 10000000>>>(
      std::chrono::system_clock::now().time_since_epoch())
      .count();
  // A clone starts with a copy of the original's generator state; the new seed keeps it from
  // having to repeat the same offsets.
  m_Generator.seed(static_cast<uint32_t>(static_cast<unsigned long long>(ticks) & 0xffffffffull));
  BaseGraphicsComponent::Initialize();
  CreateMesh();
}

// The Gaussian centres on the middle of the range, with a sixth of the range times m_GuassDev as
// its deviation. For -0.1 to 0.1 and a factor of 1 that is about 0.033, which puts both limits
// three deviations from the centre.
float CustomMesh::Draw(float min, float max)
{
  float value;
  if (m_Distribution == RandomType::GAUSS)
  {
    std::normal_distribution<float> normal((min + max) * 0.5f, (max - min) / 6.0f * m_GuassDev);
    // A zero (or negative) deviation is no distribution: the middle of the range.
    value = (max - min) / 6.0f * m_GuassDev > 0.0f ? normal(m_Generator) : (min + max) * 0.5f;
  }
  else
  {
    // The generator yields 32-bit values, so dividing by 2^32 gives a number from 0 up to but not
    // including 1.
    const double unit = static_cast<double>(m_Generator()) / 4294967296.0;
    value = static_cast<float>(min + unit * (max - min));
  }
  // Cuts off the Gaussian's tails, and any rounding past a limit in the uniform case. If min is
  // greater than max, the result is max.
  return std::min(std::max(value, min), max);
}

// Emits the triangles a, c, b and b, c, d, where d is the corner opposite a. The shared corners b
// and c are written twice because the model is drawn without indices.
void CustomMesh::AddQuad(const Vector3D& a, const Vector3D& b, const Vector3D& c)
{
  const Vector3D e1 = b - a;
  const Vector3D e2 = c - a;
  const Vector3D d = b + c - a;
  // The order e2 x e1 makes the normal point out of the box for the corners in Faces(): on the top
  // side e1 is +x and e2 is +z, which gives +y.
  const Vector3D n = Normalized(e2.CrossProduct(e1));
  const Vector3D third = e1 + e2;
  m_BuildVertices.push_back(MakeVertex(a, n, third, 0.0f, 0.0f));
  m_BuildVertices.push_back(MakeVertex(c, n, third, 0.0f, 1.0f));
  m_BuildVertices.push_back(MakeVertex(b, n, third, 1.0f, 0.0f));
  m_BuildVertices.push_back(MakeVertex(b, n, third, 1.0f, 0.0f));
  m_BuildVertices.push_back(MakeVertex(c, n, third, 0.0f, 1.0f));
  m_BuildVertices.push_back(MakeVertex(d, n, third, 1.0f, 1.0f));
}

// Lays n1 by n2 points over the side, moves the inner ones at random and emits two triangles per
// cell. PointCount returns at least four, so the divisions by n1 - 1 and n2 - 1 are never by zero.
void CustomMesh::AddGrid(const Vector3D& a, const Vector3D& b, const Vector3D& c)
{
  const Vector3D e1 = b - a;
  const Vector3D e2 = c - a;
  const int n1 = PointCount(m_BuildDensity, m_BuildScale, e1);
  const int n2 = PointCount(m_BuildDensity, m_BuildScale, e2);
  const Vector3D t1 = e1 / static_cast<float>(n1 - 1);
  const Vector3D t2 = e2 / static_cast<float>(n2 - 1);
  const Vector3D u1 = Normalized(e1);
  const Vector3D u2 = Normalized(e2);
  const Vector3D n = Normalized(u2.CrossProduct(u1));

  std::vector<Vector3D> points(static_cast<size_t>(n1) * n2);
  // Points are stored row by row: j counts along the second edge, i along the first.
  auto at = [&](int j, int i) -> Vector3D& { return points[static_cast<size_t>(j) * n1 + i]; };
  // The border points stay exactly on the side's edges. Neighbouring sides may have different
  // point counts, but their borders still lie on the same straight line, so moving the inner
  // points opens no gap between them.
  for (int i = 0; i < n1; ++i)
  {
    at(0, i) = a + t1 * static_cast<float>(i);
    at(n2 - 1, i) = c + t1 * static_cast<float>(i);
  }
  for (int j = 1; j < n2 - 1; ++j)
  {
    at(j, 0) = a + t2 * static_cast<float>(j);
    at(j, n1 - 1) = b + t2 * static_cast<float>(j);
  }
  // The normal offset is divided by the scale along the normal so that it is
  // in world units; with no extent along the normal there is nothing to
  // offset (and no division by zero).
  const float normalScale = std::fabs(n.DotProduct(m_BuildScale));
  // A limit of 0.1 with a scale of 2 along the normal becomes 0.05 in the unit box, which the
  // scale turns back into 0.1.
  const float upMin = normalScale > 0.0f ? m_RandomUPMin / normalScale : 0.0f;
  const float upMax = normalScale > 0.0f ? m_RandomUPMax / normalScale : 0.0f;
  for (int j = 1; j < n2 - 1; ++j)
    for (int i = 1; i < n1 - 1; ++i)
    {
      // Offsets along the side are divided by the point count, so they shrink as the grid gets
      // denser. With four points a limit of 0.1 becomes 0.025, against a spacing of 1/3.
      const float rX = Draw(m_RandomXMin / n1, m_RandomXMax / n1);
      const float rY = Draw(m_RandomYMin / n2, m_RandomYMax / n2);
      const float rUP = Draw(upMin, upMax);
      at(j, i) =
        a + t1 * static_cast<float>(i) + t2 * static_cast<float>(j) + u1 * rX + u2 * rY + n * rUP;
    }

  auto emit = [&](int j, int i, const Vector3D& normal) {
    // m % n1 gives back i and m / n1 gives back j. With n1 = 4, u takes the values 0, 0.25, 0.5
    // and 0.75.
    const int m = j * n1 + i;
    m_BuildVertices.push_back(MakeVertex(at(j, i), normal, t1,
                                         static_cast<float>(m % n1) / static_cast<float>(n1),
                                         static_cast<float>(m / n1) / static_cast<float>(n2)));
  };
  for (int j = 0; j < n2 - 1; ++j)
    for (int i = 0; i < n1 - 1; ++i)
    {
      // These references stay valid while emitting, because emit appends to m_BuildVertices and
      // leaves points alone.
      const Vector3D& p1 = at(j, i);
      const Vector3D& p3 = at(j, i + 1);
      const Vector3D& p2 = at(j + 1, i);
      const Vector3D& p4 = at(j + 1, i + 1);
      // Each triangle gets a normal of its own, computed from the displaced points, so the surface
      // looks faceted. Both cross products keep the orientation that AddQuad uses.
      const Vector3D first = Normalized((p2 - p1).CrossProduct(p3 - p1));
      emit(j, i, first);
      emit(j + 1, i, first);
      emit(j, i + 1, first);
      const Vector3D second = Normalized((p2 - p3).CrossProduct(p4 - p3));
      emit(j, i + 1, second);
      emit(j + 1, i, second);
      emit(j + 1, i + 1, second);
    }
}

std::vector<Vertex> CustomMesh::BuildGeometry(const Vector3D& scale)
{
  // Must come before the first CountVertices, which reads the scale from this member.
  m_BuildScale = scale;
  m_BuildVertices.clear();
  m_BuildDensity = m_PointsPerUnit;
  const size_t requested = CountVertices(m_BuildDensity);
  // Both edges of a grid grow with the square root of the density, so the count grows with the
  // density itself. One grid side scaled to 100 by 100 at density 9 has 300 points per edge and
  // 299 * 299 * 6 = 536406 vertices. The first pass lowers the density to about 4.31, which gives
  // 207 points per edge and 254616 vertices. Further passes are needed where the limits in
  // PointCount keep an edge from shrinking in proportion.
  if (requested > kVertexBudget)
  {
    // Vertices grow with the density: thin it in proportion until the mesh
    // fits (the edges' minimum of four points bounds the result from below).
    for (int attempt = 0; attempt < 8 && CountVertices(m_BuildDensity) > kVertexBudget; ++attempt)
      m_BuildDensity *= 0.98f * static_cast<float>(kVertexBudget) /
                        static_cast<float>(CountVertices(m_BuildDensity));
    EH_WARNING("CustomMesh " + GetModelName() + ": " + std::to_string(m_PointsPerUnit) +
               " points per unit would make " + std::to_string(requested) +
               " vertices, more than the budget of " + std::to_string(kVertexBudget) +
               "; it is built with " + std::to_string(m_BuildDensity) + " points per unit (" +
               std::to_string(CountVertices(m_BuildDensity)) + " vertices)");
  }
  for (const Face& face : Faces())
  {
    if (!face.generate)
      continue;
    if (face.tessalate)
      AddGrid(face.a, face.b, face.c);
    else
      AddQuad(face.a, face.b, face.c);
  }
  std::vector<Vertex> built;
  // Swapping leaves the member empty, so the component keeps no second copy of the vertices and a
  // clone has none to copy.
  built.swap(m_BuildVertices);
  return built;
}

// Has to match what AddQuad and AddGrid emit, or the budget check in BuildGeometry is off. The
// smallest grid, four by four points, counts 3 * 3 * 6 = 54 vertices.
size_t CustomMesh::CountVertices(float pointsPerUnit) const
{
  size_t count = 0;
  for (const Face& face : Faces())
  {
    if (!face.generate)
      continue;
    if (!face.tessalate)
    {
      count += 6;
      continue;
    }
    const size_t n1 = static_cast<size_t>(PointCount(pointsPerUnit, m_BuildScale, face.b - face.a));
    const size_t n2 = static_cast<size_t>(PointCount(pointsPerUnit, m_BuildScale, face.c - face.a));
    count += (n1 - 1) * (n2 - 1) * 6;
  }
  return count;
}

// The corner order decides which way a side faces: (c - a) x (b - a) must point out of the box.
// Swapping b and c would turn both the normal and the winding inward.
std::array<CustomMesh::Face, 6> CustomMesh::Faces() const
{
  return {
    {{m_GenerateLeft,
      m_TessalateLeft,
      {-0.5f, 0.5f, -0.5f},
      {-0.5f, 0.5f, 0.5f},
      {-0.5f, -0.5f, -0.5f}},
     {m_GenerateRight,
      m_TessalateRight,
      {0.5f, 0.5f, 0.5f},
      {0.5f, 0.5f, -0.5f},
      {0.5f, -0.5f, 0.5f}},
     {m_GenerateTop, m_TessalateTop, {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}},
     {m_GenerateBot,
      m_TessalateBot,
      {0.5f, -0.5f, -0.5f},
      {-0.5f, -0.5f, -0.5f},
      {0.5f, -0.5f, 0.5f}},
     {m_GenerateFront,
      m_TessalateFront,
      {-0.5f, 0.5f, 0.5f},
      {0.5f, 0.5f, 0.5f},
      {-0.5f, -0.5f, 0.5f}},
     {m_GenerateBack,
      m_TessalateBack,
      {0.5f, 0.5f, -0.5f},
      {-0.5f, 0.5f, -0.5f},
      {0.5f, -0.5f, -0.5f}}}};
}

void CustomMesh::CreateMesh()
{
  const Transform* transform = GetTransform();
  const Vector3D scale = transform ? transform->m_Scale : Vector3D(1.0f, 1.0f, 1.0f);
  // StoreGeneratedModel makes the same check, but returning here avoids building vertices that
  // nothing could take.
  if (!Graphics::GraphicsEngine::Exists())
  {
    EH_WARNING("There is no graphics engine to take the model " + GetModelName());
    return;
  }
  const std::vector<Vertex> vertices = BuildGeometry(scale);
  // No face enabled: there is nothing to put in a vertex buffer, and the
  // mesh draws nothing until a face is enabled and the mesh rebuilt.
  if (vertices.empty())
    DropGeneratedModel();
  else
    StoreGeneratedModel(vertices);
}

template <>
void Meta::Register<CustomMesh>(Meta::Data& record)
{
  Meta::Registrar<CustomMesh> r(record, "CustomMesh");
  r.ValueHandler();
  r.Category("Graphics");
  r.Description("A box mesh with flat or randomly displaced faces, built at run time");
  r.Parent<Mesh>();
  r.AddMember("m_PointsPerUnit", &CustomMesh::m_PointsPerUnit).SetExpose().SetSerialize();
  r.AddMember("m_TessalateLeft", &CustomMesh::m_TessalateLeft).SetExpose().SetSerialize();
  r.AddMember("m_TessalateRight", &CustomMesh::m_TessalateRight).SetExpose().SetSerialize();
  r.AddMember("m_TessalateBot", &CustomMesh::m_TessalateBot).SetExpose().SetSerialize();
  r.AddMember("m_TessalateTop", &CustomMesh::m_TessalateTop).SetExpose().SetSerialize();
  r.AddMember("m_TessalateFront", &CustomMesh::m_TessalateFront).SetExpose().SetSerialize();
  r.AddMember("m_TessalateBack", &CustomMesh::m_TessalateBack).SetExpose().SetSerialize();
  r.AddMember("m_GenerateLeft", &CustomMesh::m_GenerateLeft).SetExpose().SetSerialize();
  r.AddMember("m_GenerateRight", &CustomMesh::m_GenerateRight).SetExpose().SetSerialize();
  r.AddMember("m_GenerateBot", &CustomMesh::m_GenerateBot).SetExpose().SetSerialize();
  r.AddMember("m_GenerateTop", &CustomMesh::m_GenerateTop).SetExpose().SetSerialize();
  r.AddMember("m_GenerateFront", &CustomMesh::m_GenerateFront).SetExpose().SetSerialize();
  r.AddMember("m_GenerateBack", &CustomMesh::m_GenerateBack).SetExpose().SetSerialize();
  r.AddMember("m_RandomXMin", &CustomMesh::m_RandomXMin).SetExpose().SetSerialize();
  r.AddMember("m_RandomYMin", &CustomMesh::m_RandomYMin).SetExpose().SetSerialize();
  r.AddMember("m_RandomUPMin", &CustomMesh::m_RandomUPMin).SetExpose().SetSerialize();
  r.AddMember("m_RandomXMax", &CustomMesh::m_RandomXMax).SetExpose().SetSerialize();
  r.AddMember("m_RandomYMax", &CustomMesh::m_RandomYMax).SetExpose().SetSerialize();
  r.AddMember("m_RandomUPMax", &CustomMesh::m_RandomUPMax).SetExpose().SetSerialize();
  r.AddMember("m_GuassDev", &CustomMesh::m_GuassDev).SetExpose().SetSerialize();
  r.AddMethod("GetVertices", &Mesh::GetVertices).SetExpose();
  // m_Distribution is private, so it is registered through its getter and setter instead of as a
  // member.
  r.AddProperty(Meta::Property_class<CustomMesh, RandomType, const RandomType&>::Create(
                  "Distribution", &CustomMesh::GetDistribution, &CustomMesh::SetDistribution))
    .SetExpose()
    .SetSerialize();
  r.AddMethod("CreateMesh", &CustomMesh::CreateMesh).SetExpose();
  Component::AddDependency("CustomMesh", "Transform");
  // The graphics components are copied into a preview in their declared order.
  Engine::DeclareKind(record,
                      Engine::TypeKind::GraphicsComponent | Engine::TypeKind::ParticleComponent, 5);
  Component::RegisterComponentType<CustomMesh>("CustomMesh", &record);
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, CustomMesh*>::Create(
      "CustomMesh", &GameObject::GetComponent<CustomMesh>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<EnumRegisterRandomType>(Meta::Data& record)
{
  // The numbers must equal the values of the RandomType enumerators.
  Meta::RegisterEnumeration<RandomType, EnumRegisterRandomType>(
    record, "RandomType", {{"RandomType::UNIFORM", 0}, {"RandomType::GAUSS", 1}});
}
