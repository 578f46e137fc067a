// The whole program on the sample data: the game state "Level" in a window of
// 1024 x 576 (render size 1024 x 576), frames as fast as they come.  Prints
// the frames per second, the milliseconds of each pass of the renderer (in
// frames where each pass waits for its GPU work, so that the costly pass is
// plain), and the ratio of a frame to an empty frame (the back buffer
// cleared and presented) measured on the same window in the same run.
#define EMBERHOLLOW_NO_MAIN
#include "app/main.cpp"
#undef EMBERHOLLOW_NO_MAIN

#include "engine/GenericEvents.h"
#include "graphics/DeferredRenderer.h"
#include "platform/gpu/DeviceContext.h"
#include "platform/gpu/SwapChain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Frames before the measurement (loading, shader warm-up), measured frames,
// frames with the per-pass timing, and empty frames; a brief run (a minimum
// time below a second, as the test suite asks) takes a tenth of each.
int kWarmUpFrames = 60;
int kMeasuredFrames = 240;
int kPassFrames = 60;
int kEmptyFrames = 120;

// Options handed on to the game.
std::vector<std::string> g_GameOptions;

double Milliseconds(Clock::duration duration)
{
  return std::chrono::duration<double, std::milli>(duration).count();
}

// Runs in the program's own frames (at the end of each): counts and times
// them, then times empty frames on the same swap chain and ends the game.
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
    Graphics::DeferredRenderer& renderer = Graphics::GraphicsEngine::Get().GetRenderer();
    if (frame == kWarmUpFrames)
      m_Start = Clock::now();
    else if (frame == kWarmUpFrames + kMeasuredFrames)
    {
      FrameMs = Milliseconds(Clock::now() - m_Start) / kMeasuredFrames;
      renderer.SetStageSync(true);
    }
    else if (frame > kWarmUpFrames + kMeasuredFrames)
    {
      const Graphics::StageTimes& times = renderer.GetStageTimes();
      Passes.Geometry += times.Geometry / kPassFrames;
      Passes.Lighting += times.Lighting / kPassFrames;
      Passes.Forward += times.Forward / kPassFrames;
      Passes.Particles += times.Particles / kPassFrames;
      Passes.Debug += times.Debug / kPassFrames;
      Passes.Post += times.Post / kPassFrames;
      if (frame == kWarmUpFrames + kMeasuredFrames + kPassFrames)
      {
        renderer.SetStageSync(false);
        EmptyMs = EmptyFrames();
        GameStateManager::SetNext(GameStateManager::Quit);
      }
    }
  }

  double FrameMs = 0.0;
  double EmptyMs = 0.0;
  Graphics::StageTimes Passes;

private:
  static double EmptyFrames()
  {
    Graphics::GraphicsEngine& engine = Graphics::GraphicsEngine::Get();
    const auto context = engine.GetDeviceContext();
    const auto swapChain = engine.GetSwapChain();
    if (!context || !swapChain)
      return 0.0;
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    context->Finish();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kEmptyFrames; ++i)
    {
      context->ClearRenderTargetView(engine.GetBackBuffer().GetRenderTargetView(), black);
      swapChain->Present(0, 0);
    }
    context->Finish();
    return Milliseconds(Clock::now() - start) / kEmptyFrames;
  }

  int m_Frames = 0;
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

  if (watcher.FrameMs <= 0.0 || watcher.EmptyMs <= 0.0)
  {
    state.SkipWithError("the level did not run its frames");
    return;
  }
  const Graphics::StageTimes& p = watcher.Passes;
  std::printf("sample level at 1024 x 576: %.1f fps (%.2f ms a frame); empty frame %.2f ms; "
              "ratio %.2f\n",
              1000.0 / watcher.FrameMs, watcher.FrameMs, watcher.EmptyMs,
              watcher.FrameMs / watcher.EmptyMs);
  std::printf("passes (each waiting for its GPU work): geometry %.2f ms, lighting %.2f ms, "
              "forward %.2f ms, particles %.2f ms, debug %.2f ms, post %.2f ms\n",
              p.Geometry, p.Lighting, p.Forward, p.Particles, p.Debug, p.Post);
  state.counters["fps"] = 1000.0 / watcher.FrameMs;
  state.counters["frame_ms"] = watcher.FrameMs;
  state.counters["empty_frame_ms"] = watcher.EmptyMs;
  state.counters["x_empty_frame"] = watcher.FrameMs / watcher.EmptyMs;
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
      kMeasuredFrames /= 10;
      kPassFrames /= 10;
      kEmptyFrames /= 10;
    }
  }
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i)
    g_GameOptions.push_back(argv[i]);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
