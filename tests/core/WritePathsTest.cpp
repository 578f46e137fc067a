// Every path by which the game writes a file looks at what stands at the
// file's path without waiting, and only a regular file (or a link to one)
// is written, copied or replaced.  A named pipe kept the backup's copy (and
// the start) waiting for ever, a link to /dev/zero was copied until the disk
// was full, and the rewrite renamed its temporary file over the device a
// link led to.  And an append that the disk cuts short leaves its file as
// it was.
#include "CoreTestSupport.h"

#include "core/Files.h"
#include "core/ReadFailure.h"
#include "core/TextFile.h"
#include "core/WriteAll.h"
#include "support/EngineHelpers.h"
#include "support/SpecialFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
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
// too large".  For a child process (CoreTest::InChild), which ends with it.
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
      const std::string outcome = CoreTest::InChild(
        [&] {
          LimitFileSize(1 << 20);
          return path.write(special.Path());
        },
        10);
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
    const std::string outcome = CoreTest::InChild([&] {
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
  const std::string outcome = CoreTest::InChild([&] {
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

// A listing of data files passed over a named pipe, a device or a folder
// under a data file's name without a word (a room simply missing): each is
// named once with its kind and left out; the regular files are listed as
// before, and folders that are no data file's stand-in (a sub-folder of
// textures, a hidden one) say nothing.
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
  ASSERT_TRUE(pipe.Made() && zero.Made() && socket.Made());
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
     {"Folder.txt\": Is a directory", "Pipe.txt\": A named pipe, not a regular file",
      "Zero.txt\": A character device, not a regular file"}},
    {"data file",
     "",
     {"Arena.txt", "notes.md"},
     {"Folder.txt\": Is a directory", "Pipe.txt\": A named pipe, not a regular file",
      "Socket.md\": A socket, not a regular file",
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
