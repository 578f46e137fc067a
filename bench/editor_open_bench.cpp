// Opening the editor on a large room: the whole program on a copy of the
// sample data whose only room holds the given number of crates, which goes
// from the menu ("Level") into "EditorState" on its third frame, as F2 does,
// runs some frames of the editor and quits.  Each room runs in a process of
// its own (the program's services exist once per process), with frames as
// fast as they come; the program's own frame events time each frame.
//
// Prints, for each room, the longest frame after the first (and the state
// it ended in), the frame that opened the editor and the editor's frames
// after it, beside the longest frame of the reference measured in the same
// run: the editor opened on a room of 100 objects, about the size of the
// sample's rooms.  The goal: no frame over a few seconds with 100,000
// objects.
#define EMBERHOLLOW_NO_MAIN
#include "app/main.cpp"
#undef EMBERHOLLOW_NO_MAIN

#include "BenchScratch.h"
#include "core/WriteAll.h"
#include "editor/RoomEditing.h"
#include "editor/RoomEditorView.h"
#include "engine/GameState.h"
#include "engine/GenericEvents.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kSampleData = std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/";
// Objects of the reference room and of the measured rooms; a brief run (a
// minimum time below a second, as the test suite asks) measures a tenth.
constexpr int kReferenceObjects = 100;
int g_Measured[] = {10000, 100000};
// The frame whose end asks for the editor, and the editor's frames run
// after the one that opened it.
constexpr int kEditorAskedAt = 3;
constexpr int kEditorFrames = 8;
constexpr double kGoalSeconds = 3.0;

// A room file of 200 x 200 cells (walls around, floor inside) holding the
// given number of crates, spread over the floor in layers.
std::string RoomText(int objects)
{
  constexpr int side = 200;
  std::string text = "\n{\n  Difficulty 3\n  GridSize { 2 2 }\n  BiomeOverride \"\"\n"
                     "  PitDepth 20\n  BossRoom false\n  RoomFloor \n  {\n";
  for (int r = 0; r < side; ++r)
  {
    text += "   ";
    for (int c = 0; c < side; ++c)
      text += (r == 0 || c == 0 || r == side - 1 || c == side - 1) ? " 0" : " 1";
    text += '\n';
  }
  text += "  }\n  Objects \n  {\n";
  constexpr int perRow = side - 10;
  for (int i = 0; i < objects; ++i)
  {
    const int x = (i % perRow) * 2 - perRow;
    const int z = (i / perRow % perRow) * 2 - perRow;
    const int y = i / (perRow * perRow) * 3;
    text += "    Crate\n    {\n      Transform \n      {\n        Position { " + std::to_string(x) +
            " " + std::to_string(y) + " " + std::to_string(z) + " }\n      }\n    }\n";
  }
  return text + "  }\n}";
}

// What one run of the program measured (seconds); previews < 0 when the
// run failed.
struct EditorOpen
{
  double longest = 0.0;
  // The main thread's processor time in the longest frame: on a loaded
  // machine the frame's wall time grows, this hardly.
  double longestCpu = 0.0;
  std::string longestState;
  double opening = 0.0;
  double editorMean = 0.0;
  long previews = -1;
};

// ---- the child: the program itself, timed by its frame events -------------------------

class FrameTimer : public Startup::StepObserver
{
public:
  void BeforeStep(int step) override
  {
    if (step == 22)
      Engine::Manager::Get().GetEventManager().Connect(this, &FrameTimer::OnEndOfFrame,
                                                       "EndOfFrame");
  }

  void OnEndOfFrame(Event*)
  {
    const Clock::time_point now = Clock::now();
    const double cpu = ThreadCpuSeconds();
    ++m_Frames;
    GameState* state = GameStateManager::GetCurrentState();
    const std::string name = state ? state->GetName() : std::string();
    if (m_Frames > 1)
    {
      const double seconds = std::chrono::duration<double>(now - m_Last).count();
      if (seconds > Result.longest)
      {
        Result.longest = seconds;
        Result.longestCpu = cpu - m_LastCpu;
        Result.longestState = name;
      }
      if (name == "EditorState")
      {
        if (m_EditorFrames == 0)
          Result.opening = seconds;
        else
          Result.editorMean += seconds / kEditorFrames;
        ++m_EditorFrames;
      }
    }
    m_Last = now;
    m_LastCpu = cpu;
    if (m_Frames == kEditorAskedAt)
      GameStateManager::SetNextState("EditorState");
    if (m_EditorFrames > kEditorFrames)
    {
      Result.previews =
        static_cast<long>(EditorSystem::Get().GetRoomEditing().View().GetPreviewMap().size());
      GameStateManager::SetNext(GameStateManager::Quit);
    }
  }

  EditorOpen Result;

private:
  static double ThreadCpuSeconds()
  {
    timespec time{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
  }

  int m_Frames = 0;
  int m_EditorFrames = 0;
  Clock::time_point m_Last;
  double m_LastCpu = 0.0;
};

// Runs the program on the data folder with its home there, its output
// dropped, and writes what it measured to the descriptor.
[[noreturn]] void RunChild(const fs::path& data, const fs::path& home, int result)
{
  const int quiet = ::open("/dev/null", O_WRONLY);
  ::dup2(quiet, STDOUT_FILENO);
  ::dup2(quiet, STDERR_FILENO);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "share").c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string folder = "--datadir=" + data.string() + "/";
  const char* arguments[] = {"emberhollow", "--fps=1000", folder.c_str()};
  Platform::SetCommandLine(3, arguments);
  Core::SetReportDialog(&Platform::MessageBox::AbortRetryIgnore);
  Meta::InitializeTypes();
  FrameTimer timer;
  Startup::g_Observer = &timer;
  const int status = Startup::Run();
  const EditorOpen& r = timer.Result;
  std::ostringstream line;
  line << r.longest << ' ' << r.longestCpu << ' ' << (r.longestState.empty() ? "-" : r.longestState)
       << ' ' << r.opening << ' ' << r.editorMean << ' ' << r.previews << '\n';
  const std::string text = line.str();
  if (status == 0)
    Util::WriteAll(result, text.data(), text.size());
  std::_Exit(status);
}

// ---- the parent: one process per room --------------------------------------------------

// A copy of the sample data whose only room holds the objects.
fs::path RoomData(const BenchScratch& scratch, int objects)
{
  const fs::path data = scratch.Root() / ("data-" + std::to_string(objects));
  if (fs::exists(data))
    return data;
  fs::copy(kSampleData, data, fs::copy_options::recursive);
  fs::remove_all(data / "Rooms");
  fs::create_directories(data / "Rooms");
  std::ofstream(data / "Rooms" / "Crates.txt") << RoomText(objects);
  return data;
}

EditorOpen RunProgram(const fs::path& data, const fs::path& home)
{
  EditorOpen run;
  int result[2];
  if (::pipe(result) != 0)
    return run;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0)
  {
    ::close(result[0]);
    RunChild(data, home, result[1]);
  }
  ::close(result[1]);
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = ::read(result[0], buffer, sizeof buffer)) != 0;)
    if (got > 0)
      text.append(buffer, static_cast<std::size_t>(got));
    else if (errno != EINTR)
      break;
  ::close(result[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return run;
  std::istringstream in(text);
  if (!(in >> run.longest >> run.longestCpu >> run.longestState >> run.opening >> run.editorMean >>
        run.previews))
    run.previews = -1;
  return run;
}

BenchScratch& TheScratch()
{
  static BenchScratch scratch("editor-open-bench");
  // A first run fills the shader cache, as every start after a game's first
  // finds it.
  static const bool warm = [] {
    RunProgram(RoomData(scratch, kReferenceObjects), scratch.Home());
    return true;
  }();
  (void)warm;
  return scratch;
}

// The run of each room with the shortest longest frame.
std::map<int, EditorOpen> g_Fastest;

void EditorOpenOnRoom(benchmark::State& state)
{
  const int objects = static_cast<int>(state.range(0));
  BenchScratch& scratch = TheScratch();
  const fs::path data = RoomData(scratch, objects);
  for (auto _ : state)
  {
    const EditorOpen run = RunProgram(data, scratch.Home());
    if (run.previews < 0)
    {
      state.SkipWithError("the program did not end with status 0");
      break;
    }
    if (run.previews != objects)
    {
      state.SkipWithError("the editor did not show a preview of every object");
      break;
    }
    state.SetIterationTime(run.longest);
    auto fastest = g_Fastest.find(objects);
    if (fastest == g_Fastest.end() || run.longest < fastest->second.longest)
      g_Fastest[objects] = run;
  }
  state.counters["objects"] = objects;
}

void PrintEditorOpen()
{
  std::printf("\nOpening the editor (seconds, the run of each room with the shortest longest "
              "frame)\n");
  std::printf("%-9s %14s %10s %-14s %10s %14s %8s\n", "objects", "longest frame", "its CPU",
              "(state)", "opening", "editor frame", "ratio");
  const auto reference = g_Fastest.find(kReferenceObjects);
  for (const auto& [objects, run] : g_Fastest)
  {
    char ratio[16] = "-";
    if (reference != g_Fastest.end() && reference->second.longest > 0.0)
      std::snprintf(ratio, sizeof ratio, "%.1fx", run.longest / reference->second.longest);
    std::printf("%-9d %14.3f %10.3f %-14s %10.3f %14.3f %8s\n", objects, run.longest,
                run.longestCpu, run.longestState.c_str(), run.opening, run.editorMean, ratio);
  }
  const int largest = g_Measured[1];
  const auto large = g_Fastest.find(largest);
  if (large != g_Fastest.end())
    std::printf("%d objects, longest frame: %.3f s (goal: at most %.0f s)%s\n", largest,
                large->second.longest, kGoalSeconds,
                large->second.longest > kGoalSeconds ? "  (above the goal)" : "");
}
}

int main(int argc, char** argv)
{
  for (int i = 1; i < argc; ++i)
  {
    const std::string argument = argv[i];
    const std::string minTime = "--benchmark_min_time=";
    if (argument.compare(0, minTime.size(), minTime) == 0 &&
        std::atof(argument.c_str() + minTime.size()) < 1.0)
      for (int& objects : g_Measured)
        objects /= 10;
  }
  // Registered here, once the sizes of the run are known.
  benchmark::RegisterBenchmark("EditorOpenOnRoom", EditorOpenOnRoom)
    ->Arg(kReferenceObjects)
    ->Arg(g_Measured[0])
    ->Arg(g_Measured[1])
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintEditorOpen();
  benchmark::Shutdown();
  return 0;
}
