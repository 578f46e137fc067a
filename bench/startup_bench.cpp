// Start-up with the sample shaders: how fast the shader manager compiles the
// stages of Data/Shaders (each stage against a trivial stage compiled the same
// way in the same run), and the whole program from launch to its first drawn
// frame on the sample data (against the same data without shaders).
#include "core/Files.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/Shader.h"
#include "graphics/ShaderManager.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kSampleData = std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/";

const char* kTrivialStage = "__ShaderDesc\n{ Type Pixel EntryPoint main }\n"
                            "float4 main() : SV_Target { return float4(1, 0, 0, 1); }\n";

double Seconds(Clock::duration duration)
{
  return std::chrono::duration<double>(duration).count();
}

bool MakeDevice(benchmark::State& state)
{
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("EMBERHOLLOW_REPORT_ANSWER", "ignore", 0);
  if (!Graphics::GraphicsEngine::Get().GetDevice() &&
      !Graphics::GraphicsEngine::Get().CreateDevice(nullptr))
  {
    state.SkipWithError("no device");
    return false;
  }
  return true;
}

// Seconds per trivial stage through the whole path (preprocess, HLSL to
// SPIR-V to GLSL, GL stage, reflection).
double TrivialStageSeconds()
{
  constexpr int kStages = 8;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kStages; ++i)
  {
    Graphics::Shader stage(kTrivialStage, Graphics::Shader::FromMemory());
    benchmark::DoNotOptimize(stage.m_Shader);
  }
  return Seconds(Clock::now() - start) / kStages;
}

void LoadSampleShaders(benchmark::State& state)
{
  if (!MakeDevice(state))
    return;
  const double reference = TrivialStageSeconds();
  size_t stages = 0;
  double seconds = 0.0;
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    Graphics::ShaderManager manager(kSampleData, nullptr);
    manager.LoadShaders();
    seconds += Seconds(Clock::now() - start);
    stages = 0;
    for (uint32_t stage = 0; stage < Graphics::ShaderManager::kStageCount; ++stage)
      stages += manager.GetStageList(stage).size();
  }
  const double perStage = seconds / (double(state.iterations()) * double(stages));
  state.counters["stages"] = double(stages);
  state.counters["stages/s"] = 1.0 / perStage;
  state.counters["trivial stages/s"] = 1.0 / reference;
  state.counters["stage/trivial"] = perStage / reference;
}
BENCHMARK(LoadSampleShaders)->Unit(benchmark::kMillisecond)->Iterations(5);

// A copy of the sample data whose game state quits on its first frame;
// without shaders when asked.
std::string StartupData(bool withShaders)
{
  const fs::path root =
    fs::temp_directory_path() /
    ("eh-startup-bench-" + std::to_string(::getpid()) + (withShaders ? "-full" : "-bare"));
  fs::remove_all(root);
  fs::copy(kSampleData, root, fs::copy_options::recursive);
  std::ofstream(root / "LuaScripts/GameStates/Level.lua", std::ios::trunc)
    << "function Update(dt) GameStateManager.Next = GameStateManager.Quit end\n";
  if (!withShaders)
  {
    fs::remove_all(root / "Shaders");
    fs::create_directories(root / "Shaders");
  }
  return root.string() + "/";
}

// Seconds from launch to exit of the program (start-up, one frame, shutdown).
double RunProgram(const std::string& data, const std::string& home)
{
  const std::string command = "cd '" + home + "' && HOME='" + home + "' XDG_DATA_HOME='" + home +
                              "/share' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy"
                              " EMBERHOLLOW_REPORT_ANSWER=ignore '" EMBERHOLLOW_BINARY
                              "' --datadir='" +
                              data + "' > /dev/null 2>&1";
  const Clock::time_point start = Clock::now();
  const int status = std::system(command.c_str());
  const double seconds = Seconds(Clock::now() - start);
  return status == 0 ? seconds : -1.0;
}

void StartupToFirstFrame(benchmark::State& state)
{
  const std::string full = StartupData(true);
  const std::string bare = StartupData(false);
  const fs::path home =
    fs::temp_directory_path() / ("eh-startup-bench-home-" + std::to_string(::getpid()));
  fs::create_directories(home);
  double fullSeconds = 0.0;
  double bareSeconds = 0.0;
  for (auto _ : state)
  {
    const double withShaders = RunProgram(full, home.string());
    const double without = RunProgram(bare, home.string());
    if (withShaders < 0.0 || without < 0.0)
    {
      state.SkipWithError("the program did not end with status 0");
      break;
    }
    state.SetIterationTime(withShaders);
    fullSeconds += withShaders;
    bareSeconds += without;
  }
  const double runs = double(state.iterations());
  state.counters["with shaders s"] = fullSeconds / runs;
  state.counters["without shaders s"] = bareSeconds / runs;
  state.counters["with/without"] = fullSeconds / bareSeconds;
  fs::remove_all(home);
  fs::remove_all(fs::path(full).parent_path());
  fs::remove_all(fs::path(bare).parent_path());
}
BENCHMARK(StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}

BENCHMARK_MAIN();
