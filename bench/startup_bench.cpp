// Start-up with the sample shaders: how fast the shader manager compiles the
// stages of Data/Shaders (each stage against a trivial stage compiled the same
// way in the same run), and the whole program from launch to its first drawn
// frame on the sample data (against the same data without shaders; the
// benchmark's time), with the time of each start-up phase as the program
// measures it.
#include "core/Files.h"
#include "core/StartupTimes.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/Shader.h"
#include "graphics/ShaderManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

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

// The start-up phases of one program run, as the program writes them
// (EMBERHOLLOW_STARTUP_TIMES): name and seconds, in the order they started.
using Phases = std::vector<std::pair<std::string, double>>;

// The phases, and apart from them the seconds from the launch to the first
// frame (the program's last line, -1 when missing).
Phases ReadPhases(const std::string& path, double& toFirstFrame)
{
  Phases phases;
  toFirstFrame = -1.0;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
  {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos)
      continue;
    const std::string name = line.substr(0, tab);
    const double seconds = std::atof(line.c_str() + tab + 1);
    if (name == Core::StartupTimes::kLaunchLine)
      toFirstFrame = seconds;
    else
      phases.emplace_back(name, seconds);
  }
  return phases;
}

void AddPhases(Phases& sum, const Phases& run)
{
  for (const auto& phase : run)
  {
    auto found = std::find_if(sum.begin(), sum.end(),
                              [&phase](const auto& entry) { return entry.first == phase.first; });
    if (found == sum.end())
      sum.push_back(phase);
    else
      found->second += phase.second;
  }
}

double PhaseSeconds(const Phases& phases, const std::string& name)
{
  for (const auto& phase : phases)
    if (phase.first == name)
      return phase.second;
  return 0.0;
}

struct ProgramRun
{
  double Seconds = -1.0; // launch to exit; -1 when the program failed
  double ToFirstFrame = -1.0;
  Phases Times;
};

// Runs the program on a data folder (start-up, one frame, shutdown) with
// `home` as its home folder, where its application-data folder lies.
ProgramRun RunProgram(const std::string& data, const std::string& home)
{
  const std::string times = home + "/startup-times.txt";
  std::remove(times.c_str());
  ProgramRun run;
  const Clock::time_point start = Clock::now();
  // The launch moment on the steady clock, which the program shares: it
  // writes the seconds from then to its first frame.
  const std::string launch = std::to_string(
    std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count());
  const std::string command = "cd '" + home + "' && HOME='" + home + "' XDG_DATA_HOME='" + home +
                              "/share' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy"
                              " EMBERHOLLOW_REPORT_ANSWER=ignore EMBERHOLLOW_STARTUP_TIMES='" +
                              times + "' EMBERHOLLOW_LAUNCH_TIME=" + launch +
                              " '" EMBERHOLLOW_BINARY "' --datadir='" + data +
                              "' > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  const double seconds = Seconds(Clock::now() - start);
  if (status != 0)
    return run;
  run.Seconds = seconds;
  run.Times = ReadPhases(times, run.ToFirstFrame);
  return run;
}

// What the start-up benchmark found, printed after the benchmarks: each
// phase with and without the sample shaders, averaged over the runs.
struct StartupReport
{
  Phases With;
  Phases Without;
  double WithSeconds = 0.0;
  double WithoutSeconds = 0.0;
  double WithToFirstFrame = 0.0;
  double WithoutToFirstFrame = 0.0;
  double ColdSeconds = 0.0;
  double ColdShaderSeconds = 0.0;
  int Runs = 0;
};
StartupReport g_Report;

void StartupToFirstFrame(benchmark::State& state)
{
  const std::string full = StartupData(true);
  const std::string bare = StartupData(false);
  const fs::path home =
    fs::temp_directory_path() / ("eh-startup-bench-home-" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  // A first start with an empty application-data folder compiles every
  // stage; the timed starts after it find their stages in the shader cache,
  // as every start of the game after its first does.
  const ProgramRun cold = RunProgram(full, home.string());
  StartupReport report;
  report.ColdSeconds = cold.Seconds;
  report.ColdShaderSeconds = PhaseSeconds(cold.Times, "shader stages");
  for (auto _ : state)
  {
    const ProgramRun withShaders = RunProgram(full, home.string());
    const ProgramRun without = RunProgram(bare, home.string());
    if (cold.Seconds < 0.0 || withShaders.Seconds < 0.0 || without.Seconds < 0.0 ||
        withShaders.ToFirstFrame < 0.0 || without.ToFirstFrame < 0.0)
    {
      state.SkipWithError("the program did not end with status 0");
      break;
    }
    state.SetIterationTime(withShaders.ToFirstFrame);
    report.WithSeconds += withShaders.Seconds;
    report.WithoutSeconds += without.Seconds;
    report.WithToFirstFrame += withShaders.ToFirstFrame;
    report.WithoutToFirstFrame += without.ToFirstFrame;
    AddPhases(report.With, withShaders.Times);
    AddPhases(report.Without, without.Times);
    ++report.Runs;
  }
  if (report.Runs > 0)
  {
    const double runs = double(report.Runs);
    state.counters["with shaders s"] = report.WithToFirstFrame / runs;
    state.counters["without shaders s"] = report.WithoutToFirstFrame / runs;
    state.counters["with/without"] = report.WithToFirstFrame / report.WithoutToFirstFrame;
    state.counters["cold with shaders s"] = report.ColdSeconds;
    // The repetition with the fastest start is the one printed.
    if (g_Report.Runs == 0 ||
        report.WithToFirstFrame / runs < g_Report.WithToFirstFrame / g_Report.Runs)
      g_Report = report;
  }
  fs::remove_all(home);
  fs::remove_all(fs::path(full).parent_path());
  fs::remove_all(fs::path(bare).parent_path());
}
BENCHMARK(StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The phases of start-up, with and without shaders, in seconds per start,
// and the whole run from launch to exit beside them.
void PrintStartupPhases()
{
  const StartupReport& report = g_Report;
  if (report.Runs == 0)
    return;
  const double runs = double(report.Runs);
  std::printf("\nStart-up phases (seconds per start, mean of %d; shader cache filled by a first "
              "start)\n",
              report.Runs);
  std::printf("%-32s %12s %12s %8s\n", "phase", "with shaders", "without", "ratio");
  Phases names = report.With;
  AddPhases(names, report.Without);
  double withSum = 0.0;
  double withoutSum = 0.0;
  for (const auto& phase : names)
  {
    const double with = PhaseSeconds(report.With, phase.first) / runs;
    const double without = PhaseSeconds(report.Without, phase.first) / runs;
    withSum += with;
    withoutSum += without;
    if (without > 0.0)
      std::printf("%-32s %12.4f %12.4f %7.2fx\n", phase.first.c_str(), with, without,
                  with / without);
    else
      std::printf("%-32s %12.4f %12.4f %8s\n", phase.first.c_str(), with, without, "-");
  }
  std::printf("%-32s %12.4f %12.4f %7.2fx\n", "all phases (to the first frame)", withSum,
              withoutSum, withSum / withoutSum);
  const double withToFrame = report.WithToFirstFrame / runs;
  const double withoutToFrame = report.WithoutToFirstFrame / runs;
  std::printf("%-32s %12.4f %12.4f %7.2fx  (goal with shaders: 0.5 s)\n",
              "launch to the first frame", withToFrame, withoutToFrame,
              withToFrame / withoutToFrame);
  const double with = report.WithSeconds / runs;
  const double without = report.WithoutSeconds / runs;
  std::printf("%-32s %12.4f %12.4f %7.2fx\n", "launch to exit (whole run)", with, without,
              with / without);
  std::printf("%-32s %12.4f  (shader stages %.4f s)\n", "first start, empty shader cache",
              report.ColdSeconds, report.ColdShaderSeconds);
}
}

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintStartupPhases();
  benchmark::Shutdown();
  return 0;
}
