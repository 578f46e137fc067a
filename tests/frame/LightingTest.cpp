// The lit frame read back: a box lit by a point light, the two lighting
// paths against each other, and a frame whose lighting shader is broken.
#include "FrameTestSupport.h"

#include "graphics/Model.h"
#include "graphics/ShaderProgram.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace FrameTest
{
namespace
{
// Sums the colour channels and ignores alpha, so the result runs from 0 to 765 for channels of 0
// to 255.
int Brightness(const Rgba& pixel)
{
  return pixel.r + pixel.g + pixel.b;
}

// A box of edge 1 at the origin, filed as the only deferred batch.
struct BoxScene
{
  // The batch is keyed by the ids of model and program. The lists point to this object's own batch
  // map and the batch to its own drawable, so the scene must outlive the frames drawn from it, and
  // a copy would still refer to the original.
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

  // A light set with nothing added gives the baseline picture that the lit one is measured
  // against.
  TestLights none(*m_Globals, kSize, kSize);
  RenderFrame(scene.lists, &none);
  const std::vector<Rgba> ambient = ReadBackBuffer();

  TestLights lights(*m_Globals, kSize, kSize);
  lights.AddPoint(0.0f, 0.0f, 2.0f, 10.0f);
  RenderFrame(scene.lists, &lights);
  const std::vector<Rgba> lit = ReadBackBuffer();

  const Rgba centre = At(lit, kSize / 2, kSize / 2);
  EXPECT_GT(Brightness(At(ambient, kSize / 2, kSize / 2)), 0) << "ambient light shows the box";
  // The margin is on the channel sum: an ambient centre of 60 would need a lit centre above 210.
  EXPECT_GT(Brightness(centre), Brightness(At(ambient, kSize / 2, kSize / 2)) + 150);
  const Rgba corner = At(lit, 0, 0);
  // The box does not cover the corner, so light added there, even a little, would break the exact
  // zero.
  EXPECT_EQ(corner.r, 0);
  EXPECT_EQ(corner.g, 0);
  EXPECT_EQ(corner.b, 0);
}

TEST_F(LitFrame, LightVolumesMatchTheComputePathOutsideAndInsideTheLightSphere)
{
  struct Case
  {
    const char* name;
    Math::Point3D eye;
    float range;
    bool inside;
  };
  // The light stands at (0.3, 0.4, 1.2). From the first two eyes it is sqrt(0.09 + 0.16 + 3.24),
  // about 1.87 away: outside a range of 1.5, inside one of 6. From the third it is about 1.97
  // away, outside 1.5 again.
  const Case cases[] = {
    {"camera outside the sphere", Math::Point3D(0.0f, 0.0f, 3.0f), 1.5f, false},
    {"camera inside the sphere", Math::Point3D(0.0f, 0.0f, 3.0f), 6.0f, true},
    {"camera looking from the side", Math::Point3D(2.0f, 1.0f, 2.0f), 1.5f, false},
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
      lights.AddPoint(0.3f, 0.4f, 1.2f, c.range);
      RenderFrame(scene.lists, &lights);
      // Slot 0 holds the compute pictures and slot 1 the light volume pictures, both in the order
      // of the cases, so equal indices can be compared below.
      pictures[compute ? 0 : 1].push_back(ReadBackBuffer());

      Graphics::LightingStage sorter;
      // A stage of its own sorts the same light records, which shows that each case really
      // exercises the side of the sphere it is named for. The single light must land in exactly
      // one of the two lists.
      sorter.SortVolumes(lights.m_Records, m_Globals->GetViewPerspective(), c.eye);
      EXPECT_EQ(sorter.GetInsideList().size(), c.inside ? 1u : 0u) << c.name;
      EXPECT_EQ(sorter.GetOutsideList().size(), c.inside ? 0u : 1u) << c.name;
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
      // Keeps the largest difference found in a single channel of a single pixel, so one bad pixel
      // is enough to fail and cannot be averaged away.
      worst = std::max({worst, std::abs(byCompute[p].r - byVolumes[p].r),
                        std::abs(byCompute[p].g - byVolumes[p].g),
                        std::abs(byCompute[p].b - byVolumes[p].b)});
      // Counts pixels whose channels average above 30. Without this count, two black pictures
      // would agree perfectly and pass.
      lit += Brightness(byCompute[p]) > 90 ? 1 : 0;
    }
    EXPECT_LE(worst, 6);
    EXPECT_GT(lit, 50) << "the light reaches the box";
  }
}

TEST_F(LitFrame, ABrokenLightingShaderStillPresentsAFrame)
{
  // The broken source must be in place before the renderer is made, because its lighting program
  // is already expected to be invalid right after that.
  WriteShader("Lighting/LightCompute.hlsl",
              "__ShaderDesc\n{ Type Compute EntryPoint main }\nthis is not HLSL\n");
  MakeRenderer(true, false);
  EXPECT_FALSE(m_Renderer->GetLightingStage().GetProgram()->IsValid());
  BoxScene scene(Box(), GeometryProgram());
  TestLights lights(*m_Globals, kSize, kSize);
  lights.AddPoint(0.0f, 0.0f, 2.0f, 10.0f);

  // Magenta marks pixels that the frame does not draw. Red and blue are checked below because the
  // marker sets them; its green is 0 already and would prove nothing.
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
  // Groups cover tiles of 16 by 16 pixels, rounded up: 1366 / 16 = 85.375 gives 86, and 786 / 16 =
  // 49.125 gives 50. Rounding down would leave the last 6 columns and 2 rows without a group. 1024
  // by 576 divides evenly and must not gain an extra one.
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
  // With the final shader broken, no scaling pass covers the back buffer, so this marker would
  // show through unless the renderer blackens the target itself.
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
  // The same single batch that BoxScene builds, written out as model id and instance list.
  batches[{Box()->GetId(), GeometryProgram()->GetId()}] = {Box()->GetId(),
                                                           {{Math::Matrix4x4(), &drawable}}};
  lists.Batches = &batches;
  RenderFrame(lists, &lights);
  // Stops the test here if the first frame is dark, since a stale picture could then not be told
  // from a properly black one.
  ASSERT_GT(At(ReadBackBuffer(), kSize / 2, kSize / 2).r, 100);

  const Graphics::FrameLists nothing;
  // Neither batches nor a light set are given; the bright centre of the previous frame must not
  // survive.
  RenderFrame(nothing, nullptr);
  const Rgba centre = At(ReadBackBuffer(), kSize / 2, kSize / 2);
  EXPECT_EQ(centre.r, 0);
  EXPECT_EQ(centre.g, 0);
  EXPECT_EQ(centre.b, 0);
  EXPECT_EQ(centre.a, 255);
}
}
