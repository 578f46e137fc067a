// Construct meshes: the share of faces shown, the face counts, the tint of
// newly shown faces and the buffers copies share.
#include "MeshTestSupport.h"

#include "components/ConstructMesh.h"
#include "graphics/Model.h"
#include "reflection/Data.h"
#include "reflection/TypeOf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A construct mesh on the 36-index box, initialised in the scene.
ConstructMesh& BoxMesh(MeshTest::Scene& scene, float filePercent = 0.0f)
{
  auto mesh = std::make_unique<ConstructMesh>();
  // Model and percentage are set before the mesh joins the scene, as they would be for a mesh read
  // from a file.
  mesh->SetModel("box");
  mesh->SetPercent(filePercent);
  GameObject* object = scene.Add({0, 0, 0}, std::move(mesh));
  // The unique_ptr was given away above, so the mesh is fetched back from its object.
  return *object->GetComponent<ConstructMesh>();
}
}

TEST(ConstructMesh, APercentageShowsWholeFacesInIndexOrder)
{
  MeshTest::Scene scene;
  ConstructMesh& mesh = BoxMesh(scene, 0.75f);
  // 36 indices at three per face make 12 faces.
  ASSERT_EQ(mesh.GetTotalFaces(), 12u);
  // A file's share is replaced by none at Initialize.
  EXPECT_EQ(mesh.GetPercent(), 0.0f);
  EXPECT_EQ(mesh.m_DrawCount, 0u);
  EXPECT_EQ(mesh.m_DrawMode, 0u);
  EXPECT_EQ(mesh.GetModelId(), 0u);
  EXPECT_EQ(mesh.GetShader().GetSelection().Vertex, "constructLightVertex");
  EXPECT_EQ(mesh.GetShader().GetSelection().Pixel, "BaseConstructPixel");
  EXPECT_TRUE(mesh.HasVertexBuffer());

  // The share is turned into whole faces, rounded down: 0.1 of 12 is 1.2, so one face and 3
  // indices. A share above 1 is stored as 1, while a negative one is kept as given and shows
  // nothing.
  const struct
  {
    float percent;
    float stored;
    uint32_t indices;
  } cases[] = {{0.5f, 0.5f, 18u}, {2.0f, 1.0f, 36u},  {0.0f, 0.0f, 0u},
               {0.1f, 0.1f, 3u},  {-0.5f, -0.5f, 0u}, {-100.0f, -100.0f, 0u}};
  for (const auto& c : cases)
  {
    mesh.SetPercent(c.percent);
    EXPECT_EQ(mesh.GetPercent(), c.stored) << c.percent;
    EXPECT_EQ(mesh.m_DrawCount, c.indices) << c.percent;
  }
}

// Follows one running count through both limits: 0 stays 0, then 1 + 3 = 4, then 12 at the top,
// then 12 - 1 - 2 = 9.
TEST(ConstructMesh, FaceCountsStopAtTheEnds)
{
  MeshTest::Scene scene;
  ConstructMesh& mesh = BoxMesh(scene);
  mesh.RemFace();
  EXPECT_EQ(mesh.GetShownFaces(), 0u);
  mesh.AddFace();
  mesh.AddFaces(3);
  EXPECT_EQ(mesh.GetShownFaces(), 4u);
  mesh.AddFaces(100);
  EXPECT_EQ(mesh.GetShownFaces(), 12u);
  mesh.AddFace();
  EXPECT_EQ(mesh.GetShownFaces(), 12u);
  mesh.RemFace();
  mesh.RemFaces(2);
  EXPECT_EQ(mesh.GetShownFaces(), 9u);
  // Unsigned 9 - 4000000000 would wrap round to 294967305, so the limit has to be applied before
  // the subtraction.
  mesh.RemFaces(4000000000u);
  EXPECT_EQ(mesh.GetShownFaces(), 0u);
  mesh.SetFaces(5);
  EXPECT_EQ(mesh.m_DrawCount, 15u);
  // Three times this count does not fit in 32 bits, so the faces must be limited to 12 before they
  // become indices.
  mesh.SetFaces(4000000000u);
  EXPECT_EQ(mesh.m_DrawCount, 36u);
  // None of them touches the share.
  EXPECT_EQ(mesh.GetPercent(), 0.0f);
}

TEST(ConstructMesh, CompletingTintsOnlyTheNewlyShownFaces)
{
  MeshTest::Scene scene;
  ConstructMesh& mesh = BoxMesh(scene);
  // A copy and not a reference, because CompleteMesh changes the colours of the mesh's own
  // vertices.
  const std::vector<Vertex> original = mesh.GetOwnVertices();
  ASSERT_GE(original.size(), 18u);
  // A quarter of 12 faces is 3 faces or 9 indices; the second call raises the share to 0.5, which
  // is 6 faces or 18 indices.
  mesh.CompleteMesh(0.25f, Math::Color(1.0f, 0.5f, 0.25f, 1.0f)); // 9 indices
  mesh.CompleteMesh(0.25f, Math::Color(0.0f, 1.0f, 0.0f, 1.0f));  // up to 18
  ASSERT_EQ(mesh.m_DrawCount, 18u);
  // Hiding again changes no colour.
  mesh.CompleteMesh(-0.25f, Math::Color(0.0f, 0.0f, 1.0f, 1.0f));
  EXPECT_EQ(mesh.m_DrawCount, 9u);
  const std::vector<Vertex>& vertices = mesh.GetOwnVertices();
  // Vertex i belongs to drawn index i, so 0 to 8 carry the first tint, 9 to 17 the second, and the
  // rest their original values. The tint is kept in the tangent field, and the positions must stay
  // as they were.
  for (size_t i = 0; i < vertices.size(); ++i)
  {
    const float* expected = original[i].tangent;
    const float first[3] = {1.0f, 0.5f, 0.25f};
    const float second[3] = {0.0f, 1.0f, 0.0f};
    if (i < 9)
      expected = first;
    else if (i < 18)
      expected = second;
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(vertices[i].tangent[k], expected[k]) << i;
    EXPECT_EQ(vertices[i].position[0], original[i].position[0]) << i;
  }
}

TEST(ConstructMesh, ACopySharesTheBuffersAndScriptsReachTheCounts)
{
  MeshTest::Scene scene;
  ConstructMesh& mesh = BoxMesh(scene);
  std::unique_ptr<Component> copy = mesh.Clone();
  // The copy has not been added to a scene, so its buffer can only come from the original.
  EXPECT_TRUE(static_cast<ConstructMesh&>(*copy).HasVertexBuffer());
  EXPECT_EQ(static_cast<ConstructMesh&>(*copy).GetOwnVertices().size(),
            mesh.GetOwnVertices().size());

  const Meta::Data& record = Meta::TypeOf<ConstructMesh>();
  EXPECT_NE(record.GetProperty("Percent"), nullptr);
  for (const char* method : {"CompleteMesh", "AddFace", "RemFace", "AddFaces", "RemFaces",
                             "SetFaces", "GetTotalFaces", "GetShownFaces", "SetPercent"})
    EXPECT_NE(record.GetMethod(method), nullptr) << method;
  EXPECT_NE(Meta::TypeOf<GameObject>().GetProperty("ConstructMesh"), nullptr);
  EXPECT_EQ(Component::GetDependencies("ConstructMesh"), std::vector<std::string>{"Transform"});
}
