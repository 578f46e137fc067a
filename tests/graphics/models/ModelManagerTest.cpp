// The model manager: built-in shapes and their ids and names, files found
// whatever their letter case, names of the default model, added and removed
// models, and ray tests.
#include "ModelTestSupport.h"

#include "graphics/ModelManager.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <stdexcept>

using namespace ModelTest;
using Graphics::Model;
using Graphics::ModelManager;

namespace
{
void CopyFixture(const std::string& fixture, const std::string& destination)
{
  std::filesystem::copy_file(FixturePath(fixture), destination,
                             std::filesystem::copy_options::overwrite_existing);
}

// A models folder with the fixtures under mixed-case names and a broken file.
class LoadedModels : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CopyFixture("triangle_v2.vbm", m_Folder.Slash() + "Crate.VBM");
    CopyFixture("skinned.vbm", m_Folder.Slash() + "Walker.vbm");
    CopyFixture("idle.vba", m_Folder.Slash() + "Idle.VBA");
    WriteBytes(m_Folder.Slash() + "Aaa_broken.vbm", {'V', 'B', 'M'});
    WriteBytes(m_Folder.Slash() + "notes.txt", {'x'});
    m_Manager.LoadModels(m_Folder.Slash());
  }

  TestSupport::TemporaryFolder m_Folder{"eh-models"};
  CapturedLog m_Log;
  ModelManager m_Manager;
};

void ExpectVertex(const Vertex& v, std::initializer_list<float> position,
                  std::initializer_list<float> uv)
{
  EXPECT_EQ(v.position[0], position.begin()[0]);
  EXPECT_EQ(v.position[1], position.begin()[1]);
  EXPECT_EQ(v.position[2], position.begin()[2]);
  EXPECT_EQ(v.uv[0], uv.begin()[0]);
  EXPECT_EQ(v.uv[1], uv.begin()[1]);
}

std::vector<uint32_t> Triangle(const Model& model, size_t k)
{
  const std::vector<uint32_t>& i = model.GetIndices();
  return {i[3 * k], i[3 * k + 1], i[3 * k + 2]};
}
}

TEST_F(LoadedModels, BuiltInShapesTakeTheFirstIdsAndNames)
{
  Model* box = m_Manager.GetDefaultModel();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetId(), 1u);
  EXPECT_EQ(m_Manager.FindModel("FullScreenQuad")->GetId(), 2u);
  EXPECT_EQ(m_Manager.FindModel("sphere")->GetId(), 3u);
  EXPECT_EQ(m_Manager.FindModel("skybox")->GetId(), 4u);
  EXPECT_EQ(m_Manager.FindModel("default"), box);
  EXPECT_EQ(m_Manager.FindModel("Box"), box);
  EXPECT_EQ(m_Manager.FindModel("LightSphere"), m_Manager.FindModel("sphere"));
  EXPECT_EQ(m_Manager.GetModelNames().count("fullscreenquad"), 1u);
  EXPECT_EQ(m_Manager.GetModelNames().count("FullScreenQuad"), 0u);
  // The list holds everything but the default box, in creation order.
  std::vector<uint32_t> ids;
  for (const auto& model : m_Manager.GetModels())
    ids.push_back(model->GetId());
  EXPECT_EQ(ids, (std::vector<uint32_t>{2, 3, 4, 6, 7}));
  // The skybox is a box of its own.
  EXPECT_NE(m_Manager.FindModel("skybox"), box);
  EXPECT_EQ(m_Manager.FindModel("skybox")->GetIndices(), box->GetIndices());
}

TEST_F(LoadedModels, FilesAreFoundWhateverTheLetterCaseAndBadFilesStillUseTheirIds)
{
  // Files in name order: Aaa_broken.vbm (id 5, fails), Crate.VBM (6), Walker.vbm (7).
  Model* crate = m_Manager.FindModel("CRATE");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->GetId(), 6u);
  EXPECT_EQ(m_Manager.GetModelNames().count("crate"), 1u);
  EXPECT_EQ(crate->GetVertices().size(), 3u);
  Model* walker = m_Manager.FindModel("walker");
  ASSERT_NE(walker, nullptr);
  EXPECT_EQ(walker->GetId(), 7u);
  EXPECT_EQ(walker->GetBones().size(), 3u);
  EXPECT_EQ(walker->GetClips().size(), 2u);
  EXPECT_EQ(walker->GetRootTransform().m[3][1], 2.0f);
  EXPECT_EQ(m_Manager.FindModel("aaa_broken"), nullptr);
  EXPECT_EQ(m_Manager.FindModel("notes"), nullptr);
  EXPECT_NE(m_Log.Text().find("Aaa_broken.vbm"), std::string::npos) << m_Log.Text();

  // Paths that are no readable file register nothing and are reported.
  std::filesystem::create_directory(m_Folder.Slash() + "Folder.vbm");
  EXPECT_EQ(m_Manager.LoadMesh("folder", m_Folder.Slash() + "Folder.vbm"), nullptr);
  EXPECT_EQ(m_Manager.LoadMesh("missing", m_Folder.Slash() + "Missing.vbm"), nullptr);
  EXPECT_EQ(m_Manager.LoadAnimationSet("folder", m_Folder.Slash() + "Folder.vbm"), nullptr);
  EXPECT_EQ(m_Manager.FindModel("folder"), nullptr);
  EXPECT_EQ(m_Manager.GetAnimationSet("folder"), nullptr);
  // Each is named with the system's reason.
  EXPECT_NE(m_Log.Text().find("Cannot read the mesh file \"" + m_Folder.Slash() +
                              "Folder.vbm\": Is a directory"),
            std::string::npos)
    << m_Log.Text();
  EXPECT_NE(m_Log.Text().find("Cannot read the mesh file \"" + m_Folder.Slash() +
                              "Missing.vbm\": No such file or directory"),
            std::string::npos);
  EXPECT_NE(m_Log.Text().find("Cannot read the animation file \"" + m_Folder.Slash() +
                              "Folder.vbm\": Is a directory"),
            std::string::npos);

  const GlobalAnimationSet* idle = m_Manager.GetAnimationSet("IDLE");
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(idle->name, "idle");
  EXPECT_EQ(idle->clips.size(), 1u);
}

TEST_F(LoadedModels, UnknownNamesYieldTheDefaultBoxAndStayMappedToIt)
{
  const size_t names = m_Manager.GetModelNames().size();
  EXPECT_EQ(m_Manager.GetModel("Nowhere"), m_Manager.GetDefaultModel());
  EXPECT_EQ(m_Manager.GetModel(""), m_Manager.GetDefaultModel());
  EXPECT_EQ(m_Manager.GetModelNames().size(), names + 2);
  EXPECT_EQ(m_Manager.GetModel("NOWHERE"), m_Manager.GetDefaultModel());
  EXPECT_EQ(m_Manager.GetModelNames().size(), names + 2);
  EXPECT_EQ(m_Manager.GetModel("Crate"), m_Manager.FindModel("crate"));
}

TEST_F(LoadedModels, AddedModelsReplaceANameAndOnlyTheyAreRemoved)
{
  Model* file = m_Manager.FindModel("crate");
  std::vector<Vertex> vertices(3);
  vertices[1].position[0] = 1.0f;
  vertices[2].position[1] = 1.0f;
  Model* added = m_Manager.AddModel("Crate", vertices, {0, 1, 2});
  EXPECT_EQ(added->GetId(), 8u);
  EXPECT_EQ(m_Manager.GetModel("crate"), added);
  EXPECT_EQ(m_Manager.GetModels().size(), 6u) << "the file's model stays listed";

  // Removing the added name destroys the added model; the file's model stays.
  m_Manager.RemoveModel("CRATE");
  EXPECT_EQ(m_Manager.FindModel("crate"), nullptr);
  EXPECT_EQ(m_Manager.GetModels().size(), 5u);
  EXPECT_EQ(m_Manager.GetModels().back()->GetId(), 7u);
  EXPECT_EQ(m_Manager.GetModels()[3].get(), file);

  // Names that AddModel did not give keep their model.
  m_Manager.GetModel("ghost");
  for (const char* name :
       {"box", "default", "lightsphere", "skybox", "fullscreenquad", "walker", "ghost"})
  {
    SCOPED_TRACE(name);
    Model* before = m_Manager.FindModel(name);
    m_Manager.RemoveModel(name);
    EXPECT_EQ(m_Manager.FindModel(name), before);
  }
  EXPECT_EQ(m_Manager.GetModels().size(), 5u);
  EXPECT_NE(m_Log.Text().find("\"lightsphere\" is not a model made by AddModel"),
            std::string::npos);

  // A name nobody registered.
  try
  {
    m_Manager.RemoveModel("crate");
    ADD_FAILURE() << "no exception";
  }
  catch (const std::out_of_range& error)
  {
    EXPECT_STREQ(error.what(), "invalid map<K, T> key");
  }
}

TEST(ModelShapes, BoxHasFourVerticesAFaceWithTheTableCorners)
{
  ModelManager manager;
  const std::unique_ptr<Model> box = manager.CreateBox(2.0f);
  ASSERT_EQ(box->GetVertices().size(), 24u);
  ASSERT_EQ(box->GetIndices().size(), 36u);
  for (size_t f = 0; f < 6; ++f)
  {
    const uint32_t first = static_cast<uint32_t>(4 * f);
    EXPECT_EQ(Triangle(*box, 2 * f), (std::vector<uint32_t>{first, first + 1, first + 2}));
    EXPECT_EQ(Triangle(*box, 2 * f + 1), (std::vector<uint32_t>{first, first + 2, first + 3}));
  }
  const std::vector<Vertex>& v = box->GetVertices();
  ExpectVertex(v[0], {-1, -1, -1}, {1, 0});
  ExpectVertex(v[2], {1, 1, -1}, {0, 1});
  ExpectVertex(v[4], {-1, -1, 1}, {1, 1});
  ExpectVertex(v[13], {1, -1, -1}, {1, 0});
  ExpectVertex(v[19], {-1, -1, -1}, {1, 1});
  ExpectVertex(v[23], {1, -1, 1}, {1, 1});
  EXPECT_EQ(v[16].normal[0], -1.0f);
  EXPECT_EQ(v[16].tangent[2], -1.0f);
  EXPECT_EQ(v[4].tangent[0], -1.0f);
  for (const Vertex& vertex : v)
    for (uint32_t skin : vertex.skin)
      EXPECT_EQ(skin, 0u);
}

TEST(ModelShapes, SphereHasPolesSeamedRingsAndTrianglesFromTopCapToBottomCap)
{
  ModelManager manager;
  const std::unique_ptr<Model> sphere = manager.CreateSphere(0.5f);
  ASSERT_EQ(sphere->GetVertices().size(), 145u);
  ASSERT_EQ(sphere->GetIndices().size(), 780u);
  const std::vector<Vertex>& v = sphere->GetVertices();
  ExpectVertex(v[0], {0, 0.5f, 0}, {0, 0});
  ExpectVertex(v[144], {0, -0.5f, 0}, {0, 1});
  // Top cap first, then the bands, the bottom cap last.
  EXPECT_EQ(Triangle(*sphere, 0), (std::vector<uint32_t>{0, 2, 1}));
  EXPECT_EQ(Triangle(*sphere, 10), (std::vector<uint32_t>{1, 2, 12}));
  EXPECT_EQ(Triangle(*sphere, 11), (std::vector<uint32_t>{12, 2, 13}));
  EXPECT_EQ(Triangle(*sphere, 259), (std::vector<uint32_t>{144, 142, 143}));
  // Ring 1, slice 0 and slice 10 lie on the same seam with u 0 and 1.
  EXPECT_NEAR(v[1].position[0], v[11].position[0], 1e-6f);
  EXPECT_NEAR(v[1].position[2], v[11].position[2], 1e-6f);
  EXPECT_EQ(v[1].uv[0], 0.0f);
  EXPECT_NEAR(v[11].uv[0], 1.0f, 1e-6f);
  // Every vertex lies on the sphere with its normal pointing out.
  for (const Vertex& vertex : v)
  {
    const float* p = vertex.position;
    EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 0.5f, 1e-5f);
    EXPECT_NEAR(vertex.normal[1], p[1] * 2.0f, 1e-5f);
  }
}

TEST(ModelShapes, FullScreenQuadCoversDeviceCoordinates)
{
  ModelManager manager;
  const std::unique_ptr<Model> quad = manager.CreateFullScreenQuad(2.0f);
  ASSERT_EQ(quad->GetVertices().size(), 4u);
  ExpectVertex(quad->GetVertices()[0], {-1, 1, 0}, {0, 0});
  ExpectVertex(quad->GetVertices()[3], {1, -1, 0}, {1, 1});
  EXPECT_EQ(quad->GetIndices(), (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));
}

TEST(ModelRay, HitsMissesBehindAndDegenerateTriangles)
{
  ModelManager manager;
  manager.LoadModels("/nonexistent-models-folder/");
  Model* box = manager.GetModel("box");
  const Math::Vector3D down(0, -1, 0);
  struct Case
  {
    const char* name;
    Math::Point3D origin;
    Math::Vector3D direction;
    bool hit;
    float distance;
  };
  const Case cases[] = {
    // From above, the top face at y = 0.5 is nearest.
    {"from above", {0.1f, 3, 0.2f}, down, true, 2.5f},
    // A longer direction measures in its own length.
    {"scaled direction", {0.1f, 3, 0.2f}, {0, -2, 0}, true, 1.25f},
    {"miss", {5, 3, 0}, down, false, FLT_MAX},
    // From below pointing away: both faces lie behind the origin and count
    // with negative distances; the smallest, the top face's, is kept.
    {"box behind", {0, -3, 0}, down, true, -3.5f},
    // From the inside both faces count; the one behind is nearer in t.
    {"inside", {0, 0, 0}, down, true, -0.5f},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    float distance = 0.0f;
    EXPECT_EQ(box->RayIntersect(distance, c.origin, c.direction), c.hit);
    EXPECT_FLOAT_EQ(distance, c.distance);
  }

  // A zero-area triangle is never hit, an empty index list neither; a
  // trailing index that makes no triangle is passed over.
  std::vector<Vertex> vertices(4);
  vertices[1].position[0] = 1.0f;
  vertices[2].position[0] = 2.0f;
  vertices[3].position[2] = 1.0f;
  Model* flat = manager.AddModel("flat", vertices, {0, 1, 2});
  float distance = 0.0f;
  EXPECT_FALSE(flat->RayIntersect(distance, Math::Point3D(0.5f, 1, 0), down));
  EXPECT_EQ(distance, FLT_MAX);
  Model* empty = manager.AddModel("empty", vertices, {});
  EXPECT_FALSE(empty->RayIntersect(distance, Math::Point3D(0.1f, 1, 0.1f), down));
  EXPECT_EQ(distance, FLT_MAX);
  Model* partial = manager.AddModel("partial", vertices, {0, 1, 3, 2, 9});
  EXPECT_TRUE(partial->RayIntersect(distance, Math::Point3D(0.1f, 1, 0.1f), down));
  EXPECT_FLOAT_EQ(distance, 1.0f);
}
