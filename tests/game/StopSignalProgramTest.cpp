// Stop signals in play end the game as SIGTERM does, also several that come
// together: through its normal shutdown, which appends the session's block
// to "Playtest.csv", writes the editor's layout "imgui.ini" and the settings
// changed in play and ends with status 0, and without a crash dump.  A
// start that hangs is ended at once by a later signal, and a person's
// second Ctrl+C in the game's terminal ends a game held anywhere at once.
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/TerminalRun.h"
#include "support/TestFiles.h"
#include "support/VirtualScreen.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Gives the programs this test starts the default action of a signal,
// whatever this process was started with ("nohup" ignores SIGHUP).
class DefaultSignal
{
public:
  explicit DefaultSignal(int signal) : m_Signal(signal)
  {
    m_Previous = std::signal(signal, SIG_DFL);
  }
  ~DefaultSignal() { std::signal(m_Signal, m_Previous); }
  DefaultSignal(const DefaultSignal&) = delete;
  DefaultSignal& operator=(const DefaultSignal&) = delete;

private:
  int m_Signal;
  void (*m_Previous)(int);
};

// The sample's closing script.
constexpr char kClosingScript[] = "LuaScripts/Globals/Closing.lua";

// Runs the sample until the drive script has the game sent the signals
// named in `signals` (EH_STOP_SIGNAL) in play; `environment` holds further
// settings and the command that runs the game, `closing` a fixture in the
// place of the closing script (none: the sample's).  Checks that the game
// ended through its whole shutdown; what it printed.
std::string StopInPlay(const std::string& signals, const std::string& environment,
                       const char* closing = nullptr)
{
  TestSupport::ProgramFolder folder("stop-in-play");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            fs::path(EMBERHOLLOW_TEST_DIR) / "StopInPlayDrive.lua");
  if (closing)
    fs::copy_file(fs::path(EMBERHOLLOW_TEST_DIR) / closing, folder.Data() / kClosingScript,
                  fs::copy_options::overwrite_existing);
  folder.WriteWindowedSettings();
  TestSupport::ProgramOptions options;
  options.environment = "EH_STOP_SIGNAL='" + signals + "' " + environment;
  const TestSupport::ProgramRun run = folder.Run(options);
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run)) << signals;
  EXPECT_NE(run.output.find("signal sent"), std::string::npos) << signals << run.output;
  EXPECT_NE(run.output.find("A stop signal ends the game."), std::string::npos)
    << signals << run.output;

  // The room in play when the signal came is the session's one record.
  const std::string stats = TestSupport::ReadFile((folder.AppData() / "Playtest.csv").string());
  EXPECT_NE(stats.find("Playtest Time:,"), std::string::npos) << signals << "\n" << stats;
  EXPECT_NE(stats.find(",Time: "), std::string::npos) << signals << "\n" << stats;
  EXPECT_TRUE(fs::exists(folder.AppData() / "imgui.ini")) << signals;
  const std::string settings = TestSupport::ReadFile((folder.AppData() / "Settings.txt").string());
  EXPECT_NE(settings.find("\n  MusicVolume 0.25\n"), std::string::npos) << signals << "\n"
                                                                        << settings;
  EXPECT_TRUE(fs::is_empty(folder.AppData() / "MiniDumps")) << signals;
  return run.output;
}

// What the first press of Ctrl+C writes, and the line the second ends the
// game with.
const std::string kFirstPress =
  "[INFO] Ctrl+C: the game is stopping. Press Ctrl+C again to end it at once, without saving.";
const std::string kSecondPress = "[FATAL] Ctrl+C was pressed a second time before the game had "
                                 "stopped; it ends at once, without saving.";

// How often the text stands in the other.
std::size_t CountOf(const std::string& text, const std::string& part)
{
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}
}

TEST(StopSignals, HangUpAndQuitInPlayEndTheGameThroughItsShutdown)
{
  const std::pair<const char*, int> signals[] = {{"HUP", SIGHUP}, {"QUIT", SIGQUIT}};
  for (const auto& [name, number] : signals)
  {
    const DefaultSignal defaultAction(number);
    // The sample plays until it is stopped; the guard ends it if the
    // signal is lost.
    StopInPlay(name, TestSupport::GuardCommand());
  }
}

// Signals that come together are one stop: a desktop session's end
// (SIGTERM, SIGHUP), Ctrl+C with a SIGTERM, a closing terminal's two
// SIGHUPs, and `timeout`, whose time runs out: it signals the game, then
// its process group.  The game ends through its whole shutdown with status
// 0.
TEST(StopSignals, SignalsSentTogetherInPlayAreOneStopThroughTheWholeShutdown)
{
  const DefaultSignal hangUp(SIGHUP);
  for (const char* signals : {"TERM HUP", "INT TERM", "HUP HUP", "TERM TERM"})
    StopInPlay(signals, TestSupport::GuardCommand());
  // The game's status is the run's; a game that does not end is killed.
  StopInPlay("timeout",
             "timeout --preserve-status -k 30 " + std::to_string(TestSupport::GuardSeconds()));
}

// A frame that takes long (a save to a slow disk) when a stop signal comes
// finishes, however long it takes: then the game ends through its whole
// shutdown.
TEST(StopSignals, ALongFrameInPlayFinishesAndTheShutdownRunsWhole)
{
  StopInPlay("TERM", "EH_LONG_FRAME=12 " + TestSupport::GuardCommand());
}

// A start that hangs where the frame loop never comes (a graphics driver
// waiting for threads the system refused) ignored every stop signal.  A
// signal that comes later, while the stop of the first still waits, ends
// the game at once (the user insists), unlike signals that come together
// with the first: with a failure status, without the shutdown, and with the
// reason as the log's last line.
TEST(StopSignals, AStartThatHangsEndsAtOnceByALaterSignal)
{
  const auto reason = [](const char* second, const char* first) {
    return std::string("[FATAL] A second stop signal (") + second +
           ") came before the game took the first (" + first +
           "); it ends at once, without its shutdown.";
  };
  const struct
  {
    const char* signals;
    // The first of signals sent together is the one the kernel hands over
    // first: when both wait at once (a loaded machine), the lower number.
    std::vector<std::string> reasons;
  } cases[] = {
    {"0.5 INT 6 TERM", {reason("SIGTERM", "SIGINT")}},
    {"0.5 TERM HUP 6 HUP", {reason("SIGHUP", "SIGTERM"), reason("SIGHUP", "SIGHUP")}},
  };
  for (const auto& c : cases)
  {
    TestSupport::ProgramFolder folder("hanging-start");
    folder.KeepAfterFailure();
    folder.CopySampleDataWith("LuaScripts/GameInitialize.lua",
                              fs::path(EMBERHOLLOW_TEST_DIR) / "HangingStart.lua");
    folder.WriteWindowedSettings();
    const fs::path pipe = folder.Root() / "never-written";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    TestSupport::ProgramOptions options;
    // The guard ends the game if nothing else ends it.
    options.environment = std::string("EH_STOP_SIGNALS='") + c.signals + "' EH_HANG_PIPE='" +
                          pipe.string() + "' " + TestSupport::GuardCommand();
    const TestSupport::ProgramRun run = folder.Run(options);

    EXPECT_EQ(run.status, 1) << c.signals << "\n" << run.output;
    EXPECT_NE(run.output.find("the start hangs"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("the start went on"), std::string::npos) << run.output;
    const std::string log = TestSupport::ReadFile((folder.AppData() / "GameLog.log").string());
    const auto named = std::find(c.reasons.begin(), c.reasons.end(), TestSupport::LastLine(log));
    EXPECT_NE(named, c.reasons.end()) << log;
    if (named != c.reasons.end())
      EXPECT_NE(run.output.find(*named + "\n"), std::string::npos) << run.output;
    EXPECT_EQ(log.find("A stop signal ends the game."), std::string::npos) << log;
    const fs::path dumps = folder.AppData() / "MiniDumps";
    EXPECT_TRUE(!fs::exists(dumps) || fs::is_empty(dumps)) << c.signals;
  }
}

// A program's stop signal in the shutdown (a second `kill -INT`, more than
// 2 s after the first) cuts no script short: the closing script runs whole
// after the 1 s that a stop gives running scripts, and the game ends with
// status 0.  Its limit is its guard's time, which a loaded machine meets,
// instead of the game's 5 s.
TEST(StopSignals, AProgramsSignalInTheShutdownCutsNoClosingScriptShort)
{
  const std::string output =
    StopInPlay("INT",
               "EMBERHOLLOW_CLOSING_SECONDS=" + std::to_string(TestSupport::GuardSeconds()) + " " +
                 TestSupport::GuardCommand(),
               "LongClosing.lua");
  EXPECT_NE(output.find("the closing script ran whole"), std::string::npos) << output;
  EXPECT_EQ(output.find("still ran"), std::string::npos) << output;
}

// A person who presses Ctrl+C twice in the terminal the game runs in (the
// second once the game has said what the first did) ends it at once
// wherever it is held where no frame ends and no script hook reaches (a
// read that never ends): in its start, in a frame of play, in its shutdown.  The first press says that the game is stopping
// and that a second press ends it at once without saving; the second ends
// it with status 1, its reason the log's last line, and without a dump.
TEST(StopSignals, CtrlCPressedTwiceEndsAGameHeldInItsStartInPlayOrInItsShutdown)
{
  const struct
  {
    const char* where;
    const char* dataFile;
    const char* fixture;
    const char* held;
  } cases[] = {
    {"start", "LuaScripts/GameInitialize.lua", "HangingStart.lua", "the start hangs"},
    {"play", TestSupport::kDebugScript, "HangingPlay.lua", "the frame hangs"},
    {"shutdown", TestSupport::kDebugScript, "HangingPlay.lua", "the shutdown hangs"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.where);
    TestSupport::ProgramFolder folder("ctrl-c-twice");
    folder.KeepAfterFailure();
    folder.CopySampleDataWith(c.dataFile, fs::path(EMBERHOLLOW_TEST_DIR) / c.fixture);
    fs::copy_file(fs::path(EMBERHOLLOW_TEST_DIR) / "HangingClosing.lua",
                  folder.Data() / kClosingScript, fs::copy_options::overwrite_existing);
    folder.WriteWindowedSettings();
    const fs::path pipe = folder.Root() / "never-written";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    TestSupport::ProgramOptions options;
    options.environment =
      std::string("EH_HANG_IN=") + c.where + " EH_HANG_PIPE='" + pipe.string() + "'";

    TestSupport::TerminalRun game(folder.TerminalCommand(options));
    ASSERT_TRUE(game.Started());
    // A loaded machine may take long to get there; a game that is not held
    // there fails the test instead of being waited for.
    ASSERT_TRUE(game.WaitFor(c.held, TestSupport::GuardSeconds())) << game.Output();
    game.PressInterrupt();
    // Two presses before the game took the first would be one signal.
    ASSERT_TRUE(game.WaitFor(kFirstPress, TestSupport::GuardSeconds())) << game.Output();
    game.PressInterrupt();
    // The game is killed if the presses did not end it.
    const TestSupport::ProgramRun run = game.WaitForEnd();

    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(CountOf(run.output, kFirstPress + "\n"), 1u) << run.output;
    EXPECT_NE(run.output.find(kSecondPress + "\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("went on"), std::string::npos) << run.output;
    const std::string log = TestSupport::ReadFile((folder.AppData() / "GameLog.log").string());
    EXPECT_EQ(CountOf(log, kFirstPress + "\n"), 1u) << log;
    EXPECT_EQ(TestSupport::LastLine(log), kSecondPress) << log;
    const fs::path dumps = folder.AppData() / "MiniDumps";
    EXPECT_TRUE(!fs::exists(dumps) || fs::is_empty(dumps));
  }
}

// A named pipe in the place of the game's log, which nothing reads (the
// log replaced while the game runs): the first Ctrl+C held the game inside
// its handler, which waited to write its line into the pipe, deaf to every
// later key and signal.  The handlers write only into a regular file: the
// first press stops the game through its whole shutdown, a second one in a
// shutdown held by its closing script ends it at once, and the pipe is
// left as it was.
TEST(StopSignals, ANamedPipeInPlaceOfTheLogHoldsNoKeyPress)
{
  const struct
  {
    const char* closing;
    int status;
  } cases[] = {{nullptr, 0}, {"HangingClosing.lua", 1}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.closing ? c.closing : "the sample's closing script");
    TestSupport::ProgramFolder folder("log-pipe");
    folder.KeepAfterFailure();
    folder.CopySampleDataWith(TestSupport::kDebugScript,
                              fs::path(EMBERHOLLOW_TEST_DIR) / "StopInPlayDrive.lua");
    if (c.closing)
      fs::copy_file(fs::path(EMBERHOLLOW_TEST_DIR) / c.closing, folder.Data() / kClosingScript,
                    fs::copy_options::overwrite_existing);
    folder.WriteWindowedSettings();
    const fs::path pipe = folder.Root() / "never-written";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    TestSupport::ProgramOptions options;
    options.environment = "EH_LOG_PIPE=1 EH_HANG_PIPE='" + pipe.string() + "'";

    TestSupport::TerminalRun game(folder.TerminalCommand(options));
    ASSERT_TRUE(game.Started());
    // Pressed after the frame's commands (the game ignores Ctrl+C while a
    // script's command runs).
    ASSERT_TRUE(game.WaitFor("signal sent", TestSupport::GuardSeconds())) << game.Output();
    ASSERT_NE(game.Output().find("log replaced"), std::string::npos) << game.Output();
    game.PressInterrupt();
    if (c.closing)
    {
      ASSERT_TRUE(game.WaitFor("the shutdown hangs", TestSupport::GuardSeconds())) << game.Output();
      game.PressInterrupt();
    }
    const TestSupport::ProgramRun run = game.WaitForEnd();

    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_EQ(CountOf(run.output, kFirstPress + "\n"), 1u) << run.output;
    if (c.closing)
      EXPECT_NE(run.output.find(kSecondPress + "\n"), std::string::npos) << run.output;
    else
    {
      EXPECT_NE(run.output.find("A stop signal ends the game."), std::string::npos) << run.output;
      const std::string stats = TestSupport::ReadFile((folder.AppData() / "Playtest.csv").string());
      EXPECT_NE(stats.find("Playtest Time:,"), std::string::npos) << stats;
    }
    struct stat status
    {
    };
    EXPECT_EQ(::lstat((folder.AppData() / "GameLog.log").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the named pipe was replaced";
    const fs::path dumps = folder.AppData() / "MiniDumps";
    EXPECT_TRUE(!fs::exists(dumps) || fs::is_empty(dumps));
  }
}

namespace
{
// What the first Ctrl+C writes when the game's window can ask first.
const std::string kAskingPress =
  "[INFO] Ctrl+C: the game is stopping; if it holds unsaved edits, it first asks in its window "
  "whether to save them. Press Ctrl+C again to end it at once, without saving.";
// The question's first line, naming every unsaved edit the drive made.
const std::string kAsked =
  "check asked: The rooms Arena, Entrance have changes that were not saved.";

// The files the drive edits, as they stood before the run.
struct EditedFiles
{
  explicit EditedFiles(const TestSupport::ProgramFolder& folder)
    : paths{folder.Data() / "Rooms" / "Arena.txt", folder.Data() / "Rooms" / "Entrance.txt"}
  {
    for (const fs::path& path : paths)
      stored.push_back(TestSupport::ReadFile(path.string()));
  }
  // How many of them hold another text now.
  std::size_t Changed() const
  {
    std::size_t changed = 0;
    for (std::size_t i = 0; i < paths.size(); ++i)
      changed += TestSupport::ReadFile(paths[i].string()) != stored[i];
    return changed;
  }

  std::vector<fs::path> paths;
  std::vector<std::string> stored;
};
}

// Ctrl+C in the terminal of a game whose window can ask (a display and the
// editor) asks there the question that quitting asks, naming every unsaved
// edit: "Save" writes them and the game ends through its shutdown,
// "Discard" ends it without them, "Stay" goes on (and the next Ctrl+C asks
// again), and a second Ctrl+C while it asks ends the game at once without
// saving, as the first press's line says.  Without unsaved edits the game
// just stops.  It stopped at once, without saving, whatever it held.
TEST(StopSignals, CtrlCWithAWindowAsksWhetherToSaveTheUnsavedEditsFirst)
{
  const TestSupport::VirtualScreen screen;
  if (screen.Display().empty())
    GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
  const struct
  {
    const char* name;
    const char* edits;
    const char* answers;
    // Presses after the first, each when the line before it came.
    std::vector<std::string> pressAfter;
    int status;
    std::size_t questions;
    std::size_t changed;
  } cases[] = {
    {"save", "", "Save", {}, 0, 1, 2},
    {"stay, then discard", "", "Stay,Discard", {"check went on"}, 0, 2, 0},
    {"pressed again", "", "", {kAsked}, 1, 1, 0},
    {"nothing unsaved", "none", "", {}, 0, 0, 0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    TestSupport::ProgramFolder folder("ctrl-c-asks");
    folder.KeepAfterFailure();
    folder.CopySampleDataWith(TestSupport::kDebugScript,
                              fs::path(EMBERHOLLOW_TEST_DIR) / "CtrlCAsksDrive.lua");
    folder.WriteWindowedSettings();
    const EditedFiles files(folder);
    TestSupport::ProgramOptions options;
    options.environment = "SDL_VIDEODRIVER=x11 DISPLAY=" + screen.Display() +
                          " EH_EDITS=" + c.edits + " EH_ANSWERS=" + c.answers;

    TestSupport::TerminalRun game(folder.TerminalCommand(options));
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.WaitFor("check ready", TestSupport::GuardSeconds())) << game.Output();
    game.PressInterrupt();
    for (const std::string& line : c.pressAfter)
    {
      ASSERT_TRUE(game.WaitFor(line, TestSupport::GuardSeconds())) << game.Output();
      game.PressInterrupt();
    }
    const TestSupport::ProgramRun run = game.WaitForEnd();

    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_EQ(CountOf(run.output, kAskingPress + "\n"), c.questions == 2 ? 2u : 1u) << run.output;
    EXPECT_EQ(CountOf(run.output, "check asked: "), c.questions) << run.output;
    EXPECT_EQ(CountOf(run.output, kAsked + "\n"), c.questions) << run.output;
    EXPECT_EQ(files.Changed(), c.changed) << run.output;
    const std::string log = TestSupport::ReadFile((folder.AppData() / "GameLog.log").string());
    EXPECT_EQ(log.find("without saving the changes"), std::string::npos) << log;
    if (c.status == 1)
    {
      EXPECT_EQ(TestSupport::LastLine(log), kSecondPress) << log;
    }
    else
    {
      EXPECT_TRUE(fs::exists(folder.AppData() / "imgui.ini")) << "no whole shutdown";
    }
  }
}

namespace
{
// What a shell command printed (its standard output).
std::string OutputOf(const std::string& command)
{
  std::string said;
  if (FILE* output = ::popen(command.c_str(), "r"))
  {
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), output))
      said += buffer;
    ::pclose(output);
  }
  return said;
}

// Whether the X window is shown on the screen: mapped, its frame too, and
// not minimised.
bool Shown(const std::string& display, const std::string& window)
{
  const std::string on = " -display " + display + " -id " + window;
  return OutputOf("xwininfo" + on + " 2>/dev/null").find("Map State: IsViewable") !=
           std::string::npos &&
         OutputOf("xprop" + on + " _NET_WM_STATE 2>/dev/null").find("_NET_WM_STATE_HIDDEN") ==
           std::string::npos;
}

// Waits until the window is shown (or is not), at most OutcomeDeadline();
// whether it came to that.
bool WaitUntilShown(const std::string& display, const std::string& window, bool shown)
{
  const auto deadline = std::chrono::steady_clock::now() + TestSupport::OutcomeDeadline();
  while (Shown(display, window) != shown)
  {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    ::usleep(10 * 1000);
  }
  return true;
}
}

// Reproducer: with the game's window minimised, Ctrl+C in the terminal
// asked its question in the hidden window, and the game went on waiting
// for an answer nobody could see.  The window comes back with the
// question; a second Ctrl+C still ends the game at once.
TEST(StopSignals, CtrlCWithAMinimisedWindowBringsItBackWithTheQuestion)
{
  for (const char* tool : {"xdotool", "xwininfo", "xprop", "openbox"})
    if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0)
      GTEST_SKIP() << "no " << tool << " to minimise the window and look at it";
  TestSupport::VirtualScreen screen;
  if (screen.Display().empty())
    GTEST_SKIP() << "no X server (Xvfb) could be started";
  ASSERT_TRUE(screen.StartWindowManager());
  TestSupport::ProgramFolder folder("ctrl-c-minimised");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            fs::path(EMBERHOLLOW_TEST_DIR) / "CtrlCAsksDrive.lua");
  folder.WriteWindowedSettings();
  const EditedFiles files(folder);
  TestSupport::ProgramOptions options;
  options.environment = "SDL_VIDEODRIVER=x11 DISPLAY=" + screen.Display();

  TestSupport::TerminalRun game(folder.TerminalCommand(options));
  ASSERT_TRUE(game.Started());
  ASSERT_TRUE(game.WaitFor("check ready", TestSupport::GuardSeconds())) << game.Output();
  const std::string display = "DISPLAY=" + screen.Display() + " ";
  const std::string found =
    OutputOf(display + "xdotool search --name '^Emberhollow$' 2>/dev/null | head -n 1");
  const std::string window = found.substr(0, found.find('\n'));
  ASSERT_FALSE(window.empty()) << game.Output();
  ASSERT_TRUE(WaitUntilShown(screen.Display(), window, true));
  ASSERT_EQ(std::system((display + "xdotool windowminimize " + window).c_str()), 0);
  ASSERT_TRUE(WaitUntilShown(screen.Display(), window, false));

  game.PressInterrupt();
  ASSERT_TRUE(game.WaitFor(kAsked, TestSupport::GuardSeconds())) << game.Output();
  EXPECT_TRUE(WaitUntilShown(screen.Display(), window, true));
  // Nobody answers here: the second press ends the game at once.
  game.PressInterrupt();
  const TestSupport::ProgramRun run = game.WaitForEnd();
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(CountOf(run.output, kAsked + "\n"), 1u) << run.output;
  EXPECT_EQ(files.Changed(), 0u);
}

// Where nothing can ask, also with a display: a program's stop signal ends
// the game through its shutdown without a question, and the log names
// every edit that is lost.
TEST(StopSignals, AProgramsSignalWithAWindowEndsTheGameNamingTheUnsavedEdits)
{
  const TestSupport::VirtualScreen screen;
  if (screen.Display().empty())
    GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
  for (const char* signal : {"TERM", "INT"})
  {
    SCOPED_TRACE(signal);
    TestSupport::ProgramFolder folder("signal-with-window");
    folder.KeepAfterFailure();
    folder.CopySampleDataWith(TestSupport::kDebugScript,
                              fs::path(EMBERHOLLOW_TEST_DIR) / "CtrlCAsksDrive.lua");
    folder.WriteWindowedSettings();
    const EditedFiles files(folder);
    TestSupport::ProgramOptions options;
    options.environment = "SDL_VIDEODRIVER=x11 DISPLAY=" + screen.Display() +
                          " EH_STOP_SIGNAL=" + signal + " " + TestSupport::GuardCommand();
    const TestSupport::ProgramRun run = folder.Run(options);

    EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
    EXPECT_NE(run.output.find("A stop signal ends the game."), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("check asked"), std::string::npos) << run.output;
    EXPECT_EQ(files.Changed(), 0u);
    const std::string log = TestSupport::ReadFile((folder.AppData() / "GameLog.log").string());
    EXPECT_NE(log.find("[WARNING] The game ends without saving the changes of the rooms Arena, "
                       "Entrance."),
              std::string::npos)
      << log;
  }
}
