#include "CoreTestSupport.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "core/ReportDialog.h"
#include "support/FileStatus.h"
#include "support/Fork.h"
#include "support/SpecialFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using CoreTest::ScopedEnvironment;
using TestSupport::ReadFile;
using TestSupport::TemporaryFolder;

// Report sites at known places: each returns the line of its report, so
// each stays on one line.
namespace LogSites
{
// clang-format off
int ReportFromSiteA() { EH_ERROR("Site A failed"); return __LINE__; }
int ReportFromSiteB() { EH_ERROR("Site B failed"); return __LINE__; }
int WarnFromSite() { EH_WARNING("Something is odd"); return __LINE__; }
int CountedWarningFromSite(const std::string& file) { EH_COUNTED_WARNING("Odd block in " + file); return __LINE__; }
int FatalFromSite() { EH_FATAL("Cannot go on"); return __LINE__; }
int ReportFileFromSite(const std::string& file) { EH_ERROR("Cannot read " + file); return __LINE__; }
int RetriedFromSite(const std::string& file) { EH_ERROR("Cannot read " + file); return __LINE__; }
int ReportFrameFromSite(int frame, const std::string& trace) { EH_ERROR("Frame " + std::to_string(frame) + " failed:\n" + trace); return __LINE__; }
// clang-format on
}

namespace
{
struct EntryCase
{
  const char* tag;
  const char* message;
  const char* function;
  const char* file;
  unsigned line;
  const char* expected;
};

class GameLogTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    GameLog::Destroy();
    m_LogPath = m_Folder / "GameLog.log";
    GameLog::Get().Open(m_LogPath);
  }
  void TearDown() override { GameLog::Destroy(); }

  std::string LogText() const { return ReadFile(m_LogPath); }

  TemporaryFolder m_Folder{"eh-core"};
  std::string m_LogPath;
};
}

TEST(GameLogEntry, FormatsTagMessageFunctionFileAndLine)
{
  const EntryCase cases[] = {
    {"WARNING", "Low memory", nullptr, nullptr, 0, "[WARNING] Low memory\n"},
    {"", "Plain text", nullptr, nullptr, 0, "Plain text\n"},
    {"ERROR", "Out of memory.  Sorry.", "Engine::MemoryManager::AllocatePage", "MemoryManager", 177,
     "[ERROR] Out of memory.  Sorry.\nFunction: Engine::MemoryManager::AllocatePage\n"
     "MemoryManager\nLine: 177\n"},
    {"FATAL", "Broken", "Space::Run", "Space", 0, "[FATAL] Broken\nFunction: Space::Run\nSpace\n"},
    {"ERROR", "Only a line", nullptr, nullptr, 12, "[ERROR] Only a line\nLine: 12\n"},
    {"ERROR", "Only a file", nullptr, "Files", 0, "[ERROR] Only a file\nFiles\n"},
  };
  for (const EntryCase& c : cases)
    EXPECT_EQ(GameLog::FormatEntry(c.tag, c.message, c.function, c.file, c.line), c.expected)
      << c.message;
}

TEST(GameLogEntry, SiteNamesComeFromTheCompilersNames)
{
  EXPECT_EQ(GameLog::QualifiedName("void Engine::MemoryManager::AllocatePage(int)"),
            "Engine::MemoryManager::AllocatePage");
  EXPECT_EQ(
    GameLog::QualifiedName("std::vector<int, std::allocator<int> > Util::List(const char*)"),
    "Util::List");
  EXPECT_EQ(GameLog::SourceName("/work/src/engine/MemoryManager.cpp"), "MemoryManager");
  EXPECT_EQ(GameLog::SourceName("src\\engine\\Files.cpp"), "Files");
}

TEST_F(GameLogTest, EveryEntryIsInTheFileAsSoonAsItIsWritten)
{
  GameLog::Get().Write("WARNING", "first", nullptr, nullptr, 0);
  EXPECT_EQ(LogText(), "[WARNING] first\n");
  GameLog::Get().Write("", "second", "A::B", "File", 3);
  EXPECT_EQ(LogText(), "[WARNING] first\nsecond\nFunction: A::B\nFile\nLine: 3\n");
}

TEST_F(GameLogTest, OpeningAgainEmptiesTheNewFile)
{
  TestSupport::WriteFile(m_Folder / "Other.log", "old content\n");
  GameLog::Get().Open(m_Folder / "Other.log");
  GameLog::Get().Write("WARNING", "fresh", nullptr, nullptr, 0);
  EXPECT_TRUE(GameLog::Get().IsFileOpen());
  EXPECT_EQ(ReadFile(m_Folder / "Other.log"), "[WARNING] fresh\n");
}

TEST(GameLogInstances, EachInstanceBesideTheFirstGetsANumberedName)
{
  const std::pair<std::string, std::string> cases[] = {
    {"/home/u/.local/share/Halvick/VornGame/GameLog.log",
     "/home/u/.local/share/Halvick/VornGame/GameLog-2.log"},
    {"GameLog.log", "GameLog-2.log"},
    {"/data.d/GameLog", "/data.d/GameLog-2"},
    {"/logs/.hidden", "/logs/.hidden-2"},
  };
  for (const auto& [path, second] : cases)
  {
    EXPECT_EQ(GameLog::InstanceLogPath(path, 1), path);
    EXPECT_EQ(GameLog::InstanceLogPath(path, 2), second);
  }
  EXPECT_EQ(GameLog::InstanceLogPath("GameLog.log", 12), "GameLog-12.log");
}

// Another process holding the log (here a descriptor of this one that
// locks it as a second game would) keeps its file: not emptied, nothing
// written into it.  This log goes to the first free numbered file beside it
// and says so; once the holder is gone the log file is taken again.
TEST_F(GameLogTest, ALogThatAnotherInstanceHoldsIsLeftWholeAndTheEntriesGoBesideIt)
{
  GameLog::Destroy();
  TestSupport::WriteFile(m_LogPath, "[WARNING] the first game's entry\n");
  const int holder = ::open(m_LogPath.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  const std::string second = m_Folder / "GameLog-2.log";
  TestSupport::WriteFile(second, "an old second log\n");

  ::testing::internal::CaptureStdout();
  GameLog::Get().Open(m_LogPath);
  GameLog::Get().Write("WARNING", "the second game's entry", nullptr, nullptr, 0);
  const std::string echoed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(GameLog::Get().GetFilePath(), second);
  const std::string notice = "[WARNING] Another instance of the game is writing its log " +
                             m_LogPath + "; this one writes " + second + ".\n";
  EXPECT_EQ(ReadFile(second), notice + "[WARNING] the second game's entry\n");
  EXPECT_EQ(echoed, notice + "[WARNING] the second game's entry\n");
  EXPECT_EQ(ReadFile(m_LogPath), "[WARNING] the first game's entry\n");

  ::close(holder);
  GameLog::Get().Open(m_LogPath);
  GameLog::Get().Write("WARNING", "alone again", nullptr, nullptr, 0);
  EXPECT_EQ(GameLog::Get().GetFilePath(), m_LogPath);
  EXPECT_EQ(ReadFile(m_LogPath), "[WARNING] alone again\n");
}

// Another program that kept a lock on the log for the whole run (here a
// descriptor of this process that locks it as another program would) made
// every entry wait half a second for it, and nothing said why.  The first
// entry waits, the log says once that another program holds the lock, and
// the next entries go on without waiting while it holds it; once it has let
// go, a new hold costs one wait and one line again.  Every entry is there,
// each whole, and on standard output.
TEST_F(GameLogTest, ALockAnotherProgramKeepsOnTheLogCostsOneWaitAndOneLine)
{
  const std::string note = "[WARNING] " + Util::HeldLockText(m_LogPath) + "\n";
  std::string expected;
  const auto write = [&expected](const std::string& text) {
    GameLog::Get().Write("WARNING", text, nullptr, nullptr, 0);
    expected += "[WARNING] " + text + "\n";
  };

  const auto writeHeld = [&](const std::string& name, int entries) {
    const TestSupport::HeldFileLock holder(m_LogPath);
    for (int entry = 1; entry <= entries; ++entry)
    {
      write(name + " " + std::to_string(entry));
      if (entry == 1)
        expected += note;
    }
  };

  ::testing::internal::CaptureStdout();
  writeHeld("held", 20);
  write("free");
  writeHeld("held again", 5);
  const std::string echoed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(LogText(), expected);
  EXPECT_EQ(echoed, expected);
}

TEST_F(GameLogTest, AnOpenedLogEchoesToStandardOutputEvenWithoutItsFile)
{
  GameLog::Get().Open(m_Folder / "missing-folder/GameLog.log");
  EXPECT_FALSE(GameLog::Get().IsFileOpen());
  ::testing::internal::CaptureStdout();
  GameLog::Get().Write("WARNING", "still visible", nullptr, nullptr, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[WARNING] still visible\n");
}

TEST_F(GameLogTest, WarningSiteWritesItsFunctionSourceAndLine)
{
  const int line = LogSites::WarnFromSite();
  EXPECT_EQ(LogText(), "[WARNING] Something is odd\nFunction: LogSites::WarnFromSite\n"
                       "GameLogTest\nLine: " +
                         std::to_string(line) + "\n");
}

// A warning that data can repeat by the thousand is logged as the reports
// of an ignored site are: each new text in full, repeats counted.
TEST_F(GameLogTest, ACountedWarningIsWrittenOnceAndItsRepeatsAreCounted)
{
  int line = 0;
  for (int i = 0; i < 12; ++i)
    line = LogSites::CountedWarningFromSite("Many.txt");
  LogSites::CountedWarningFromSite("Other.txt");
  const auto entry = [&line](const std::string& message) {
    return "[WARNING] " + message +
           "\nFunction: LogSites::CountedWarningFromSite\nGameLogTest\nLine: " +
           std::to_string(line) + "\n";
  };
  const std::string log = LogText();
  EXPECT_EQ(log, entry("Odd block in Many.txt") + entry("(10 times so far) Odd block in Many.txt") +
                   entry("Odd block in Other.txt"));
  GameLog::Destroy();
  EXPECT_EQ(ReadFile(m_LogPath), log + entry("(12 times in all) Odd block in Many.txt"));
}

TEST_F(GameLogTest, AfterIgnoreARepeatIsOnlyCountedAndOtherSitesStillReport)
{
  ScopedEnvironment answer("EMBERHOLLOW_REPORT_ANSWER", "ignore");
  const int lineA = LogSites::ReportFromSiteA();
  LogSites::ReportFromSiteA();
  const int lineB = LogSites::ReportFromSiteB();
  EXPECT_EQ(LogText(),
            "[ERROR] Site A failed\nFunction: LogSites::ReportFromSiteA\nGameLogTest\nLine: " +
              std::to_string(lineA) + "\n" +
              "[ERROR] Site B failed\nFunction: LogSites::ReportFromSiteB\nGameLogTest\nLine: " +
              std::to_string(lineB) + "\n");
}

namespace
{
// A message box that counts the questions and answers as configured.
int g_Questions = 0;
Core::ReportAnswer CountingDialog(const std::string&, const std::string&, Core::ReportAnswer)
{
  ++g_Questions;
  return Core::ConfiguredReportAnswer();
}

std::string SiteEntry(const std::string& message, int line)
{
  return "[ERROR] " + message +
         "\nFunction: LogSites::ReportFileFromSite\nGameLogTest\nLine: " + std::to_string(line) +
         "\n";
}

std::size_t Occurrences(const std::string& text, const std::string& part)
{
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}
}

// Ignore spares the user the question at that site, not the log: every
// report reaches it with its site, repeats of one entry are counted (written
// again at 10, 100, ... and with their final count when the log closes).
TEST_F(GameLogTest, AnIgnoredSiteIsAskedNoMoreButEveryReportReachesTheLogCounted)
{
  ScopedEnvironment answer("EMBERHOLLOW_REPORT_ANSWER", "ignore");
  g_Questions = 0;
  Core::SetReportDialog(&CountingDialog);
  const int line = LogSites::ReportFileFromSite("Rooms/Empty.txt");
  for (int i = 0; i < 12; ++i)
    LogSites::ReportFileFromSite("Rooms/Binary.txt");
  LogSites::ReportFileFromSite("Rooms/Third.txt");
  Core::SetReportDialog(nullptr);
  EXPECT_EQ(g_Questions, 1);

  const std::string log = LogText();
  EXPECT_EQ(log, SiteEntry("Cannot read Rooms/Empty.txt", line) +
                   SiteEntry("Cannot read Rooms/Binary.txt", line) +
                   SiteEntry("(10 times so far) Cannot read Rooms/Binary.txt", line) +
                   SiteEntry("Cannot read Rooms/Third.txt", line));

  GameLog::Destroy();
  EXPECT_EQ(ReadFile(m_LogPath),
            log + SiteEntry("(12 times in all) Cannot read Rooms/Binary.txt", line));
}

TEST_F(GameLogTest, ReportsTheUserSawEachAreNotCountedAgainAtTheEnd)
{
  ScopedEnvironment answer("EMBERHOLLOW_REPORT_ANSWER", "retry");
  for (int i = 0; i < 3; ++i)
    LogSites::RetriedFromSite("Rooms/Cave.txt");
  const std::string log = LogText();
  GameLog::Destroy();
  EXPECT_EQ(ReadFile(m_LogPath), log);
  EXPECT_EQ(Occurrences(log, "[ERROR] Cannot read Rooms/Cave.txt\n"), 3u) << log;
}

TEST_F(GameLogTest, RetryReportsTheSiteAgainAndGoesOnWithoutADebugger)
{
  ScopedEnvironment answer("EMBERHOLLOW_REPORT_ANSWER", "retry");
  char flag = 0;
  GameLog::Get().AddReportFlag(&flag);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(GameLog::Get().ReportOnce(&flag, "again", false, nullptr, nullptr, 0), GameLog::kRetry);
  EXPECT_EQ(GameLog::Get().ReportOnce(&flag, "again", false, nullptr, nullptr, 0), GameLog::kRetry);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(LogText(), "[ERROR] again\n[ERROR] again\n");
}

TEST_F(GameLogTest, ReportOnceAfterIgnoreAsksNoMoreAndCountsTheRepeat)
{
  ScopedEnvironment answer("EMBERHOLLOW_REPORT_ANSWER", "ignore");
  char flag = 0;
  GameLog::Get().AddReportFlag(&flag);
  EXPECT_EQ(GameLog::Get().ReportOnce(&flag, "once", true, nullptr, nullptr, 0), GameLog::kIgnore);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(GameLog::Get().ReportOnce(&flag, "once", true, nullptr, nullptr, 0), 0);
  EXPECT_EQ(LogText(), "[FATAL] once\n");
}

TEST_F(GameLogTest, AbortEndsWithAFailureStatusAndKeepsTheEntry)
{
  ScopedEnvironment answer("EMBERHOLLOW_REPORT_ANSWER", "abort");
  int line = 0;
  EXPECT_EXIT(line = LogSites::FatalFromSite(), ::testing::ExitedWithCode(EXIT_FAILURE), "");
  (void)line;
  EXPECT_EQ(LogText().rfind("[FATAL] Cannot go on\nFunction: LogSites::FatalFromSite\nGameLogTest\n"
                            "Line: ",
                            0),
            0u)
    << LogText();
}

// Abort ends the process at once: no exit handler runs (one could wait for
// a thread that waits on a lock the reporting thread holds), and the log is
// closed first, with the count of a report repeated since its last entry.
TEST_F(GameLogTest, AbortRunsNoExitHandlerAndClosesTheLogFirst)
{
  ScopedEnvironment answer("EMBERHOLLOW_REPORT_ANSWER", "abort");
  const std::string handlerRan = m_Folder / "exit-handler-ran";
  const auto report = [&handlerRan] {
    static std::string marker;
    marker = handlerRan;
    std::atexit([] { TestSupport::WriteFile(marker, "ran"); });
    for (int i = 0; i < 3; ++i)
      GameLog::Get().RecordSilentReport("Repeated", false, nullptr, nullptr, 0);
    LogSites::FatalFromSite();
  };
  EXPECT_EXIT(report(), ::testing::ExitedWithCode(EXIT_FAILURE), "");
  EXPECT_FALSE(std::filesystem::exists(handlerRan));
  const std::string log = LogText();
  EXPECT_EQ(log.rfind("[ERROR] Repeated\n[FATAL] Cannot go on\n", 0), 0u) << log;
  EXPECT_NE(log.find("\n[ERROR] (3 times in all) Repeated\n"), std::string::npos) << log;
}

// Threads that meet a FATAL at the same moment (all out of memory at once)
// end the process once, with one entry: the others wait for that end
// instead of running the exit handlers a second time alongside it.
TEST_F(GameLogTest, FatalReportsOfThreadsAtOnceEndTheProcessOnceWithOneEntry)
{
  ScopedEnvironment answer("EMBERHOLLOW_REPORT_ANSWER", "abort");
  const auto reportAtOnce = [] {
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&ready] {
        ++ready;
        while (ready.load() < kThreads)
        {
        }
        LogSites::FatalFromSite();
      });
    for (std::thread& thread : threads)
      thread.join();
  };
  EXPECT_EXIT(reportAtOnce(), ::testing::ExitedWithCode(EXIT_FAILURE), "");
  const std::string log = LogText();
  std::size_t fatals = 0;
  for (std::size_t at = log.find("[FATAL]"); at != std::string::npos;
       at = log.find("[FATAL]", at + 1))
    ++fatals;
  EXPECT_EQ(fatals, 1u) << log;
}

// A name from a data file holding terminal sequences cannot act on the
// terminal or the log viewer: control characters are shown escaped.
TEST(GameLogEntry, ControlCharactersFromDataAreShownEscaped)
{
  const std::string biome = "Lava\x1B[2J\x1B]0;owned\x07\r\x7F";
  EXPECT_EQ(
    GameLog::FormatEntry("ERROR", "Biome " + biome + "\n\tdetail", nullptr, "Biomes\x1B.txt", 3),
    "[ERROR] Biome Lava\\x1B[2J\\x1B]0;owned\\x07\\x0D\\x7F\n\tdetail\nBiomes\\x1B.txt\n"
    "Line: 3\n");
  // UTF-8 text stays as it is.
  EXPECT_EQ(GameLog::EscapeControlCharacters("Höhle 洞窟"), "Höhle 洞窟");
}

// A site that fires every frame with another text (naming the frame) writes
// its texts in full only within its budget; the rest are counted, and the
// count is written at the end naming the site, so that the log stays small.
TEST_F(GameLogTest, ASiteWhoseTextChangesEveryTimeKeepsTheLogSmallAndIsCountedAtTheEnd)
{
  ScopedEnvironment answer("EMBERHOLLOW_REPORT_ANSWER", "ignore");
  const std::string trace(4000, '.');
  int line = 0;
  for (int frame = 1; frame <= 1000; ++frame)
    line = LogSites::ReportFrameFromSite(frame, trace);
  LogSites::ReportFromSiteA();
  const std::string during = LogText();
  GameLog::Destroy();
  const std::string log = ReadFile(m_LogPath);

  EXPECT_LT(log.size(), 1000000u);
  const std::size_t inFull = Occurrences(during, "] Frame ");
  EXPECT_GE(inFull, 20u);
  EXPECT_LT(inFull, 1000u);
  EXPECT_NE(during.find("[ERROR] Frame 1 failed:\n"), std::string::npos);
  // Another site still reports in full.
  EXPECT_NE(during.find("[ERROR] Site A failed\n"), std::string::npos);
  const std::string summary = "[ERROR] (" + std::to_string(1000 - inFull) +
                              " times in all) reports of this site with texts not written one by "
                              "one";
  ASSERT_NE(log.find(summary, during.size()), std::string::npos) << log.substr(during.size());
  const std::string end = log.substr(log.find(summary));
  EXPECT_NE(end.find("the last: Frame 1000 failed:\n"), std::string::npos);
  EXPECT_NE(end.find("\nFunction: LogSites::ReportFrameFromSite\nGameLogTest\nLine: " +
                     std::to_string(line) + "\n"),
            std::string::npos)
    << end.substr(0, 200);
}

// The folder of the log removed while the game runs (a cleaning tool): the
// next entry makes the folder and the file again, with what the log held.
TEST_F(GameLogTest, ALogWhoseFolderWasRemovedIsMadeAgainWithWhatItHeld)
{
  GameLog::Destroy();
  const std::string path = m_Folder.Write("share/VornGame/GameLog.log", "");
  GameLog::Get().Open(path);
  GameLog::Get().Write("WARNING", "before", nullptr, nullptr, 0);
  std::filesystem::remove_all(m_Folder / "share");
  GameLog::Get().Write("WARNING", "after", nullptr, nullptr, 0);
  GameLog::Get().Write("WARNING", "later", nullptr, nullptr, 0);
  EXPECT_EQ(ReadFile(path), "[WARNING] before\n"
                            "[WARNING] The log file " +
                              path +
                              " was removed while the game ran; it is made again with what it "
                              "held.\n"
                              "[WARNING] after\n[WARNING] later\n");
}

// A log file that cannot be written (a folder in its place, a full disk)
// was lost without a word: standard error says once which file and why,
// and the entries still reach standard output.  Only a regular file is
// taken: a named pipe (whose writes would fill it and then wait), a socket
// or a device in the log's place is named with its kind and left as it
// is.
TEST_F(GameLogTest, ALogFileThatCannotBeWrittenIsNamedOnceOnStandardError)
{
  const std::string folderInItsPlace = m_Folder / "FolderLog.log";
  std::filesystem::create_directories(folderInItsPlace);
  TestSupport::SpecialFile pipe(m_Folder / "PipeLog.log", TestSupport::SpecialKind::NamedPipe);
  TestSupport::SpecialFile socket(m_Folder / "SocketLog.log", TestSupport::SpecialKind::Socket);
  TestSupport::SpecialFile zero(m_Folder / "ZeroLog.log", TestSupport::SpecialKind::LinkToZero);
  ASSERT_TRUE(pipe.Made() && socket.Made() && zero.Made());
  const struct
  {
    std::string path;
    const char* reason;
  } cases[] = {
    {folderInItsPlace, "Is a directory"},
    {pipe.Path(), "A named pipe, not a regular file"},
    {socket.Path(), "A socket, not a regular file"},
    {zero.Path(), "A character device, not a regular file"},
    {"/dev/full", "A character device, not a regular file"},
  };
  for (const auto& c : cases)
  {
    GameLog::Destroy();
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    GameLog::Get().Open(c.path);
    for (const char* entry : {"first", "second", "third"})
      GameLog::Get().Write("WARNING", entry, nullptr, nullptr, 0);
    const std::string echoed = ::testing::internal::GetCapturedStdout();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "The log file " + c.path + " cannot be written (" + c.reason +
                      "); its entries still go to standard output.\n")
      << c.path;
    EXPECT_EQ(echoed, "[WARNING] first\n[WARNING] second\n[WARNING] third\n") << c.path;
  }
  GameLog::Destroy();
  for (const TestSupport::SpecialFile* special : {&pipe, &socket, &zero})
  {
    std::string changed;
    EXPECT_TRUE(special->Untouched(&changed)) << special->Description() << ": " << changed;
  }
}

// A full disk (here the file-size limit, which fails a write the same way)
// cuts an entry short: the part that fitted is taken back, so the log
// holds whole entries only, and standard error names the file and why.
TEST_F(GameLogTest, AnEntryCutShortByAFullDiskIsTakenBack)
{
  const std::string path = m_Folder / "Full.log";
  const std::string said = TestSupport::InChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    // Room for two entries of 91 bytes (and for the captured standard
    // error), not for a third.
    const rlimit limit{200, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    GameLog::Destroy();
    ::testing::internal::CaptureStderr();
    GameLog::Get().Open(path);
    for (const char first : {'a', 'b', 'c'})
      GameLog::Get().Write("WARNING", std::string(80, first), nullptr, nullptr, 0);
    return ::testing::internal::GetCapturedStderr();
  });
  EXPECT_EQ(said, "The log file " + path +
                    " cannot be written (File too large); its entries still go to standard "
                    "output.\n");
  EXPECT_EQ(TestSupport::ReadFile(path),
            "[WARNING] " + std::string(80, 'a') + "\n[WARNING] " + std::string(80, 'b') + "\n");
}

namespace
{
// The text a report's dialog was shown.
std::string g_AskedText;
Core::ReportAnswer RememberingDialog(const std::string&, const std::string& text,
                                     Core::ReportAnswer)
{
  g_AskedText = text;
  return Core::ReportAnswer::Ignore;
}
}

// One report of 1 MB (a script error naming a huge value) was written whole
// to the log, to standard output and into its question: each gets its first
// 64 KB, cut between two characters, and a line saying how much is left out.
TEST_F(GameLogTest, OneReportsTextIsCutToItsLongestLengthSayingHowMuchIsLeftOut)
{
  // A two-byte character stands across the 64 KB mark.
  const std::string head(GameLog::kLongestText - 1, 'a');
  const std::string huge = head + "\xC3\xA9" + std::string(1 << 20, 'b');
  const std::string cut = head + "\n[" + std::to_string(huge.size() - head.size()) +
                          " more bytes of this text are left out]";
  EXPECT_EQ(GameLog::CutLongText(huge), cut);
  EXPECT_EQ(GameLog::CutLongText(head), head);

  Core::SetReportDialog(&RememberingDialog);
  ::testing::internal::CaptureStdout();
  GameLog::Get().ReportError(huge, false, "Lua::Call", "LuaSystem", 12);
  const std::string echoed = ::testing::internal::GetCapturedStdout();
  Core::SetReportDialog(nullptr);
  const std::string entry = "[ERROR] " + cut + "\nFunction: Lua::Call\nLuaSystem\nLine: 12\n";
  EXPECT_EQ(LogText(), entry);
  EXPECT_EQ(echoed, entry);
  EXPECT_EQ(g_AskedText, entry);
}
