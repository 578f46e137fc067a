// Every path by which the game writes a file looks at what stands at the
// file's path without waiting, and only a regular file (or a link to one)
// is written, copied or replaced.  A named pipe kept the backup's copy (and
// the start) waiting for ever, a link to /dev/zero was copied until the disk
// was full, and the rewrite renamed its temporary file over the device a
// link led to.  And an append that the disk cuts short leaves its file as
// it was.
#include "CoreTestSupport.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "core/ReadFailure.h"
#include "core/TextFile.h"
#include "core/WriteAll.h"
#include "platform/SignalSafeWriter.h"
#include "support/EngineHelpers.h"
#include "support/Fork.h"
#include "support/SpecialFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::SpecialFile;
using TestSupport::SpecialKind;
using TestSupport::TemporaryFolder;
using TestSupport::WriteFile;

const bool g_DataHomeIsTemporary = (CoreTest::TestDataHome(), true);

// Files may grow to `bytes` only, as under "ulimit -f", with the limit's
// signal ignored as the game ignores it: a write past it fails with "File
// too large".  For a child process (TestSupport::InChild), which ends with it.
void LimitFileSize(rlim_t bytes)
{
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

// The names in the folder.
std::vector<std::string> Names(const std::string& folder)
{
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Outcome(const std::error_code& error, const char* done)
{
  return error ? error.message() : std::string(done);
}

struct WritePath
{
  const char* what;
  // Writes at the path; what happened: the refusal's words or the success.
  std::function<std::string(const std::string&)> write;
};

const WritePath kWritePaths[] = {
  {"rewrite",
   [](const std::string& path) {
     std::error_code reason;
     return Util::WriteFileAtomically(path, "new\n", &reason) ? "written" : reason.message();
   }},
  {"atomic writer",
   [](const std::string& path) {
     Util::AtomicFileWriter writer(path);
     writer.Stream() << "new\n";
     return writer.Commit() ? "written" : writer.Error().message();
   }},
  {"backup",
   [](const std::string& path) {
     std::error_code reason;
     return Util::BackupFile(path, &reason).empty() ? reason.message() : "backed up";
   }},
  {"backup before replacing",
   [](const std::string& path) {
     std::string said;
     const std::string log = TestSupport::CaptureLog(
       [&] { said = Util::BackupBeforeReplacing(path) ? "backed up" : "refused"; });
     const std::string report =
       "[ERROR] " + Util::NormalizePath("The file " + path) + " is not written: ";
     const std::size_t at = log.find(report);
     if (said != "refused" || at == std::string::npos)
       return said + ": " + log;
     return log.substr(at + report.size(),
                       log.find("; it is left as it is.", at) - at - report.size());
   }},
  {"append",
   [](const std::string& path) {
     return Outcome(Util::AppendToFile(path, "block\n"), "appended");
   }},
};
}

TEST(WritePaths, AnythingButARegularFileIsRefusedWithItsKindAndLeftUntouched)
{
  for (const SpecialKind kind : TestSupport::kSpecialKinds)
    for (const WritePath& path : kWritePaths)
    {
      TemporaryFolder root{"eh-core-write"};
      SpecialFile special(root / "Settings.txt", kind);
      ASSERT_TRUE(special.Made()) << special.Description();
      SCOPED_TRACE(special.Description() + ", " + path.what);
      // In a child process with a time limit and a small file-size limit: a
      // write that waits at the pipe, or copies a device without end, fails
      // the test instead of holding it or filling the disk.
      const std::string outcome = TestSupport::InChild([&] {
        LimitFileSize(1 << 20);
        return path.write(special.Path());
      });
      EXPECT_EQ(outcome, special.Reason());
      std::string changed;
      EXPECT_TRUE(special.Untouched(&changed)) << changed;
      EXPECT_EQ(Names(root.Path()), std::vector<std::string>{"Settings.txt"});
      EXPECT_TRUE(TestSupport::BackupsOf(special.Path()).empty());
    }
}

// A link that leads nowhere is not written through (the file it names
// would be made at a place the game never wrote), and a link to a regular
// file is: the file it leads to gets the new text, beside it the temporary
// file, and the link stays a link.
TEST(WritePaths, ABrokenLinkIsRefusedAndALinkToARegularFileIsWrittenThrough)
{
  TemporaryFolder root{"eh-core-write"};
  fs::create_symlink(root / "gone/Settings.txt", root / "Broken.txt");
  for (const WritePath& path : kWritePaths)
  {
    SCOPED_TRACE(path.what);
    EXPECT_EQ(path.write(root / "Broken.txt"), "A broken link, not a regular file");
    EXPECT_TRUE(fs::is_symlink(root / "Broken.txt"));
    EXPECT_FALSE(fs::exists(root / "gone"));
  }

  WriteFile(root / "real/Settings.txt", "old\n");
  fs::create_symlink("real/Settings.txt", root / "Linked.txt");
  fs::create_symlink("Linked.txt", root / "Chain.txt");
  EXPECT_EQ(kWritePaths[0].write(root / "Chain.txt"), "written");
  EXPECT_EQ(ReadFile(root / "real/Settings.txt"), "new\n");
  EXPECT_EQ(kWritePaths[4].write(root / "Chain.txt"), "appended");
  EXPECT_EQ(ReadFile(root / "real/Settings.txt"), "new\nblock\n");
  EXPECT_EQ(fs::read_symlink(root / "Chain.txt"), "Linked.txt");
  EXPECT_EQ(fs::read_symlink(root / "Linked.txt"), "real/Settings.txt");
  EXPECT_EQ(Names(root / "real"), std::vector<std::string>{"Settings.txt"});
}

// What the checks tell of each kind.
TEST(WritePaths, TheChecksNameEveryKindAndPassRegularFilesAndMissingOnes)
{
  TemporaryFolder root{"eh-core-write"};
  WriteFile(root / "plain.txt", "plain");
  EXPECT_FALSE(Util::WriteRefusal(root / "plain.txt"));
  EXPECT_FALSE(Util::WriteRefusal(root / "missing.txt"));
  EXPECT_FALSE(Util::CheckRegularFile(root / "plain.txt").Failed());
  EXPECT_TRUE(Util::CheckRegularFile(root / "missing.txt").Missing());
  for (const SpecialKind kind : TestSupport::kSpecialKinds)
  {
    SpecialFile special(root / "special.txt", kind);
    ASSERT_TRUE(special.Made()) << special.Description();
    EXPECT_EQ(Util::WriteRefusal(special.Path()).message(), special.Reason())
      << special.Description();
    EXPECT_EQ(Util::CheckRegularFile(special.Path()).Reason(), special.Reason())
      << special.Description();
    EXPECT_EQ(Util::IsNotRegularFile(Util::WriteRefusal(special.Path())),
              kind != SpecialKind::Folder);
  }
}

// An append that the file-size limit (or a full disk) cuts short took the
// part that fitted: the play-test statistics grew a torn block, and the
// next session's block followed a fragment.  The file is cut back to the
// length it had, byte for byte, and the reason is given.
TEST(AppendToFile, AnAppendCutShortLeavesTheFileAsItWas)
{
  TemporaryFolder root{"eh-core-write"};
  const std::string before = std::string(65400, 'a') + "\n";
  const struct
  {
    const char* what;
    rlim_t limit;
    std::size_t block;
  } cases[] = {
    {"the limit falls inside the block", 65536, 4096},
    {"the limit falls inside a later piece", 200000, 1 << 20},
    {"the file is at the limit already", 65401, 10},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    const std::string path = root / "Playtest.csv";
    WriteFile(path, before);
    const std::string outcome = TestSupport::InChild([&] {
      LimitFileSize(c.limit);
      return Outcome(Util::AppendToFile(path, std::string(c.block, 'b')), "appended");
    });
    EXPECT_EQ(outcome, "File too large");
    EXPECT_TRUE(ReadFile(path) == before) << ReadFile(path).size() << " bytes";
  }
  const std::string path = root / "Playtest.csv";
  EXPECT_EQ(Outcome(Util::AppendToFile(path, "more\n"), "appended"), "appended");
  EXPECT_EQ(ReadFile(path), before + "more\n");
  EXPECT_EQ(Outcome(Util::AppendToFile(root / "New.csv", "first\n"), "appended"), "appended");
  EXPECT_EQ(ReadFile(root / "New.csv"), "first\n");
}

// The same for a file kept open for appending (the log): a full disk
// (/dev/full fails every write) leaves nothing, and a write cut short by
// the limit is taken back.
TEST(AppendWhole, AWriteCutShortIsTakenBackOffTheFilesEnd)
{
  TemporaryFolder root{"eh-core-write"};
  const std::string path = root / "GameLog.log";
  WriteFile(path, "first entry\n");
  const std::string outcome = TestSupport::InChild([&] {
    LimitFileSize(64);
    const int file = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const std::string entry(100, 'e');
    const bool whole = Util::AppendWhole(file, entry.data(), entry.size());
    const int error = errno;
    ::close(file);
    return whole ? std::string("written") : std::string(std::strerror(error));
  });
  EXPECT_EQ(outcome, "File too large");
  EXPECT_EQ(ReadFile(path), "first entry\n");

  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  EXPECT_FALSE(Util::AppendWhole(full, "x", 1));
  EXPECT_EQ(errno, ENOSPC);
  ::close(full);
}

namespace
{
// Work done again and again in a process of its own until it is stopped:
// another program at the same files.  How often it was done so far is
// counted in memory the two processes share, so that a test can wait until
// it has come between the test's own steps.
class OtherProcess
{
public:
  // `step` returns whether it did its work.
  explicit OtherProcess(const std::function<bool()>& step)
  {
    void* const shared =
      ::mmap(nullptr, sizeof(Count), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    int stop[2];
    if (shared == MAP_FAILED || ::pipe(stop) != 0)
      return;
    m_Done = new (shared) Count(0);
    m_Child = TestSupport::ForkAlone();
    if (m_Child == 0)
    {
      ::close(stop[1]);
      ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
      char byte = 0;
      while (::read(stop[0], &byte, 1) < 0 && errno == EAGAIN)
        if (step())
          m_Done->fetch_add(1);
      ::_exit(0);
    }
    ::close(stop[0]);
    m_Stop = stop[1];
  }
  ~OtherProcess()
  {
    Stop();
    if (m_Done)
      ::munmap(m_Done, sizeof(Count));
  }
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;

  bool Started() const { return m_Child > 0; }
  // How often the work was done so far.
  unsigned Done() const { return m_Done ? m_Done->load() : 0; }
  // Stops the work; how often it was done.
  unsigned Stop()
  {
    if (m_Stop >= 0)
    {
      ::close(m_Stop);
      m_Stop = -1;
      int status = 0;
      while (m_Child > 0 && ::waitpid(m_Child, &status, 0) < 0 && errno == EINTR)
      {
      }
    }
    return Done();
  }

private:
  using Count = std::atomic<unsigned>;
  static_assert(Count::is_always_lock_free, "the count is shared between processes");

  pid_t m_Child = -1;
  int m_Stop = -1;
  Count* m_Done = nullptr;
};

// Does `attempt` at least `attempts` times, and then on until the other
// process has done its work `times` times since the first attempt, so that
// its work came between the attempts however the processes were scheduled;
// or until the tests' deadline for an outcome.  How often the other
// process's work was done meanwhile.
unsigned AttemptWhileTheOtherWorks(const OtherProcess& other, int attempts, unsigned times,
                                   const std::function<void()>& attempt)
{
  const unsigned before = other.Done();
  const auto deadline = std::chrono::steady_clock::now() + TestSupport::OutcomeDeadline();
  for (int made = 0; made < attempts ||
                     (other.Done() - before < times && std::chrono::steady_clock::now() < deadline);
       ++made)
    attempt();
  return other.Done() - before;
}

// Another writer of the file: it appends numbered lines ("1\n", "2\n",
// ...), each with one plain write (a program that knows nothing of the
// game) or as the game appends (a second instance of the game on the same
// folder).
std::function<bool()> NumberedLines(const std::string& path, bool asTheGameAppends)
{
  return [file = path.c_str(), asTheGameAppends, descriptor = -1, lines = 0u]() mutable {
    if (descriptor < 0)
      descriptor = ::open(file, O_WRONLY | O_APPEND | O_CLOEXEC);
    char line[16];
    std::size_t begin = sizeof line;
    line[--begin] = '\n';
    for (unsigned n = lines + 1; n != 0; n /= 10)
      line[--begin] = static_cast<char>('0' + n % 10);
    const std::size_t size = sizeof line - begin;
    const bool written = asTheGameAppends ? Util::AppendWhole(descriptor, line + begin, size)
                                          : Util::WriteAll(descriptor, line + begin, size);
    lines += written ? 1 : 0;
    return written;
  };
}

// The lines of the text after `head`, which must begin it; "no head" when
// it does not.
std::vector<std::string> LinesAfter(const std::string& text, const std::string& head)
{
  if (text.compare(0, head.size(), head) != 0)
    return {"no head"};
  std::vector<std::string> lines;
  std::size_t begin = head.size();
  for (std::size_t end = text.find('\n', begin); end != std::string::npos;
       end = text.find('\n', begin))
  {
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  if (begin < text.size())
    lines.push_back(text.substr(begin));
  return lines;
}
}

// An append that the file-size limit cut short cut the file back to the
// length it had before, and so took away whatever another writer appended
// meanwhile, even when none of its own bytes went in: thousands of another
// program's lines were lost from the play-test statistics.  A failed append
// takes back only its own bytes, and only while nothing else follows them;
// the other writer's lines all stay, each whole.
TEST(AppendWhole, AFailedAppendBesideAnotherWriterRemovesNoneOfItsLines)
{
  const struct
  {
    const char* what;
    bool asTheGameAppends;
    // Each append is cut short inside its block (the limit set just past the
    // file's end before it) rather than failing at once (the file past the
    // limit already).
    bool cutInside;
  } cases[] = {
    {"a program appends lines and the file is past the limit", false, false},
    {"another instance of the game appends and every block is cut short", true, true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    TemporaryFolder root{"eh-core-append"};
    const std::string path = root / "Playtest.csv";
    const std::string before = "earlier block\n";
    WriteFile(path, before);
    OtherProcess writer(NumberedLines(path, c.asTheGameAppends));
    ASSERT_TRUE(writer.Started());
    // The writer is at work before the first append.
    while (ReadFile(path) == before)
      ::usleep(1000);
    const std::string block(3000, 'b');
    const std::string outcome = TestSupport::InChild([&] {
      LimitFileSize(before.size());
      std::string outcomes;
      for (int attempt = 0; attempt < 1000; ++attempt)
      {
        if (c.cutInside)
          LimitFileSize(static_cast<rlim_t>(fs::file_size(path)) + block.size() / 2);
        std::size_t leftBehind = 0;
        const std::string said = Outcome(Util::AppendToFile(path, block, &leftBehind), "appended");
        if (said != "File too large" || leftBehind != 0)
          outcomes += said + ", " + std::to_string(leftBehind) + " bytes left behind\n";
      }
      return outcomes;
    });
    const unsigned lines = writer.Stop();
    EXPECT_EQ(outcome, "");
    std::vector<std::string> expected;
    for (unsigned n = 1; n <= lines; ++n)
      expected.push_back(std::to_string(n));
    const std::vector<std::string> found = LinesAfter(ReadFile(path), before);
    EXPECT_TRUE(found == expected) << lines << " lines written, " << found.size() << " found";
  }
}

// How often another process swaps what stands at a file's path while a
// test writes there, at least: the swaps come between the writes however
// the machine schedules the two processes.
constexpr unsigned kSwapsWhileWriting = 100;

// A named pipe that takes a file's place between the look at its path and
// the open was named "Operation not permitted" by the backup and "No such
// device or address" by the append: it is named by its kind, whenever it
// comes.
TEST(WritePaths, ANamedPipeThatComesBetweenTheLookAndTheOpenIsNamedByItsKind)
{
  TemporaryFolder root{"eh-core-race"};
  const std::string path = root / "Playtest.csv";
  WriteFile(path, "earlier block\n");
  const std::string pipe = root / "pipe";
  const std::string file = root / "file";
  // A named pipe and a regular file take the file's place by turns.
  OtherProcess swapper([target = path.c_str(), pipe = pipe.c_str(), file = file.c_str()] {
    const int regular = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (regular >= 0)
      ::close(regular);
    return ::mkfifo(pipe, 0644) == 0 && ::rename(pipe, target) == 0 && regular >= 0 &&
           ::rename(file, target) == 0;
  });
  ASSERT_TRUE(swapper.Started());
  const struct
  {
    const WritePath& write;
    const char* done;
  } cases[] = {{kWritePaths[2], "backed up"}, {kWritePaths[4], "appended"}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.write.what);
    std::set<std::string> others;
    const unsigned swaps = AttemptWhileTheOtherWorks(swapper, 300, kSwapsWhileWriting, [&] {
      if (const std::string outcome = c.write.write(path);
          outcome != c.done && outcome != "A named pipe, not a regular file")
        others.insert(outcome);
    });
    EXPECT_EQ(others, std::set<std::string>());
    EXPECT_GE(swaps, kSwapsWhileWriting) << "the pipe seldom came while the file was written";
  }
}

// A link that leads nowhere, put in the place of the play-test statistics
// (or the log, or the next crash dump) between the look at the path and the
// open that may make the file, got its target made and written: the look
// saw nothing, the open followed the link.  An open that may make the file
// now follows no link that was not there at its look, so the target is
// never made, whenever the link comes; a regular file at the path (and
// nothing at all) is written as before.
TEST(WritePaths, ALinkThatLeadsNowherePutThereBeforeTheOpenGetsNothingMade)
{
  TemporaryFolder root{"eh-core-link-race"};
  const std::string path = root / "Playtest.csv";
  const std::string target = root / "made.csv";
  // The link and nothing take the file's place by turns.
  OtherProcess swapper([link = path.c_str(), to = target.c_str()] {
    const bool linked = ::symlink(to, link) == 0;
    ::unlink(link);
    return linked;
  });
  ASSERT_TRUE(swapper.Started());
  const struct
  {
    const char* what;
    int attempts;
    // Writes at the path; true when it wrote.
    std::function<bool()> write;
  } writers[] = {
    {"append", 1000, [&] { return !Util::AppendToFile(path, "block\n"); }},
    {"crash handler's open", 1000,
     [&] {
       const int descriptor =
         Platform::OpenRegularFileForWriting(path.c_str(), O_WRONLY | O_APPEND | O_CREAT);
       if (descriptor >= 0)
         ::close(descriptor);
       return descriptor >= 0;
     }},
    {"log", 300,
     [&] {
       GameLog::Get().Open(path);
       const bool open = GameLog::Get().IsFileOpen();
       GameLog::Destroy();
       return open;
     }},
  };
  // Each writer, while the swaps go on, and then once more at the path
  // left empty, which it writes.  (What the log says of the link goes to
  // standard output and error, kept out of the test's own.)
  const auto quietly = [](const std::function<bool()>& write) {
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const bool written = write();
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    return written;
  };
  for (const auto& writer : writers)
  {
    unsigned swaps = 0;
    quietly([&] {
      swaps = AttemptWhileTheOtherWorks(swapper, writer.attempts, kSwapsWhileWriting,
                                        [&] { writer.write(); });
      return true;
    });
    EXPECT_FALSE(fs::exists(target)) << writer.what;
    EXPECT_GE(swaps, kSwapsWhileWriting) << writer.what << ": the link seldom came while it wrote";
    fs::remove(target);
  }
  swapper.Stop();
  for (const auto& writer : writers)
  {
    ::unlink(path.c_str());
    EXPECT_TRUE(quietly(writer.write)) << writer.what;
  }
}

// A listing of data files passed over a named pipe, a device, a folder or
// a link that leads nowhere under a data file's name without a word (a room
// simply missing): each is named once with its kind and left out; the
// regular files are listed as before, and folders that are no data file's
// stand-in (a sub-folder of textures, a hidden one) say nothing.
TEST(DataFiles, AnythingButARegularFileUnderADataFilesNameIsNamedAndLeftOut)
{
  TemporaryFolder root{"eh-core-list"};
  WriteFile(root / "Rooms/Arena.txt", "room");
  WriteFile(root / "Rooms/notes.md", "notes");
  WriteFile(root / "Rooms/Sub/Inner.txt", "inner");
  fs::create_directories(root / "Rooms/.hidden.txt");
  fs::create_directories(root / "Rooms/Folder.txt");
  SpecialFile pipe(root / "Rooms/Pipe.txt", SpecialKind::NamedPipe);
  SpecialFile zero(root / "Rooms/Zero.txt", SpecialKind::LinkToZero);
  SpecialFile socket(root / "Rooms/Socket.md", SpecialKind::Socket);
  SpecialFile broken(root / "Rooms/Gone.txt", SpecialKind::BrokenLink);
  ASSERT_TRUE(pipe.Made() && zero.Made() && socket.Made() && broken.Made());
  // (Each case names its files differently: the log writes a report
  // repeated word for word only once.)
  const struct
  {
    const char* what;
    const char* suffix;
    std::vector<std::string> listed;
    std::vector<std::string> named;
  } cases[] = {
    {"room file",
     ".txt",
     {"Arena.txt"},
     {"Folder.txt\": Is a directory", "Gone.txt\": A broken link, not a regular file",
      "Pipe.txt\": A named pipe, not a regular file",
      "Zero.txt\": A character device, not a regular file"}},
    {"data file",
     "",
     {"Arena.txt", "notes.md"},
     {"Folder.txt\": Is a directory", "Gone.txt\": A broken link, not a regular file",
      "Pipe.txt\": A named pipe, not a regular file", "Socket.md\": A socket, not a regular file",
      "Zero.txt\": A character device, not a regular file"}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string("suffix \"") + c.suffix + "\"");
    std::vector<std::string> files;
    const std::string log = TestSupport::CaptureLog(
      [&] { EXPECT_TRUE(Util::GetDataFiles(root / "Rooms", files, false, c.what, c.suffix)); });
    EXPECT_EQ(files, c.listed);
    for (const std::string& name : c.named)
      EXPECT_EQ(TestSupport::Occurrences(log, std::string("[ERROR] Cannot read the ") + c.what +
                                                " \"" + root.Slash() + "Rooms/" + name +
                                                "; it is left out."),
                1u)
        << log;
    EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), c.named.size()) << log;
  }

  std::vector<std::string> files;
  TestSupport::CaptureLog(
    [&] { Util::GetDataFilesRecursive(root / "Rooms", files, "room file", ".txt"); });
  EXPECT_EQ(files,
            (std::vector<std::string>{root / "Rooms/Sub/Inner.txt", root / "Rooms/Arena.txt"}));
}

// Links that lead round in a circle were called "A broken link" by every
// writer and reader, and a data folder's listing passed over one without a
// word.  Each names them in the system's words, and the listing leaves such
// an entry out with one ERROR.
TEST(WritePaths, LinksInACircleAreNamedInTheSystemsWords)
{
  TemporaryFolder root{"eh-core-write"};
  fs::create_directories(root / "Rooms");
  WriteFile(root / "Rooms/Arena.txt", "{\n}\n");
  const std::string loop = root / "Rooms/Loop.txt";
  fs::create_symlink("Round.txt", loop);
  fs::create_symlink("Loop.txt", root / "Rooms/Round.txt");
  const std::string words = "Too many levels of symbolic links";
  for (const WritePath& path : kWritePaths)
  {
    SCOPED_TRACE(path.what);
    EXPECT_EQ(path.write(loop), words);
  }
  EXPECT_EQ(Util::CheckRegularFile(loop).Reason(), words);
  Util::ReadFailure failure;
  EXPECT_LT(Util::OpenForReading(loop, failure), 0);
  EXPECT_EQ(failure.Reason(), words);

  std::vector<std::string> files;
  const std::string log = TestSupport::CaptureLog(
    [&] { EXPECT_TRUE(Util::GetDataFiles(root / "Rooms", files, false, "room file", ".txt")); });
  EXPECT_EQ(files, std::vector<std::string>{"Arena.txt"});
  for (const char* name : {"Loop.txt", "Round.txt"})
    EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR] Cannot read the room file \"" + root.Slash() +
                                              "Rooms/" + name + "\": " + words +
                                              "; it is left out."),
              1u)
      << log;
  EXPECT_EQ(fs::read_symlink(loop), "Round.txt");
}
