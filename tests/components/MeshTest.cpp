// Meshes in a scene: model resolution, instance rows, batching by model and
// program, picking, the visibility switch and the registration's life.
#include "MeshTestSupport.h"

#include "components/Mesh.h"
#include "engine/ArchetypeManager.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/Model.h"
#include "graphics/ModelManager.h"
#include "graphics/QuadTree.h"
#include "math/Matrix4x4.h"
#include "math/Quaternion.h"
#include "support/EngineHelpers.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using MeshTest::Scene;

namespace
{
// A mesh drawn by itself (model id 0), as meshes that bind their own
// texture or buffers are.
class LoneMesh : public Mesh
{
public:
  uint32_t GetModelId() const override { return 0; }
  // A copy has to stay a LoneMesh, otherwise it would lose the id of 0 that keeps it apart.
  std::unique_ptr<Component> Clone() const override { return std::make_unique<LoneMesh>(*this); }
};

// The model name is set before the mesh joins an object, so it is already in place when the scene
// takes the mesh over.
std::unique_ptr<Mesh> MeshOf(const std::string& model)
{
  auto mesh = std::make_unique<Mesh>();
  mesh->SetModel(model);
  return mesh;
}

// The result is dereferenced and cast without a check, so the object must carry a Mesh.
Mesh& MeshIn(GameObject* object)
{
  return static_cast<Mesh&>(*object->GetComponent<Mesh>());
}

// Compares axis by axis, with the tolerance itself still allowed; a NaN in either point makes the
// result false.
bool Near(const Math::Point3D& a, const Math::Point3D& b, float tolerance = 1e-4f)
{
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
         std::fabs(a.z - b.z) <= tolerance;
}

// Looks the shared model up by name on each call, giving the tests the ids, vertices and indices
// to compare a mesh with.
Graphics::Model& Box()
{
  return *Graphics::GraphicsEngine::Get().GetModelManager().GetModel("box");
}
}

TEST(Mesh, ResolvesItsModelAndDrawsItsIndicesOnlyOnceTheModelIsSet)
{
  Scene scene;
  GameObject* unset = scene.Add({0, 0, 0}, std::make_unique<Mesh>());
  Mesh& fresh = MeshIn(unset);
  EXPECT_EQ(fresh.GetModel(), Graphics::GraphicsEngine::Get().GetModelManager().GetDefaultModel())
    << "a mesh without a model name resolves the default model";
  EXPECT_EQ(fresh.m_DrawCount, 0u) << "but draws nothing";
  EXPECT_EQ(fresh.m_DrawMode, 0u);
  EXPECT_EQ(fresh.m_Topology, 4u);

  // Lookup ignores case, so "Box" and "SPHERE" find the built-in models. An unknown name gets the
  // box's id, yet the mesh keeps the name as it was given.
  const struct
  {
    const char* name;
    uint32_t id;
  } cases[] = {
    {"Box", Box().GetId()},
    {"SPHERE", Graphics::GraphicsEngine::Get().GetModelManager().GetModel("sphere")->GetId()},
    {"no such model", Box().GetId()}};
  for (const auto& c : cases)
  {
    fresh.SetModel(c.name);
    EXPECT_EQ(fresh.GetModelName(), c.name);
    EXPECT_EQ(fresh.GetModelId(), c.id) << c.name;
    EXPECT_EQ(fresh.m_DrawCount, fresh.GetModel()->GetIndexCount()) << c.name;
  }

  // The last case left an unknown name behind, so the box is set by its proper name before its
  // geometry is compared.
  fresh.SetModel("box");
  const std::vector<Math::Point3D> vertices = fresh.GetVertices();
  // This must stop the test on failure, because the loop indexes the box's vertices with the same
  // counter.
  ASSERT_EQ(vertices.size(), Box().GetVertices().size());
  for (std::size_t i = 0; i < vertices.size(); ++i)
  {
    const float* p = Box().GetVertices()[i].position;
    EXPECT_TRUE(Near(vertices[i], Math::Point3D(p[0], p[1], p[2])));
  }
  EXPECT_EQ(fresh.GetIndices(), Box().GetIndices());
}

// Reproducer: an archetype naming a model that does not exist was drawn
// with the built-in box (or nothing) without a word.  Now it is one ERROR
// naming the model, the file and the line of the "Model" entry, for every
// mesh that takes a model name; further objects of the archetype repeat the
// same text, which the log counts instead of writing again.  The box still
// stands in.
TEST(Mesh, AModelNameThatNamesNoModelIsOneErrorNamingTheFileAndLine)
{
  // The model manager is used before the first Scene of this test exists, so the engine has to be
  // brought up here.
  MeshTest::EnsureEngine();
  const TestSupport::TemporaryFolder folder("eh-mesh-model");
  Graphics::ModelManager& models = Graphics::GraphicsEngine::Get().GetModelManager();
  const struct
  {
    const char* type;
    const char* model;
    bool reported;
  } cases[] = {
    {"Mesh", "NoSuchModel", true},
    {"SkinnedMesh", "NoSuchModel", true},
    {"TexturedMesh", "NoSuchModel", true},
    {"ConstructMesh", "NoSuchModel", true},
    {"Mesh", "SPHERE", false},
    {"Mesh", "box", false},
    {"Mesh", "", false},
  };
  int number = 0;
  for (const auto& c : cases)
  {
    // Each case gets its own archetype, NoModel1 to NoModel7. The name is part of the report, so
    // no case's message can pass for a repeat of an earlier one.
    const std::string name = std::string("NoModel") + std::to_string(++number);
    SCOPED_TRACE(name + " " + c.type + " \"" + c.model + "\"");
    const std::string path = folder.Write(name + ".txt", std::string("Transform\n{\n}\n") + c.type +
                                                           "\n{\n  Model \"" + c.model + "\"\n}\n");
    // Loading alone logs no error even for an unknown model; the report belongs to the creation of
    // objects below.
    const std::string loaded =
      TestSupport::CaptureLog([&] { Engine::ArchetypeManager::Get().ReloadArchetype(path); });
    EXPECT_EQ(loaded.find("[ERROR]"), std::string::npos) << loaded;
    // An id of 0 means that the archetype was not found, and creating objects from it would be
    // pointless.
    const unsigned id = Engine::ArchetypeManager::Find(name);
    ASSERT_NE(id, 0u);

    Scene scene;
    std::vector<GameObject*> objects;
    // Three objects from one archetype produce the same text three times, while the log should
    // hold it once.
    const std::string log = TestSupport::CaptureLog([&] {
      for (int i = 0; i < 3; ++i)
        objects.push_back(scene.GetSpace().CreateObject(id));
    });
    const std::string report = std::string("[ERROR] ") + c.type + ": no model named \"" + c.model +
                               "\"; the built-in box stands in for it.\nObject: " + name +
                               "\nFile: " + path + "\nLine: 6\n";
    EXPECT_EQ(TestSupport::Occurrences(log, "no model named"), c.reported ? 1u : 0u) << log;
    if (c.reported)
    {
      EXPECT_NE(log.find(report), std::string::npos) << log;
    }
    for (GameObject* object : objects)
    {
      ASSERT_NE(object, nullptr);
      // The lookup goes by the component's type name. The cast to Mesh is unchecked and relies on
      // all the listed types deriving from it.
      const auto* mesh = static_cast<const Mesh*>(object->FindComponentByName(c.type));
      ASSERT_NE(mesh, nullptr);
      // An empty name is expected to give the default model directly. Other names are compared
      // with what the manager returns for them, which for an unknown name is the default model as
      // well.
      EXPECT_EQ(mesh->GetModel(), *c.model ? models.GetModel(c.model) : models.GetDefaultModel());
      if (c.reported)
      {
        EXPECT_EQ(mesh->GetModel(), models.GetDefaultModel()) << "the box stands in";
      }
    }
  }
}

TEST(Mesh, InstanceRowsAreTheRotationTimesTheWorldItsInverseTransposeAndTheMaterial)
{
  Mesh mesh;
  mesh.Rotation = Math::Quaternion(Math::Vector3D(0.0f, 0.0f, 1.0f), 90.0f);
  mesh.Material.Diffuse = Math::Color(0.25f, 0.5f, 0.75f, 1.0f);
  // The world turns about another axis than the mesh, scales unequally and moves, so applying the
  // two in the wrong order would give different points instead of cancelling out.
  const Math::Matrix4x4 world =
    Math::MatrixTransformation(Math::Point3D(5.0f, -2.0f, 3.0f), Math::Vector3D(2.0f, 3.0f, 4.0f),
                               Math::Quaternion(Math::Vector3D(0.0f, 1.0f, 0.0f), 30.0f));
  const Mesh::InstanceRows rows = mesh.BuildInstanceRows(world);

  // The mesh's rotation applies first: a point goes through it, then the world.
  for (const Math::Point3D& p :
       {Math::Point3D(1, 0, 0), Math::Point3D(0, 1, 0), Math::Point3D(0.5f, -1, 2)})
  {
    const Math::Point3D rotated = mesh.Rotation * p;
    EXPECT_TRUE(Near(Math::MatrixTransformPoint(rows.World, p),
                     Math::MatrixTransformPoint(world, rotated), 1e-4f));
  }
  // The first row (plus the translation row) is the world image of the
  // turned x axis.
  const Math::Point3D xImage =
    Math::MatrixTransformPoint(world, mesh.Rotation * Math::Point3D(1, 0, 0));
  EXPECT_TRUE(Near(Math::Point3D(rows.World.m[0][0] + rows.World.m[3][0],
                                 rows.World.m[0][1] + rows.World.m[3][1],
                                 rows.World.m[0][2] + rows.World.m[3][2]),
                   xImage));

  // W times the transpose of its inverse transpose is the identity.
  const Math::Matrix4x4 product =
    Math::MatrixMultiply(rows.World, Math::MatrixTranspose(rows.InverseTranspose));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f) << r << ", " << c;

  // Column 1 of the first material row is the green part of the diffuse colour.
  EXPECT_EQ(rows.Material.Rows[0][1], 0.5f);
  // Four rows for the world, four for the inverse transpose and three for the material make 11.
  EXPECT_EQ(Mesh::kInstanceRowCount, 11u);
}

TEST(Mesh, MeshesOfOneModelAndProgramShareABatchAndLoneMeshesDoNot)
{
  Scene scene;
  scene.Add({-10, 0, 0}, MeshOf("box"));
  scene.Add({10, 0, 0}, MeshOf("box"));
  scene.Add({0, 0, 10}, MeshOf("sphere"));
  for (float x : {-10.0f, 10.0f})
    scene.Add({x, 0, -10}, [] {
      // The lone meshes use the box model as well, so only their id of 0 can separate them from
      // the box batch.
      auto lone = std::make_unique<LoneMesh>();
      lone->SetModel("box");
      return lone;
    }());
  scene.Collect();

  std::map<uint32_t, std::size_t> instancesByModel;
  // A batch's key is the pair of model id and program id. Instances are summed by model alone, so
  // the map would hide a model split over several programs; the batch count at the end catches
  // that.
  for (const auto& batch : scene.GetQueue().GetBatches())
  {
    EXPECT_NE(batch.first.second, 0u) << "every mesh's program was resolved";
    instancesByModel[batch.first.first] += batch.second.Instances.size();
  }
  const uint32_t sphere =
    Graphics::GraphicsEngine::Get().GetModelManager().GetModel("sphere")->GetId();
  // Five meshes in all: two under id 0, two under the box's id and one sphere.
  EXPECT_EQ(instancesByModel,
            (std::map<uint32_t, std::size_t>{{0u, 2u}, {Box().GetId(), 2u}, {sphere, 1u}}));
  EXPECT_EQ(scene.GetQueue().GetBatches().size(), 3u)
    << "the two box meshes share one batch of the one default program";
}

TEST(Mesh, PickFindsTheNearerMeshOnTheUnrotatedModel)
{
  Scene scene;
  GameObject* near = scene.Add({0, 0, 0}, MeshOf("box"));
  GameObject* far = scene.Add({0, 0, -5}, MeshOf("box"));
  // A ray down -z from z = 10.
  const Math::Vector3D down(0.0f, 0.0f, -1.0f);
  EXPECT_EQ(scene.GetGraphics().PickAlong(Math::Point3D(0, 0, 10), down), near);
  // From z = -3 looking down, the box around the origin is behind the ray, so the one at z = -5 is
  // the first hit although it lost before.
  EXPECT_EQ(scene.GetGraphics().PickAlong(Math::Point3D(0, 0, -3), down), far)
    << "the nearer one lies behind this ray's origin";

  // An eighth turn of the mesh about y would bring its corner nearer;
  // the pick tests the model as the Transform alone places it.
  Mesh& mesh = MeshIn(near);
  mesh.Rotation = Math::Quaternion(Math::Vector3D(0.0f, 1.0f, 0.0f), 45.0f);
  float distance = 0.0f;
  // The argument is the squared distance from the ray to the object's centre, here 0.45 to the
  // side.
  const float centreDistance = 0.45f * 0.45f;
  ASSERT_TRUE(mesh.IntersectRay(distance, centreDistance, Math::Point3D(0.45f, 0, 10), down));
  // The unturned box has its front face at z = 0.5, so a ray from z = 10 travels 9.5. With the
  // turn counted, the surface at x = 0.45 would lie near z = 0.26 and the distance would be about
  // 9.74.
  EXPECT_NEAR(distance, 9.5f, 1e-4f);

  // Scale and offset of the Transform count, in world units.
  Transform& transform = *near->GetComponent<Transform>();
  transform.m_Scale = Math::Vector3D(4.0f, 4.0f, 4.0f);
  transform.m_Offset = Math::Point3D(0.0f, 0.0f, 1.0f);
  ASSERT_TRUE(mesh.IntersectRay(distance, 0.0f, Math::Point3D(0, 0, 10), down));
  // Scaled by 4 the box reaches 2 from its centre, and the offset moves that centre to z = 1, so
  // the face is at 3 and the distance is 10 - 3 = 7. A scaled offset would put the face at 6 and
  // give 4.
  EXPECT_NEAR(distance, 7.0f, 1e-4f);
  // At x = 3 the ray passes beside the box, which now ends at x = 2.
  EXPECT_FALSE(mesh.IntersectRay(distance, 0.0f, Math::Point3D(3, 0, 10), down));
}

TEST(Mesh, RenderFalseHidesFromTheNextUpdateButStillPicks)
{
  Scene scene;
  GameObject* object = scene.Add({0, 0, 0}, MeshOf("box"));
  Mesh& mesh = MeshIn(object);
  scene.Collect();
  ASSERT_EQ(scene.GetQueue().GetBatches().size(), 1u);

  mesh.m_Render = false;
  // The queue reflects the latest Collect only: the batch of the earlier one must be gone, not
  // left over.
  scene.Collect();
  EXPECT_TRUE(scene.GetQueue().GetBatches().empty());
  EXPECT_EQ(scene.GetGraphics().PickAlong(Math::Point3D(0, 0, 10), Math::Vector3D(0, 0, -1)),
            object);

  mesh.m_Render = true;
  scene.Collect();
  EXPECT_EQ(scene.GetQueue().GetBatches().size(), 1u);
}

TEST(BaseGraphicsComponent, TheBaseRayTestAlwaysHitsAtTheCentresDistance)
{
  Scene scene;
  // LoneMesh keeps Mesh's test; the base's own test is reached directly.
  GameObject* object = scene.Add({3, 4, -2}, MeshOf("box"));
  Mesh& mesh = MeshIn(object);
  float distance = 0.0f;
  // Naming the base class switches off virtual dispatch, so the base's test runs and not the one
  // of Mesh.
  EXPECT_TRUE(mesh.BaseGraphicsComponent::IntersectRay(distance, 9.0f, Math::Point3D(0, 4, 10),
                                                       Math::Vector3D(0, 0, -1)));
  // The ray passes 3 beside the centre, given as 9 squared, and runs 12 from z = 10 to z = -2. The
  // result is their sum, 15, not the straight line of about 12.4.
  EXPECT_FLOAT_EQ(distance, 3.0f + 12.0f);
}

TEST(Mesh, RegistrationFollowsTheObjectsLifeAndCopiesStartUnregistered)
{
  Scene scene;
  GameObject* object = scene.Add({0, 0, 0}, MeshOf("box"));
  // A reference to the live container, so the counts below follow each registration and removal.
  const auto& drawables = scene.GetGraphics().GetDrawables();
  // Entries are keyed by the object's id as a signed number. Holding the id in a local also lets
  // the last check run after the object has been destroyed.
  const int32_t id = static_cast<int32_t>(object->GetId());
  ASSERT_EQ(drawables.count(id), 1u);
  Mesh& mesh = MeshIn(object);
  EXPECT_EQ(drawables.at(id).Component, &mesh);
  EXPECT_EQ(mesh.GetTransform(), object->GetComponent<Transform>());

  // The copy brings its model and draw count along, but it belongs to no graphics space until it
  // is initialized itself.
  std::unique_ptr<Component> copy = mesh.Clone();
  Mesh& clone = static_cast<Mesh&>(*copy);
  EXPECT_EQ(clone.GetGraphicsSpace(), nullptr);
  EXPECT_EQ(clone.GetModelId(), mesh.GetModelId());
  EXPECT_EQ(clone.m_DrawCount, mesh.m_DrawCount);
  copy.reset();
  EXPECT_EQ(drawables.at(id).Component, &mesh) << "a dropped copy leaves the original's entry";

  // A second Uninitialize changes nothing, and Initialize puts the entry back under the same id.
  mesh.Uninitialize();
  EXPECT_EQ(drawables.count(id), 0u);
  mesh.Uninitialize();
  EXPECT_EQ(drawables.count(id), 0u);
  mesh.Initialize();
  EXPECT_EQ(drawables.count(id), 1u);
  // The entry is checked after both steps, the request to destroy the object and the collection;
  // mesh and object are not touched any more.
  scene.GetSpace().DestroyObject(object);
  scene.GetSpace().GarbageCollectObjects();
  EXPECT_EQ(drawables.count(id), 0u);
}
