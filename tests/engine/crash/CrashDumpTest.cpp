// Crash dumps: a fatal signal leaves "MiniDumps/MiniDump<time stamp>.dmp" in
// the application-data folder and the process still dies by that signal.
#include "CrashTestSupport.h"
#include "HeapGuard.h"

#include "core/FatalEnding.h"
#include "core/GameLog.h"
#include "engine/CrashDump.h"
#include "input/InputRecorder.h"
#include "platform/Crash.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <regex>
#include <stdexcept>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace CrashTests
{
// The functions below are named in the backtraces the tests look for, so
// they must stay out-of-line and exported.
[[gnu::noinline]] void WaitForTheEnd(const std::function<void()>& ready)
{
  ready();
  for (;;)
    pause();
}

[[gnu::noinline]] void WriteThroughBadPointer()
{
  volatile int* bad = reinterpret_cast<volatile int*>(0x10);
  *bad = 1;
}

[[gnu::noinline]] void TouchBeyondEndOfFile()
{
  char name[] = "/tmp/eh-crash-bus-XXXXXX";
  const int fd = mkstemp(name);
  unlink(name);
  // A page mapped over an empty file: touching it has no memory behind it.
  volatile char* page =
    static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  page[0] = 1;
}

// The sanitizer build must let the division reach the processor, which is
// what raises the signal under test.
[[gnu::noinline]] __attribute__((no_sanitize_undefined)) void DivideByZero()
{
  volatile int zero = 0;
  volatile int result = 7 / zero;
  (void)result;
}

[[gnu::noinline]] void ExecuteIllegalInstruction()
{
  __builtin_trap();
}

[[gnu::noinline]] void CallAbort()
{
  std::abort();
}

[[gnu::noinline]] int RecurseForever(int depth)
{
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  return RecurseForever(depth + 1) + frame[0];
}

[[gnu::noinline]] void OverflowTheStack()
{
  RecurseForever(0);
}

// A thread that waits for ever, until the process ends.
[[gnu::noinline]] void WaitInAThread()
{
  for (;;)
    pause();
}

[[gnu::noinline]] void ThrowRuntimeError()
{
  throw std::runtime_error("boom at the bridge");
}

// An exception leaving a noexcept function reaches no handler.
[[gnu::noinline]] void LetExceptionEscape() noexcept
{
  ThrowRuntimeError();
}
}

namespace
{
using namespace CrashTests;

const std::regex kDumpName(R"(MiniDump--\d{4}-\d\d-\d\d--\d\d-\d\d-\d\d\.dmp)");

std::filesystem::path DumpFolder(const TestSupport::ScopedDataHome& home)
{
  return std::filesystem::path(home.Path()) / "Halvick" / "VornGame" / "MiniDumps";
}

// The one dump in the folder; fails the test when there is not exactly one.
std::filesystem::path SingleDump(const TestSupport::ScopedDataHome& home)
{
  const std::vector<std::string> names = FileNames(DumpFolder(home));
  EXPECT_EQ(names.size(), 1u);
  return names.empty() ? std::filesystem::path() : DumpFolder(home) / names.front();
}

TEST(CrashDump, KillSegvLeavesNamedDumpAndEndsBySegv)
{
  const TestSupport::ScopedDataHome home("eh-crash");
  std::time_t before = 0;
  std::time_t after = 0;
  int childId = 0;
  const ChildEnd end = RunChild(
    [](const std::function<void()>& ready) {
      Engine::InstallCrashHandler();
      if (HeapGuardAvailable())
        ArmHeapGuard();
      WaitForTheEnd(ready);
    },
    [&](int child) {
      childId = child;
      before = std::time(nullptr);
      kill(child, SIGSEGV);
    });
  after = std::time(nullptr);

  ASSERT_FALSE(end.timedOut);
  ASSERT_FALSE(end.exited) << "exit status " << end.status;
  ASSERT_TRUE(end.signalled);
  EXPECT_EQ(end.signal, SIGSEGV);

  const std::filesystem::path dump = SingleDump(home);
  ASSERT_FALSE(dump.empty());
  const std::string name = dump.filename().string();
  EXPECT_TRUE(std::regex_match(name, kDumpName)) << name;
  bool stampMatches = false;
  for (std::time_t t = before; t <= after + 1; ++t)
    stampMatches = stampMatches || name == "MiniDump" + ReferenceTimestamp(t) + ".dmp";
  EXPECT_TRUE(stampMatches) << name;

  const std::string text = ReadFile(dump);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.rfind("Emberhollow crash dump\n", 0), 0u);
  EXPECT_NE(text.find("Signal: 11 (SIGSEGV"), std::string::npos) << text;
  EXPECT_NE(text.find("Faulting address: none (sent by process " + std::to_string(getpid()) + ")"),
            std::string::npos)
    << text;
  EXPECT_NE(text.find("Thread: " + std::to_string(childId) + " "), std::string::npos) << text;
  EXPECT_NE(text.find("Backtrace:\n#0"), std::string::npos) << text;
  EXPECT_NE(text.find("CrashTests::WaitForTheEnd(std::function<void ()> const&)"), std::string::npos)
    << text;
  EXPECT_NE(text.find("Memory map (/proc/self/maps):\n"), std::string::npos);
  EXPECT_NE(text.find("[stack]"), std::string::npos);
}

// In a child about to fault: the crash handler installed and the game's
// log open at the path, one entry in it, as in play.
void PlayWithTheCrashHandler(const std::string& logPath)
{
  Engine::InstallCrashHandler();
  GameLog::Get().Open(logPath);
  GameLog::Get().Write("INFO", "Playing.", nullptr, nullptr, 0);
  Platform::Crash::SetLogFile(GameLog::Get().GetFilePath());
}

struct FaultCase
{
  const char* label;
  void (*fault)();
  int signal;
  const char* signalLine;
  const char* function; // expected in the backtrace
  const char* detail;   // expected elsewhere in the dump
};

class CrashDumpFault : public ::testing::TestWithParam<FaultCase>
{
};

// Each fatal signal leaves its dump and, at the end of the game's log, the
// line that names the signal and the dump, all without touching the heap.
TEST_P(CrashDumpFault, WritesDumpWithoutHeapAndDiesBySignal)
{
  const FaultCase& fault = GetParam();
  const TestSupport::ScopedDataHome home("eh-crash");
  const std::string logPath = home.Path() + "/GameLog.log";
  const ChildEnd end = RunChild([&](const std::function<void()>&) {
    PlayWithTheCrashHandler(logPath);
    if (HeapGuardAvailable())
      ArmHeapGuard();
    fault.fault();
  });

  ASSERT_FALSE(end.timedOut);
  ASSERT_FALSE(end.exited) << "exit status " << end.status
                           << (end.status == kHeapUsedStatus ? " (the handler allocated)" : "");
  ASSERT_TRUE(end.signalled);
  EXPECT_EQ(end.signal, fault.signal) << strsignal(end.signal);

  const std::filesystem::path dump = SingleDump(home);
  ASSERT_FALSE(dump.empty());
  EXPECT_TRUE(std::regex_match(dump.filename().string(), kDumpName));
  const std::string text = ReadFile(dump);
  EXPECT_NE(text.find(fault.signalLine), std::string::npos) << text;
  EXPECT_NE(text.find(fault.function), std::string::npos) << text;
  EXPECT_NE(text.find(fault.detail), std::string::npos) << text;
  EXPECT_NE(text.find("(main thread)"), std::string::npos);
  EXPECT_NE(text.find("[stack]"), std::string::npos);

  const std::string signalLine = fault.signalLine;
  const std::string signalName = signalLine.substr(signalLine.find('(') + 1);
  const std::string log = ReadFile(logPath);
  EXPECT_EQ(log.rfind("[INFO] Playing.\n[FATAL] The game crashed: signal " + signalName + " (", 0),
            0u)
    << log;
  const std::string dumpNamed = "; crash dump written to " + dump.string() + "\n";
  EXPECT_EQ(log.size() - log.rfind(dumpNamed), dumpNamed.size()) << log;
}

INSTANTIATE_TEST_SUITE_P(
  Signals, CrashDumpFault,
  ::testing::Values(FaultCase{"BadPointer", &WriteThroughBadPointer, SIGSEGV, "Signal: 11 (SIGSEGV",
                              "#0   0x", "Faulting address: 0x0000000000000010"},
                    FaultCase{"StackOverflow", &OverflowTheStack, SIGSEGV, "Signal: 11 (SIGSEGV",
                              "CrashTests::RecurseForever(int)", "SEGV_"},
                    FaultCase{"BeyondEndOfFile", &TouchBeyondEndOfFile, SIGBUS, "Signal: 7 (SIGBUS",
                              "CrashTests::TouchBeyondEndOfFile()", "BUS_ADRERR"},
                    FaultCase{"DivisionByZero", &DivideByZero, SIGFPE, "Signal: 8 (SIGFPE",
                              "CrashTests::DivideByZero()", "FPE_INTDIV"},
                    FaultCase{"IllegalInstruction", &ExecuteIllegalInstruction, SIGILL,
                              "Signal: 4 (SIGILL", "CrashTests::ExecuteIllegalInstruction()",
                              "Instruction: 0x"},
                    FaultCase{"Abort", &CallAbort, SIGABRT, "Signal: 6 (SIGABRT",
                              "CrashTests::CallAbort()", "sent by process"}),
  [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.label); });

// The bad-pointer case's first frame is the faulting function itself.
TEST(CrashDump, FirstFrameIsTheFaultingInstruction)
{
  const TestSupport::ScopedDataHome home("eh-crash");
  const ChildEnd end = RunChild([](const std::function<void()>&) {
    Engine::InstallCrashHandler();
    WriteThroughBadPointer();
  });
  ASSERT_TRUE(end.signalled);
  const std::string text = ReadFile(SingleDump(home));
  const std::smatch firstFrame = [&] {
    std::smatch match;
    std::regex_search(text, match, std::regex(R"(#0   0x[0-9a-f]+ in ([^\n]*)\n)"));
    return match;
  }();
  ASSERT_FALSE(firstFrame.empty()) << text;
  EXPECT_EQ(firstFrame[1].str().rfind("CrashTests::WriteThroughBadPointer() + 0x", 0), 0u) << text;
}

// A recording that a crash ends keeps its last frames: the handler writes
// them as a block padded with empty frames, without the heap.
TEST(CrashDump, ARecordingKeepsItsLastFramesThroughACrash)
{
  const TestSupport::ScopedDataHome home("eh-crash");
  const std::string replay = home.Path() + "/crash.replay";
  const ChildEnd end = RunChild([&replay](const std::function<void()>&) {
    Engine::InstallCrashHandler();
    InputRecorder& recorder = InputRecorder::Get();
    recorder.StartRecording(replay);
    for (unsigned frame = 0; frame < 450; ++frame)
    {
      if (frame == 440)
        recorder.CurrentRecord().keyDowns[0] = 'W';
      recorder.Advance();
    }
    if (HeapGuardAvailable())
      ArmHeapGuard();
    WriteThroughBadPointer();
  });
  ASSERT_FALSE(end.timedOut);
  ASSERT_FALSE(end.exited) << "exit status " << end.status
                           << (end.status == kHeapUsedStatus ? " (the handler allocated)" : "");
  ASSERT_TRUE(end.signalled);
  EXPECT_EQ(end.signal, SIGSEGV);
  EXPECT_FALSE(SingleDump(home).empty());

  const std::string bytes = ReadFile(replay);
  ASSERT_EQ(bytes.size(), 2 * InputRecorder::kBlockSize);
  // Frame 440 is frame 140 of the second block; 124-byte records after a
  // newline each, key downs at 36.
  const std::size_t record = InputRecorder::kBlockSize + 140 * (FrameRecord::kSize + 1) + 1;
  EXPECT_EQ(bytes[record + 36], 'W');
  EXPECT_EQ(bytes.back(), '\n');
}

TEST(CrashDump, UncaughtExceptionLeavesAbortDumpNamingIt)
{
  const TestSupport::ScopedDataHome home("eh-crash");
  const ChildEnd end = RunChild([](const std::function<void()>&) {
    Engine::InstallCrashHandler();
    LetExceptionEscape();
  });
  ASSERT_FALSE(end.timedOut);
  ASSERT_TRUE(end.signalled);
  EXPECT_EQ(end.signal, SIGABRT);
  const std::string text = ReadFile(SingleDump(home));
  EXPECT_NE(text.find("Signal: 6 (SIGABRT"), std::string::npos) << text;
  EXPECT_NE(text.find("Note: Uncaught exception: std::runtime_error: boom at the bridge\n"),
            std::string::npos)
    << text;
  EXPECT_NE(text.find("CrashTests::LetExceptionEscape()"), std::string::npos) << text;
}

// A FATAL report is most often a shortage the other threads meet too: one of
// them failing in a library while the report is asked (GLib's allocator
// aborts when memory runs out) ends the game as the report would, with a
// failure status, no dump and the reason in the log.  A signal another
// process sends (a guard ending a hang) still writes its dump, and a thread
// failing in the report itself is a crash of its own.
TEST(CrashDump, AThreadFailingWhileAFatalIsAskedEndsTheGameAsTheFatalDoes)
{
  enum class Failure
  {
    OtherThreadAborts,
    SentByAnotherProcess,
    ReportingThreadAborts
  };
  for (const Failure failure : {Failure::OtherThreadAborts, Failure::SentByAnotherProcess,
                                Failure::ReportingThreadAborts})
  {
    SCOPED_TRACE(static_cast<int>(failure));
    const TestSupport::ScopedDataHome home("eh-crash");
    const std::string logPath = home.Path() + "/GameLog.log";
    const ChildEnd end = RunChild(
      [&](const std::function<void()>& ready) {
        PlayWithTheCrashHandler(logPath);
        const Core::FatalBeingAsked asking;
        if (failure == Failure::ReportingThreadAborts)
          CallAbort();
        if (failure == Failure::OtherThreadAborts)
          std::thread(&CallAbort).join();
        WaitForTheEnd(ready);
      },
      [](int child) { kill(child, SIGABRT); });

    ASSERT_FALSE(end.timedOut);
    const std::string log = ReadFile(logPath);
    if (failure == Failure::OtherThreadAborts)
    {
      ASSERT_TRUE(end.exited);
      EXPECT_EQ(end.status, 1);
      EXPECT_TRUE(FileNames(DumpFolder(home)).empty());
      EXPECT_NE(log.find("[WARNING] A thread failed (SIGABRT) while the FATAL report above was "
                         "asked; the game ends.\n"),
                std::string::npos)
        << log;
      EXPECT_EQ(log.find("[FATAL]"), std::string::npos) << log;
    }
    else
    {
      ASSERT_TRUE(end.signalled);
      EXPECT_EQ(end.signal, SIGABRT);
      EXPECT_FALSE(SingleDump(home).empty());
      EXPECT_NE(log.find("[FATAL] The game crashed: signal SIGABRT"), std::string::npos) << log;
    }
  }
}

// The application-data folder removed in play, with the log in it: a crash
// makes the folders again for its dump, and its line goes into the log at
// the log's path.
TEST(CrashDump, AFolderRemovedInPlayIsMadeAgainForTheDumpAndTheLogLine)
{
  const TestSupport::ScopedDataHome home("eh-crash");
  const std::string logPath = home.Path() + "/Halvick/VornGame/GameLog.log";
  const ChildEnd end = RunChild([&](const std::function<void()>&) {
    Engine::InstallCrashHandler();
    GameLog::Get().Open(logPath);
    Platform::Crash::SetLogFile(GameLog::Get().GetFilePath());
    std::filesystem::remove_all(home.Path() + "/Halvick");
    CallAbort();
  });
  ASSERT_TRUE(end.signalled);
  EXPECT_EQ(end.signal, SIGABRT);
  const std::filesystem::path dump = SingleDump(home);
  ASSERT_FALSE(dump.empty());
  EXPECT_EQ(ReadFile(logPath).rfind("[FATAL] The game crashed: signal SIGABRT (", 0), 0u)
    << ReadFile(logPath);
  EXPECT_NE(ReadFile(logPath).find("; crash dump written to " + dump.string() + "\n"),
            std::string::npos);
}

// A thread that a library starts, not the game (the text library's font
// thread, the driver's, the audio library's), and whose stack is small (as
// "ulimit -s 64" makes every new thread's): its stack overflows, and the
// handler still writes the dump, naming that thread and the recursion, and
// the log's last line.  Without a stack of its own for the handler the
// process would end by the signal without either.
TEST(CrashDump, AStackOverflowOnAThreadALibraryStartedWritesItsDumpAndLogLine)
{
  const struct
  {
    const char* library;
    void (*start)();
  } starters[] = {
    {"the C++ library", [] { std::thread(&OverflowTheStack).join(); }},
    {"SDL",
     [] {
       SDL_Thread* thread = SDL_CreateThread(
         [](void*) {
           OverflowTheStack();
           return 0;
         },
         "overflowing", nullptr);
       SDL_WaitThread(thread, nullptr);
     }},
  };
  for (const auto& starter : starters)
  {
    SCOPED_TRACE(starter.library);
    const TestSupport::ScopedDataHome home("eh-crash");
    const std::string logPath = home.Path() + "/GameLog.log";
    const ChildEnd end = RunChild([&](const std::function<void()>&) {
      PlayWithTheCrashHandler(logPath);
      pthread_attr_t small;
      pthread_attr_init(&small);
      pthread_attr_setstacksize(&small, 64 * 1024);
      pthread_setattr_default_np(&small);
      starter.start();
    });

    ASSERT_FALSE(end.timedOut);
    ASSERT_FALSE(end.exited) << "exit status " << end.status;
    ASSERT_TRUE(end.signalled);
    EXPECT_EQ(end.signal, SIGSEGV) << strsignal(end.signal);
    const std::filesystem::path dump = SingleDump(home);
    ASSERT_FALSE(dump.empty());
    const std::string text = ReadFile(dump);
    EXPECT_NE(text.find("Signal: 11 (SIGSEGV"), std::string::npos) << text;
    EXPECT_NE(text.find("CrashTests::RecurseForever(int)"), std::string::npos) << text;
    EXPECT_NE(text.find("\nThread: "), std::string::npos) << text;
    EXPECT_EQ(text.find("(main thread)"), std::string::npos) << text;
    const std::string log = ReadFile(logPath);
    EXPECT_EQ(log.rfind("[INFO] Playing.\n[FATAL] The game crashed: signal SIGSEGV (", 0), 0u)
      << log;
    EXPECT_NE(log.find("; crash dump written to " + dump.string() + "\n"), std::string::npos)
      << log;
  }
}

// A dump holds every other thread's stack too, each written by its thread
// where the signal found it, so that a process that another program ended
// (a guard's SIGABRT for a game that hangs) says where each thread was; a
// thread that blocks every signal (as the GPU driver's threads do) is
// named, without its stack.  The handler still allocates nothing.
TEST(CrashDump, ADumpHoldsEveryOtherThreadsStack)
{
  const TestSupport::ScopedDataHome home("eh-crash");
  const ChildEnd end = RunChild(
    [](const std::function<void()>& ready) {
      Engine::InstallCrashHandler();
      std::atomic<int> started{0};
      std::thread waiting([&started] {
        pthread_setname_np(pthread_self(), "waiting");
        ++started;
        WaitInAThread();
      });
      std::thread deaf([&started] {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        pthread_setname_np(pthread_self(), "deaf");
        ++started;
        WaitInAThread();
      });
      while (started.load() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (HeapGuardAvailable())
        ArmHeapGuard();
      WaitForTheEnd(ready);
    },
    [](int child) { kill(child, SIGABRT); });

  ASSERT_FALSE(end.timedOut);
  ASSERT_FALSE(end.exited) << "exit status " << end.status
                           << (end.status == kHeapUsedStatus ? " (the handler allocated)" : "");
  EXPECT_EQ(end.signal, SIGABRT);
  const std::string text = ReadFile(SingleDump(home));
  // The thread that took the signal (any of those that do not block it)
  // writes its backtrace; the others follow, each under its name.
  const std::size_t others = text.find("\nOther threads:\n");
  ASSERT_NE(others, std::string::npos) << text;
  EXPECT_NE(text.find("CrashTests::WaitForTheEnd("), std::string::npos) << text;
  EXPECT_NE(text.find("CrashTests::WaitInAThread()"), std::string::npos) << text;
  EXPECT_TRUE(std::regex_search(text.substr(others),
                                std::regex(R"(\nThread \d+ "deaf":\n\(its stack is not known: )"
                                           R"(the thread blocks signals\)\n)")))
    << text;
  const std::size_t map = text.find("\nMemory map (/proc/self/maps):\n");
  ASSERT_NE(map, std::string::npos) << text;
  EXPECT_LT(others, map);
  // Three threads: one took the signal, and the other two are listed.
  const std::string listed = text.substr(others, map - others);
  const std::regex listedThread(R"(\nThread \d+ ")");
  EXPECT_EQ(std::distance(std::sregex_iterator(listed.begin(), listed.end(), listedThread),
                          std::sregex_iterator()),
            2)
    << text;
}

// Two crashes within one second have the same name: the later dump replaces
// the earlier file completely.
TEST(CrashDump, ReplacesDumpOfTheSameSecond)
{
  const TestSupport::ScopedDataHome home("eh-crash");
  const std::filesystem::path folder = DumpFolder(home);
  std::filesystem::create_directories(folder);
  const std::string stale(64 * 1024, 'X');
  const std::time_t now = std::time(nullptr);
  for (std::time_t t = now - 1; t <= now + 5; ++t)
  {
    std::FILE* file =
      std::fopen((folder / ("MiniDump" + ReferenceTimestamp(t) + ".dmp")).c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(stale.c_str(), file);
    std::fclose(file);
  }
  const ChildEnd end = RunChild([](const std::function<void()>&) {
    Engine::InstallCrashHandler();
    CallAbort();
  });
  ASSERT_TRUE(end.signalled);

  int replaced = 0;
  for (const std::string& name : FileNames(folder))
  {
    const std::string text = ReadFile(folder / name);
    if (text.rfind("Emberhollow crash dump\n", 0) == 0)
    {
      ++replaced;
      EXPECT_EQ(text.find('X' + std::string(100, 'X')), std::string::npos)
        << "stale bytes remain in " << name;
    }
  }
  EXPECT_EQ(replaced, 1);
}

// Without a handler the test program itself would have died: the handler
// also leaves the process alone until a fatal signal comes.
TEST(CrashDump, InstallCreatesFolderAndNamesDumpsByLocalTime)
{
  const TestSupport::ScopedDataHome home("eh-crash");
  const std::string folder = Engine::CrashDumpFolder();
  EXPECT_EQ(folder, (DumpFolder(home) / "").string());
  ASSERT_TRUE(Platform::Crash::Install(folder, "MiniDump"));
  EXPECT_TRUE(std::filesystem::is_directory(DumpFolder(home)));
  const std::time_t now = std::time(nullptr);
  EXPECT_EQ(Platform::Crash::DumpPath(now), folder + "MiniDump" + ReferenceTimestamp(now) + ".dmp");
  Platform::Crash::Uninstall();
  EXPECT_FALSE(Platform::Crash::IsInstalled());
}
}
