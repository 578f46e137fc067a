// The 2D pass at 1024 x 576 with 200 sprites: the graphics space's 2D update
// and queueing, the renderer's walk over the draw map, the sprites' drawing
// on the layer and the layer's blend over the back buffer.  The reference,
// measured in the same run, is the pass of one sprite that fills the whole
// layer (drawing, upload and blend of all 1024 x 576 pixels): the ratio
// compares 200 interface elements with one full-screen panel.
#include "app/TypeList.h"
#include "core/Files.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/GraphicsSpace.h"
#include "platform/gpu/DeviceContext.h"
#include "ui/D2DGraphics.h"
#include "ui/PivotTransform.h"
#include "ui/Sprite.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
constexpr int kSprites = 200;

// The engine on a hidden 1024 x 576 window, with the 2D layer made.
bool StartEngine()
{
  static bool started = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Meta::InitializeTypes();
    // The sample data, so that the engine starts with its textures.
    Util::File::SetDataDirectory(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/");
    Graphics::D2DGraphics::Get();
    Graphics::GraphicsEngine& engine = Graphics::GraphicsEngine::Get();
    engine.SetFullscreenFlag(false);
    engine.SetUseWindowSize(false);
    const unsigned first = 0; // 1024 x 576
    engine.SetResolution(first);
    engine.Initialize();
    return engine.IsInitialized() && Graphics::D2DGraphics::Get().GetRenderTarget() != nullptr;
  }();
  return started;
}

// A HUD space with `count` sprites of 48 x 32 spread over the screen in
// several ZOrders, every fourth with an outline.
std::unique_ptr<Engine::Space> MakeHud(int count)
{
  auto space = std::make_unique<Engine::Space>(1);
  space->AddSystem(std::make_unique<Graphics::GraphicsSpace>(),
                   &Meta::TypeOf<Graphics::GraphicsSpace>());
  for (int i = 0; i < count; ++i)
  {
    auto object = std::make_unique<GameObject>();
    auto transform = std::make_unique<PivotTransform>();
    transform->m_position =
      Math::Point2D(static_cast<float>((i * 53) % 980), static_cast<float>((i * 37) % 540));
    transform->m_scale = Math::Vector2D(48, 32);
    transform->m_pivot = static_cast<Pivot>(i % 9);
    object->AddComponentUninitialized(std::move(transform));
    auto sprite = std::make_unique<Sprite>();
    sprite->SetColor(Math::Color((i % 5) / 4.0f, (i % 7) / 6.0f, (i % 3) / 2.0f, 0.8f));
    sprite->SetZOrder(static_cast<float>(i % 4));
    sprite->SetHasOutline(i % 4 == 0);
    object->AddComponentUninitialized(std::move(sprite));
    space->AddObject(std::move(object), true);
  }
  return space;
}

// A HUD space with one opaque sprite filling the whole layer.
std::unique_ptr<Engine::Space> MakeFullScreenPanel()
{
  auto space = MakeHud(1);
  for (const auto& entry : space->GetObjects())
    entry.second->GetComponent<PivotTransform>()->m_scale = Math::Vector2D(0, 0);
  return space;
}

// One 2D pass: the space's update and queue, then the renderer's frame
// (drawing and blend); Flush waits for the GPU's share of the work.
void Pass(Engine::Space& space)
{
  space.GetSystem<Graphics::GraphicsSpace>()->Update2D(1.0f / 60.0f);
  Graphics::D2DGraphics::Get().QueueDrawMap(
    space.GetSystem<Graphics::GraphicsSpace>()->GetDrawMap());
  Graphics::D2DGraphics::Get().Draw();
  Graphics::GraphicsEngine::Get().GetDeviceContext()->Flush();
}

double SecondsPerPass(Engine::Space& space, int passes)
{
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < passes; ++i)
    Pass(space);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / passes;
}

void TwoDPass200Sprites(benchmark::State& state)
{
  if (!StartEngine())
  {
    state.SkipWithError("the engine or the 2D layer could not be made");
    return;
  }
  auto hud = MakeHud(kSprites);
  auto reference = MakeFullScreenPanel();
  for (auto _ : state)
    Pass(*hud);
  const double sprites = SecondsPerPass(*hud, 50);
  const double fixed = SecondsPerPass(*reference, 50);
  state.counters["ms_per_pass"] = sprites * 1000.0;
  state.counters["reference_ms"] = fixed * 1000.0;
  state.counters["ratio_to_reference"] = sprites / fixed;
  state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(TwoDPass200Sprites)->Unit(benchmark::kMillisecond);

// The drawing alone (no blend over the back buffer), against the drawing of
// the full-screen panel.
void TwoDDrawingOnly200Sprites(benchmark::State& state)
{
  if (!StartEngine())
  {
    state.SkipWithError("the engine or the 2D layer could not be made");
    return;
  }
  Graphics::D2DGraphics::Get().SetCompositing(false);
  auto hud = MakeHud(kSprites);
  auto reference = MakeFullScreenPanel();
  for (auto _ : state)
    Pass(*hud);
  const double sprites = SecondsPerPass(*hud, 50);
  const double fixed = SecondsPerPass(*reference, 50);
  Graphics::D2DGraphics::Get().SetCompositing(true);
  state.counters["ms_per_pass"] = sprites * 1000.0;
  state.counters["reference_ms"] = fixed * 1000.0;
  state.counters["ratio_to_reference"] = sprites / fixed;
}
BENCHMARK(TwoDDrawingOnly200Sprites)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
