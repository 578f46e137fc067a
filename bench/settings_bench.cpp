// Settings.txt with many entries this build does not know (another build's
// or a mod's, kept for the rewrite): the program's start from launch to its
// first frame with 100,000 of them beside the same start without them (the
// ratio and the seconds more), and the read of the settings alone with
// 100,000 beside 25,000, whose ratio is 4 when the read takes time in
// proportion to the file's length (16 when it grows with its square).
#include "BenchRatios.h"
#include "ProgramStarts.h"

#include "core/Files.h"
#include "engine/Settings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

ProgramStarts::Comparison g_Starts("settings-bench");

// A settings file for a window, with `unknown` entries of other programs
// among the settings.
std::string SettingsText(int unknown)
{
  std::string text = "{\n  Fullscreen false\n  Resolution 0\n";
  for (int i = 0; i < unknown; ++i)
    text += "  ModEntry" + std::to_string(i) + " " + std::to_string(i) + "\n";
  return text + "  UseWindowSize true\n}\n";
}

void Start(benchmark::State& state, int unknown)
{
  g_Starts.Run(state, unknown != 0, [unknown](const fs::path& appData) {
    std::ofstream(appData / "Settings.txt", std::ios::trunc) << SettingsText(unknown);
  });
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
  const fs::path home = g_Starts.Root() / "bench-home";
  fs::create_directories(home);
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  const int result =
    BenchRatios::Run(argc, argv, {{"Read100000UnknownEntries", "Read25000UnknownEntries", 6.0}});
  g_Starts.Print("StartWith100000UnknownEntries", "StartWithoutUnknownEntries",
                 "well under 1 s more");
  return result;
}
