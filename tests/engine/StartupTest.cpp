// The whole program in one process: start-up in its order, frames at the
// rate "--fps" asks for, and shutdown in its order.  The entry point runs in
// a child process of its own, since its services exist once per process.
#define EMBERHOLLOW_NO_MAIN
#include "app/main.cpp"
#undef EMBERHOLLOW_NO_MAIN

#include "engine/FrameTimer.h"
#include "engine/GameState.h"
#include "engine/GenericEvents.h"
#include "engine/TypeRecord.h"
#include "platform/ProcessDeadline.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
constexpr double kRunSeconds = 3.0;

std::vector<std::string> Names(const std::vector<System*>& systems)
{
  std::vector<std::string> names;
  for (const System* system : systems)
    names.push_back(Engine::TypeName(system->GetType()));
  return names;
}

std::string Join(const std::vector<std::string>& names)
{
  std::string text;
  for (const std::string& name : names)
    text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Watches the steps, checks what each one must have done, runs the frames
// of one test state for a fixed time and keeps every failure.
class StartupWatcher : public Startup::StepObserver, public Engine::TimerListener
{
public:
  void BeforeStep(int step) override
  {
    steps.push_back(step);
    switch (step)
    {
    case 4:
      Expect(Registered("playback") && Registered("record"),
             "the input recorder registers its options at step 3");
      Expect(Profiler::Global() != nullptr, "the profiler exists from step 1");
      break;
    case 12:
      for (const char* option :
           {"gen-autocomplete", "datadir", "console", "removefileerrors", "gendoc", "playback",
            "record", "disablelostfocus", "fmod", "no-post", "fps"})
        Expect(Registered(option), std::string("option registered before parsing: ") + option);
      break;
    case 14:
      CheckSpaceSystems();
      Expect(FrameRateController::Get().GetTargetFrameTime() == 1.0f / 5.0f,
             "--fps=5 was parsed at step 12");
      break;
    case 16:
      Expect(ImGui::GetCurrentContext() != nullptr, "the GUI is set up before initialisation");
      break;
    case 22:
      CheckEngineSystems();
      StartFrames();
      break;
    case 23: CheckFrames(); break;
    case 25:
      Expect(!Engine::Manager::Exists(), "the engine manager is destroyed at step 24");
      Expect(!FileWatcher::Get().IsRunning(), "the watcher thread is joined after the frames");
      break;
    case 31:
      Expect(ImGui::GetCurrentContext() == nullptr, "the GUI is shut down at step 30");
      break;
    case 33: Expect(Profiler::Global() == nullptr, "the profiler is taken out at step 32"); break;
    case 34:
      Expect(CommandLineOptionTable::Current() == nullptr, "the option table is gone at step 33");
      break;
    default: break;
    }
  }

  // Timers: only the outermost ones are the engine's systems.
  void OnStart(const std::string& name) override
  {
    if (m_TimerDepth++ == 0 && m_RecordTimers)
      m_FrameTimers.push_back(name);
  }
  void OnStop() override
  {
    if (m_TimerDepth > 0)
      --m_TimerDepth;
    if (m_TimerDepth == 0 && m_FrameTimers.size() == 11)
      m_RecordTimers = false;
  }

  void OnEndOfFrame(Event*)
  {
    const double now = Seconds();
    if (m_Frames++ == 0)
      m_FirstFrameEnd = now;
    m_LastFrameEnd = now;
    if (now - m_FirstFrameEnd >= kRunSeconds)
      GameStateManager::SetNext(GameStateManager::Quit);
  }
  void OnLogicUpdate(Event* event)
  {
    m_LongestDt = std::max(m_LongestDt, static_cast<GenericEvent::LogicUpdate*>(event)->m_Dt);
  }

  void Expect(bool condition, const std::string& what)
  {
    if (!condition)
      failures.push_back(what);
  }

  std::vector<int> steps;
  std::vector<std::string> failures;

private:
  static double Seconds()
  {
    return static_cast<double>(Platform::Clock::PerformanceCounter()) /
           static_cast<double>(Platform::Clock::PerformanceFrequency());
  }
  static bool Registered(const char* option)
  {
    const CommandLineOptionTable* table = CommandLineOptionTable::Current();
    return table && table->Find(option) != nullptr;
  }

  void CheckSpaceSystems()
  {
    const std::vector<std::vector<std::string>> expected = {{"GraphicsSpace", "SoundSpace",
                                                             "PhysicsSystem", "VirtualSystem",
                                                             "VirtualSystem", "VirtualSystem"},
                                                            {"GraphicsSpace"},
                                                            {"GraphicsSpace", "SoundSpace"}};
    for (unsigned i = 0; i < 3; ++i)
    {
      const std::vector<std::string> names =
        Names(Engine::SpaceManager::Get().GetSpace(i)->GetSystems());
      Expect(names == expected[i], "systems of space " + std::to_string(i) + ": " + Join(names));
    }
  }

  void CheckEngineSystems()
  {
    const std::vector<System*> expected = {&Automation::Get(),
                                           &Window::Get(),
                                           &EditorSystem::Get(),
                                           &LuaSystem::Get(),
                                           &FileWatcher::Get(),
                                           &SoundSystem::Get(),
                                           &GameStateManager::Get(),
                                           &Graphics::GraphicsEngine::Get(),
                                           &Graphics::D2DGraphics::Get(),
                                           &Engine::SpaceManager::Get(),
                                           &FrameRateController::Get()};
    const std::vector<System*>& systems = Engine::Manager::Get().GetSystems();
    Expect(systems == expected, "engine systems: " + Join(Names(systems)));
    // Each is timed under its type record's name.
    m_ExpectedTimers = Names(expected);
  }

  void StartFrames()
  {
    GameStateManager& states = GameStateManager::Get();
    GameState& state = states.AddGameState("StartupProbe");
    state.SetScriptHandler([this](GameState&, const std::string& hook, float) {
      if (hook != "Update")
        m_Hooks.push_back(hook);
    });
    GameStateManager::SetInitialState("StartupProbe");
    Engine::Manager::Get().GetEventManager().Connect(this, &StartupWatcher::OnEndOfFrame,
                                                     "EndOfFrame");
    Engine::Space::Level()->GetEventManager().Connect(this, &StartupWatcher::OnLogicUpdate,
                                                      "LogicUpdate");
    m_RecordTimers = true;
    Engine::SetTimerListener(this);
  }

  void CheckFrames()
  {
    Engine::SetTimerListener(nullptr);
    Engine::Space::Level()->GetEventManager().DisconnectAll(this);
    Expect(m_FrameTimers == m_ExpectedTimers, "systems updated in order: " + Join(m_FrameTimers));
    Expect(m_Hooks == std::vector<std::string>{"Load", "Initialize", "Uninitialize", "Unload"},
           "state hooks: " + Join(m_Hooks));
    Expect(m_LongestDt > 0.0f && m_LongestDt <= 1.0f / 30.0f,
           "dt never above 1/30 s, longest " + std::to_string(m_LongestDt));
    // Frames between the first and the last end of frame, over that time.
    const double elapsed = m_LastFrameEnd - m_FirstFrameEnd;
    const double rate = elapsed > 0.0 ? (m_Frames - 1) / elapsed : 0.0;
    // The controller must never run faster than asked; how far below the rate a
    // frame falls depends on how busy the machine is, so only a stall fails.
    Expect(rate > 0.0 && rate <= 5.5, "--fps=5 runs " + std::to_string(rate) +
                                        " frames a second over " + std::to_string(elapsed) + " s");
  }

  std::vector<std::string> m_ExpectedTimers;
  std::vector<std::string> m_FrameTimers;
  std::vector<std::string> m_Hooks;
  bool m_RecordTimers = false;
  int m_TimerDepth = 0;
  int m_Frames = 0;
  double m_FirstFrameEnd = 0.0;
  double m_LastFrameEnd = 0.0;
  float m_LongestDt = 0.0f;
};

// Runs the entry point with the fixture data folder and a fresh application-
// data folder, then reports every failure on standard error.
void RunProgramAndCheck()
{
  StartupWatcher watcher;
  {
    const TestSupport::ScopedDataHome home("emberhollow-startup");
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("EMBERHOLLOW_REPORT_ANSWER", "ignore", 1);
    const std::string dataOption =
      "--datadir=" + std::string(EMBERHOLLOW_TEST_DIR) + "/StartupData/";
    const char* arguments[] = {"emberhollow", "--fps=5", dataOption.c_str()};
    Platform::SetCommandLine(3, arguments);

    Startup::g_Observer = &watcher;
    const int result = Startup::Run();
    Startup::g_Observer = nullptr;

    std::vector<int> expectedSteps;
    for (int step = 1; step <= 34; ++step)
      if (step != 5)
        expectedSteps.push_back(step);
    watcher.Expect(watcher.steps == expectedSteps, "every step once, in order");
    watcher.Expect(result == 0, "the entry point returns 0");
  }

  for (const std::string& failure : watcher.failures)
    std::fprintf(stderr, "FAILED: %s\n", failure.c_str());
  std::fflush(stderr);
  _exit(watcher.failures.empty() ? 0 : 1);
}

TEST(Startup, StartsRunsFramesAtTheAskedRateAndShutsDownInOrder)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunProgramAndCheck(), ::testing::ExitedWithCode(0), "");
}
}

namespace
{
// A wait before one step of the start or the shutdown: a slow disk or a
// loaded machine, or (for as long as the test runs) a start held where no
// step ends.  The time limit of a waiting stop signal is
// `secondsWithoutProgress` (when not 0) from before the step's signal until
// the wait is over; with `goesOn` the start goes on every tenth of a second
// of it.
struct Hold
{
  int step = 0;
  double seconds = 0.0;
  unsigned secondsWithoutProgress = 0;
  bool goesOn = false;
};

// Sends the process a stop signal (as Ctrl+C does) just before each of the
// steps, and waits before the steps of the holds, after their signal.
class StopAtStep : public Startup::StepObserver
{
public:
  explicit StopAtStep(std::vector<int> steps, std::vector<Hold> holds = {})
    : m_Steps(std::move(steps)), m_Holds(std::move(holds))
  {
  }
  void BeforeStep(int step) override
  {
    const auto hold = std::find_if(m_Holds.begin(), m_Holds.end(),
                                   [step](const Hold& h) { return h.step == step; });
    if (hold != m_Holds.end() && hold->secondsWithoutProgress != 0)
      Platform::StopSignal::SetSecondsWithoutProgress(hold->secondsWithoutProgress);
    if (std::find(m_Steps.begin(), m_Steps.end(), step) != m_Steps.end())
      std::raise(SIGINT);
    if (hold != m_Holds.end())
      Wait(*hold);
  }

private:
  static void Wait(const Hold& hold)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(hold.seconds);
    while (std::chrono::steady_clock::now() < end)
    {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (hold.goesOn)
        Platform::StopSignal::StartGoesOn();
    }
    if (hold.secondsWithoutProgress != 0)
      Platform::StopSignal::SetSecondsWithoutProgress(
        Platform::StopSignal::kSecondsWithoutProgress);
  }

  std::vector<int> m_Steps;
  std::vector<Hold> m_Holds;
};

// Runs the entry point on the sample data with stop signals coming before
// the steps; 0 when the game ended through its shutdown with status 0 and
// without an error report (the stages and update shaders it did not compile
// are no failures), else 1, with what was wrong said.
int StoppedStartStatus(std::vector<int> steps, std::vector<Hold> holds)
{
  const TestSupport::ScopedDataHome home("emberhollow-stopped-start");
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("EMBERHOLLOW_REPORT_ANSWER", "ignore", 1);
  const std::string dataOption = "--datadir=" + std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/";
  const char* arguments[] = {"emberhollow", dataOption.c_str()};
  Platform::SetCommandLine(2, arguments);
  StopAtStep stop(std::move(steps), std::move(holds));
  Startup::g_Observer = &stop;
  const int result = Startup::Run();
  Startup::g_Observer = nullptr;

  const std::string log = TestSupport::ReadFile(home.Path() + "/Halvick/VornGame/GameLog.log");
  std::vector<std::string> failures;
  if (result != 0)
    failures.push_back("the entry point returns " + std::to_string(result));
  if (log.find("[INFO] A stop signal ends the game.") == std::string::npos)
    failures.push_back("the frame loop took no stop signal");
  for (const char* tag : {"[ERROR]", "[FATAL]"})
    if (log.find(tag) != std::string::npos)
      failures.push_back(std::string("a report ") + tag);
  for (const std::string& failure : failures)
    std::fprintf(stderr, "FAILED: %s\n", failure.c_str());
  if (!failures.empty())
    std::fprintf(stderr, "%s\n", log.c_str());
  std::fflush(stderr);
  return failures.empty() ? 0 : 1;
}

// StoppedStartStatus's status is the process's, which ends without its
// static destructors (the engine's services already shut down); its data
// home is gone by then.
void StopTheStartAt(std::vector<int> steps, std::vector<Hold> holds = {})
{
  _exit(StoppedStartStatus(std::move(steps), std::move(holds)));
}
}

// A stop signal during the start (Ctrl+C while the game loads) ends the
// game through its shutdown at its first frame, wherever in the start it
// comes: what is left of the start runs without reports, the shader stages
// and update shaders it meets are simply not compiled.
TEST(Startup, AStopSignalAnywhereInTheStartEndsTheGameWithoutReports)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Before the engine's initialisation (window, device, fonts, textures,
  // shader stages, particle systems), the archetypes, the rooms, the Lua
  // scripts and the frames.
  for (const int step : {16, 17, 18, 19, 22})
    EXPECT_EXIT(StopTheStartAt({step}), ::testing::ExitedWithCode(0), "") << "before step " << step;
}

// One stop signal never ends the game without its shutdown while the game
// goes on: a step of the start that takes long (a slow disk, a machine
// loaded several times over) and the shutdown, in which a program's later
// signal changes nothing, run whole.
TEST(Startup, AStopSignalWaitsForASlowStartAndForTheWholeShutdown)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Longer than any step takes on a machine that is not loaded.
  constexpr double kSlow = 12.0;
  EXPECT_EXIT(StopTheStartAt({17}, {{18, kSlow}}), ::testing::ExitedWithCode(0), "")
    << "a slow step of the start";
  // The second signal comes well after the first, which the first frame
  // took.
  EXPECT_EXIT(
    StopTheStartAt({22, 24}, {{23, Platform::StopSignal::kSecondsTogether + 2.0}, {25, kSlow}}),
    ::testing::ExitedWithCode(0), "")
    << "a slow step of the shutdown";
  // A start that goes on, however long, with a short time limit meanwhile.
  EXPECT_EXIT(StopTheStartAt({18}, {{18, 6.0, 2, true}}), ::testing::ExitedWithCode(0), "")
    << "a long step of the start that goes on";
}

// A start held where no step ends (a driver waiting for threads that never
// started) is ended at once by one stop signal once it went no further for
// the time limit: with a failure status, without the shutdown, and with the
// reason on standard error.
TEST(Startup, AStopSignalEndsAStartHeldForTheTimeLimit)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StopTheStartAt({18}, {{18, 600.0, 2}}),
              ::testing::ExitedWithCode(Platform::kEndedAtOnceStatus),
              "\\[FATAL\\] The game did not take the stop signal \\(SIGINT\\): its start went no "
              "further for 2 s; it ends at once, without its shutdown.");
}
