// A save keeps what protects its file beside the text.  The writer replaced
// a file by a new one that kept only the permission bits: a read-only file
// was replaced without a word, a file of two names (hard links) was cut in
// two, the other name keeping the old text, and a file of another owner
// became the saving user's and lost its extended attributes.
#include "CoreTestSupport.h"

#include "core/FileProtection.h"
#include "core/Files.h"
#include "core/Replacement.h"
#include "core/TextFile.h"
#include "support/EngineHelpers.h"
#include "support/FileStatus.h"
#include "support/ThreadCapabilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using TestSupport::Attribute;
using TestSupport::BackupsOf;
using TestSupport::FileSizeLimit;
using TestSupport::kOtherGroup;
using TestSupport::kOtherUser;
using TestSupport::ReadFile;
using TestSupport::SetAttribute;
using TestSupport::StatusOf;
using TestSupport::TemporaryFolder;
using TestSupport::WriteFile;

const bool g_DataHomeIsTemporary = (CoreTest::TestDataHome(), true);

std::vector<std::string> Names(const std::string& folder)
{
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A file that another account owns, and a thread of root lacking the
// capabilities to give a file to it or to set security attributes, while
// the object lives.
class LoweredCapabilities
{
public:
  LoweredCapabilities()
  {
    m_Chown = TestSupport::SetThreadCapability(CAP_CHOWN, false);
    m_Admin = TestSupport::SetThreadCapability(CAP_SYS_ADMIN, false);
  }
  ~LoweredCapabilities()
  {
    if (m_Chown)
      TestSupport::SetThreadCapability(CAP_CHOWN, true);
    if (m_Admin)
      TestSupport::SetThreadCapability(CAP_SYS_ADMIN, true);
  }
  LoweredCapabilities(const LoweredCapabilities&) = delete;
  LoweredCapabilities& operator=(const LoweredCapabilities&) = delete;

  bool Lowered() const { return m_Chown && m_Admin; }

private:
  bool m_Chown = false;
  bool m_Admin = false;
};
}

// A file without write permission (as its mode reads, for root as well) is
// refused, by the writer and by a data file's replacement before its
// backup, with one ERROR naming it (the read-only file itself where a link
// leads to it); it keeps every byte and no backup or temporary file is
// left.  A file with a write permission bit is written as before.
TEST(FileProtection, AReadOnlyFileIsRefusedByNameAndLeftByteForByte)
{
  const struct
  {
    const char* what;
    mode_t mode;
    bool throughLink;
    bool refused;
  } cases[] = {
    {"read for all", 0444, false, true},
    {"read and run", 0555, false, true},
    {"no permission at all", 0000, false, true},
    {"read for all, through a link", 0444, true, true},
    {"written by its owner", 0644, false, false},
    {"written only", 0200, false, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    TemporaryFolder root{"eh-core"};
    const std::string file = root / "Rooms/Cave.txt";
    const std::string old = "// kept\r\nCave\n";
    WriteFile(file, old);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    std::string path = file;
    if (c.throughLink)
    {
      path = root / "Cave.txt";
      fs::create_symlink(file, path);
    }
    const std::vector<std::string> names = Names(root / "Rooms");

    std::error_code reason;
    const bool written = Util::WriteFileAtomically(path, "new\n", &reason);
    bool replaced = false;
    const std::string log = TestSupport::CaptureLog(
      [&] { replaced = Util::ReplaceDataFile(path, "new\n", Util::Backup::Take).Written(); });
    const mode_t mode = StatusOf(file).st_mode & 07777;
    ::chmod(file.c_str(), 0644);

    EXPECT_EQ(written, !c.refused) << reason.message();
    EXPECT_EQ(replaced, !c.refused) << log;
    EXPECT_EQ(Names(root / "Rooms"), names);
    if (!c.refused)
    {
      EXPECT_EQ(ReadFile(file), "new\n");
      continue;
    }
    EXPECT_TRUE(Util::IsReadOnlyRefusal(reason));
    EXPECT_EQ(reason.message(), "The file is read-only");
    EXPECT_EQ(ReadFile(file), old);
    EXPECT_EQ(mode, c.mode);
    const std::string named = c.throughLink ? file + " (reached through " + path + ")" : path;
    EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR] Could not write the file " + named +
                                              ": The file is read-only; it was left as it was "
                                              "before."),
              1u)
      << log;
    EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), 1u) << log;
    EXPECT_TRUE(BackupsOf(path).empty());
    EXPECT_TRUE(BackupsOf(file).empty());
  }
}

// A file of two names is written through itself: both names lead to the
// new text, it stays one file (its inode), and the old text is in a
// backup first, one only: the save's own, when it took one before and
// handed it to the writer.  No
// temporary file is made beside it.
TEST(FileProtection, AFileOfTwoNamesIsRewrittenThroughItselfAfterItsBackup)
{
  const struct
  {
    const char* what;
    bool backupBefore;
    bool throughStream;
  } cases[] = {
    {"a whole text", false, false},
    {"a stream, then Commit", false, true},
    {"a save that backs the file up first and hands its backup to the writer", true, true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    TemporaryFolder root{"eh-core"};
    const std::string file = root / "Rooms/Cave.txt";
    const std::string other = root / "Shared/Cave of another name.txt";
    const std::string old = "{\n  Difficulty 2\n  Boss true\n}\n";
    WriteFile(file, old);
    fs::create_directories(root / "Shared");
    ASSERT_EQ(::link(file.c_str(), other.c_str()), 0) << std::strerror(errno);
    const ino_t inode = StatusOf(file).st_ino;
    const std::vector<std::string> names = Names(root / "Rooms");

    std::string backup;
    if (c.backupBefore)
    {
      backup = Util::BackupFile(file);
      ASSERT_FALSE(backup.empty());
    }
    const std::string text = "{\n  Difficulty 3\n}\n";
    if (c.throughStream)
    {
      Util::AtomicFileWriter writer(file);
      ASSERT_TRUE(writer.IsOpen());
      writer.UseBackup(backup);
      writer.Stream() << text << std::flush;
      EXPECT_TRUE(writer.TemporaryPath().empty());
      EXPECT_EQ(Names(root / "Rooms"), names);
      EXPECT_EQ(ReadFile(other), old);
      EXPECT_TRUE(writer.Commit()) << writer.Error().message();
    }
    else
      EXPECT_TRUE(Util::WriteFileAtomically(file, text));

    EXPECT_EQ(ReadFile(file), text);
    EXPECT_EQ(ReadFile(other), text);
    EXPECT_EQ(StatusOf(file).st_ino, inode);
    EXPECT_EQ(StatusOf(other).st_ino, inode);
    EXPECT_EQ(StatusOf(file).st_nlink, 2u);
    EXPECT_EQ(Names(root / "Rooms"), names);
    const std::vector<std::string> backups = BackupsOf(file);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(ReadFile(backups[0]), old);

    // The same text again changes nothing and takes no backup.
    EXPECT_TRUE(Util::WriteFileAtomically(other, text));
    EXPECT_EQ(BackupsOf(file).size(), 1u);
    EXPECT_TRUE(BackupsOf(other).empty());
  }
}

// A rewrite in place under a file-size limit (which stands in for a full
// disk) leaves the old text under both names, and says why: the note that
// holds the new text meets the limit before the file is touched.
TEST(FileProtection, AFailedRewriteInPlaceLeavesTheOldText)
{
  const struct
  {
    std::size_t bytes;
    rlim_t limit;
  } cases[] = {{1 << 20, 4096}, {100, 50}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.bytes);
    TemporaryFolder root{"eh-core"};
    const std::string file = root / "Cave.txt";
    const std::string other = root / "Cave.old";
    const std::string old = "{\n  Difficulty 2\n}\n";
    WriteFile(file, old);
    ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
    const ino_t inode = StatusOf(file).st_ino;

    std::error_code reason;
    bool written = true;
    {
      const FileSizeLimit limit(c.limit);
      written = Util::WriteFileAtomically(file, std::string(c.bytes, 'x'), &reason);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(reason.value(), EFBIG) << reason.message();
    EXPECT_EQ(ReadFile(file), old);
    EXPECT_EQ(ReadFile(other), old);
    EXPECT_EQ(StatusOf(file).st_ino, inode);
    EXPECT_EQ(StatusOf(file).st_nlink, 2u);
    const std::vector<std::string> backups = BackupsOf(file);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(ReadFile(backups[0]), old);
  }
}

// The new file gets the extended attributes of the one it replaces, and
// its mode, also through a link, which stays.
TEST(FileProtection, TheNewFileKeepsTheExtendedAttributes)
{
  TemporaryFolder root{"eh-core"};
  const std::string file = root / "real/Settings.txt";
  WriteFile(file, "{\n}\n");
  const int error = SetAttribute(file, "user.origin", "shared folder");
  if (error == ENOTSUP)
    GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
  ASSERT_EQ(error, 0) << std::strerror(error);
  ASSERT_EQ(SetAttribute(file, "user.empty", ""), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  fs::create_symlink(file, root / "Settings.txt");

  for (const std::string& path : {file, root / "Settings.txt"})
  {
    SCOPED_TRACE(path);
    const ino_t before = StatusOf(file).st_ino;
    std::string log;
    const std::string text = "{\n  MusicVolume 0.1\n}\n" + path;
    log = TestSupport::CaptureLog([&] { EXPECT_TRUE(Util::WriteFileAtomically(path, text)); });
    EXPECT_EQ(ReadFile(file), text);
    // A new file took the old one's place.
    EXPECT_NE(StatusOf(file).st_ino, before);
    EXPECT_EQ(Attribute(file, "user.origin"), "shared folder");
    EXPECT_EQ(Attribute(file, "user.empty"), "");
    EXPECT_EQ(StatusOf(file).st_mode & 07777, 0640u);
    EXPECT_EQ(log.find("[WARNING]"), std::string::npos) << log;
  }
  EXPECT_TRUE(fs::is_symlink(root / "Settings.txt"));
}

// Run as root, a file of another owner stays that owner's and group's,
// with its security attributes and its set-group-ID bit (which a change of
// owner clears).
TEST(FileProtection, AFileOfAnotherOwnerKeepsItsOwnerAndGroup)
{
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root gives a file to another owner";
  TemporaryFolder root{"eh-core"};
  const std::string file = root / "Rooms/Cave.txt";
  WriteFile(file, "old\n");
  ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(::chmod(file.c_str(), 02664), 0);
  const bool attributes = SetAttribute(file, "security.eh_label", "kept") == 0;

  const std::string log =
    TestSupport::CaptureLog([&] { EXPECT_TRUE(Util::WriteFileAtomically(file, "new\n")); });
  EXPECT_EQ(ReadFile(file), "new\n");
  const struct stat status = StatusOf(file);
  EXPECT_EQ(status.st_uid, kOtherUser);
  EXPECT_EQ(status.st_gid, kOtherGroup);
  EXPECT_EQ(status.st_mode & 07777, 02664u);
  if (attributes)
  {
    EXPECT_EQ(Attribute(file, "security.eh_label"), "kept");
  }
  EXPECT_EQ(log.find("[WARNING]"), std::string::npos) << log;
}

// Where the process may not give the new file the owner or an attribute,
// the save still happens, and one WARNING names the file and what it lost.
TEST(FileProtection, WhatCannotBeKeptIsOneWarningAndTheSaveGoesOn)
{
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root makes a file of another owner to save";
  TemporaryFolder root{"eh-core"};
  const std::string file = root / "Rooms/Cave.txt";
  WriteFile(file, "old\n");
  ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
  if (SetAttribute(file, "security.eh_label", "kept") != 0)
    GTEST_SKIP() << "the temporary folder's file system keeps no security attributes";

  std::string log;
  {
    const LoweredCapabilities lowered;
    if (!lowered.Lowered())
      GTEST_SKIP() << "this thread's capabilities cannot be lowered";
    log = TestSupport::CaptureLog([&] { EXPECT_TRUE(Util::WriteFileAtomically(file, "new\n")); });
  }
  EXPECT_EQ(ReadFile(file), "new\n");
  EXPECT_EQ(StatusOf(file).st_uid, 0u);
  EXPECT_EQ(StatusOf(file).st_mode & 07777, 0664u);
  EXPECT_EQ(TestSupport::Occurrences(
              log, "[WARNING] The file " + file +
                     " was written without its owner and group (user 4321, group 4322: "
                     "Operation not permitted) and its extended attribute security.eh_label "
                     "(Operation not permitted)."),
            1u)
    << log;
  EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
}
