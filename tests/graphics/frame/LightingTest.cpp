// The lit frame read back: a box lit by a point light, the two lighting
// paths against each other, and a frame whose lighting shader is broken.
#include "FrameTestSupport.h"

#include "graphics/Model.h"
#include "graphics/ModelShapes.h"
#include "graphics/ShaderProgram.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace FrameTest
{
namespace
{
int Brightness(const Rgba& pixel)
{
  return pixel.r + pixel.g + pixel.b;
}

// A box of edge 1 at the origin, filed as the only deferred batch.
struct BoxScene
{
  BoxScene(Graphics::Model* box, Graphics::ShaderProgram* program)
    : drawable(box, program, Math::Color(1.0f, 1.0f, 1.0f, 1.0f))
  {
    Graphics::DeferredBatch& batch = batches[{box->GetId(), program->GetId()}];
    batch.ModelId = box->GetId();
    batch.Instances.push_back({Math::Matrix4x4(), &drawable});
    lists.Batches = &batches;
  }
  TestDrawable drawable;
  Graphics::BatchMap batches;
  Graphics::FrameLists lists;
};
}

using LitFrame = FrameFixture;

TEST_F(LitFrame, PointLightBrightensTheBoxCentreAndTheCornerKeepsTheClearColour)
{
  MakeRenderer(true, false);
  ASSERT_TRUE(GeometryProgram()->IsValid()) << m_Printed;
  BoxScene scene(Box(), GeometryProgram());

  TestLights none(*m_Globals, kSize, kSize);
  RenderFrame(scene.lists, &none);
  const std::vector<Rgba> ambient = ReadBackBuffer();

  TestLights lights(*m_Globals, kSize, kSize);
  lights.AddPoint(0.0f, 0.0f, 2.0f, 10.0f);
  RenderFrame(scene.lists, &lights);
  const std::vector<Rgba> lit = ReadBackBuffer();

  const Rgba centre = At(lit, kSize / 2, kSize / 2);
  EXPECT_GT(Brightness(At(ambient, kSize / 2, kSize / 2)), 0) << "ambient light shows the box";
  EXPECT_GT(Brightness(centre), Brightness(At(ambient, kSize / 2, kSize / 2)) + 150);
  const Rgba corner = At(lit, 0, 0);
  EXPECT_EQ(corner.r, 0);
  EXPECT_EQ(corner.g, 0);
  EXPECT_EQ(corner.b, 0);
}

TEST_F(LitFrame, LightVolumesMatchTheComputePathOutsideAndInsideTheLightSphere)
{
  // The volumes test the scene's depth: pixels outside a sphere and, under a
  // directional light, pixels where nothing was drawn are skipped, which
  // must leave the same picture as the compute path.
  enum class Volume
  {
    Outside,
    Inside,
    FullScreen
  };
  struct Case
  {
    const char* name;
    Math::Point3D eye;
    Math::Point3D light;
    float range;
    Volume volume;
    bool reachesBox;
  };
  const Math::Point3D beside(0.3f, 0.4f, 1.2f);
  const Case cases[] = {
    {"camera outside the sphere", Math::Point3D(0.0f, 0.0f, 3.0f), beside, 1.5f, Volume::Outside,
     true},
    {"camera inside the sphere", Math::Point3D(0.0f, 0.0f, 3.0f), beside, 6.0f, Volume::Inside,
     true},
    {"camera looking from the side", Math::Point3D(2.0f, 1.0f, 2.0f), beside, 1.5f, Volume::Outside,
     true},
    // 1.868 from the light: beyond its range, within the sphere drawn for it.
    {"camera just beyond the light's range", Math::Point3D(0.0f, 0.0f, 3.0f), beside, 1.84f,
     Volume::Outside, true},
    {"light between the camera and the box, short of it", Math::Point3D(0.0f, 0.0f, 3.0f),
     Math::Point3D(0.0f, 0.0f, 1.6f), 0.8f, Volume::Outside, false},
    {"directional light", Math::Point3D(2.0f, 1.0f, 2.0f), beside, 1.0f, Volume::FullScreen, true},
  };
  // The renderers publish their G-buffers under the same global names, so
  // each path renders every case before the other path is made.
  std::vector<std::vector<Rgba>> pictures[2];
  for (const bool compute : {true, false})
  {
    MakeRenderer(compute, false);
    BoxScene scene(Box(), GeometryProgram());
    for (const Case& c : cases)
    {
      LookAt(c.eye);
      TestLights lights(*m_Globals, kSize, kSize);
      Graphics::LightRecord& light = lights.AddPoint(c.light.x, c.light.y, c.light.z, c.range);
      if (c.volume == Volume::FullScreen)
        light.Type = Graphics::LightingStage::kDirection;
      RenderFrame(scene.lists, &lights);
      pictures[compute ? 0 : 1].push_back(ReadBackBuffer());

      Graphics::LightingStage sorter;
      sorter.SortVolumes(lights.m_Records, m_Globals->GetViewPerspective(), c.eye);
      EXPECT_EQ(sorter.GetInsideList().size(), c.volume == Volume::Inside ? 1u : 0u) << c.name;
      EXPECT_EQ(sorter.GetOutsideList().size(), c.volume == Volume::Outside ? 1u : 0u) << c.name;
      EXPECT_EQ(sorter.GetFullScreenList().size(), c.volume == Volume::FullScreen ? 1u : 0u)
        << c.name;
    }
  }

  for (size_t i = 0; i < std::size(cases); ++i)
  {
    SCOPED_TRACE(cases[i].name);
    const std::vector<Rgba>& byCompute = pictures[0][i];
    const std::vector<Rgba>& byVolumes = pictures[1][i];
    int worst = 0;
    int lit = 0;
    for (size_t p = 0; p < byCompute.size(); ++p)
    {
      worst = std::max({worst, std::abs(byCompute[p].r - byVolumes[p].r),
                        std::abs(byCompute[p].g - byVolumes[p].g),
                        std::abs(byCompute[p].b - byVolumes[p].b)});
      lit += Brightness(byCompute[p]) > 90 ? 1 : 0;
    }
    EXPECT_LE(worst, 6);
    if (cases[i].reachesBox)
      EXPECT_GT(lit, 50) << "the light reaches the box";
    else
      EXPECT_EQ(lit, 0) << "the light stops short of the box";
    EXPECT_EQ(Brightness(At(byVolumes, 0, 0)), 0) << "nothing drawn, nothing lit";
  }
}

TEST(LightSphere, ScaledForItsLightItsFacetsStayBeyondTheLightsRange)
{
  // The sphere drawn for a light of range 1: every point of its facets lies
  // beyond the range, so a surface the depth test puts outside the sphere is
  // out of the light's reach.  The nearest point of a triangle to the centre
  // is at least the distance of its plane.
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  Graphics::ModelShapes::Sphere(Graphics::LightingStage::kVolumeScale, vertices, indices);
  ASSERT_EQ(indices.size() % 3, 0u);
  const auto corner = [&](size_t i) {
    const float* p = vertices[indices[i]].position;
    return Math::Vector3D(p[0], p[1], p[2]);
  };
  float nearest = 1e9f;
  for (size_t i = 0; i < indices.size(); i += 3)
  {
    const Math::Vector3D a = corner(i);
    Math::Vector3D normal = (corner(i + 1) - a).CrossProduct(corner(i + 2) - a);
    if (normal.Length() == 0.0f)
      continue;
    normal.Normalize();
    nearest = std::min(nearest, std::abs(normal.DotProduct(a)));
  }
  EXPECT_GT(nearest, 1.002f);
  EXPECT_LT(nearest, 1.02f) << "not much larger than needed: every pixel it covers costs";
}

TEST_F(LitFrame, ABrokenLightingShaderStillPresentsAFrame)
{
  WriteShader("Lighting/LightCompute.hlsl",
              "__ShaderDesc\n{ Type Compute EntryPoint main }\nthis is not HLSL\n");
  MakeRenderer(true, false);
  EXPECT_FALSE(m_Renderer->GetLightingStage().GetProgram()->IsValid());
  BoxScene scene(Box(), GeometryProgram());
  TestLights lights(*m_Globals, kSize, kSize);
  lights.AddPoint(0.0f, 0.0f, 2.0f, 10.0f);

  FillTarget(m_BackBuffer, {255, 0, 255, 255});
  RenderFrame(scene.lists, &lights);
  const std::vector<Rgba> pixels = ReadBackBuffer();
  // The final scaling drew the (unlit) light target over the whole back buffer.
  for (const Rgba& pixel :
       {At(pixels, 0, 0), At(pixels, kSize / 2, kSize / 2), At(pixels, kSize - 1, kSize - 1)})
  {
    EXPECT_EQ(pixel.r, 0);
    EXPECT_EQ(pixel.b, 0);
    EXPECT_EQ(pixel.a, 255);
  }
}

TEST(LightingDispatch, PartialTilesCountAsWholeOnes)
{
  struct Case
  {
    uint32_t width, height, groupsX, groupsY;
  };
  for (const Case& c :
       {Case{1366, 786, 86, 50}, Case{800, 600, 50, 38}, Case{1024, 576, 64, 36}, Case{1, 1, 1, 1}})
  {
    uint32_t x = 0;
    uint32_t y = 0;
    Graphics::LightingStage::DispatchSize(c.width, c.height, x, y);
    EXPECT_EQ(x, c.groupsX) << c.width;
    EXPECT_EQ(y, c.groupsY) << c.height;
  }
}
}

namespace FrameTest
{
TEST_F(LitFrame, WithoutItsFinalPassTheFrameIsBlackNotTheLastPicture)
{
  WriteShader("Post/UpScale.hlsl", "__ShaderDesc\n{ Type Pixel EntryPoint main }\nnot a shader\n");
  MakeRenderer(true, true);
  FillTarget(m_BackBuffer, {255, 0, 255, 255});
  TestLights lights(*m_Globals, kSize, kSize);
  lights.AddPoint(0.0f, 0.0f, 2.0f, 10.0f);
  const Graphics::FrameLists nothing;
  RenderFrame(nothing, &lights);
  const Rgba centre = At(ReadBackBuffer(), kSize / 2, kSize / 2);
  EXPECT_EQ(centre.r, 0);
  EXPECT_EQ(centre.b, 0);
  EXPECT_EQ(centre.a, 255);
}
}

namespace FrameTest
{
TEST_F(LitFrame, AFrameWithNothingToDrawAndNoLightsIsBlack)
{
  MakeRenderer(true, true);
  // A lit frame first, so that the light target holds a picture.
  TestLights lights(*m_Globals, kSize, kSize);
  lights.AddPoint(0.0f, 0.0f, 2.0f, 10.0f);
  Graphics::FrameLists lists;
  TestDrawable drawable(Box(), GeometryProgram(), Math::Color(1.0f, 1.0f, 1.0f, 1.0f));
  Graphics::BatchMap batches;
  batches[{Box()->GetId(), GeometryProgram()->GetId()}] = {Box()->GetId(),
                                                           {{Math::Matrix4x4(), &drawable}}};
  lists.Batches = &batches;
  RenderFrame(lists, &lights);
  ASSERT_GT(At(ReadBackBuffer(), kSize / 2, kSize / 2).r, 100);

  const Graphics::FrameLists nothing;
  RenderFrame(nothing, nullptr);
  const Rgba centre = At(ReadBackBuffer(), kSize / 2, kSize / 2);
  EXPECT_EQ(centre.r, 0);
  EXPECT_EQ(centre.g, 0);
  EXPECT_EQ(centre.b, 0);
  EXPECT_EQ(centre.a, 255);
}
}
