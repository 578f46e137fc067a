// The custom mesh: the faces of its box, flat or as displaced grids, the
// density that follows the scale, its random offsets, and the life of its
// generated model.
#include "MeshTestSupport.h"
#include "support/EngineHelpers.h"

#include "components/CustomMesh.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/Model.h"
#include "graphics/ModelManager.h"
#include "luabridge/Stack.h"
#include "reflection/Data.h"
#include "reflection/TypeOf.h"
#include "script/LuaSystem.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Math::Vector3D;

Vector3D Position(const Vertex& vertex)
{
  return {vertex.position[0], vertex.position[1], vertex.position[2]};
}

// A mesh with only the named face enabled (0 Left ... 5 Back), as a grid.
CustomMesh OneGridFace(bool CustomMesh::*generate, bool CustomMesh::*tessalate)
{
  CustomMesh mesh;
  // The faces start enabled, so all six are switched off through member pointers before the one
  // under test is switched on.
  for (bool CustomMesh::*flag :
       {&CustomMesh::m_GenerateLeft, &CustomMesh::m_GenerateRight, &CustomMesh::m_GenerateBot,
        &CustomMesh::m_GenerateTop, &CustomMesh::m_GenerateFront, &CustomMesh::m_GenerateBack})
    mesh.*flag = false;
  mesh.*generate = true;
  mesh.*tessalate = true;
  // A fixed seed gives the same random offsets on each run, so a failure can be repeated.
  mesh.GetGenerator().seed(7u);
  return mesh;
}

Graphics::ModelManager& Models()
{
  return Graphics::GraphicsEngine::Get().GetModelManager();
}
}

// Builds the geometry without a scene or an object: BuildGeometry takes the scale as an argument.
// Six faces of two triangles with three vertices each give the 36 vertices.
TEST(CustomMesh, ADefaultMeshIsSixFlatQuadsFacingOutward)
{
  CustomMesh mesh;
  const std::vector<Vertex> vertices = mesh.BuildGeometry({1.0f, 1.0f, 1.0f});
  ASSERT_EQ(vertices.size(), 36u);
  // Faces in build order with their outward normals.
  const Vector3D normals[] = {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // Vertices lie face after face, six to each, so face * 6 + k finds a corner. The dot product
  // with the outward normal is 0.5 on both sides of an axis: on the Left face, x = -0.5 times -1.
  for (int face = 0; face < 6; ++face)
    for (int k = 0; k < 6; ++k)
    {
      const Vertex& v = vertices[face * 6 + k];
      const Vector3D n(v.normal[0], v.normal[1], v.normal[2]);
      EXPECT_EQ(n, normals[face]) << "face " << face;
      // Every corner lies on its face's plane of the unit box.
      EXPECT_FLOAT_EQ(Position(v).DotProduct(normals[face]), 0.5f) << "face " << face;
    }
  // The Left face: a, c, b, b, c, d with their texture coordinates; the
  // third float3 is e1 + e2.
  const Vector3D positions[] = {{-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f},
                                {-0.5f, 0.5f, 0.5f},  {-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}};
  // Corners b and c appear twice because the two triangles share that edge and no index list joins
  // them; their texture coordinates repeat too.
  const float uvs[][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int k = 0; k < 6; ++k)
  {
    EXPECT_EQ(Position(vertices[k]), positions[k]) << k;
    EXPECT_EQ(vertices[k].uv[0], uvs[k][0]) << k;
    EXPECT_EQ(vertices[k].uv[1], uvs[k][1]) << k;
    // The step from a to c is (0, -1, 0) and from a to b is (0, 0, 1); together they give (0, -1,
    // 1).
    EXPECT_EQ(Vector3D(vertices[k].tangent[0], vertices[k].tangent[1], vertices[k].tangent[2]),
              Vector3D(0.0f, -1.0f, 1.0f));
  }
}

TEST(CustomMesh, TheGridDensityFollowsTheScaleAndThePointsPerUnit)
{
  // The expected counts follow from points = edge length times the square root of the points per
  // unit, with a minimum of 4. An edge of 3 at 4 points per unit gives 3 * 2 = 6 points, so 5
  // cells; an edge of 1 gives 2, raised to 4, so 3 cells. Each cell takes 6 vertices, hence 6 * 5
  // * 3.
  struct Case
  {
    Vector3D scale;
    float pointsPerUnit;
    size_t vertices;
  };
  // The Top face runs along x (e1) and z (e2); at least 4 points per edge.
  const Case cases[] = {
    {{1, 1, 1}, 1.0f, 54u},           // 4 x 4 points, 9 cells
    {{3, 1, 1}, 4.0f, 6u * 5u * 3u},  // 6 points along x, 4 along z
    {{10, 5, 8}, 1.0f, 6u * 9u * 7u}, // 10 and 8 points; the y scale does not count
    {{0.1f, 1, 0.1f}, 100.0f, 54u},   // never fewer than 4
  };
  for (const Case& c : cases)
  {
    CustomMesh mesh = OneGridFace(&CustomMesh::m_GenerateTop, &CustomMesh::m_TessalateTop);
    mesh.m_PointsPerUnit = c.pointsPerUnit;
    EXPECT_EQ(mesh.BuildGeometry(c.scale).size(), c.vertices)
      << c.scale.x << " " << c.pointsPerUnit;
  }
  // A tessellated face among flat ones.
  CustomMesh mixed;
  mixed.m_TessalateFront = true;
  // Five flat faces of 6 vertices and one grid of 54 make 84; the grid setting of one face leaves
  // the others flat.
  EXPECT_EQ(mixed.BuildGeometry({1, 1, 1}).size(), 5u * 6u + 54u);
}

// Asks for far too many points and checks the size from both sides, then builds a modest mesh to
// show that the report appears only when points are thinned out.
TEST(CustomMesh, ADensityPastTheVertexBudgetIsThinnedToFitAndReported)
{
  CustomMesh mesh;
  for (bool CustomMesh::*face :
       {&CustomMesh::m_TessalateLeft, &CustomMesh::m_TessalateRight, &CustomMesh::m_TessalateBot,
        &CustomMesh::m_TessalateTop, &CustomMesh::m_TessalateFront, &CustomMesh::m_TessalateBack})
    mesh.*face = true;
  // The square root is 1024 points per unit, so even the smallest faces at this scale ask for 2048
  // by 1024 points, over two million cells.
  mesh.m_PointsPerUnit = 1048576.0f;
  size_t built = 0;
  const std::string log = TestSupport::CaptureLog([&] {
    built = mesh.BuildGeometry({2, 1, 3}).size();
  });
  EXPECT_LE(built, CustomMesh::kVertexBudget);
  // The lower bound catches a build that falls back to the coarsest grid instead of using the
  // budget.
  EXPECT_GT(built, CustomMesh::kVertexBudget / 2) << "thinned no more than needed";
  EXPECT_NE(log.find("more than the budget of 262144"), std::string::npos) << log;

  // A mesh within the budget is built as asked, without a report.
  mesh.m_PointsPerUnit = 16.0f;
  const std::string quiet = TestSupport::CaptureLog([&] {
    built = mesh.BuildGeometry({1, 1, 1}).size();
  });
  // The square root of 16 gives 4 points per edge, so each of the six faces has 3 * 3 cells of 6
  // vertices, 324 in all.
  EXPECT_EQ(built, 6u * 3u * 3u * 6u);
  EXPECT_EQ(quiet.find("budget"), std::string::npos) << quiet;
}

// Checks ranges, not exact values, because the offsets are random. The Top face lies at y = 0.5,
// so y shows the offset along the normal and x one of the sideways offsets.
TEST(CustomMesh, InnerPointsMoveWithinTheirRangesAndTheBorderStays)
{
  struct Case
  {
    RandomType distribution;
    float upMin, upMax, sideMin, sideMax, dev;
    Vector3D scale;
  };
  const Case cases[] = {
    {RandomType::UNIFORM, -0.1f, 0.1f, -0.1f, 0.1f, 1.0f, {1, 1, 1}},
    {RandomType::GAUSS, -0.1f, 0.1f, -0.1f, 0.1f, 1.0f, {1, 1, 1}},
    {RandomType::GAUSS, -0.1f, 0.1f, -0.1f, 0.1f, 50.0f, {1, 1, 1}}, // clamped into the range
    {RandomType::UNIFORM, 0.2f, 0.6f, 0.0f, 0.0f, 1.0f, {1, 2, 1}},  // up offset in world units
  };
  for (const Case& c : cases)
  {
    CustomMesh mesh = OneGridFace(&CustomMesh::m_GenerateTop, &CustomMesh::m_TessalateTop);
    mesh.SetDistribution(c.distribution);
    mesh.m_GuassDev = c.dev;
    mesh.m_RandomUPMin = c.upMin;
    mesh.m_RandomUPMax = c.upMax;
    mesh.m_RandomXMin = mesh.m_RandomYMin = c.sideMin;
    mesh.m_RandomXMax = mesh.m_RandomYMax = c.sideMax;
    bool moved = false;
    for (const Vertex& v : mesh.BuildGeometry(c.scale))
    {
      const Vector3D p = Position(v);
      // A point is on the border when x or z lies at the edge of the unit box. Border points have
      // to stay put, or the face would come apart from its neighbours.
      const bool border =
        std::fabs(std::fabs(p.x) - 0.5f) < 1e-6f || std::fabs(std::fabs(p.z) - 0.5f) < 1e-6f;
      if (border)
      {
        EXPECT_FLOAT_EQ(p.y, 0.5f);
        continue;
      }
      // Without this flag, a build that ignored the offsets would pass the cases whose range
      // includes 0.
      moved = moved || p.y != 0.5f;
      // Offsets are in world units but vertices are in the unit box, so the offset is divided by
      // the y scale. At scale 2, the range 0.2 to 0.6 puts y between 0.6 and 0.8.
      EXPECT_GE(p.y, 0.5f + c.upMin / c.scale.y - 1e-6f);
      EXPECT_LE(p.y, 0.5f + c.upMax / c.scale.y + 1e-6f);
      // Sideways by at most a quarter of the bound (4 points per edge).
      const float grid = std::round(p.x * 3.0f + 1.5f) / 3.0f - 0.5f;
      // The grid value above is the nearest undisturbed column, one of -1/2, -1/6, 1/6 and 1/2.
      // For x = -0.15, 3x + 1.5 is 1.05, which rounds to 1 and gives -1/6; the shift of about
      // 0.017 is within 0.1 / 4 = 0.025.
      EXPECT_LE(std::fabs(p.x - grid), std::fabs(c.sideMax) / 4.0f + 1e-6f);
    }
    EXPECT_TRUE(moved);
  }
}

// Picks settings that leave no room for chance, so exact heights can be expected from the random
// code.
TEST(CustomMesh, FixedOffsetsGiveExactPoints)
{
  struct Case
  {
    RandomType distribution;
    float upMin, upMax, dev;
    Vector3D scale;
    float innerY;
  };
  // With no deviation the second case gives the middle of its range: (0.1 + 0.3) / 2 = 0.2, so y
  // is 0.7. A y scale of 0 gives nothing to divide the offset by, and the points have to stay on
  // the face.
  const Case cases[] = {
    {RandomType::UNIFORM, 0.0f, 0.0f, 1.0f, {1, 1, 1}, 0.5f},  // all bounds 0: flat
    {RandomType::GAUSS, 0.1f, 0.3f, 0.0f, {1, 1, 1}, 0.7f},    // no deviation: the middle
    {RandomType::UNIFORM, -0.1f, 0.1f, 1.0f, {1, 0, 1}, 0.5f}, // no extent along the normal
    {RandomType::GAUSS, -0.1f, 0.1f, 1.0f, {1, 0, 1}, 0.5f},
  };
  for (const Case& c : cases)
  {
    CustomMesh mesh = OneGridFace(&CustomMesh::m_GenerateTop, &CustomMesh::m_TessalateTop);
    mesh.SetDistribution(c.distribution);
    mesh.m_GuassDev = c.dev;
    mesh.m_RandomUPMin = c.upMin;
    mesh.m_RandomUPMax = c.upMax;
    mesh.m_RandomXMin = mesh.m_RandomYMin = mesh.m_RandomXMax = mesh.m_RandomYMax = 0.0f;
    const std::vector<Vertex> vertices = mesh.BuildGeometry(c.scale);
    // Also keeps the loop from passing on an empty list.
    ASSERT_EQ(vertices.size(), 54u);
    for (const Vertex& v : vertices)
    {
      const Vector3D p = Position(v);
      // Dividing a zero offset by a zero scale would give NaN; this names that failure directly.
      ASSERT_FALSE(std::isnan(p.y));
      // With the sideways offsets at 0 the inner points stay at -1/6 and 1/6, so 0.2 separates
      // them from the border at 0.5.
      const bool inner = std::fabs(p.x) < 0.2f && std::fabs(p.z) < 0.2f;
      EXPECT_FLOAT_EQ(p.y, inner ? c.innerY : 0.5f) << p.x << " " << p.z;
      // Flat faces keep the face normal on every triangle.
      if (c.innerY == 0.5f)
      {
        // The 0.7 case is left out because its raised middle tilts the triangles around it.
        EXPECT_EQ(Vector3D(v.normal[0], v.normal[1], v.normal[2]), Vector3D(0, 1, 0));
      }
    }
  }
}

// The generator is part of the mesh's value: a copy takes its current state along, and from there
// the two draw independently.
TEST(CustomMesh, TheSameSeedRepeatsTheShapeAndACopyContinuesTheSequence)
{
  CustomMesh first;
  first.m_TessalateLeft = first.m_TessalateBack = true;
  // Has to come before the copy below, so that both meshes start from the same state. Two grid
  // faces are used so that the order in which faces draw their numbers matters too.
  first.GetGenerator().seed(42u);
  CustomMesh second = first;
  const std::vector<Vertex> a = first.BuildGeometry({2, 2, 2});
  const std::vector<Vertex> b = second.BuildGeometry({2, 2, 2});
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k)
    EXPECT_EQ(Position(a[k]), Position(b[k])) << k;
  // A rebuild draws new values.
  const std::vector<Vertex> c = first.BuildGeometry({2, 2, 2});
  // One differing point is enough, because the border points are equal in both builds.
  bool differs = false;
  for (size_t k = 0; k < a.size(); ++k)
    differs = differs || !(Position(a[k]) == Position(c[k]));
  EXPECT_TRUE(differs);
}

// Follows one generated model through its life: built when the object joins the scene, rebuilt,
// copied, emptied, built again and removed with its object.
TEST(CustomMesh, TheGeneratedModelIsNamedAfterTheObjectAndGoesWithIt)
{
  MeshTest::Scene scene;
  GameObject* object = scene.Add({0, 0, 0}, std::make_unique<CustomMesh>());
  CustomMesh& mesh = *object->GetComponent<CustomMesh>();
  // The object's id keeps the names of several custom meshes apart in the shared model manager.
  const std::string name = "CustomMesh" + std::to_string(object->GetId());
  EXPECT_EQ(mesh.GetModelName(), name);
  const Graphics::Model* model = Models().FindModel(name);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(mesh.GetModel(), model);
  EXPECT_EQ(model->GetVertices().size(), 36u);
  // There is no index list, so the draw count is the number of vertices.
  EXPECT_EQ(mesh.m_DrawCount, 36u);
  EXPECT_EQ(mesh.m_DrawMode, 1u);
  EXPECT_EQ(mesh.GetVertices().size(), 36u);
  EXPECT_TRUE(mesh.GetIndices().empty());
  // Writing the name changes nothing.
  mesh.SetModel("box");
  EXPECT_EQ(mesh.GetModelName(), name);

  // A rebuild follows the settings and the current scale, under the same name.
  object->GetComponent<Transform>()->m_Scale = Vector3D(3, 1, 1);
  mesh.m_TessalateTop = true;
  mesh.m_PointsPerUnit = 4.0f;
  mesh.CreateMesh();
  // Looked up by name again and not through the earlier pointer, since a rebuild may replace the
  // model. Five flat faces give 30 vertices and the Top grid 90, so 120.
  EXPECT_EQ(Models().FindModel(name)->GetVertices().size(), 5u * 6u + 6u * 5u * 3u);
  EXPECT_EQ(mesh.m_DrawCount, 5u * 6u + 6u * 5u * 3u);

  // A copy on another object builds its own model; its end leaves the
  // original's alone.
  GameObject* other = scene.Add({0, 0, 0}, mesh.Clone());
  const std::string otherName = "CustomMesh" + std::to_string(other->GetId());
  EXPECT_NE(Models().FindModel(otherName), nullptr);
  scene.GetSpace().DestroyObject(other);
  // The model is looked for only after the collection, which follows each DestroyObject in this
  // test.
  scene.GetSpace().GarbageCollectObjects();
  EXPECT_EQ(Models().FindModel(otherName), nullptr);
  EXPECT_NE(Models().FindModel(name), nullptr);

  // No face at all: no model, nothing drawn.
  for (bool CustomMesh::*flag :
       {&CustomMesh::m_GenerateLeft, &CustomMesh::m_GenerateRight, &CustomMesh::m_GenerateBot,
        &CustomMesh::m_GenerateTop, &CustomMesh::m_GenerateFront, &CustomMesh::m_GenerateBack})
    mesh.*flag = false;
  mesh.CreateMesh();
  EXPECT_EQ(Models().FindModel(name), nullptr);
  // The mesh has to let go of the model too, or it would keep a pointer to something the manager
  // no longer has.
  EXPECT_EQ(mesh.GetModel(), nullptr);
  EXPECT_EQ(mesh.m_DrawCount, 0u);

  // Shows that an emptied mesh can build again, and gives the object a model so that its removal
  // below proves something.
  mesh.m_GenerateFront = true;
  mesh.CreateMesh();
  EXPECT_EQ(mesh.m_DrawCount, 6u);
  scene.GetSpace().DestroyObject(object);
  scene.GetSpace().GarbageCollectObjects();
  EXPECT_EQ(Models().FindModel(name), nullptr);
}

TEST(CustomMesh, SettingsAreVisibleToScriptsAndFiles)
{
  const Meta::Data& record = Meta::TypeOf<CustomMesh>();
  for (const char* member :
       {"PointsPerUnit",  "TessalateLeft", "TessalateRight", "TessalateBot",  "TessalateTop",
        "TessalateFront", "TessalateBack", "GenerateLeft",   "GenerateRight", "GenerateBot",
        "GenerateTop",    "GenerateFront", "GenerateBack",   "RandomXMin",    "RandomYMin",
        "RandomUPMin",    "RandomXMax",    "RandomYMax",     "RandomUPMax",   "GuassDev"})
    EXPECT_NE(record.GetMember(member), nullptr) << member;
  // Distribution is registered as a property and not as a plain member, so it is looked up
  // differently from the names above.
  EXPECT_NE(record.GetProperty("Distribution"), nullptr);
  EXPECT_NE(record.GetMethod("CreateMesh"), nullptr);
  EXPECT_NE(Meta::TypeOf<GameObject>().GetProperty("CustomMesh"), nullptr);
  EXPECT_NE(Component::FindComponentType("CustomMesh"), nullptr);
  EXPECT_EQ(Component::GetDependencies("CustomMesh"), std::vector<std::string>{"Transform"});

  // Scripts can reach the values through the RandomType table or by their full name as a string;
  // both must give the same number. Results are compared as text.
  for (const auto& v : {std::make_pair("UNIFORM", "0"), std::make_pair("GAUSS", "1")})
  {
    EXPECT_EQ(MeshTest::EvalLua(std::string("Value(RandomType.") + v.first + ")"), v.second);
    EXPECT_EQ(MeshTest::EvalLua(std::string("Enum.GetValue('RandomType::") + v.first + "')"),
              v.second);
  }

  MeshTest::Scene scene;
  GameObject* object = scene.Add({0, 0, 0}, std::make_unique<CustomMesh>());
  lua_State* L = LuaSystem::Get().GetState();
  // Pushes the bare pointer under GameObject's class key: Lua can use the object but does not own
  // it, so the scene still decides when it goes.
  luabridge::UserdataPtr::push(L, static_cast<void*>(object),
                               luabridge::ClassKey<GameObject>::classKey());
  lua_setglobal(L, "box");
  const std::string name = "CustomMesh" + std::to_string(object->GetId());
  EXPECT_EQ(MeshTest::EvalLua("box.CustomMesh.Model"), name);
  // Wrapped in a function that is called at once, so that several statements form one expression.
  // Writing Model has no effect, as the returned name shows. A scale of 1 at 4 points per unit
  // gives the minimum grid of 54 vertices, and the five flat faces add 30, so 84.
  EXPECT_EQ(MeshTest::EvalLua("(function() local m = box.CustomMesh; m.Model = 'box'; "
                              "m.TessalateTop = true; m.PointsPerUnit = 4; m.RandomUPMax = 0.25; "
                              "m.Distribution = RandomType.GAUSS; m:CreateMesh(); "
                              "return #m:GetVertices() .. ' ' .. m.Model end)()"),
            "84 " + name);
  // Reads the values back in C++, to show that the script changed the component itself.
  const CustomMesh& mesh = *object->GetComponent<CustomMesh>();
  EXPECT_EQ(mesh.GetDistribution(), RandomType::GAUSS);
  EXPECT_EQ(mesh.m_RandomUPMax, 0.25f);
  // The Lua state is shared and outlasts the scene, so the global is cleared before its object is
  // destroyed.
  MeshTest::EvalLua("(function() box = nil end)()");
}
