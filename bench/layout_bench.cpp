// The editor's layout file "imgui.ini" with many window sections (a file
// grown by another program, or made by hand): the program's start from
// launch to its first frame with 100,000 sections beside the same start with
// a plain layout (the ratio and the seconds more; goal: within a second),
// and the read of the layout alone with 100,000 sections beside 25,000,
// whose ratio is 4 when the read takes time in proportion to the file's
// length (16 when it grows with its square).
#include "BenchRatios.h"
#include "ProgramStarts.h"

#include "core/Files.h"
#include "editor/EditorGui.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

ProgramStarts::Comparison g_Starts("layout-bench");

// A layout of `sections` windows, each with its place and size.
std::string LayoutText(int sections)
{
  std::string text;
  for (int i = 0; i < sections; ++i)
    text += "[Window][Window " + std::to_string(i) + "]\nPos=60,60\nSize=400,300\nCollapsed=0\n\n";
  return text;
}

void Start(benchmark::State& state, int sections)
{
  const std::string text = LayoutText(sections);
  g_Starts.Run(state, sections > 1, [&text](const fs::path& appData) {
    std::ofstream(appData / "imgui.ini", std::ios::trunc) << text;
  });
}

void StartWithAPlainLayout(benchmark::State& state)
{
  Start(state, 1);
}
BENCHMARK(StartWithAPlainLayout)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void StartWith100000LayoutSections(benchmark::State& state)
{
  Start(state, 100000);
}
BENCHMARK(StartWith100000LayoutSections)
  ->Unit(benchmark::kMillisecond)
  ->UseManualTime()
  ->Iterations(3);

// The editor's read of a layout of `sections` windows into a new GUI.
void ReadLayout(benchmark::State& state, int sections)
{
  const std::string text = LayoutText(sections);
  const std::string path = Util::GetAppDataDirectory() + "imgui.ini";
  for (auto _ : state)
  {
    state.PauseTiming();
    std::ofstream(path, std::ios::trunc) << text;
    state.ResumeTiming();
    EditorGui::InitImGui(640, 360, 1.0f / 60.0f, 0.0f);
    state.PauseTiming();
    EditorGui::Shutdown();
    state.ResumeTiming();
  }
}

void Read25000LayoutSections(benchmark::State& state)
{
  ReadLayout(state, 25000);
}
BENCHMARK(Read25000LayoutSections)->Unit(benchmark::kMillisecond);

void Read100000LayoutSections(benchmark::State& state)
{
  ReadLayout(state, 100000);
}
BENCHMARK(Read100000LayoutSections)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
  const fs::path home = g_Starts.Root() / "bench-home";
  fs::create_directories(home);
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  const int result =
    BenchRatios::Run(argc, argv, {{"Read100000LayoutSections", "Read25000LayoutSections", 6.0}});
  g_Starts.Print("StartWith100000LayoutSections", "StartWithAPlainLayout", "within 1 s");
  return result;
}
