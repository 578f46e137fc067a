// The 2D layer over the presented frame: the graphics engine blends it over
// the 3D picture on the GPU before the present.
#include "UiTestSupport.h"

#include "core/Files.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/GraphicsSpace.h"
#include "input/Window.h"
#include "platform/StopSignal.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"
#include "platform/gpu/SwapChain.h"
#include "support/EngineHelpers.h"
#include "ui/D2DGraphics.h"
#include "ui/LayerCompositor.h"
#include "ui/PivotTransform.h"

#include <vector>

namespace
{
using namespace UiTest;

// A presented pixel, the layer's device-independent pixels mapped onto the
// captured picture.
Rgba Presented(const Platform::Gpu::SwapChain& swapChain, int x, int y)
{
  const uint32_t width = swapChain.GetCapturedWidth();
  const uint32_t height = swapChain.GetCapturedHeight();
  const int px = static_cast<int>(static_cast<float>(x) * width / ::Window::Get().GetWidth());
  const int py = static_cast<int>(static_cast<float>(y) * height / ::Window::Get().GetHeight());
  const uint8_t* p =
    swapChain.GetCapturedFrame().data() + (static_cast<size_t>(py) * width + px) * 4;
  return Rgba{p[0], p[1], p[2], p[3]};
}

TEST(LayerOverFrame, SpritesAreBlendedOverTheBackBufferBeforeThePresent)
{
  PrepareInterfaceEnvironment();
  Util::File::SetDataDirectory(kTestDir + "/Data/");
  Graphics::D2DGraphics::Get();
  ::Window& window = ::Window::Get();
  window.SetTitle("Emberhollow");
  window.Initialize();
  Graphics::GraphicsEngine& engine = Graphics::GraphicsEngine::Get();
  engine.SetFullscreenFlag(false);
  engine.SetUseWindowSize(true);
  engine.Initialize();
  ASSERT_TRUE(engine.IsInitialized());
  ASSERT_TRUE(Graphics::D2DGraphics::Get().GetRenderTarget()) << "made right after the swap chain";
  Platform::Gpu::SwapChain& swapChain = *engine.GetSwapChain();
  swapChain.SetCaptureOnPresent(true);

  auto hud = MakeSpace(1);
  AddSpriteObject(*hud, {100, 100}, {60, 60}, Math::Color(1.0f, 0.0f, 0.0f, 1.0f));
  AddSpriteObject(*hud, {300, 100}, {60, 60}, Math::Color(0.0f, 1.0f, 0.0f, 0.5f));
  hud->GetSystem<Graphics::GraphicsSpace>()->Update(1.0f / 60.0f);
  engine.Update(1.0f / 60.0f);
  ASSERT_FALSE(swapChain.GetCapturedFrame().empty());

  EXPECT_EQ(Presented(swapChain, 130, 130), (Rgba{255, 0, 0, 255}));
  const Rgba half = Presented(swapChain, 330, 130);
  EXPECT_NEAR(half.r, 0, 2);
  EXPECT_NEAR(half.g, 128, 3) << "half of the green over the black picture";
  EXPECT_NEAR(half.b, 0, 2);
  EXPECT_EQ(Presented(swapChain, 600, 400), (Rgba{0, 0, 0, 255}))
    << "the picture shows where the layer is clear";

  // A frame whose spaces queued nothing leaves the picture alone.
  engine.Update(1.0f / 60.0f);
  EXPECT_EQ(Presented(swapChain, 130, 130), (Rgba{0, 0, 0, 255}));

  // Only what changed goes up to the GPU: a sprite that moves leaves
  // nothing behind, and one that is no longer drawn is gone.
  auto menu = MakeSpace(2);
  GameObject* moving =
    AddSpriteObject(*menu, {100, 300}, {40, 40}, Math::Color(0.0f, 0.0f, 1.0f, 1.0f));
  menu->GetSystem<Graphics::GraphicsSpace>()->Update(1.0f / 60.0f);
  engine.Update(1.0f / 60.0f);
  EXPECT_EQ(Presented(swapChain, 120, 320), (Rgba{0, 0, 255, 255}));
  moving->GetComponent<PivotTransform>()->m_position = Math::Point2D(500, 300);
  menu->GetSystem<Graphics::GraphicsSpace>()->Update(1.0f / 60.0f);
  hud->GetSystem<Graphics::GraphicsSpace>()->Update(1.0f / 60.0f);
  engine.Update(1.0f / 60.0f);
  EXPECT_EQ(Presented(swapChain, 120, 320), (Rgba{0, 0, 0, 255})) << "the old place is clear";
  EXPECT_EQ(Presented(swapChain, 520, 320), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(Presented(swapChain, 130, 130), (Rgba{255, 0, 0, 255}));
  hud->GetSystem<Graphics::GraphicsSpace>()->Update(1.0f / 60.0f);
  engine.Update(1.0f / 60.0f);
  EXPECT_EQ(Presented(swapChain, 520, 320), (Rgba{0, 0, 0, 255})) << "the menu queued nothing";
  EXPECT_EQ(Presented(swapChain, 130, 130), (Rgba{255, 0, 0, 255}));

  // After a resize the layer is made again at the window's size.
  engine.ResizeBuffers(800, 450);
  ASSERT_TRUE(Graphics::D2DGraphics::Get().GetRenderTarget());
  hud->GetSystem<Graphics::GraphicsSpace>()->Update(1.0f / 60.0f);
  engine.Update(1.0f / 60.0f);
  EXPECT_EQ(Presented(swapChain, 130, 130), (Rgba{255, 0, 0, 255}));
}

// The engine's device, the engine started once for the tests that need it.
Platform::Gpu::Device& EngineDevice()
{
  Graphics::GraphicsEngine& engine = Graphics::GraphicsEngine::Get();
  if (!engine.IsInitialized())
  {
    PrepareInterfaceEnvironment();
    Util::File::SetDataDirectory(kTestDir + "/Data/");
    ::Window::Get().Initialize();
    engine.SetFullscreenFlag(false);
    engine.SetUseWindowSize(true);
    engine.Initialize();
  }
  return *engine.GetDevice();
}

// A stop signal during the start keeps the layer's shader from compiling:
// that is no failure of the shader (the game ends without it), so nothing
// is reported, and the next blend once the stop is taken makes the pipeline
// and draws.  The shader was reported as failed, and the layer never drew
// again.
TEST(LayerOverFrame, AShaderThatAStopKeptFromCompilingIsNoFailure)
{
  Platform::Gpu::Device& device = EngineDevice();
  ASSERT_TRUE(Graphics::GraphicsEngine::Get().IsInitialized());
  Platform::Gpu::Texture2DDesc desc;
  desc.Width = 16;
  desc.Height = 16;
  desc.Format = Platform::Gpu::Format::R8G8B8A8_UNorm;
  desc.BindFlags = Platform::Gpu::BindFlag::RenderTarget;
  const Platform::Gpu::RenderTargetViewPtr target =
    device.CreateRenderTargetView(device.CreateTexture2D(desc, nullptr), nullptr);
  ASSERT_TRUE(target);
  const std::vector<uint8_t> pixels(16 * 16 * 4, 255);
  const Platform::PixelRect2D whole{0, 0, 16, 16};
  Graphics::LayerCompositor compositor;
  const auto composite = [&] {
    return compositor.Composite(device, *device.GetImmediateContext(), target, 16, 16,
                                pixels.data(), 16 * 4, 16, 16, whole);
  };

  Platform::StopSignal::Request();
  bool composited = true;
  const std::string log = TestSupport::CaptureLog([&] { composited = composite(); });
  Platform::StopSignal::Acknowledge();
  EXPECT_FALSE(composited);
  EXPECT_EQ(log, "");
  EXPECT_TRUE(composite());
}
}
