#include "CoreTestSupport.h"

#include "core/FileWriteBuffer.h"
#include "core/TextFile.h"
#include "support/Fork.h"
#include "support/UnreadablePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::TemporaryFolder;
using TestSupport::WriteFile;

namespace
{
std::size_t FileCount(const std::string& folder)
{
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder))
  {
    (void)entry;
    ++count;
  }
  return count;
}
}

TEST(TextFile, CrLfFilesReadLikeLfFiles)
{
  TemporaryFolder root{"eh-core"};
  WriteFile(root / "unix.txt", "{\n  Name \"Cave\"\n}\n");
  WriteFile(root / "dos.txt", "{\r\n  Name \"Cave\"\r\n}\r\n");
  std::string lf, crlf;
  ASSERT_TRUE(Util::ReadTextFile(root / "unix.txt", lf));
  ASSERT_TRUE(Util::ReadTextFile(root.Path() + "\\dos.txt", crlf));
  EXPECT_EQ(crlf, lf);

  std::string text;
  EXPECT_FALSE(Util::ReadTextFile(root / "missing.txt", text));
  EXPECT_TRUE(text.empty());
  // A folder in the file's place is a file that cannot be read, not an exception.
  std::filesystem::create_directories(root / "folder.txt");
  EXPECT_FALSE(Util::ReadTextFile(root / "folder.txt", text));
}

TEST(TextFile, LineEndsAreNormalizedOnlyWhereTheyEndALine)
{
  EXPECT_EQ(Util::NormalizeLineEnds("a\r\nb\r\n"), "a\nb\n");
  EXPECT_EQ(Util::NormalizeLineEnds("a\rb"), "a\rb");
  EXPECT_EQ(Util::NormalizeLineEnds("last\r"), "last");

  std::istringstream in("first\r\nsecond\nthird\r\n");
  std::string line;
  std::vector<std::string> lines;
  while (Util::ReadLine(in, line))
    lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "third"}));
}

// A UTF-8 byte-order mark at a file's start (as several editors write it)
// is no part of its text; one anywhere else is, and so is any other start.
TEST(TextFile, AByteOrderMarkAtTheStartReadsAsNothing)
{
  const std::string mark = "\xEF\xBB\xBF";
  TemporaryFolder root{"eh-core"};
  struct Case
  {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
    {mark + "Transform\r\n{\r\n}\r\n", "Transform\n{\n}\n"},
    {mark + "Transform\n", "Transform\n"},
    {mark, ""},
    {mark + mark + "x", mark + "x"},
    {"Transform " + mark + "\n", "Transform " + mark + "\n"},
    {"\xEF\xBBTransform", "\xEF\xBBTransform"},
    {"\xEF\xBB", "\xEF\xBB"},
  };
  for (const Case& c : cases)
  {
    WriteFile(root / "marked.txt", c.bytes);
    std::string text;
    ASSERT_TRUE(Util::ReadTextFile(root / "marked.txt", text));
    EXPECT_EQ(text, c.text) << c.bytes;
    // The bytes themselves are read as they are.
    ASSERT_TRUE(Util::ReadFileBytes(root / "marked.txt", text));
    EXPECT_EQ(text, c.bytes);
  }
}

TEST(AtomicFileWriter, ReplacesTheTargetOnlyOnCommit)
{
  TemporaryFolder root{"eh-core"};
  WriteFile(root / "Settings.txt", "old\n");
  {
    Util::AtomicFileWriter writer(root / "Settings.txt");
    ASSERT_TRUE(writer.IsOpen());
    writer.Stream() << "partial";
    EXPECT_EQ(ReadFile(root / "Settings.txt"), "old\n");
  }
  EXPECT_EQ(ReadFile(root / "Settings.txt"), "old\n");
  EXPECT_EQ(FileCount(root.Path()), 1u) << "the temporary file is removed";

  Util::AtomicFileWriter writer(root.Path() + "\\Settings.txt");
  writer.Stream() << "new\n";
  EXPECT_TRUE(writer.Commit());
  EXPECT_EQ(ReadFile(root / "Settings.txt"), "new\n");
  EXPECT_EQ(FileCount(root.Path()), 1u);
  EXPECT_FALSE(writer.Commit());
}

TEST(AtomicFileWriter, KeepsPermissionsAndWritesThroughLinks)
{
  TemporaryFolder root{"eh-core"};
  WriteFile(root / "real/Player.txt", "old");
  ::chmod((root / "real/Player.txt").c_str(), 0600);
  fs::create_symlink(root / "real/Player.txt", root / "Player.txt");
  EXPECT_TRUE(Util::WriteFileAtomically(root / "Player.txt", "new"));
  EXPECT_TRUE(fs::is_symlink(root / "Player.txt"));
  EXPECT_EQ(ReadFile(root / "real/Player.txt"), "new");
  struct stat info
  {
  };
  ASSERT_EQ(::stat((root / "real/Player.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(AtomicFileWriter, AMissingFolderFailsWithoutCreatingAnything)
{
  TemporaryFolder root{"eh-core"};
  Util::AtomicFileWriter writer(root / "missing/Settings.txt");
  EXPECT_FALSE(writer.IsOpen());
  writer.Stream() << "lost";
  EXPECT_FALSE(writer.Commit());
  EXPECT_FALSE(fs::exists(root / "missing"));
  EXPECT_FALSE(Util::WriteFileAtomically(root / "missing/Settings.txt", "x"));
}

// A write that fails keeps the system's reason: every write into /dev/full
// fails as on a full disk, with "No space left on device".
TEST(FileWriteBuffer, AFailedWriteKeepsTheSystemsReason)
{
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  Util::FileWriteBuffer buffer;
  buffer.Attach(full);
  std::ostream stream(&buffer);
  stream << std::string(3 * Util::FileWriteBuffer::kCapacity, 'x');
  EXPECT_FALSE(stream);
  EXPECT_EQ(buffer.Error(), ENOSPC);
  EXPECT_EQ(buffer.Close(true), ENOSPC);
  EXPECT_FALSE(buffer.IsOpen());
}

// A save that the disk cuts short was reported as "Input/output error" (the
// reason was read after later calls had cleared it).  The limit on a file's
// size stands in for a full disk here, which a test cannot make: the reason
// of the write that failed ("File too large") is the one reported, whether
// it fails while the text is written or when the last of it goes out, and
// the target stays as it was.
TEST(AtomicFileWriter, AWriteThatFailsNamesTheSystemsReasonAndKeepsTheTarget)
{
  TemporaryFolder root{"eh-core"};
  WriteFile(root / "Room.txt", "old\n");
  const struct
  {
    std::size_t bytes;
    rlim_t limit;
  } cases[] = {{1 << 20, 4096}, {100, 10}};
  for (const auto& c : cases)
  {
    struct rlimit limit
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit small = {c.limit, limit.rlim_max};
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::error_code reason;
    const bool written =
      Util::WriteFileAtomically(root / "Room.txt", std::string(c.bytes, 'x'), &reason);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written) << c.bytes;
    EXPECT_EQ(reason, std::errc::file_too_large) << c.bytes << ": " << reason.message();
    EXPECT_EQ(ReadFile(root / "Room.txt"), "old\n") << c.bytes;
    EXPECT_EQ(FileCount(root.Path()), 1u) << "the temporary file is removed";
  }
}

namespace
{
// A process that saves the text to the path and is killed just before its
// temporary file would replace the file; its id, gone once it returns.
pid_t SaveKilledBeforeTheRename(const std::string& path, const std::string& text)
{
  const pid_t child = TestSupport::ForkAlone();
  if (child == 0)
  {
    Util::AtomicFileWriter writer(path);
    writer.Stream() << text << std::flush;
    ::kill(::getpid(), SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR)
  {
  }
  return child;
}

std::vector<std::string> Sorted(std::vector<std::string> paths)
{
  std::sort(paths.begin(), paths.end());
  return paths;
}
}

// Temporary files left by saves cut short are removed at the next start,
// when their process has ended; nothing else is touched.
TEST(AtomicFileWriter, TemporariesOfEndedProcessesAreRemovedAndNothingElse)
{
  TemporaryFolder root{"eh-core"};
  WriteFile(root / "Rooms/Cave.txt", "whole\n");
  const pid_t killed = SaveKilledBeforeTheRename(root / "Rooms/Cave.txt", "new\n");
  ASSERT_GT(killed, 0);
  std::string leftover;
  for (const auto& entry : fs::directory_iterator(root / "Rooms"))
    if (entry.path().filename().string().rfind("Cave.txt.tmp" + std::to_string(killed) + "-", 0) ==
        0)
      leftover = entry.path().string();
  ASSERT_EQ(ReadFile(leftover), "new\n");
  EXPECT_EQ(ReadFile(root / "Rooms/Cave.txt"), "whole\n");

  // A process that is still running (another instance of the game).
  const pid_t running = ::fork();
  if (running == 0)
  {
    ::pause();
    ::_exit(0);
  }
  const std::string dead = std::to_string(killed);
  const std::string deep = root / ("Archetypes/Enemies/Bat.txt.tmp" + dead + "-12");
  const std::vector<std::string> kept = {
    root / ("Rooms/Cave.txt.tmp" + std::to_string(::getpid()) + "-3"),
    root / ("Rooms/Cave.txt.tmp" + std::to_string(running) + "-0"),
    root / "Rooms/Cave.txt.tmp",
    root / ("Rooms/Cave.txt.tmp" + dead),
    root / ("Rooms/Cave.txt.tmp" + dead + "-"),
    root / ("Rooms/Cave.txt.tmp" + dead + "-1.bak"),
    root / ("Rooms/Cave.txt.tmp" + dead + "-x"),
    root / ("Rooms/Cave.txt.tmp-" + dead),
    root / (".tmp" + dead + "-1"),
    root / ("Rooms/Cave.txt.tmp99999999999-1"),
  };
  WriteFile(deep, "partial");
  for (const std::string& path : kept)
    WriteFile(path, "someone's");
  fs::create_directories(root / ("Rooms/Old.txt.tmp" + dead + "-2"));

  std::vector<std::string> removed;
  std::vector<std::string> failed;
  Util::RemoveStaleTemporaries(root.Path() + "/", removed, failed);
  ::kill(running, SIGKILL);
  ::waitpid(running, nullptr, 0);

  EXPECT_EQ(Sorted(removed), Sorted({leftover, fs::path(deep).lexically_normal().string()}));
  EXPECT_TRUE(failed.empty());
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_FALSE(fs::exists(deep));
  for (const std::string& path : kept)
    EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::is_directory(root / ("Rooms/Old.txt.tmp" + dead + "-2")));
  EXPECT_EQ(ReadFile(root / "Rooms/Cave.txt"), "whole\n");
}

// Every reader of data files names a file it cannot read with the system's
// reason.  A folder in the file's place, a path through a file and a missing
// file fail for every account; mode 000 only where the test cannot read it.
TEST(ReadFailure, AReadThatFailsSaysWhyInTheSystemsWords)
{
  TemporaryFolder root{"eh-core"};
  WriteFile(root / "plain.txt", "text");
  WriteFile(root / "locked.txt", "secret");
  fs::create_directories(root / "folder.txt");
  const struct
  {
    const char* name;
    std::string path;
    const char* reason;
    bool missing;
  } cases[] = {
    {"folder", root / "folder.txt", "Is a directory", false},
    {"through a file", root / "plain.txt/inner.txt", "Not a directory", false},
    {"missing", root / "missing.txt", "No such file or directory", true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::string text = "left over";
    Util::ReadFailure failure;
    EXPECT_FALSE(Util::ReadTextFile(c.path, text, &failure));
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(failure.Failed());
    EXPECT_EQ(failure.Reason(), c.reason);
    EXPECT_EQ(failure.Missing(), c.missing);
    EXPECT_EQ(Util::ProbeRead(c.path).Reason(), c.reason);
    EXPECT_EQ(Util::CannotRead("room file", c.path, failure),
              "Cannot read the room file \"" + c.path + "\": " + c.reason);
  }

  std::string text;
  Util::ReadFailure failure;
  EXPECT_TRUE(Util::ReadTextFile(root / "plain.txt", text, &failure));
  EXPECT_EQ(text, "text");
  EXPECT_FALSE(failure.Failed());
  EXPECT_FALSE(Util::ProbeRead(root / "plain.txt").Failed());

  TestSupport::UnreadablePath locked(root / "locked.txt");
  if (!locked.IsUnreadable())
    GTEST_SKIP() << "this account reads files of mode 000";
  EXPECT_FALSE(Util::ReadFileBytes(root / "locked.txt", text, &failure));
  EXPECT_EQ(failure.Reason(), "Permission denied");
  EXPECT_FALSE(failure.Missing());
  EXPECT_EQ(Util::ProbeRead(root / "locked.txt").Reason(), "Permission denied");
}

namespace
{
// What reading the file gives ("read <n> bytes", or "refused: " and the
// reasons of ReadFileBytes and ProbeRead), in a child process that a read
// waiting for ever or without end cannot outlast: its alarm ends it, and
// outside the address sanitizer (which reserves more) a limit of its
// address space ends a read that keeps growing before it fills the memory.
std::string ReadOutcome(const std::string& path)
{
  return TestSupport::InChild(
    [&path] {
#if !defined(__SANITIZE_ADDRESS__)
      long pages = 0;
      std::ifstream("/proc/self/statm") >> pages;
      const rlim_t space = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (512u << 20);
      const rlimit limit{space, space};
      setrlimit(RLIMIT_AS, &limit);
#endif
      std::string bytes;
      Util::ReadFailure failure;
      if (Util::ReadFileBytes(path, bytes, &failure))
        return "read " + std::to_string(bytes.size()) + " bytes";
      return "refused: " + failure.Reason() + "; probe: " + Util::ProbeRead(path).Reason();
    },
    10);
}
}

// A named pipe in the place of a data file would keep its reader waiting
// for a writer for ever, and a link to a device such as /dev/zero would be
// read without end: only regular files are read (a folder fails as the
// system says), and the others are refused at once with their kind.
TEST(ReadFailure, ANamedPipeOrADeviceIsRefusedUnreadWithItsKind)
{
  TemporaryFolder root{"eh-core"};
  WriteFile(root / "plain.txt", "plain");
  ASSERT_EQ(::mkfifo((root / "pipe.txt").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", root / "zero.txt");
  fs::create_directories(root / "folder.txt");
  const struct
  {
    const char* name;
    std::string outcome;
  } cases[] = {
    {"plain.txt", "read 5 bytes"},
    {"pipe.txt",
     "refused: A named pipe, not a regular file; probe: A named pipe, not a regular file"},
    {"zero.txt", "refused: A character device, not a regular file; probe: A character device, not "
                 "a regular file"},
    {"folder.txt", "refused: Is a directory; probe: Is a directory"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadOutcome(root / c.name), c.outcome) << c.name;

  EXPECT_EQ(Util::SpecialFileKind(root / "pipe.txt"), "a named pipe");
  EXPECT_EQ(Util::SpecialFileKind(root / "zero.txt"), "a character device");
  EXPECT_EQ(Util::SpecialFileKind(root / "plain.txt"), "");
  EXPECT_EQ(Util::SpecialFileKind(root / "missing.txt"), "");
}
