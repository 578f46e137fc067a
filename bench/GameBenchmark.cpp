// The sample game as a player starts it: milliseconds from launch to the
// first presented frame, and frames per second in a sample room at 1024 x 576
// (against the frames per second of the menu state "Level" in the same run,
// measured the same way).
#include <benchmark/benchmark.h>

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
constexpr int kFrames = 90;

// The debug script of the copy: it marks the first frame, counts kFrames
// frames of the menu and, after ten frames to settle, kFrames frames of the
// first room, and quits.
const char* kDriver = R"(DebugFrames = DebugFrames or 0
function DebugUpdate()
  DebugFrames = DebugFrames + 1
  local f = DebugFrames
  if f == 1 then print("bench first frame") end
  if f == 10 then print("bench menu start") end
  if f == 10 + FRAMES then
    print("bench menu end")
    GameStateManager.SetNextState("GameplayState")
  end
  if f == 30 + FRAMES then print("bench room start") end
  if f == 30 + 2 * FRAMES then
    print("bench room end")
    GameStateManager.Next = GameStateManager.Quit
  end
end
)";

struct Timings
{
  double firstFrame = -1.0; // seconds from launch
  double menuFps = 0.0;
  double roomFps = 0.0;
};

// A copy of the sample data driven by kDriver, and stored settings for a
// 1024 x 576 window drawn at its own size.
fs::path PrepareFolder()
{
  const fs::path root = fs::temp_directory_path() / ("eh-game-bench-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy(kSampleData, root / "Data", fs::copy_options::recursive);
  std::string driver = kDriver;
  for (std::size_t at = driver.find("FRAMES"); at != std::string::npos; at = driver.find("FRAMES"))
    driver.replace(at, 6, std::to_string(kFrames));
  std::ofstream(root / "Data/LuaScripts/DebugScript.lua", std::ios::trunc) << driver;
  const fs::path appData = root / "share/Halvick/VornGame";
  fs::create_directories(appData);
  std::ofstream(appData / "Settings.txt")
    << "{\n  Fullscreen false\n  Resolution 0\n  UseWindowSize true\n}\n";
  fs::create_directories(root / "work");
  return root;
}

double Seconds(Clock::duration duration)
{
  return std::chrono::duration<double>(duration).count();
}

// Runs the program once, timing the lines its driver prints as they arrive.
Timings RunGame(const fs::path& root)
{
  const std::string command = "cd '" + (root / "work").string() + "' && HOME='" + root.string() +
                              "' XDG_DATA_HOME='" + (root / "share").string() +
                              "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy"
                              " EMBERHOLLOW_REPORT_ANSWER=ignore stdbuf -oL '" EMBERHOLLOW_BINARY
                              "' --datadir='" +
                              (root / "Data").string() + "/' --fps=1000 2>/dev/null";
  Timings timings;
  const Clock::time_point start = Clock::now();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe)
    return timings;
  Clock::time_point menuStart, roomStart;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe))
  {
    const Clock::time_point now = Clock::now();
    const std::string text = line;
    if (text.rfind("bench first frame", 0) == 0)
      timings.firstFrame = Seconds(now - start);
    else if (text.rfind("bench menu start", 0) == 0)
      menuStart = now;
    else if (text.rfind("bench menu end", 0) == 0)
      timings.menuFps = kFrames / Seconds(now - menuStart);
    else if (text.rfind("bench room start", 0) == 0)
      roomStart = now;
    else if (text.rfind("bench room end", 0) == 0)
      timings.roomFps = kFrames / Seconds(now - roomStart);
  }
  if (::pclose(pipe) != 0)
    timings.firstFrame = -1.0;
  return timings;
}

void GameStartupAndRoomFrames(benchmark::State& state)
{
  const fs::path root = PrepareFolder();
  double firstFrame = 0.0, menuFps = 0.0, roomFps = 0.0;
  for (auto _ : state)
  {
    const Timings timings = RunGame(root);
    if (timings.firstFrame < 0.0 || timings.roomFps <= 0.0 || timings.menuFps <= 0.0)
    {
      state.SkipWithError("the program did not play the room and end with status 0");
      break;
    }
    state.SetIterationTime(timings.firstFrame);
    firstFrame += timings.firstFrame;
    menuFps += timings.menuFps;
    roomFps += timings.roomFps;
  }
  const double runs = double(state.iterations());
  if (runs > 0 && roomFps > 0.0)
  {
    state.counters["first frame ms"] = 1000.0 * firstFrame / runs;
    state.counters["room fps"] = roomFps / runs;
    state.counters["menu fps"] = menuFps / runs;
    state.counters["room/menu fps"] = roomFps / menuFps;
  }
  fs::remove_all(root);
}
BENCHMARK(GameStartupAndRoomFrames)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

BENCHMARK_MAIN();
