// Meshes and lights in the renderer's frame, read back from the picture: a
// cube mesh is drawn, meshes of one model share an instanced draw while
// meshes drawn alone need one draw each, meshes of one model with different
// textures each show their own, textured meshes and billboards show their
// textures, and a light brightens what lies near it; a skinned mesh is drawn
// where its posed bones put it.
#include "MeshTestSupport.h"

#include "components/Billboard.h"
#include "components/Camera.h"
#include "components/Light.h"
#include "components/Mesh.h"
#include "components/SkinnedMesh.h"
#include "components/TexturedMesh.h"
#include "graphics/DeferredRenderer.h"
#include "graphics/GeometryStage.h"
#include "graphics/GlobalShaderVariables.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/LightManagerSource.h"
#include "graphics/RenderLists.h"
#include "graphics/TextureManager.h"
#include "math/Matrix4x4.h"
#include "platform/PngFile.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"
#include "platform/gpu/SwapChain.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
namespace Gpu = Platform::Gpu;

struct Rgba
{
  uint8_t r = 0, g = 0, b = 0, a = 0;
  int Sum() const { return r + g + b; }
};

// A mesh drawn by itself (model id 0), as meshes that bind their own
// texture are.
class LoneMesh : public Mesh
{
public:
  uint32_t GetModelId() const override { return 0; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<LoneMesh>(*this); }
};

template <class M = Mesh>
std::unique_ptr<M> MeshOf(const std::string& model, const Math::Color& diffuse)
{
  auto mesh = std::make_unique<M>();
  mesh->SetModel(model);
  mesh->Material.Diffuse = diffuse;
  return mesh;
}

class MeshFrame : public ::testing::Test
{
protected:
  MeshFrame() : m_Scene(true) {}

  void SetUp() override
  {
    Graphics::GraphicsEngine& engine = Graphics::GraphicsEngine::Get();
    ASSERT_TRUE(engine.GetDevice()) << "no device";
    m_Ambient = engine.GetGlobalShaderVariables().GetGlobalAmbient();
    engine.GetGlobalShaderVariables().SetGlobalAmbient(Math::Color(0.3f, 0.3f, 0.3f, 1.0f));
  }
  void TearDown() override
  {
    Graphics::GraphicsEngine::Get().GetGlobalShaderVariables().SetGlobalAmbient(m_Ambient);
  }

  // The space's update and one frame of the renderer seen from (0, 0, 10)
  // towards the origin; the back buffer read back.
  std::vector<Rgba> Render()
  {
    const Math::Point3D eye(0.0f, 0.0f, 10.0f);
    return RenderFrom(Math::MatrixLookAt(eye, Math::Point3D(), Math::Vector3D(0.0f, 1.0f, 0.0f)),
                      eye, Math::Vector3D(0.0f, 0.0f, -1.0f));
  }

  // The same seen through the given view matrix from `eye` along `view`.
  std::vector<Rgba> RenderFrom(const Math::Matrix4x4& viewMatrix, const Math::Point3D& eye,
                               const Math::Vector3D& view)
  {
    Graphics::GraphicsEngine& engine = Graphics::GraphicsEngine::Get();
    Graphics::GlobalShaderVariables& globals = engine.GetGlobalShaderVariables();
    globals.SetCamera(viewMatrix, eye, view);
    m_Scene.GetGraphics().Update(0.016f);
    globals.Update(0.0f);
    Graphics::RenderQueue& queue = engine.GetRenderQueue();
    queue.Collect(globals.GetViewPerspective(), eye);
    Graphics::FrameLists lists;
    lists.Batches = &queue.GetBatches();
    lists.Forward = &queue.GetForwardList();
    lists.Particles = &queue.GetParticles();
    lists.DrawDebug = [] {};
    Graphics::LightManagerSource lights(engine.GetLightManager());
    engine.GetRenderer().GetGeometryStage().ClearDrawLog();
    engine.GetRenderer().Render(lists, &lights, engine.GetBackBuffer());
    std::vector<Rgba> pixels = ReadBack(engine.GetSwapChain()->GetBuffer(0));
    // The picture fills the window's part of the back buffer.
    m_Width = engine.GetWindowWidth();
    m_Height = engine.GetWindowHeight();
    return pixels;
  }

  std::vector<Rgba> ReadBack(const Gpu::Texture2DPtr& texture)
  {
    Graphics::GraphicsEngine& engine = Graphics::GraphicsEngine::Get();
    if (!texture)
    {
      ADD_FAILURE() << "no back buffer";
      return {};
    }
    Gpu::Texture2DDesc desc = texture->GetDesc();
    m_RowLength = desc.Width;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.BindFlags = 0;
    desc.MiscFlags = 0;
    desc.Usage = Gpu::Usage::Staging;
    desc.CPUAccessFlags = Gpu::CpuAccess::Read;
    Gpu::Texture2DPtr staging = engine.GetDevice()->CreateTexture2D(desc, nullptr);
    std::vector<Rgba> pixels(size_t(desc.Width) * desc.Height);
    if (!staging)
    {
      ADD_FAILURE() << "no staging texture";
      return pixels;
    }
    Gpu::DeviceContext& context = *engine.GetDeviceContext();
    context.CopySubresourceRegion(staging, 0, 0, 0, 0, texture, 0, nullptr);
    Gpu::MappedSubresource mapped;
    if (!context.Map(staging, 0, Gpu::MapType::Read, 0, &mapped))
    {
      ADD_FAILURE() << "cannot map the staging texture";
      return pixels;
    }
    for (uint32_t y = 0; y < desc.Height; ++y)
      std::memcpy(&pixels[size_t(y) * desc.Width],
                  static_cast<const uint8_t*>(mapped.pData) + y * mapped.RowPitch, desc.Width * 4);
    context.Unmap(staging, 0);
    return pixels;
  }

  // The pixel where a world point appears.
  Rgba At(const std::vector<Rgba>& pixels, const Math::Point3D& world) const
  {
    const Math::Point3D clip = Math::MatrixTransformPoint(
      Graphics::GraphicsEngine::Get().GetGlobalShaderVariables().GetViewPerspective(), world);
    const uint32_t x = static_cast<uint32_t>((clip.x * 0.5f + 0.5f) * m_Width);
    const uint32_t y = static_cast<uint32_t>((0.5f - clip.y * 0.5f) * m_Height);
    if (x >= m_Width || y >= m_Height)
    {
      ADD_FAILURE() << "off the picture";
      return {};
    }
    return pixels[size_t(y) * m_RowLength + x];
  }

  // A 4x4 picture in the texture manager under `name`, the colour of each
  // texel given by its column and row.
  void LoadPicture(const std::string& name, const std::function<Rgba(int, int)>& texel)
  {
    const TestSupport::TemporaryFolder folder("eh-mesh-textures");
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
      {
        const Rgba colour = texel(x, y);
        pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
      }
    const std::string path = folder / (name + ".png");
    ASSERT_TRUE(Platform::WritePng(path, 4, 4, pixels.data()));
    Graphics::GraphicsEngine::Get().GetTextureManager().LoadTextureFormFile(name, path);
  }
  void LoadPlainPicture(const std::string& name, const Rgba& colour)
  {
    LoadPicture(name, [colour](int, int) { return colour; });
  }

  std::vector<uint32_t> DrawnInstances() const
  {
    std::vector<uint32_t> draws;
    for (const Graphics::InstanceDraw& draw :
         Graphics::GraphicsEngine::Get().GetRenderer().GetGeometryStage().GetDrawLog())
      draws.push_back(draw.Instances);
    return draws;
  }

  MeshTest::Scene m_Scene;
  Math::Color m_Ambient;
  uint32_t m_Width = 0;
  uint32_t m_Height = 0;
  uint32_t m_RowLength = 0;
};
}

TEST_F(MeshFrame, ACubeMeshIsDrawnInItsMaterialsColour)
{
  const std::vector<Rgba> empty = Render();
  const Math::Point3D centre(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(At(empty, centre).Sum(), 0) << "nothing is drawn yet";

  m_Scene.Add(centre, MeshOf("box", Math::Color(1.0f, 0.0f, 0.0f, 1.0f)));
  const std::vector<Rgba> drawn = Render();
  const Rgba cube = At(drawn, centre);
  EXPECT_GT(cube.r, 40) << "the red cube under the ambient light";
  EXPECT_LT(cube.g, cube.r / 4);
  EXPECT_LT(cube.b, cube.r / 4);
  EXPECT_EQ(At(drawn, Math::Point3D(2.0f, 0.0f, 0.0f)).Sum(), 0) << "beside the cube";
  EXPECT_EQ(DrawnInstances(), std::vector<uint32_t>{1});
}

TEST_F(MeshFrame, ACameraLookingStraightDownShowsTheOriginAtTheCentre)
{
  // A red box at the origin and a green one beside it, seen by a camera
  // component at (0, 10, 0) looking along (0, -1, 0), its up vector.
  m_Scene.Add(Math::Point3D(), MeshOf("box", Math::Color(1.0f, 0.0f, 0.0f, 1.0f)));
  m_Scene.Add(Math::Point3D(3.0f, 0.0f, 0.0f), MeshOf("box", Math::Color(0.0f, 1.0f, 0.0f, 1.0f)));
  const Math::Point3D eye(0.0f, 10.0f, 0.0f);
  GameObject* object = m_Scene.Add(eye, std::make_unique<Camera>(), [](GameObject& o) {
    o.GetComponent<Camera>()->m_ViewVector = Math::Vector3D(0.0f, -1.0f, 0.0f);
  });
  Camera& camera = *object->GetComponent<Camera>();
  camera.UpdateView();
  const std::vector<Rgba> pixels = RenderFrom(camera.m_ViewMatrix, eye, camera.GetViewVector());

  const Rgba centre = pixels[size_t(m_Height / 2) * m_RowLength + m_Width / 2];
  EXPECT_GT(centre.r, 40) << "the red box in the middle of the picture";
  EXPECT_LT(centre.g, centre.r / 4);
  const Rgba beside = At(pixels, Math::Point3D(3.0f, 0.5f, 0.0f));
  EXPECT_GT(beside.g, 40) << "the green box off the centre";
  EXPECT_EQ(pixels[0].Sum(), 0) << "the corner shows nothing";
}

TEST_F(MeshFrame, MeshesOfOneModelShareOneInstancedDrawAndLoneMeshesDrawOneByOne)
{
  const struct
  {
    Math::Point3D at;
    Math::Color colour;
  } boxes[] = {{{-2.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 1.0f}},
               {{2.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 1.0f}}};
  for (const auto& box : boxes)
    m_Scene.Add(box.at, MeshOf("box", box.colour));
  std::vector<Rgba> pixels = Render();
  EXPECT_EQ(DrawnInstances(), std::vector<uint32_t>{2}) << "one draw of two instances";
  // Each instance has its own material rows.
  EXPECT_GT(At(pixels, boxes[0].at).g, 40);
  EXPECT_EQ(At(pixels, boxes[0].at).b, 0);
  EXPECT_GT(At(pixels, boxes[1].at).b, 40);
  EXPECT_EQ(At(pixels, boxes[1].at).g, 0);

  const Math::Point3D lone[] = {{-2.0f, -1.5f, 0.0f}, {2.0f, -1.5f, 0.0f}};
  for (const Math::Point3D& at : lone)
    m_Scene.Add(at, MeshOf<LoneMesh>("box", Math::Color(1.0f, 1.0f, 0.0f, 1.0f)));
  pixels = Render();
  std::vector<uint32_t> draws = DrawnInstances();
  std::sort(draws.begin(), draws.end());
  EXPECT_EQ(draws, (std::vector<uint32_t>{1, 1, 2})) << "each lone mesh is a draw of its own";
  for (const Math::Point3D& at : lone)
    EXPECT_GT(At(pixels, at).r, 40);
}

TEST_F(MeshFrame, MeshesOfOneModelWithDifferentTexturesEachShowTheirOwn)
{
  LoadPlainPicture("meshframered", {255, 0, 0, 255});
  LoadPlainPicture("meshframeblue", {0, 0, 255, 255});

  const Math::Point3D places[] = {{-2.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}};
  std::vector<Mesh*> meshes;
  for (const Math::Point3D& at : places)
  {
    auto mesh = MeshOf("box", Math::Color(1.0f, 1.0f, 1.0f, 1.0f));
    meshes.push_back(mesh.get());
    m_Scene.Add(at, std::move(mesh));
  }
  // Collected red, blue, red: the red ones share a draw.
  meshes[0]->Material.SetDiffuseTexture("MeshFrameRed");
  meshes[1]->Material.SetDiffuseTexture("MeshFrameBlue");
  meshes[2]->Material.SetDiffuseTexture("MeshFrameRed");
  std::vector<Rgba> pixels = Render();
  std::vector<uint32_t> draws = DrawnInstances();
  std::sort(draws.begin(), draws.end());
  EXPECT_EQ(draws, (std::vector<uint32_t>{1, 2})) << "one draw for each texture";
  for (const Math::Point3D& at : {places[0], places[2]})
  {
    EXPECT_GT(At(pixels, at).r, 40) << "red at " << at.x << ", " << at.y;
    EXPECT_EQ(At(pixels, at).b, 0);
  }
  EXPECT_GT(At(pixels, places[1]).b, 40) << "the blue texture's mesh";
  EXPECT_EQ(At(pixels, places[1]).r, 0);

  // One texture for all: a single instanced draw.
  meshes[1]->Material.SetDiffuseTexture("MeshFrameRed");
  pixels = Render();
  EXPECT_EQ(DrawnInstances(), std::vector<uint32_t>{3});
  EXPECT_GT(At(pixels, places[1]).r, 40);
  EXPECT_EQ(At(pixels, places[1]).b, 0);
}

TEST_F(MeshFrame, TexturedMeshesShowTheirOwnTexturesInADrawEach)
{
  LoadPlainPicture("texturedred", {255, 0, 0, 255});
  LoadPlainPicture("texturedblue", {0, 0, 255, 255});
  const struct
  {
    Math::Point3D at;
    const char* texture;
  } meshes[] = {{{-2.0f, 0.0f, 0.0f}, "TexturedRed"}, {{2.0f, 0.0f, 0.0f}, "TexturedBlue"}};
  for (const auto& mesh : meshes)
  {
    auto textured = MeshOf<TexturedMesh>("box", Math::Color(1.0f, 1.0f, 1.0f, 1.0f));
    textured->Material.SetDiffuseTexture(mesh.texture);
    m_Scene.Add(mesh.at, std::move(textured));
  }
  const std::vector<Rgba> pixels = Render();
  EXPECT_EQ(DrawnInstances(), (std::vector<uint32_t>{1, 1})) << "one draw for each textured mesh";
  EXPECT_GT(At(pixels, meshes[0].at).r, 40);
  EXPECT_EQ(At(pixels, meshes[0].at).b, 0);
  EXPECT_GT(At(pixels, meshes[1].at).b, 40);
  EXPECT_EQ(At(pixels, meshes[1].at).r, 0);
}

TEST_F(MeshFrame, ABillboardShowsItsTextureWindowFacingTheCamera)
{
  // Red above blue; the left column is transparent.
  LoadPicture("billboardhalves", [](int x, int y) {
    if (x == 0)
      return Rgba{0, 0, 0, 0};
    return y < 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
  });
  auto made = std::make_unique<Billboard>();
  made->m_Shader.SetVertex("BillboardVertex");
  made->m_Shader.SetGeometry("BillboardGeometry");
  made->m_Shader.SetPixel("BillboardPixel");
  made->Material.Diffuse = Math::Color(1.0f, 1.0f, 1.0f, 1.0f);
  made->Material.SetDiffuseTexture("BillboardHalves");
  GameObject* object = m_Scene.Add({0.0f, 0.0f, 0.0f}, std::move(made));
  Transform& transform = *object->GetComponent<Transform>();
  // A 2 x 2 square, turned away from the camera: it faces the camera anyway.
  transform.m_Scale = Math::Vector3D(2.0f, 2.0f, 1.0f);
  transform.m_Rotation = Math::Quaternion(0.0f, 0.3826834f, 0.0f, 0.9238795f);
  const Math::Point3D top(0.5f, 0.5f, 0.0f);
  const Math::Point3D bottom(0.5f, -0.5f, 0.0f);
  const Math::Point3D leftColumn(-0.75f, 0.5f, 0.0f);

  std::vector<Rgba> pixels = Render();
  EXPECT_EQ(DrawnInstances(), std::vector<uint32_t>{1}) << "one point, one instance";
  EXPECT_GT(At(pixels, top).r, 40) << "the picture's upper half at the top";
  EXPECT_EQ(At(pixels, top).b, 0);
  EXPECT_GT(At(pixels, bottom).b, 40) << "its lower half at the bottom";
  EXPECT_EQ(At(pixels, bottom).r, 0);
  EXPECT_EQ(At(pixels, leftColumn).Sum(), 0) << "transparent texels are cut out";
  EXPECT_EQ(At(pixels, Math::Point3D(1.5f, 0.0f, 0.0f)).Sum(), 0) << "beside the square";

  // The window of the picture's lower half fills the whole square.
  Billboard& billboard = *object->GetComponent<Billboard>();
  billboard.m_UVStart = Math::Point2D(0.0f, 0.5f);
  billboard.m_UVEnd = Math::Point2D(1.0f, 1.0f);
  pixels = Render();
  EXPECT_GT(At(pixels, top).b, 40);
  EXPECT_EQ(At(pixels, top).r, 0);
  EXPECT_GT(At(pixels, bottom).b, 40);

  // A second billboard with the default stages still makes a draw of its own.
  m_Scene.Add({3.0f, 0.0f, 0.0f}, std::make_unique<Billboard>());
  Render();
  EXPECT_EQ(DrawnInstances(), (std::vector<uint32_t>{1, 1}));
}

TEST_F(MeshFrame, ALightObjectBrightensThePixelsNearIt)
{
  // A wide floor facing the camera, lit only by the ambient light.
  GameObject* floor = m_Scene.Add({0.0f, 0.0f, -1.0f}, MeshOf("box", {0.8f, 0.8f, 0.8f, 1.0f}));
  floor->GetComponent<Transform>()->m_Scale = Math::Vector3D(12.0f, 8.0f, 0.5f);
  const Math::Point3D nearLight(-3.0f, 0.0f, -0.75f);
  const Math::Point3D farAway(3.5f, 0.0f, -0.75f);
  const std::vector<Rgba> before = Render();
  EXPECT_NEAR(At(before, nearLight).Sum(), At(before, farAway).Sum(), 6)
    << "evenly lit by the ambient light";

  auto light = std::make_unique<Light>();
  light->SetLightType(LightType::Point);
  light->SetDiffuse(Math::Color(1.0f, 1.0f, 1.0f, 1.0f));
  light->SetRange(3.0f);
  light->SetAttenuation(Math::Vector3D(1.0f, 0.0f, 0.0f));
  m_Scene.Add({-3.0f, 0.0f, 1.0f}, std::move(light));
  const std::vector<Rgba> after = Render();
  EXPECT_GT(At(after, nearLight).Sum(), At(before, nearLight).Sum() + 60);
  EXPECT_NEAR(At(after, farAway).Sum(), At(before, farAway).Sum(), 6) << "out of the light's range";
}

TEST_F(MeshFrame, ASkinnedMeshIsDrawnWhereItsPosedBonesPutIt)
{
  // The sample tendril: a column 0.16 wide and one unit high whose top
  // vertices follow its last bone alone; twice as large here.
  const float scale = 2.0f;
  GameObject* object =
    m_Scene.Add({0.0f, 0.0f, 0.0f}, MeshOf<SkinnedMesh>("Tendril", {1.0f, 0.0f, 0.0f, 1.0f}));
  object->GetComponent<Transform>()->m_Scale = Math::Vector3D(scale, scale, scale);
  SkinnedMesh& mesh = *object->GetComponent<SkinnedMesh>();
  ASSERT_EQ(mesh.GetBones().size(), 4u);
  EXPECT_EQ(mesh.GetShaderSelection().Vertex, "SkinnedVertex");

  const float front = 0.08f * scale;
  const Math::Point3D foot(0.0f, 0.1f * scale, front);
  const Math::Point3D top(0.0f, 0.975f * scale, front);
  // Where the top moves to when the last bone moves one unit along x:
  // vertices at 0.75 follow it half, those at 1.0 wholly.
  const Math::Point3D movedTop(0.95f * scale, 0.975f * scale, front);

  const std::vector<Rgba> rest = Render();
  EXPECT_GT(At(rest, foot).r, 40) << "the column in its bind pose";
  EXPECT_GT(At(rest, top).r, 40);
  EXPECT_EQ(At(rest, movedTop).Sum(), 0);

  Bone& last = mesh.GetBones().back();
  // Its skinning matrix (inverse bind times global) becomes a move by one
  // unit along x.
  last.m_GlobalMatrix =
    Math::MatrixMultiply(Math::MatrixInverse(last.m_InverseBindMatrix),
                         Math::MatrixTranslation(Math::Point3D(1.0f, 0.0f, 0.0f)));
  const std::vector<Rgba> posed = Render();
  EXPECT_GT(At(posed, foot).r, 40) << "the foot stays with its own bones";
  EXPECT_EQ(At(posed, top).Sum(), 0) << "the top has left its rest place";
  EXPECT_GT(At(posed, movedTop).r, 40) << "the top is drawn where the moved bone puts it";
  EXPECT_EQ(DrawnInstances(), std::vector<uint32_t>{1});

  // A second tendril of the same model does not fit behind the first one's
  // rows in the instance buffer: it is drawn by a draw of its own.
  const Math::Point3D otherPlace(-2.0f, 0.0f, 0.0f);
  GameObject* other =
    m_Scene.Add(otherPlace, MeshOf<SkinnedMesh>("Tendril", {0.0f, 0.0f, 1.0f, 1.0f}));
  other->GetComponent<Transform>()->m_Scale = Math::Vector3D(scale, scale, scale);
  const std::vector<Rgba> both = Render();
  EXPECT_EQ(DrawnInstances(), (std::vector<uint32_t>{1, 1}));
  EXPECT_GT(At(both, movedTop).r, 40);
  const Rgba second = At(both, Math::Point3D(otherPlace.x, top.y, front));
  EXPECT_GT(second.b, 40) << "the second tendril, in its own colour and rest pose";
  EXPECT_EQ(second.r, 0);
}
