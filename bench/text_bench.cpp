// The 2D pass at 1024 x 576 with 200 texts of one or two lines each: the
// graphics space's 2D update and queueing and the renderer's drawing of the
// texts on the layer (no blend over the back buffer).  Two references are
// measured in the same run: the same 200 texts when every string changes
// every frame (each layout made again: what the layout cache saves), and
// 200 sprites of the same size (a text against the simplest element).
#include "app/TypeList.h"
#include "core/Files.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/GraphicsSpace.h"
#include "platform/gpu/DeviceContext.h"
#include "ui/D2DGraphics.h"
#include "ui/FontManager.h"
#include "ui/PivotTransform.h"
#include "ui/Sprite.h"
#include "ui/Text.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kElements = 200;

// The engine on a hidden 1024 x 576 window with the game's fonts.
bool StartEngine()
{
  static bool started = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Util::File::SetDataDirectory(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/");
    Meta::InitializeTypes();
    Graphics::D2DGraphics::Get();
    Graphics::GraphicsEngine& engine = Graphics::GraphicsEngine::Get();
    engine.SetFullscreenFlag(false);
    engine.SetUseWindowSize(false);
    engine.SetResolution(0u);
    engine.Initialize();
    Graphics::D2DGraphics::Get().SetCompositing(false);
    return engine.IsInitialized() && Graphics::D2DGraphics::Get().GetRenderTarget() != nullptr &&
           Graphics::FontManager::GetInstance().GetFactory() != nullptr;
  }();
  return started;
}

std::unique_ptr<Engine::Space> MakeHud()
{
  auto space = std::make_unique<Engine::Space>(1);
  space->AddSystem(std::make_unique<Graphics::GraphicsSpace>(),
                   &Meta::TypeOf<Graphics::GraphicsSpace>());
  return space;
}

// 200 elements of 180 x 40 spread over the screen: texts (label i, every
// third one long enough to wrap) or sprites.
std::unique_ptr<Engine::Space> MakeElements(bool texts, std::vector<Text*>* made)
{
  auto space = MakeHud();
  for (int i = 0; i < kElements; ++i)
  {
    auto object = std::make_unique<GameObject>();
    auto transform = std::make_unique<PivotTransform>();
    transform->m_position =
      Math::Point2D(static_cast<float>((i * 53) % 840), static_cast<float>((i * 37) % 530));
    transform->m_scale = Math::Vector2D(180, 40);
    object->AddComponentUninitialized(std::move(transform));
    if (texts)
    {
      auto text = std::make_unique<Text>();
      text->SetText(i % 3 == 0 ? "Label " + std::to_string(i) + " wraps onto a second line"
                               : "Label " + std::to_string(i));
      text->SetFontSize(14.0f + static_cast<float>(i % 4) * 2.0f);
      text->SetHorizontalAllignment(static_cast<TextHorizontalAllignment>(i % 3));
      text->SetVerticalAllignment(static_cast<TextVerticalAllignment>((i / 3) % 3));
      if (made)
        made->push_back(text.get());
      object->AddComponentUninitialized(std::move(text));
    }
    else
    {
      auto sprite = std::make_unique<Sprite>();
      sprite->SetColor(Math::Color((i % 5) / 4.0f, (i % 7) / 6.0f, (i % 3) / 2.0f, 0.8f));
      object->AddComponentUninitialized(std::move(sprite));
    }
    space->AddObject(std::move(object), true);
  }
  return space;
}

void Pass(Engine::Space& space)
{
  space.GetSystem<Graphics::GraphicsSpace>()->Update2D(1.0f / 60.0f);
  Graphics::D2DGraphics::Get().QueueDrawMap(
    space.GetSystem<Graphics::GraphicsSpace>()->GetDrawMap());
  Graphics::D2DGraphics::Get().Draw();
}

// Seconds per pass; `renew` changes every string before each pass.
double SecondsPerPass(Engine::Space& space, int passes, std::vector<Text*>* renew)
{
  const auto start = std::chrono::steady_clock::now();
  for (int pass = 0; pass < passes; ++pass)
  {
    if (renew)
      for (std::size_t i = 0; i < renew->size(); ++i)
        (*renew)[i]->SetText("Label " + std::to_string(i) + (pass % 2 ? "." : ":"));
    Pass(space);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / passes;
}

void TwoDPass200Texts(benchmark::State& state)
{
  if (!StartEngine())
  {
    state.SkipWithError("the engine, the 2D layer or the fonts could not be made");
    return;
  }
  auto texts = MakeElements(true, nullptr);
  std::vector<Text*> renewed;
  auto renewedTexts = MakeElements(true, &renewed);
  auto sprites = MakeElements(false, nullptr);
  for (auto _ : state)
    Pass(*texts);
  const double cached = SecondsPerPass(*texts, 50, nullptr);
  const double rebuilt = SecondsPerPass(*renewedTexts, 50, &renewed);
  const double plain = SecondsPerPass(*sprites, 50, nullptr);
  state.counters["ms_per_pass"] = cached * 1000.0;
  state.counters["rebuilt_ms"] = rebuilt * 1000.0;
  state.counters["sprites_ms"] = plain * 1000.0;
  state.counters["ratio_to_rebuilt"] = cached / rebuilt;
  state.counters["ratio_to_sprites"] = cached / plain;
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(TwoDPass200Texts)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
