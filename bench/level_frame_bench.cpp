// The whole program on the sample data: the game state "Level" in a window of
// 1024 x 576 (render size 1024 x 576), frames as fast as they come.  Prints
// the frames per second, the milliseconds of each pass of the renderer (in
// frames where each pass waits for its GPU work, so that the costly pass is
// plain), and the ratio of a frame to a frame of the empty scene (the
// level's lights over nothing drawn, through every pass, presented) on the
// same window in the same run.  The level's frames and the empty scene's
// take turns in rounds, so that a change of the machine's load during the
// run weighs on both alike; the ratio of each round shows how far they
// agree, and their median is the figure a burst of load moves least.
#define EMBERHOLLOW_NO_MAIN
#include "app/main.cpp"
#undef EMBERHOLLOW_NO_MAIN

#include "engine/GenericEvents.h"
#include "graphics/DeferredRenderer.h"
#include "graphics/RenderLists.h"
#include "platform/gpu/DeviceContext.h"
#include "platform/gpu/SwapChain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Frames before the measurement (loading, shader warm-up); rounds of the
// level's measured frames, each followed by frames of the empty scene; and
// frames with the per-pass timing.  A brief run (a minimum time below a
// second, as the test suite asks) takes a tenth of each count.
int kWarmUpFrames = 60;
constexpr int kRounds = 8;
int kLevelFramesPerRound = 30;
int kEmptyFramesPerRound = 15;
int kPassFrames = 60;

// Options handed on to the game.
std::vector<std::string> g_GameOptions;

double Milliseconds(Clock::duration duration)
{
  return std::chrono::duration<double, std::milli>(duration).count();
}

// Waits for the GPU work handed over so far.
void FinishGpuWork()
{
  if (const auto context = Graphics::GraphicsEngine::Get().GetDeviceContext())
    context->Finish();
}

// Runs in the program's own frames (at the end of each): counts them, times
// rounds of them, each followed by frames of the empty scene on the same
// swap chain, then times the passes and ends the game.
class LevelWatcher : public Startup::StepObserver
{
public:
  void BeforeStep(int step) override
  {
    if (step == 22)
      Engine::Manager::Get().GetEventManager().Connect(this, &LevelWatcher::OnEndOfFrame,
                                                       "EndOfFrame");
  }

  void OnEndOfFrame(Event*)
  {
    const int frame = ++m_Frames;
    if (frame < kWarmUpFrames)
      return;
    if (frame == kWarmUpFrames)
    {
      StartRound();
      return;
    }
    if (m_Round < kRounds)
    {
      if (++m_RoundFrames < kLevelFramesPerRound)
        return;
      // The GPU work of the round's frames belongs to the round.
      FinishGpuWork();
      const double level = Milliseconds(Clock::now() - m_Start) / kLevelFramesPerRound;
      const double empty = EmptySceneFrames();
      LevelMs += level / kRounds;
      EmptyMs += empty / kRounds;
      RoundRatios[static_cast<std::size_t>(m_Round)] = empty > 0.0 ? level / empty : 0.0;
      if (++m_Round < kRounds)
        StartRound();
      else
        Graphics::GraphicsEngine::Get().GetRenderer().SetStageSync(true);
      return;
    }
    Graphics::DeferredRenderer& renderer = Graphics::GraphicsEngine::Get().GetRenderer();
    const Graphics::StageTimes& times = renderer.GetStageTimes();
    Passes.Geometry += times.Geometry / kPassFrames;
    Passes.Lighting += times.Lighting / kPassFrames;
    Passes.Forward += times.Forward / kPassFrames;
    Passes.Particles += times.Particles / kPassFrames;
    Passes.Debug += times.Debug / kPassFrames;
    Passes.Post += times.Post / kPassFrames;
    if (++m_PassFrames == kPassFrames)
    {
      renderer.SetStageSync(false);
      GameStateManager::SetNext(GameStateManager::Quit);
    }
  }

  double LevelMs = 0.0;
  double EmptyMs = 0.0;
  std::array<double, kRounds> RoundRatios{};
  Graphics::StageTimes Passes;

private:
  void StartRound()
  {
    FinishGpuWork();
    m_RoundFrames = 0;
    m_Start = Clock::now();
  }

  // Milliseconds a frame of the empty scene: the renderer's frame of the
  // level's lights with no drawable, no particle and no debug primitive
  // (every pass runs over an empty G-buffer), presented.
  static double EmptySceneFrames()
  {
    Graphics::GraphicsEngine& engine = Graphics::GraphicsEngine::Get();
    const auto swapChain = engine.GetSwapChain();
    if (!engine.GetDeviceContext() || !swapChain)
      return 0.0;
    Graphics::DeferredRenderer& renderer = engine.GetRenderer();
    const Graphics::FrameLists nothing;
    FinishGpuWork();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kEmptyFramesPerRound; ++i)
    {
      renderer.Render(nothing, &engine.GetLightSource(), engine.GetBackBuffer());
      swapChain->Present(0, 0);
    }
    FinishGpuWork();
    return Milliseconds(Clock::now() - start) / kEmptyFramesPerRound;
  }

  int m_Frames = 0;
  int m_Round = 0;
  int m_RoundFrames = 0;
  int m_PassFrames = 0;
  Clock::time_point m_Start;
};

void BM_SampleLevelFrame(benchmark::State& state)
{
  // The program's settings and log go to a folder of this run: a window of
  // 1024 x 576 rendering at table row 0 (1024 x 576).
  const std::filesystem::path home =
    std::filesystem::temp_directory_path() / ("eh-level-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(home / "Halvick" / "VornGame");
  std::ofstream(home / "Halvick" / "VornGame" / "Settings.txt")
    << "{\n  Fullscreen false\n  Resolution 0\n  UseWindowSize false\n}\n";
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string data = "--datadir=" + std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/";
  // 1000 frames a second: the frame-rate controller never waits.  Further
  // options of this program's command line go to the game (for example
  // --compute-lighting or --no-post).
  std::vector<const char*> arguments = {"emberhollow", "--fps=1000", data.c_str()};
  for (const std::string& option : g_GameOptions)
    arguments.push_back(option.c_str());
  Platform::SetCommandLine(static_cast<int>(arguments.size()), arguments.data());

  Core::SetReportDialog(&Platform::MessageBox::AbortRetryIgnore);
  Meta::InitializeTypes();
  LevelWatcher watcher;
  Startup::g_Observer = &watcher;
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    Startup::Run();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  Startup::g_Observer = nullptr;
  std::filesystem::remove_all(home);

  if (watcher.LevelMs <= 0.0 || watcher.EmptyMs <= 0.0)
  {
    state.SkipWithError("the level did not run its frames");
    return;
  }
  const Graphics::StageTimes& p = watcher.Passes;
  std::printf("sample level at 1024 x 576: %.1f fps (%.2f ms a frame); empty scene %.1f fps "
              "(%.2f ms a frame); ratio %.2f\n",
              1000.0 / watcher.LevelMs, watcher.LevelMs, 1000.0 / watcher.EmptyMs, watcher.EmptyMs,
              watcher.LevelMs / watcher.EmptyMs);
  std::array<double, kRounds> rounds = watcher.RoundRatios;
  std::printf("ratio of each round:");
  for (const double ratio : rounds)
    std::printf(" %.2f", ratio);
  std::sort(rounds.begin(), rounds.end());
  const double median = (rounds[(kRounds - 1) / 2] + rounds[kRounds / 2]) / 2.0;
  std::printf("; median %.2f\n", median);
  std::printf("passes (each waiting for its GPU work): geometry %.2f ms, lighting %.2f ms, "
              "forward %.2f ms, particles %.2f ms, debug %.2f ms, post %.2f ms\n",
              p.Geometry, p.Lighting, p.Forward, p.Particles, p.Debug, p.Post);
  state.counters["fps"] = 1000.0 / watcher.LevelMs;
  state.counters["frame_ms"] = watcher.LevelMs;
  state.counters["empty_scene_ms"] = watcher.EmptyMs;
  state.counters["x_empty_scene"] = watcher.LevelMs / watcher.EmptyMs;
  state.counters["x_empty_scene_median"] = median;
  state.counters["geometry_ms"] = p.Geometry;
  state.counters["lighting_ms"] = p.Lighting;
  state.counters["forward_ms"] = p.Forward;
  state.counters["particles_ms"] = p.Particles;
  state.counters["post_ms"] = p.Post;
}
// The program's services exist once per process: one run.
BENCHMARK(BM_SampleLevelFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

int main(int argc, char** argv)
{
  for (int i = 1; i < argc; ++i)
  {
    const std::string argument = argv[i];
    const std::string minTime = "--benchmark_min_time=";
    if (argument.compare(0, minTime.size(), minTime) == 0 &&
        std::atof(argument.c_str() + minTime.size()) < 1.0)
    {
      kWarmUpFrames /= 10;
      kLevelFramesPerRound /= 10;
      kEmptyFramesPerRound /= 10;
      kPassFrames /= 10;
    }
  }
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i)
    g_GameOptions.push_back(argv[i]);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
