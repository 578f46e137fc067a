#include "CoreTestSupport.h"

#include "core/Debugger.h"
#include "core/Folders.h"
#include "platform/MessageBox.h"
#include "platform/ProcessDeadline.h"
#include "platform/StopSignal.h"
#include "support/Guard.h"
#include "support/ScreenWindows.h"
#include "support/VirtualScreen.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

using CoreTest::ScopedEnvironment;
using Platform::MessageBox;

TEST(MessageBox, TheAnswerComesFromTheSettingInAnyCase)
{
  const struct
  {
    const char* setting;
    MessageBox::Answer answer;
  } cases[] = {
    {"abort", MessageBox::Answer::Abort},   {"Retry", MessageBox::Answer::Retry},
    {"IGNORE", MessageBox::Answer::Ignore}, {"maybe", MessageBox::Answer::Other},
    {nullptr, MessageBox::Answer::Other},
  };
  for (const auto& c : cases)
  {
    ScopedEnvironment answer("EMBERHOLLOW_REPORT_ANSWER", c.setting);
    EXPECT_EQ(MessageBox::ConfiguredAnswer(), c.answer) << (c.setting ? c.setting : "(unset)");
  }
}

TEST(MessageBox, WithoutADisplayTheFallbackAnswersAtOnce)
{
  ScopedEnvironment answer("EMBERHOLLOW_REPORT_ANSWER", nullptr);
  ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
  EXPECT_EQ(MessageBox::AbortRetryIgnore("FATAL", "text", MessageBox::Answer::Abort),
            MessageBox::Answer::Abort);
  EXPECT_EQ(MessageBox::AbortRetryIgnore("ERROR", "text", MessageBox::Answer::Ignore),
            MessageBox::Answer::Ignore);
  ScopedEnvironment configured("EMBERHOLLOW_REPORT_ANSWER", "retry");
  EXPECT_EQ(MessageBox::AbortRetryIgnore("ERROR", "text", MessageBox::Answer::Ignore),
            MessageBox::Answer::Retry);
}

// A stop signal while a box waits (Ctrl+C, a launcher's SIGTERM) closes the
// box with the fallback answer, and one pending before a box shows none: the
// game ends through its shutdown instead of waiting for a person.
TEST(MessageBox, AStopSignalClosesTheBoxWithTheFallbackAnswer)
{
  const TestSupport::VirtualScreen screen;
  if (screen.Display().empty())
    GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
  ScopedEnvironment answer("EMBERHOLLOW_REPORT_ANSWER", nullptr);
  ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
  ScopedEnvironment display("DISPLAY", screen.Display().c_str());

  Platform::StopSignal::Request();
  EXPECT_EQ(MessageBox::AbortRetryIgnore("ERROR", "text", MessageBox::Answer::Ignore),
            MessageBox::Answer::Ignore);
  Platform::StopSignal::Acknowledge();

  std::thread stop([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Platform::StopSignal::Request();
  });
  EXPECT_EQ(MessageBox::AbortRetryIgnore("ERROR", "text", MessageBox::Answer::Ignore),
            MessageBox::Answer::Ignore);
  stop.join();
  Platform::StopSignal::Acknowledge();
}

// In the shutdown a program's stop signal stops nothing more, and a box
// shown there (a report of a save at the end) went on waiting through
// every SIGTERM and SIGINT.  Any stop signal that comes while a box waits
// closes it, in the shutdown too.
TEST(MessageBox, AStopSignalInTheShutdownClosesTheBoxToo)
{
  const TestSupport::VirtualScreen screen;
  if (screen.Display().empty())
    GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
  ScopedEnvironment answer("EMBERHOLLOW_REPORT_ANSWER", nullptr);
  ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
  ScopedEnvironment display("DISPLAY", screen.Display().c_str());
  for (const int signal : {SIGTERM, SIGINT})
  {
    SCOPED_TRACE(strsignal(signal));
    ASSERT_TRUE(Platform::StopSignal::Install());
    Platform::StopSignal::ShutdownBegins();
    // The box's thread is let go: a box that is never closed fails the
    // test instead of holding it.
    std::packaged_task<MessageBox::Answer()> ask([] {
      return MessageBox::AbortRetryIgnore("ERROR", "The layout could not be saved.",
                                          MessageBox::Answer::Ignore);
    });
    std::future<MessageBox::Answer> asked = ask.get_future();
    std::thread(std::move(ask)).detach();
    const unsigned long window = TestSupport::WaitForWindow(screen.Display(), "ERROR");
    EXPECT_NE(window, 0u) << "no box shown";
    ::kill(::getpid(), signal);
    const bool closed = asked.wait_for(TestSupport::OutcomeDeadline()) == std::future_status::ready;
    Platform::StopSignal::Uninstall();
    ASSERT_TRUE(closed) << "the box still waits";
    EXPECT_EQ(asked.get(), MessageBox::Answer::Ignore);
  }
}

// A deadline that passes while armed ends the process at once with its
// line and a failure status; one disarmed in time, or gone, or whose
// condition no longer holds ends nothing.
TEST(ProcessDeadline, APassedDeadlineEndsTheProcessWithItsLine)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
    {
      Platform::ProcessDeadline deadline;
      deadline.SetLine("[FATAL] The wait is over.\n");
      deadline.SetCondition([] { return true; });
      deadline.Arm(1);
      std::this_thread::sleep_for(std::chrono::seconds(30));
    },
    ::testing::ExitedWithCode(Platform::kEndedAtOnceStatus), "\\[FATAL\\] The wait is over.");

  // The deadline whose condition no longer holds is armed last: once it has
  // passed (its condition was asked), so have the others.
  {
    Platform::ProcessDeadline disarmed;
    ASSERT_TRUE(disarmed.IsUsable());
    disarmed.SetLine("[FATAL] disarmed\n");
    disarmed.Arm(1);
    disarmed.Disarm();
    Platform::ProcessDeadline gone;
    gone.SetLine("[FATAL] gone\n");
    gone.Arm(1);
  }
  static std::atomic<bool> asked{false};
  Platform::ProcessDeadline over;
  over.SetLine("[FATAL] over\n");
  over.SetCondition([] {
    asked.store(true);
    return false;
  });
  over.Arm(1);
  const auto deadline = std::chrono::steady_clock::now() + TestSupport::OutcomeDeadline();
  while (!asked.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  over.Disarm();
  EXPECT_TRUE(asked.load()) << "the deadline never passed";
}

namespace
{
using Platform::StopSignal::kSecondsTogether;

// The frame loop taking the stop, and the shutdown beginning, in a list of
// signals.
constexpr int kTaken = 0;
constexpr int kShutdown = -1;
// Long enough after a signal not to come together with it.
constexpr double kLater = kSecondsTogether + 2.0;
// The pause between a person's two quick key presses.
constexpr double kQuickly = 0.3;

// A stop signal sent to the process (or the stop taken, or the shutdown
// begun) after a pause; `fromTerminal` sends it as the terminal sends the
// signal of a key press (Ctrl+C, Ctrl+\) or of its hang-up: as the kernel.
struct Sent
{
  int signal;
  double secondsBefore = 0.0;
  bool fromTerminal = false;
};

// The signal as the kernel sends it (SI_KERNEL).  A process may give its
// own thread a signal with any sender it names; to others only its own.
void SendAsTheKernel(int signal)
{
  siginfo_t info{};
  info.si_signo = signal;
  info.si_code = SI_KERNEL;
  ::syscall(SYS_rt_tgsigqueueinfo, ::getpid(), ::syscall(SYS_gettid), signal, &info);
}

// Installs the handler, sends the signals and waits `secondsAfter`, as a
// game held in its start would; exits with 0 when a stop is pending then,
// else with 2.  With `startEnds` the start is over before the signals.
[[noreturn]] void SendStopSignals(std::initializer_list<Sent> sent, bool startEnds = false,
                                  double secondsAfter = 0.5)
{
  if (!Platform::StopSignal::Install())
    std::_Exit(3);
  if (startEnds)
    Platform::StopSignal::StartEnds();
  for (const Sent& s : sent)
  {
    std::this_thread::sleep_for(std::chrono::duration<double>(s.secondsBefore));
    if (s.signal == kTaken)
      Platform::StopSignal::Acknowledge();
    else if (s.signal == kShutdown)
      Platform::StopSignal::ShutdownBegins();
    else if (s.fromTerminal)
      SendAsTheKernel(s.signal);
    else
      std::raise(s.signal);
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(secondsAfter));
  std::_Exit(Platform::StopSignal::Pending() ? 0 : 2);
}

std::string SecondSignalLine(const char* second, const char* first)
{
  return std::string("\\[FATAL\\] A second stop signal \\(") + second +
         "\\) came before the game took the first \\(" + first +
         "\\); it ends at once, without its shutdown.";
}

// What the first key press of a stop writes to standard error, and the
// line the second one ends the process with.
std::string FirstPressLine(const char* key)
{
  return std::string("\\[INFO\\] ") + key + ": the game is stopping. Press " + key +
         " again to end it at once, without saving.";
}
std::string SecondPressLine(const char* key)
{
  return std::string("\\[FATAL\\] ") + key +
         " was pressed a second time before the game had stopped; it ends at once, without "
         "saving.";
}
}

// Signals that come together (`timeout` signals the game and then its
// process group; a desktop session's end sends SIGTERM and SIGHUP; a
// closing terminal sends SIGHUP twice) are one stop, also when it was taken
// in between: they end nothing at once and mark no stop of their own.
TEST(StopSignal, SignalsThatComeTogetherAreOneStop)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SendStopSignals({{SIGTERM}, {SIGHUP}}), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(SendStopSignals({{SIGINT}, {SIGTERM}, {SIGQUIT}, {SIGINT, 0.5}}),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(SendStopSignals({{SIGTERM}, {kTaken}, {SIGTERM}}), ::testing::ExitedWithCode(2), "");
  EXPECT_EXIT(SendStopSignals({{SIGHUP, 0.0, true}, {SIGHUP, kQuickly, true}}),
              ::testing::ExitedWithCode(0), "");
}

// A signal that comes later while the stop still waits for the frame loop
// ends the process at once (a person insists); once the stop was taken a
// program's signal, however much later, changes nothing: the game is
// ending already.
TEST(StopSignal, ALaterSignalWhileTheStopWaitsEndsTheProcessAtOnce)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SendStopSignals({{SIGTERM}, {SIGQUIT, kLater}}),
              ::testing::ExitedWithCode(Platform::kEndedAtOnceStatus),
              SecondSignalLine("SIGQUIT", "SIGTERM"));
  EXPECT_EXIT(SendStopSignals({{SIGINT}, {SIGHUP}, {SIGINT, kLater}}, true),
              ::testing::ExitedWithCode(Platform::kEndedAtOnceStatus),
              SecondSignalLine("SIGINT", "SIGINT"));
  EXPECT_EXIT(SendStopSignals({{SIGINT}, {kTaken}, {SIGHUP, kLater}, {SIGINT, kLater}}),
              ::testing::ExitedWithCode(2), "");
}

// A person's second key press ends the process at once, however quickly it
// follows the first, wherever the game is held: while the stop waits (in
// the start or in a frame), once the frame loop took it, in a shutdown that
// began without a signal; also when a program's signal began the stop.
// The first press of a stop says so on standard error.
TEST(StopSignal, APersonsSecondKeyPressEndsTheProcessAtOnce)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct
  {
    std::initializer_list<Sent> sent;
    bool startEnds;
  } cases[] = {
    {{{SIGINT, 0.0, true}, {SIGINT, kQuickly, true}}, false},
    {{{SIGINT, 0.0, true}, {SIGINT, kQuickly, true}}, true},
    {{{SIGINT, 0.0, true}, {kTaken}, {SIGINT, kQuickly, true}}, true},
    {{{kShutdown}, {SIGINT, 0.0, true}, {SIGINT, kQuickly, true}}, true},
    {{{SIGTERM}, {SIGHUP}, {SIGINT, kQuickly, true}, {SIGINT, kQuickly, true}}, true},
    {{{SIGINT, 0.0, true}, {SIGINT, 0.0, true}}, true},
  };
  for (const auto& c : cases)
    EXPECT_EXIT(SendStopSignals(c.sent, c.startEnds),
                ::testing::ExitedWithCode(Platform::kEndedAtOnceStatus),
                FirstPressLine("Ctrl\\+C") + "\n" + SecondPressLine("Ctrl\\+C"));
  EXPECT_EXIT(SendStopSignals({{SIGQUIT, 0.0, true}, {SIGQUIT, kQuickly, true}}, true),
              ::testing::ExitedWithCode(Platform::kEndedAtOnceStatus),
              SecondPressLine("Ctrl\\+\\\\"));
}

// A second press of the other key names both keys in the order they were
// pressed (Ctrl+\ after Ctrl+C was not pressed a second time); the first
// key pressed counts, also when a program's signal began the stop.
TEST(StopSignal, ASecondPressOfTheOtherKeyNamesBoth)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string ctrlC = "Ctrl\\+C";
  const std::string ctrlBackslash = "Ctrl\\+\\\\";
  const auto after = [](const std::string& second, const std::string& first) {
    return "\\[FATAL\\] " + second + " was pressed after " + first +
           " before the game had stopped; it ends at once, without saving.";
  };
  EXPECT_EXIT(SendStopSignals({{SIGINT, 0.0, true}, {SIGQUIT, kQuickly, true}}, true),
              ::testing::ExitedWithCode(Platform::kEndedAtOnceStatus),
              FirstPressLine(ctrlC.c_str()) + "\n" + after(ctrlBackslash, ctrlC));
  EXPECT_EXIT(
    SendStopSignals({{SIGTERM}, {SIGQUIT, kQuickly, true}, {SIGINT, kQuickly, true}}, true),
    ::testing::ExitedWithCode(Platform::kEndedAtOnceStatus),
    FirstPressLine(ctrlBackslash.c_str()) + "\n" + after(ctrlC, ctrlBackslash));
}

// One key press is one stop like any signal, and says that a second press
// ends the game; a program's signals with it (a kill -INT, `timeout`) do not
// count as presses.  In the shutdown a program's signal marks no stop of
// its own: nothing would take it, and it would cut the closing script short.
TEST(StopSignal, OneKeyPressIsOneStopAndProgramsSignalsAreNoPresses)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SendStopSignals({{SIGINT, 0.0, true}, {SIGINT, kQuickly}, {SIGTERM}}, true),
              ::testing::ExitedWithCode(0), FirstPressLine("Ctrl\\+C"));
  EXPECT_EXIT(SendStopSignals({{kShutdown}, {SIGTERM}, {SIGINT, kLater}, {SIGHUP, kQuickly}}, true),
              ::testing::ExitedWithCode(2), "");
  EXPECT_EXIT(SendStopSignals({{SIGTERM}, {kShutdown}, {SIGINT, 0.0, true}}, true),
              ::testing::ExitedWithCode(2), FirstPressLine("Ctrl\\+C"));
}

// A first signal during a start that goes no further for the time limit
// ends the process at once; one during a start that goes on, or once the
// start is over, ends nothing however long it waits.
TEST(StopSignal, AFirstSignalEndsOnlyAStartThatGoesNoFurther)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Each signal that ends nothing waits twice the limit.
  constexpr unsigned kLimit = 2;
  const auto waitInStart = [](bool startEnds, bool startGoesOn) {
    Platform::StopSignal::SetSecondsWithoutProgress(kLimit);
    if (!Platform::StopSignal::Install())
      std::_Exit(3);
    std::raise(SIGTERM);
    if (startEnds)
      Platform::StopSignal::StartEnds();
    for (unsigned tenth = 0; tenth < 20 * kLimit; ++tenth)
    {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (startGoesOn)
        Platform::StopSignal::StartGoesOn();
    }
    std::_Exit(0);
  };
  EXPECT_EXIT(waitInStart(false, false), ::testing::ExitedWithCode(Platform::kEndedAtOnceStatus),
              "\\[FATAL\\] The game did not take the stop signal \\(SIGTERM\\): its start "
              "went no further for 2 s; it ends at once, without its shutdown.");
  EXPECT_EXIT(waitInStart(false, true), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(waitInStart(true, false), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
    {
      Platform::StopSignal::SetSecondsWithoutProgress(kLimit);
      SendStopSignals({{SIGINT}}, true, 2.0 * kLimit);
    },
    ::testing::ExitedWithCode(0), "");
}

TEST(Folders, TheDataHomeFollowsXdgThenHome)
{
  {
    ScopedEnvironment xdg("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(Platform::UserDataFolder(), "/srv/data/");
  }
  {
    ScopedEnvironment xdg("XDG_DATA_HOME", "");
    ScopedEnvironment home("HOME", "/home/player");
    EXPECT_EQ(Platform::UserDataFolder(), "/home/player/.local/share/");
  }
  TestSupport::TemporaryFolder root{"eh-core"};
  ScopedEnvironment xdg("XDG_DATA_HOME", root.Path().c_str());
  EXPECT_EQ(Platform::AppDataFolder(), root.Path() + "/Halvick/VornGame/");
  EXPECT_TRUE(std::filesystem::is_directory(root / "Halvick/VornGame"));
}

TEST(Debugger, NoTrapWithoutAnAttachedDebugger)
{
  if (Platform::DebuggerAttached())
    GTEST_SKIP() << "running under a debugger";
  Platform::BreakIntoDebugger();
  SUCCEED();
}
