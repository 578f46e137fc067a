// Entering play with a large room, the whole way the program goes: the room
// file read at start-up, the build of the room by the sample's
// "GameplayState" (wall meshes, boxes, border walls, quad tree, the player
// placed and the camera fitted by the sample's scripts) and the first frame
// of play.  The program runs on a copy of the sample data whose only room is
// a generated grid of the given side (walls around, pillars, bands of pits),
// starts in "GameplayState" and quits on its third frame; it writes the
// time of each start-up phase (EMBERHOLLOW_STARTUP_TIMES), and "into play"
// is the sum of the phases "rooms", "first game state" and "first frame".
//
// The reference, measured in the same run, is a 20 x 20 room: the printed
// table gives each room's time beside it, and the cost per cell of reading
// and building the room going from 100 x 100 to 200 x 200 against that of
// going from 20 x 20 to 100 x 100 (about 1 when it is linear in the cells,
// 3 when it grows with their square).  The goal: a 200 x 200 room in play
// within 2 s.
#include "BenchScratch.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kSampleData = std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/";
constexpr int kReferenceSide = 20;
constexpr int kMiddleSide = 100;
constexpr int kMeasuredSide = 200;
constexpr double kGoalSeconds = 2.0;

// A room file of side x side cells: walls around and in a grid of pillars,
// two rows of pits every 23 rows (with a floor crossing every 9 columns),
// floor elsewhere.
std::string RoomText(int side)
{
  std::string text = "\n{\n  Difficulty 3\n  GridSize { 2 2 }\n  BiomeOverride \"\"\n"
                     "  PitDepth 20\n  BossRoom false\n  RoomFloor \n  {\n";
  for (int r = 0; r < side; ++r)
  {
    text += "    ";
    for (int c = 0; c < side; ++c)
    {
      char tile = '1';
      if (r == 0 || c == 0 || r == side - 1 || c == side - 1 || (r % 7 == 3 && c % 5 == 2))
        tile = '0';
      else if ((r % 23 == 11 || r % 23 == 12) && c % 9 != 4)
        tile = '2';
      if (c != 0)
        text += ' ';
      text += tile;
    }
    text += '\n';
  }
  return text + "  }\n  Objects \n  {\n  }\n}";
}

// A copy of the sample data whose only room has the given side, which
// starts in "GameplayState" and quits on its third frame.
fs::path PlayData(const fs::path& root, int side)
{
  const fs::path data = root / ("data-" + std::to_string(side));
  fs::remove_all(data);
  fs::copy(kSampleData, data, fs::copy_options::recursive);
  fs::remove_all(data / "Rooms");
  fs::create_directories(data / "Rooms");
  std::ofstream(data / "Rooms" / "Generated.txt") << RoomText(side);
  std::ofstream(data / "LuaScripts/GameInitialize.lua", std::ios::trunc)
    << "function InitializeGame() GameStateManager.SetInitialState(\"GameplayState\") end\n";
  std::ofstream(data / "LuaScripts/DebugScript.lua", std::ios::trunc)
    << "DebugFrames = DebugFrames or 0\n"
       "function DebugUpdate()\n"
       "  DebugFrames = DebugFrames + 1\n"
       "  if DebugFrames >= 3 then GameStateManager.Next = GameStateManager.Quit end\n"
       "end\n";
  return data;
}

// The phases of entering play of one run, in seconds; -1 when the program
// did not end with status 0 or wrote no times.
struct IntoPlay
{
  double rooms = -1.0;
  double build = -1.0;
  double firstFrame = -1.0;
  double whole = -1.0; // launch to exit

  double Sum() const { return rooms + build + firstFrame; }
  bool Valid() const { return rooms >= 0.0 && build >= 0.0 && firstFrame >= 0.0; }
};

IntoPlay RunProgram(const fs::path& data, const fs::path& home)
{
  const fs::path times = home / "startup-times.txt";
  fs::remove(times);
  const std::string command = "cd '" + home.string() + "' && HOME='" + home.string() +
                              "' XDG_DATA_HOME='" + home.string() +
                              "/share' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy"
                              " EMBERHOLLOW_REPORT_ANSWER=ignore EMBERHOLLOW_STARTUP_TIMES='" +
                              times.string() + "' '" EMBERHOLLOW_BINARY "' --datadir='" +
                              data.string() + "/' > /dev/null 2>&1";
  IntoPlay run;
  const Clock::time_point start = Clock::now();
  const int status = std::system(command.c_str());
  const double whole = std::chrono::duration<double>(Clock::now() - start).count();
  if (status != 0)
    return run;
  std::ifstream in(times);
  std::string line;
  while (std::getline(in, line))
  {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos)
      continue;
    const std::string name = line.substr(0, tab);
    const double seconds = std::atof(line.c_str() + tab + 1);
    if (name == "rooms")
      run.rooms = seconds;
    else if (name == "first game state")
      run.build = seconds;
    else if (name == "first frame")
      run.firstFrame = seconds;
  }
  run.whole = whole;
  return run;
}

BenchScratch& TheScratch()
{
  static BenchScratch scratch("room-play-bench");
  static const bool warm = [] {
    RunProgram(PlayData(scratch.Root(), kReferenceSide), scratch.Home());
    return true;
  }();
  (void)warm;
  return scratch;
}

// The fastest run of each side.
std::map<int, IntoPlay> g_Fastest;

void RoomIntoPlay(benchmark::State& state)
{
  const int side = static_cast<int>(state.range(0));
  BenchScratch& scratch = TheScratch();
  const fs::path data = PlayData(scratch.Root(), side);
  for (auto _ : state)
  {
    const IntoPlay run = RunProgram(data, scratch.Home());
    if (!run.Valid())
    {
      state.SkipWithError("the program did not end with status 0");
      break;
    }
    state.SetIterationTime(run.Sum());
    IntoPlay& fastest = g_Fastest[side];
    if (!fastest.Valid() || run.Sum() < fastest.Sum())
      fastest = run;
  }
  state.counters["cells"] = static_cast<double>(side) * side;
  fs::remove_all(data);
}
BENCHMARK(RoomIntoPlay)
  ->Arg(kReferenceSide)
  ->Arg(kMiddleSide)
  ->Arg(kMeasuredSide)
  ->Unit(benchmark::kMillisecond)
  ->UseManualTime()
  ->Iterations(1);

void PrintIntoPlay()
{
  std::printf("\nEntering play (seconds, the fastest run of each room)\n");
  std::printf("%-10s %8s %10s %10s %12s %10s %8s %14s\n", "room", "cells", "rooms read", "build",
              "first frame", "into play", "ratio", "launch to exit");
  const auto reference = g_Fastest.find(kReferenceSide);
  for (const auto& [side, run] : g_Fastest)
  {
    if (!run.Valid())
      continue;
    char ratio[16] = "-";
    if (reference != g_Fastest.end() && reference->second.Valid() && reference->second.Sum() > 0)
      std::snprintf(ratio, sizeof ratio, "%.2fx", run.Sum() / reference->second.Sum());
    const std::string name = std::to_string(side) + " x " + std::to_string(side);
    std::printf("%-10s %8d %10.4f %10.4f %12.4f %10.4f %8s %14.4f\n", name.c_str(), side * side,
                run.rooms, run.build, run.firstFrame, run.Sum(), ratio, run.whole);
  }
  const auto small = g_Fastest.find(kReferenceSide);
  const auto middle = g_Fastest.find(kMiddleSide);
  const auto large = g_Fastest.find(kMeasuredSide);
  if (small == g_Fastest.end() || middle == g_Fastest.end() || large == g_Fastest.end())
    return;
  const double lowCells =
    double(kMiddleSide) * kMiddleSide - double(kReferenceSide) * kReferenceSide;
  const double highCells =
    double(kMeasuredSide) * kMeasuredSide - double(kMiddleSide) * kMiddleSide;
  // The room read and the build: the first frame's own costs (the window,
  // the renderer's targets) vary more from run to run than its cells add.
  const auto built = [](const IntoPlay& run) { return run.rooms + run.build; };
  const double low = (built(middle->second) - built(small->second)) / lowCells;
  const double high = (built(large->second) - built(middle->second)) / highCells;
  if (low > 0.0)
    std::printf("read and build, cost per cell from %d to %d against %d to %d: %.2fx (1 when "
                "linear, 3 when it grows with the square of the cells)\n",
                kMiddleSide, kMeasuredSide, kReferenceSide, kMiddleSide, high / low);
  std::printf("%d x %d into play: %.3f s (goal: %.1f s)%s\n", kMeasuredSide, kMeasuredSide,
              large->second.Sum(), kGoalSeconds,
              large->second.Sum() > kGoalSeconds ? "  (above the goal)" : "");
}
}

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintIntoPlay();
  benchmark::Shutdown();
  return 0;
}
