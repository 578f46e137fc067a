// The graphics engine: the resolution table, its settings, the window modes
// that WindowResize and WindowFocus events switch, and a presented frame.
#include "graphics/GraphicsEngine.h"
#include "app/TypeList.h"
#include "engine/Manager.h"
#include "engine/Settings.h"
#include "engine/WindowEvents.h"
#include "graphics/DeferredRenderer.h"
#include "graphics/GlobalShaderVariables.h"
#include "graphics/TextureManager.h"
#include "input/Window.h"
#include "platform/Window.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/SwapChain.h"
#include "reflection/Registrar.h"
#include "reflection/TypeRegistry.h"
#include "support/EngineHelpers.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
using Graphics::GraphicsEngine;

WindowResize ResizeEvent(unsigned width, unsigned height, int mode)
{
  return WindowResize(width, height, static_cast<ScreenMode>(mode));
}

void RegisterTypes()
{
  Meta::InitializeTypes();
}
}

TEST(GraphicsEngineTable, ResolutionChoiceTakesTheLastFittingRowInTableOrder)
{
  const struct
  {
    int Width, Height;
    unsigned Index;
  } cases[] = {
    {1920, 1080, 6}, // exactly row 6
    {1366, 768, 2},  // row 4 is 1366 x 786 and does not fit
    {1280, 1024, 4}, // row 4 has less area than row 3 and comes later
    {800, 600, 0},   // smaller than every row
    {3840, 2160, 8}, {1024, 576, 0}, {2560, 1600, 7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GraphicsEngine::ChooseResolution(c.Width, c.Height), c.Index)
      << c.Width << " x " << c.Height;

  EXPECT_EQ(GraphicsEngine::GetResolutionCount(), 9u);
  EXPECT_EQ(GraphicsEngine::GetResolutionString(4), "1366 X 786");
  EXPECT_EQ(GraphicsEngine::GetResolutionString(0), "1024 X 576");
  // Past the table the last row is read, never memory after it.
  EXPECT_EQ(GraphicsEngine::GetResolutionString(9), "3840 X 2160");
  EXPECT_EQ(GraphicsEngine::GetResolutionString(0xFFFFFFFFu), "3840 X 2160");
}

TEST(GraphicsEngineSettings, TheThreeSettingsAreTheEnginesPropertiesAndResolutionClamps)
{
  RegisterTypes();
  Settings::Destroy();
  {
    GraphicsEngine engine;
    std::vector<std::string> names;
    for (const Settings::Entry& entry : Settings::Get().GetEntries())
      if (entry.owner == &engine)
        names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Fullscreen", "Resolution", "UseWindowSize"}));
    EXPECT_TRUE(engine.GetFullscreen());
    EXPECT_FALSE(engine.GetUseWindowSize());
    EXPECT_EQ(engine.GetResolution(), GraphicsEngine::kChooseResolution);
    EXPECT_EQ(engine.GetWidth(), 800u);
    EXPECT_EQ(engine.GetHeight(), 600u);

    // Storing 12 keeps 8 and its size, and resizes nothing.
    const unsigned twelve = 12;
    Meta::TypeOf<GraphicsEngine>().GetProperty("Resolution")->Set(&engine, &twelve);
    EXPECT_EQ(engine.GetResolution(), 8u);
    EXPECT_EQ(engine.GetResolutionWidth(), 3840u);
    EXPECT_EQ(engine.GetResolutionHeight(), 2160u);
    EXPECT_EQ(engine.GetWidth(), 800u);

    // Events before initialisation change nothing.
    WindowResize toggle = ResizeEvent(0, 0, 3);
    engine.OnWindowResize(&toggle);
    EXPECT_TRUE(engine.GetFullscreen());
    WindowResize resize = ResizeEvent(640, 480, 0);
    engine.OnWindowResize(&resize);
    EXPECT_EQ(engine.GetWindowWidth(), 800u);
    WindowFocus focus(false);
    engine.OnWindowFocus(&focus);
  }
  // The local engine is gone; so must be the settings that point at it.
  Settings::Destroy();
}

// A graphics driver that cannot start (here one told to offer no more than
// OpenGL 3.3, so that the 4.5 context is refused) is one FATAL report
// naming why: the game cannot go on without its device.  It was an ERROR,
// and the game went on without one.
TEST(GraphicsEngineDevice, ADriverThatCannotStartIsOneFatalReport)
{
  if (SDL_WasInit(SDL_INIT_VIDEO))
    GTEST_SKIP() << "the graphics driver of this process has started already";
  RegisterTypes();
  setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
  std::string log;
  {
    GraphicsEngine engine;
    engine.SetFullscreenFlag(false);
    log = TestSupport::CaptureLog([&engine] { engine.Initialize(); });
    EXPECT_FALSE(engine.IsInitialized());
  }
  unsetenv("MESA_GL_VERSION_OVERRIDE");
  Settings::Destroy();
  EXPECT_EQ(TestSupport::Occurrences(log, "[FATAL]"), 1u) << log;
  EXPECT_NE(log.find("[FATAL] D3D11CreateDevice Failed: the graphics driver could not start (no "
                     "OpenGL 4.5 core context: "),
            std::string::npos)
    << log;
}

class InitializedEngine : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    RegisterTypes();
    ::Window& window = ::Window::Get();
    if (!window.IsInitialized())
    {
      window.SetTitle("Emberhollow");
      window.Initialize();
    }
    GraphicsEngine& engine = GraphicsEngine::Get();
    if (!engine.IsInitialized())
    {
      engine.SetFullscreenFlag(false);
      engine.SetUseWindowSize(false);
      const unsigned first = 0;
      engine.SetResolution(first);
      engine.Initialize();
      Engine::Manager::Get().GetEventManager().Connect<Graphics::GraphicsInterface>(
        &engine, &Graphics::GraphicsInterface::OnWindowResize, "WindowResize");
      Engine::Manager::Get().GetEventManager().Connect<Graphics::GraphicsInterface>(
        &engine, &Graphics::GraphicsInterface::OnWindowFocus, "WindowFocus");
    }
  }

  void SetUp() override
  {
    ASSERT_TRUE(Engine().IsInitialized());
    // Every case starts windowed, at table row 0, rendering at the table size.
    Engine().SetUseWindowSize(false);
    WindowResize windowed = ResizeEvent(0, 0, 2);
    Engine().OnWindowResize(&windowed);
    Engine().Resize(0u);
    WindowResize size = ResizeEvent(1024, 576, 0);
    Engine().OnWindowResize(&size);
  }

  static GraphicsEngine& Engine() { return GraphicsEngine::Get(); }
};

TEST_F(InitializedEngine, InitializationMadeTheDeviceTheSwapChainAndTheBackBuffer)
{
  ASSERT_TRUE(Engine().GetDevice());
  ASSERT_TRUE(Engine().GetDeviceContext());
  ASSERT_TRUE(Engine().GetSwapChain());
  EXPECT_TRUE(Engine().GetBackBuffer().GetRenderTargetView());
  EXPECT_FALSE(Engine().GetBackBuffer().GetShaderResourceView());
  EXPECT_TRUE(Engine().IsComputeLighting());
  EXPECT_FALSE(Engine().IsNoOverwriteUnsupported());
}

TEST_F(InitializedEngine, ResizeModesChangeSizesAndScreenMode)
{
  // Mode 0: the swap chain, the window size and the window viewport follow
  // the window's real drawable size (whatever size the event names: under
  // SDL's offscreen driver the surface keeps its first size); windowed
  // without the window size the render size stays at the table entry.
  uint32_t drawableWidth = 0, drawableHeight = 0;
  Engine().GetSwapChain()->GetDrawableSize(drawableWidth, drawableHeight);
  WindowResize resize = ResizeEvent(640, 360, 0);
  Engine().OnWindowResize(&resize);
  EXPECT_EQ(Engine().GetWindowWidth(), drawableWidth);
  EXPECT_EQ(Engine().GetWindowHeight(), drawableHeight);
  EXPECT_EQ(Engine().GetWidth(), 1024u);
  EXPECT_EQ(Engine().GetHeight(), 576u);
  EXPECT_EQ(Engine().GetSwapChain()->GetDesc().Width, drawableWidth);
  EXPECT_EQ(Engine().GetSwapChain()->GetDesc().Height, drawableHeight);
  EXPECT_EQ(Engine().GetRenderer().GetWindowViewport().Width, float(drawableWidth));
  EXPECT_EQ(Engine().GetRenderer().GetWindowViewport().Height, float(drawableHeight));
  EXPECT_FALSE(Engine().GetFullscreen()) << "mode 0 leaves the screen mode";

  // A side of 0 (a minimised window) leaves every size as it was.
  WindowResize minimised = ResizeEvent(0, 360, 0);
  Engine().OnWindowResize(&minimised);
  EXPECT_EQ(Engine().GetWindowWidth(), drawableWidth);
  EXPECT_EQ(Engine().GetSwapChain()->GetDesc().Width, drawableWidth);

  // With the window size, the render size is the drawable's too.
  Engine().SetUseWindowSize(true);
  WindowResize sized = ResizeEvent(700, 400, 0);
  Engine().OnWindowResize(&sized);
  EXPECT_EQ(Engine().GetWidth(), drawableWidth);
  EXPECT_EQ(Engine().GetHeight(), drawableHeight);
  // In full screen as well: a full screen the system did not grant leaves the
  // window smaller than the monitor, and the picture is drawn for the window.
  Engine().SetFullscreenFlag(true);
  WindowResize refused = ResizeEvent(1280, 800, 0);
  Engine().OnWindowResize(&refused);
  EXPECT_EQ(Engine().GetWidth(), drawableWidth);
  EXPECT_EQ(Engine().GetHeight(), drawableHeight);
  EXPECT_EQ(::Window::Get().GetClientWidth(), static_cast<int>(drawableWidth));
  EXPECT_EQ(::Window::Get().GetClientHeight(), static_cast<int>(drawableHeight));
  Engine().SetFullscreenFlag(false);

  const struct
  {
    int Mode;
    bool Before;
    bool After;
  } modes[] = {{1, false, true}, {1, true, true},  {2, true, false},  {2, false, false},
               {3, false, true}, {3, true, false}, {4, false, false}, {7, true, true}};
  for (const auto& m : modes)
  {
    Engine().SetFullscreenFlag(m.Before);
    const unsigned width = Engine().GetWindowWidth();
    WindowResize event = ResizeEvent(123, 45, m.Mode);
    Engine().OnWindowResize(&event);
    EXPECT_EQ(Engine().GetFullscreen(), m.After) << "mode " << m.Mode << " from " << m.Before;
    EXPECT_EQ(Engine().GetWindowWidth(), width) << "only mode 0 resizes";
  }
  Engine().SetFullscreenFlag(false);
}

// A window whose size changed without a size message (the window system
// still holding another size): the window system's next frame asks the
// engine for the real drawable size and resizes everything to it, the
// window's client size, the swap chain and the render size alike.
TEST_F(InitializedEngine, TheWindowSystemsFrameFollowsTheDrawableSizeWithoutASizeMessage)
{
  uint32_t drawableWidth = 0, drawableHeight = 0;
  Engine().GetSwapChain()->GetDrawableSize(drawableWidth, drawableHeight);
  // Rendering at another size until a resize comes.
  Engine().Resize(2u);
  ASSERT_NE(Engine().GetWidth(), drawableWidth);
  Engine().SetUseWindowSize(true);
  ::Window& window = ::Window::Get();
  window.SetMetrics(1280, 800, window.GetScaleX(), window.GetScaleY());
  window.Update(1.0f / 60.0f);
  EXPECT_EQ(window.GetClientWidth(), static_cast<int>(drawableWidth));
  EXPECT_EQ(window.GetClientHeight(), static_cast<int>(drawableHeight));
  EXPECT_EQ(Engine().GetWindowWidth(), drawableWidth);
  EXPECT_EQ(Engine().GetWindowHeight(), drawableHeight);
  EXPECT_EQ(Engine().GetWidth(), drawableWidth);
  EXPECT_EQ(Engine().GetHeight(), drawableHeight);
}

TEST_F(InitializedEngine, SetFullscreenSwitchesThroughTheEventOnlyOnAChange)
{
  ASSERT_FALSE(Engine().GetFullscreen());
  Engine().SetFullscreen(false);
  EXPECT_FALSE(Engine().GetFullscreen());
  Engine().SetFullscreen(true);
  EXPECT_TRUE(Engine().GetFullscreen()) << "the broadcast event switched it";
  Engine().SetFullscreen(false);
  EXPECT_FALSE(Engine().GetFullscreen());
}

TEST_F(InitializedEngine, ResizeByIndexClampsAndResizesToTheWindow)
{
  for (unsigned index : {9u, 100u, 0xFFFFFFFFu})
  {
    Engine().Resize(index);
    EXPECT_EQ(Engine().GetResolution(), 8u) << index;
    EXPECT_EQ(Engine().GetWidth(), 3840u);
    EXPECT_EQ(Engine().GetHeight(), 2160u);
    EXPECT_EQ(Engine().GetWindowWidth(), 1024u) << "the swap chain keeps the window's size";
  }
  Engine().Resize(2u);
  EXPECT_EQ(Engine().GetWidth(), 1280u);
  EXPECT_EQ(Engine().GetHeight(), 800u);
}

TEST_F(InitializedEngine, FocusActsOnlyInFullscreen)
{
  Platform::Window* window = ::Window::Get().GetPlatformWindow();
  ASSERT_NE(window, nullptr);
  WindowFocus lost(false);
  Engine().OnWindowFocus(&lost);
  EXPECT_FALSE(window->IsMinimized()) << "windowed: focus changes do nothing";
  Engine().SetFullscreenFlag(true);
  Engine().OnWindowFocus(&lost);
  WindowFocus gained(true);
  Engine().OnWindowFocus(&gained);
  EXPECT_FALSE(window->IsMinimized());
  Engine().SetFullscreenFlag(false);
}

TEST_F(InitializedEngine, PerspectiveAndScreenPositions)
{
  Engine().SetPerspective(800, 600, 45.0f);
  const Math::Matrix4x4& p = Engine().GetPerspective();
  const float height = 1.0f / std::tan(45.0f * 0.017453292f / 2.0f);
  EXPECT_NEAR(p.m[1][1], height, 1e-5f);
  EXPECT_NEAR(p.m[0][0], height / (800.0f / 600.0f), 1e-5f);
  EXPECT_FLOAT_EQ(p.m[2][3], -1.0f);
  EXPECT_NEAR(p.m[2][2], 1000.0f / (0.1f - 1000.0f), 1e-6f);
  EXPECT_NEAR(p.m[3][2], 0.1f * 1000.0f / (0.1f - 1000.0f), 1e-6f);

  // With the identity view-projection a point's x and y are its device
  // coordinates: relative to the centre, x mirrored.
  Engine().SetViewPerspective(Math::Matrix4x4());
  const Math::Point2D onScreen = Engine().Point3DTo2D(Math::Point3D(0.5f, 0.5f, 0.0f));
  const int halfWidth = ::Window::Get().GetWidth() / 2;
  const int halfHeight = ::Window::Get().GetHeight() / 2;
  EXPECT_FLOAT_EQ(onScreen.x, -0.5f * halfWidth);
  EXPECT_FLOAT_EQ(onScreen.y, 0.5f * halfHeight);
}

TEST_F(InitializedEngine, UpdatePresentsAFrame)
{
  std::shared_ptr<Platform::Gpu::SwapChain> swapChain = Engine().GetSwapChain();
  swapChain->SetCaptureOnPresent(true);
  Engine().Update(1.0f / 60.0f);
  swapChain->SetCaptureOnPresent(false);
  ASSERT_GT(swapChain->GetCapturedWidth(), 0u);
  const std::vector<uint8_t>& frame = swapChain->GetCapturedFrame();
  EXPECT_EQ(frame[0], 0);
  EXPECT_EQ(frame[3], 255);
  EXPECT_FALSE(GraphicsEngine::IsGuiFrameStarted());
}

TEST_F(InitializedEngine, GlobalShaderVariablesFollowTheEngine)
{
  Graphics::GlobalShaderVariables& globals = Engine().GetGlobalShaderVariables();
  // Registered during Initialize, so every standard name has its entry.
  const Graphics::GlobalVariable* time = globals.FindVariable("f_Time");
  ASSERT_NE(time, nullptr);
  ASSERT_NE(globals.FindVariable("ui2_ScreenSize"), nullptr);

  // The render size after a resize, and the projection the engine builds.
  Engine().Resize(2u);
  EXPECT_EQ(globals.GetScreenSize().x, Engine().GetWidth());
  EXPECT_EQ(globals.GetScreenSize().y, Engine().GetHeight());
  uint32_t size[2];
  std::memcpy(size, globals.FindVariable("ui2_ScreenSize")->Data.data(), 8);
  EXPECT_EQ(size[0], 1280u);
  EXPECT_EQ(size[1], 800u);
  Engine().SetPerspective(800, 600, 45.0f);
  const float* perspective =
    reinterpret_cast<const float*>(globals.FindVariable("m_Perspective")->Data.data());
  EXPECT_EQ(perspective[4 * 2 + 3], Engine().GetPerspective().m[3][2]) << "stored transposed";

  // Each frame moves the time on and derives the products first.
  const float before = globals.GetTime();
  const uint32_t version = time->Version;
  Engine().Update(0.25f);
  EXPECT_EQ(globals.GetTime(), before + 0.25f);
  EXPECT_EQ(time->Version, version + 1);
  const Math::Matrix4x4 expected =
    Math::MatrixMultiply(globals.GetView(), globals.GetPerspective());
  EXPECT_EQ(std::memcmp(Engine().GetViewPerspective().Data(), expected.Data(), 64), 0);

  // The texture manager holds its two built-in records whatever the folder.
  Graphics::TextureManager& textures = Engine().GetTextureManager();
  ASSERT_GE(textures.GetTextures().size(), 2u);
  EXPECT_EQ(textures.GetTexture("IMGUI"), &textures.GetTextures()[1]);
  EXPECT_NE(textures.GetTextures()[1].View, nullptr);
}
