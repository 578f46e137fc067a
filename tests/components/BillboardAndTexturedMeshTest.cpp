// Billboards (one point per object, picked by the ray's distance from the
// centre) and textured meshes (drawn one object at a time, always with a
// texture).
#include "MeshTestSupport.h"

#include "components/Billboard.h"
#include "components/TexturedMesh.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/TextureManager.h"
#include "reflection/Data.h"
#include "reflection/TypeOf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Checks the defaults through BindGeometry, then the instance rows, then a copy, all on the same
// billboard, so the later steps see the texture and window set by the earlier ones.
TEST(Billboard, DrawsOnePointWithTheWholeTextureByDefault)
{
  MeshTest::Scene scene;
  GameObject* object = scene.Add({1, 2, 3}, std::make_unique<Billboard>());
  Billboard& billboard = *object->GetComponent<Billboard>();
  EXPECT_EQ(billboard.m_Topology, 1u);
  EXPECT_EQ(billboard.m_DrawMode, 1u);
  EXPECT_EQ(billboard.GetModelId(), 0u);
  billboard.BindGeometry();
  EXPECT_EQ(billboard.m_DrawCount, 1u);
  EXPECT_EQ(billboard.m_UVStart.x, 0.0f);
  EXPECT_EQ(billboard.m_UVStart.y, 0.0f);
  EXPECT_EQ(billboard.m_UVEnd.x, 1.0f);
  EXPECT_EQ(billboard.m_UVEnd.y, 1.0f);

  // The rows: the world matrix as given and the material, no rotation.
  Math::Matrix4x4 world = Math::MatrixTranslation(Math::Point3D(1, 2, 3));
  billboard.Material.SetDiffuseTexture("stone");
  // The translation makes the matrix differ from its transpose, so a transposed world matrix or
  // one turned towards the camera would fail the comparison below.
  const Billboard::InstanceRows rows = billboard.BuildInstanceRows(world);
  MaterialRows material;
  // Packed separately from the same material, so the test follows the material's own layout
  // instead of repeating it.
  billboard.Material.PackRows(material);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(rows.World.m[r][c], world.m[r][c]);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(rows.Material.Rows[r][c], material.Rows[r][c]);

  // A copy carries the window and the material.
  billboard.m_UVStart = Math::Point2D(0.25f, 0.5f);
  std::unique_ptr<Component> copy = billboard.Clone();
  // 0.5 differs from the default of 0, so the copy must have taken the value over.
  EXPECT_EQ(static_cast<Billboard&>(*copy).m_UVStart.y, 0.5f);
  EXPECT_EQ(static_cast<Billboard&>(*copy).Material.GetDiffuseTexture(), "stone");
}

// The squared distance comes in and its root comes out: 4 gives 2 and 0.25 gives 0.5. The second
// case tells a root from a halving, which would also turn 4 into 2.
TEST(Billboard, APickMeasuresTheRaysDistanceFromTheCentre)
{
  Billboard billboard;
  const struct
  {
    float distanceSquared;
    float expected;
  } cases[] = {{0.0f, 0.0f}, {4.0f, 2.0f}, {0.25f, 0.5f}};
  for (const auto& c : cases)
  {
    // No case expects -1, so a result that is left unwritten fails.
    float distance = -1.0f;
    // Origin and direction are the same in each case, so the differing results can only come from
    // the squared distance.
    EXPECT_TRUE(billboard.IntersectRay(distance, c.distanceSquared, {0, 0, -100}, {0, 0, 1}));
    EXPECT_FLOAT_EQ(distance, c.expected);
  }
}

// Puts a plain and a textured mesh on the same model and compares them: the model and the draw
// count agree, and only the model id differs.
TEST(TexturedMesh, EveryTexturedMeshIsDrawnByItself)
{
  MeshTest::Scene scene;
  auto plain = std::make_unique<Mesh>();
  plain->SetModel("box");
  auto textured = std::make_unique<TexturedMesh>();
  textured->SetModel("box");
  GameObject* plainObject = scene.Add({0, 0, 0}, std::move(plain));
  GameObject* texturedObject = scene.Add({0, 0, 0}, std::move(textured));
  const Mesh& mesh = *plainObject->GetComponent<Mesh>();
  const TexturedMesh& texturedMesh = *texturedObject->GetComponent<TexturedMesh>();
  // Checked first, so that the 0 expected of the textured mesh shows a difference between the
  // types and not a model without an id.
  ASSERT_NE(mesh.GetModelId(), 0u);
  EXPECT_EQ(texturedMesh.GetModel(), mesh.GetModel());
  EXPECT_EQ(texturedMesh.GetModelId(), 0u);
  EXPECT_EQ(texturedMesh.m_DrawCount, mesh.m_DrawCount);
}

TEST(TexturedMesh, AlwaysGivesATextureTheMissingOneForUnknownNames)
{
  // The texture manager belongs to the engine, so the engine must exist before the meshes ask for
  // textures; no scene is needed.
  MeshTest::EnsureEngine();
  const Graphics::Texture& missing =
    Graphics::GraphicsEngine::Get().GetTextureManager().GetMissingTexture();
  // A plain mesh gives no texture unless its material is textured; a
  // textured mesh always gives one.
  Mesh plain;
  EXPECT_EQ(plain.GetInstanceTexture(), nullptr);
  for (const char* name : {"", "NoSuchTexture"})
  {
    TexturedMesh textured;
    textured.Material.SetDiffuseTexture(name);
    const Graphics::Texture* texture = textured.GetInstanceTexture();
    ASSERT_NE(texture, nullptr) << name;
    // Compares the shader resource views and not the Texture addresses, so the test does not
    // depend on which Texture object is handed out.
    EXPECT_EQ(texture->GetShaderResourceView(), missing.GetShaderResourceView()) << name;
  }
}

TEST(BillboardAndTexturedMesh, RegistrationsAreVisibleToScriptsAndFiles)
{
  const Meta::Data& billboard = Meta::TypeOf<Billboard>();
  for (const char* member : {"Material", "UVStart", "UVEnd"})
    EXPECT_NE(billboard.GetMember(member), nullptr) << member;
  for (const char* type : {"Billboard", "TexturedMesh"})
  {
    // A component type has to be found in two places: by name in the component registry, and as a
    // property of GameObject, through which a script reaches it.
    EXPECT_NE(Component::FindComponentType(type), nullptr) << type;
    EXPECT_NE(Meta::TypeOf<GameObject>().GetProperty(type), nullptr) << type;
  }
  // Compares the whole list, so an added dependency fails here as well as a missing one.
  EXPECT_EQ(Component::GetDependencies("Billboard"), std::vector<std::string>{"Transform"});
}
