// Settings.txt with many entries this build does not know (another build's
// or a mod's, kept for the rewrite): the program's start from launch to its
// first frame with 100,000 of them beside the same start without them (the
// ratio and the seconds more), and the read of the settings alone with
// 100,000 beside 25,000, whose ratio is 4 when the read takes time in
// proportion to the file's length (16 when it grows with its square).
#include "BenchRatios.h"

#include "core/Files.h"
#include "core/StartupTimes.h"
#include "engine/Settings.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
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

const fs::path kRoot =
  fs::temp_directory_path() / ("eh-settings-bench-" + std::to_string(::getpid()));

// A settings file for a window, with `unknown` entries of other programs
// among the settings.
std::string SettingsText(int unknown)
{
  std::string text = "{\n  Fullscreen false\n  Resolution 0\n";
  for (int i = 0; i < unknown; ++i)
    text += "  ModEntry" + std::to_string(i) + " " + std::to_string(i) + "\n";
  return text + "  UseWindowSize true\n}\n";
}

// A copy of the sample data whose game state quits on its first frame.
fs::path SampleData()
{
  const fs::path data = kRoot / "Data";
  if (!fs::exists(data))
  {
    fs::copy(fs::path(EMBERHOLLOW_SOURCE_DIR) / "Data", data, fs::copy_options::recursive);
    std::ofstream(data / "LuaScripts/GameStates/Level.lua", std::ios::trunc)
      << "function Update(dt) GameStateManager.Next = GameStateManager.Quit end\n";
  }
  return data;
}

// Seconds from the launch of the program to its first frame, with the
// settings file holding `unknown` other entries; -1 when the run failed.
double SecondsToFirstFrame(int unknown)
{
  const fs::path home = kRoot / "home";
  const fs::path appData = home / "share/Halvick/VornGame";
  fs::create_directories(appData);
  std::ofstream(appData / "Settings.txt", std::ios::trunc) << SettingsText(unknown);
  const fs::path times = home / "startup-times.txt";
  fs::remove(times);
  const std::string launch = std::to_string(
    std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
  const std::string command =
    "cd '" + home.string() + "' && HOME='" + home.string() + "' XDG_DATA_HOME='" +
    (home / "share").string() +
    "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy EMBERHOLLOW_REPORT_ANSWER=ignore"
    " EMBERHOLLOW_STARTUP_TIMES='" +
    times.string() + "' EMBERHOLLOW_LAUNCH_TIME=" + launch +
    " '" EMBERHOLLOW_BINARY "' --datadir='" + SampleData().string() + "/' > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0)
    return -1.0;
  std::ifstream in(times);
  const std::string prefix = std::string(Core::StartupTimes::kLaunchLine) + "\t";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0)
      return std::atof(line.c_str() + prefix.size());
  return -1.0;
}

// The fastest start of each kind, in seconds (0 before one).
double g_FastestStart[2] = {0.0, 0.0};

void Start(benchmark::State& state, int unknown)
{
  double& fastest = g_FastestStart[unknown == 0 ? 0 : 1];
  // A first start fills the shader cache, as every start after a game's first finds it.
  if (SecondsToFirstFrame(0) < 0.0)
  {
    state.SkipWithError("the program did not end with status 0");
    return;
  }
  for (auto _ : state)
  {
    const double seconds = SecondsToFirstFrame(unknown);
    if (seconds < 0.0)
    {
      state.SkipWithError("the program did not end with status 0");
      break;
    }
    state.SetIterationTime(seconds);
    fastest = fastest == 0.0 ? seconds : std::min(fastest, seconds);
  }
}

// The starts are timed by the program itself, not by this process's time:
// their ratio and difference, from the fastest start of each kind.
void PrintStarts()
{
  const double without = g_FastestStart[0];
  const double with = g_FastestStart[1];
  if (without <= 0.0 || with <= 0.0)
    return;
  std::printf("%-32s %-28s %7.2fx %6s  (%+.3f s; goal: well under 1 s more)\n",
              "StartWith100000UnknownEntries", "StartWithoutUnknownEntries", with / without, "-",
              with - without);
}

void StartWithoutUnknownEntries(benchmark::State& state)
{
  Start(state, 0);
}
BENCHMARK(StartWithoutUnknownEntries)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void StartWith100000UnknownEntries(benchmark::State& state)
{
  Start(state, 100000);
}
BENCHMARK(StartWith100000UnknownEntries)
  ->Unit(benchmark::kMillisecond)
  ->UseManualTime()
  ->Iterations(3);

// The settings' own read and rewrite of a file of `unknown` other entries.
void ReadSettings(benchmark::State& state, int unknown)
{
  const std::string text = SettingsText(unknown);
  const std::string path = Util::GetAppDataDirectory() + "Settings.txt";
  for (auto _ : state)
  {
    state.PauseTiming();
    std::ofstream(path, std::ios::trunc) << text;
    Settings::Destroy();
    state.ResumeTiming();
    Settings::Get().LoadSettings();
  }
  state.counters["entries/s"] =
    benchmark::Counter(double(unknown), benchmark::Counter::kIsIterationInvariantRate);
}

void Read25000UnknownEntries(benchmark::State& state)
{
  ReadSettings(state, 25000);
}
BENCHMARK(Read25000UnknownEntries)->Unit(benchmark::kMillisecond);

void Read100000UnknownEntries(benchmark::State& state)
{
  ReadSettings(state, 100000);
}
BENCHMARK(Read100000UnknownEntries)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
  fs::create_directories(kRoot / "bench-home");
  setenv("XDG_DATA_HOME", (kRoot / "bench-home").c_str(), 1);
  const int result =
    BenchRatios::Run(argc, argv, {{"Read100000UnknownEntries", "Read25000UnknownEntries", 6.0}});
  PrintStarts();
  std::error_code ignored;
  fs::remove_all(kRoot, ignored);
  return result;
}
