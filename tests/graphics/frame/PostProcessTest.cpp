// The post-processing chain read back: the glow spreads a bright pixel,
// "no-post" leaves the glow out, and the ring of targets ends where the
// lighting path says.
#include "FrameTestSupport.h"

#include "graphics/GraphicsEngine.h"
#include "graphics/Model.h"
#include "graphics/PostProcessChain.h"
#include "graphics/PostProcessEffect.h"
#include "platform/gpu/DeviceContext.h"

namespace FrameTest
{
namespace
{
// The light target black with one white square spot of `side` pixels
// centred in its middle.
void PaintSpot(Graphics::RenderTarget& target, uint32_t side = 2)
{
  auto& context = *Graphics::GraphicsEngine::Get().GetDeviceContext();
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  context.ClearRenderTargetView(target.GetRenderTargetView(), black);
  std::vector<uint8_t> white(side * side * 4, 255);
  Platform::Gpu::Box box;
  box.left = 32 - side / 2;
  box.top = 32 - side / 2;
  box.right = box.left + side;
  box.bottom = box.top + side;
  context.UpdateSubresource(target.GetTexture(), 0, &box, white.data(), side * 4, 0);
}
}

using PostChain = FrameFixture;

TEST_F(PostChain, TheGlowSpreadsABrightPixelAndNoPostLeavesItOut)
{
  struct Case
  {
    bool postProcessing;
    bool glows;
  };
  for (const Case& c : {Case{true, true}, Case{false, false}})
  {
    SCOPED_TRACE(c.postProcessing ? "with the glow" : "no-post");
    MakeRenderer(true, c.postProcessing);
    // A spot of 4 x 4 pixels: the glow map has half the picture's size, so
    // a spot of 2 x 2 on odd pixels would be only half as bright in it.
    PaintSpot(m_Renderer->GetLightTarget(), 4);
    m_Renderer->GetPostProcessChain().Render(m_Renderer->GetLightTarget(),
                                             m_Renderer->GetWindowViewport(), m_BackBuffer);
    const std::vector<Rgba> pixels = ReadBackBuffer();
    EXPECT_EQ(At(pixels, 31, 31).r, 255) << "the spot itself stays bright";
    const Rgba near = At(pixels, 34, 32);
    const Rgba further = At(pixels, 37, 32);
    const Rgba far = At(pixels, 2, 2);
    if (c.glows)
    {
      EXPECT_GT(near.r, 15) << "the glow reaches pixels beside the spot";
      EXPECT_GT(further.r, 0);
      EXPECT_GT(near.r, further.r) << "and fades with the distance";
      EXPECT_NEAR(At(pixels, 29, 32).r, near.r, 2) << "on both sides";
      EXPECT_NEAR(At(pixels, 32, 29).r, near.r, 2) << "above and below alike";
    }
    else
    {
      EXPECT_EQ(near.r, 0);
      EXPECT_EQ(further.r, 0);
    }
    EXPECT_EQ(far.r, 0) << "the glow does not light the far corner";
  }
}

TEST_F(PostChain, TheEffectListAndTheRingFollowTheLightingPath)
{
  struct Case
  {
    bool compute;
    bool postProcessing;
    size_t effects;
    int result;
  };
  // The glow, last, merges straight into the back buffer (with compute
  // lighting from the light target, without from ping target 1, which
  // "PostLighting" wrote); "no-post" keeps only PostLighting, whose result
  // in ping target 1 (position 2) is scaled to the back buffer.
  const int back = Graphics::PostProcessChain::kBackBuffer;
  for (const Case& c : {Case{true, true, 1, back}, Case{false, true, 2, back},
                        Case{true, false, 0, 0}, Case{false, false, 1, 2}})
  {
    SCOPED_TRACE(std::string(c.compute ? "compute" : "volumes") +
                 (c.postProcessing ? "" : ", no-post"));
    MakeRenderer(c.compute, c.postProcessing);
    EXPECT_EQ(m_Renderer->GetPostProcessChain().GetEffects().size(), c.effects);
    const Graphics::FrameLists nothing;
    TestLights lights(*m_Globals, kSize, kSize);
    lights.AddPoint(0.0f, 0.0f, 2.0f, 10.0f);
    RenderFrame(nothing, &lights);
    EXPECT_EQ(m_Renderer->GetLastResult(), c.result);
  }
}

TEST_F(PostChain, ABaseEffectOfThreePassesEndsInItsFirstOutput)
{
  MakeRenderer(true, false);
  Graphics::PostProcessEffect effect(*m_Shaders);
  for (const char* pass : {"UpScale", "UpScale", "Merge"})
    effect.AddPass(pass);
  Graphics::RenderTarget a;
  Graphics::RenderTarget b;
  a.Create(kSize, kSize, Platform::Gpu::Format::R8G8B8A8_UNorm, 1);
  b.Create(kSize, kSize, Platform::Gpu::Format::R8G8B8A8_UNorm, 1);
  PaintSpot(m_Renderer->GetLightTarget());
  auto& context = *Graphics::GraphicsEngine::Get().GetDeviceContext();
  context.RSSetViewports(1, &m_Renderer->GetRenderViewport());
  m_Models->GetModel("FullScreenQuad")->Bind(context);
  context.IASetPrimitiveTopology(Platform::Gpu::PrimitiveTopology::TriangleList);
  FillTarget(a, {0, 0, 0, 0});
  FillTarget(b, {0, 0, 0, 0});
  EXPECT_EQ(effect.Apply(m_Renderer->GetLightTarget(), a, b), 0);
  // The merge added the input over the copied spot: twice as bright, clamped.
  EXPECT_EQ(At(ReadPixels(a.GetTexture()), 31, 31).r, 255);
  EXPECT_EQ(At(ReadPixels(b.GetTexture()), 31, 31).r, 255);
  EXPECT_EQ(At(ReadPixels(a.GetTexture()), 8, 8).r, 0);
}
}
