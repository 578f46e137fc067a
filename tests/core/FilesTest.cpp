#include "CoreTestSupport.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "core/TextFile.h"
#include "support/EngineHelpers.h"
#include "support/Fork.h"
#include "support/UnreadablePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <pthread.h>
#include <regex>
#include <set>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::TemporaryFolder;
using TestSupport::WriteFile;

namespace
{
using Names = std::vector<std::string>;

// Before any test computes it, the application-data folder is moved into a
// temporary folder, so that no test writes into the user's real one.
const bool g_DataHomeIsTemporary = (CoreTest::TestDataHome(), true);

// A small tree:  b.txt  x.txt  x.txt.bak  a/w.txt  s/y.txt  s/t/z.txt  .hidden/q.txt
class FileTree : public ::testing::Test
{
protected:
  void SetUp() override
  {
    for (const char* file :
         {"x.txt", "b.txt", "x.txt.bak", "a/w.txt", "s/y.txt", "s/t/z.txt", ".hidden/q.txt"})
      WriteFile(m_Root / file, file);
  }

  TemporaryFolder m_Root{"eh-core"};
};
}

TEST(DataDirectory, DefaultsToDataBesideTheWorkingFolderAndEndsWithASeparator)
{
  EXPECT_EQ(Util::File::GetDataDirectory(), "../Data/");
  const struct
  {
    const char* given;
    const char* stored;
  } cases[] = {
    {"../Mods", "../Mods/"},    {"..\\Mods", "../Mods/"},          {"../Mods/", "../Mods/"},
    {"..\\Mods\\", "../Mods/"}, {"/srv/My Data", "/srv/My Data/"},
  };
  for (const auto& c : cases)
  {
    Util::File::SetDataDirectory(c.given);
    EXPECT_EQ(Util::File::GetDataDirectory(), c.stored) << c.given;
  }
  Util::File::SetDataDirectory("../Data/");
}

TEST(PathParts, DirectoryFileNameAndExtensionAcceptBothSeparators)
{
  const struct
  {
    const char* path;
    const char* directory;
    const char* fileName;
    const char* extension;
  } cases[] = {
    {"Archetypes\\Player.txt", "Archetypes\\", "Player", ".txt"},
    {"Archetypes/Player.txt", "Archetypes/", "Player", ".txt"},
    {"Player.txt", "", "Player", ".txt"},
    {"../Data/Rooms\\Cave.txt", "../Data/Rooms\\", "Cave", ".txt"},
    {"Sounds/music.bank.txt", "Sounds/", "music", ".txt"},
    // Dots in folder names are not extensions; a name without "." has none.
    {"Data.v2/README", "Data.v2/", "README", ""},
    {"Data.v2\\Rooms\\Cave", "Data.v2\\Rooms\\", "Cave", ""},
    {"Rooms/", "Rooms/", "", ""},
    {"", "", "", ""},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(Util::GetDirectory(c.path), c.directory) << c.path;
    EXPECT_EQ(Util::GetFileName(c.path), c.fileName) << c.path;
    EXPECT_EQ(Util::GetExtension(c.path), c.extension) << c.path;
  }
}

TEST(CreateDirectories, MakesEveryFolderBeforeASeparatorOfEitherKind)
{
  TemporaryFolder root{"eh-core"};
  Util::CreateDirectories(root.Path() + "\\a\\b/c\\file.txt");
  EXPECT_TRUE(fs::is_directory(root / "a"));
  EXPECT_TRUE(fs::is_directory(root / "a/b"));
  EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
  EXPECT_FALSE(fs::exists(root / "a/b/c/file.txt"));
  // Existing folders are fine.
  Util::CreateDirectories(root.Path() + "/a/b/d/");
  EXPECT_TRUE(fs::is_directory(root / "a/b/d"));
}

TEST_F(FileTree, FilesInAFolderAreSortedByName)
{
  Names names;
  Util::GetFilesInDirectory(m_Root.Path() + "\\", names, false);
  EXPECT_EQ(names, (Names{"b.txt", "x.txt", "x.txt.bak"}));

  Names prefixed;
  Util::GetFilesInDirectory(m_Root.Path(), prefixed, true);
  const std::string root = m_Root.Path() + "/";
  EXPECT_EQ(prefixed, (Names{root + "b.txt", root + "x.txt", root + "x.txt.bak"}));
}

TEST_F(FileTree, SubFoldersComeDepthFirstWithoutHiddenOnes)
{
  Names folders;
  Util::GetSubDirectories(m_Root.Path() + "\\", folders);
  const std::string root = m_Root.Path() + "/";
  EXPECT_EQ(folders, (Names{root + "a/", root + "s/", root + "s/t/"}));
}

TEST_F(FileTree, RecursiveListingsGiveSubFolderFilesBeforeTheFoldersOwn)
{
  Names files;
  Util::GetFilesRecursive(m_Root.Path() + "/", files);
  const std::string root = m_Root.Path() + "/";
  EXPECT_EQ(files, (Names{root + "a/w.txt", root + "s/y.txt", root + "s/t/z.txt", root + "b.txt",
                          root + "x.txt", root + "x.txt.bak"}));
}

TEST_F(FileTree, AFolderThatDoesNotExistListsNothing)
{
  Names names;
  Util::GetFilesInDirectory(m_Root / "nowhere/", names, true);
  Util::GetFilesRecursive(m_Root / "nowhere/", names);
  EXPECT_TRUE(names.empty());
}

TEST_F(FileTree, LinkedFolderLoopsAreListedOnce)
{
  fs::create_directory_symlink(m_Root.Path(), m_Root / "s/t/loop");
  Names folders;
  Util::GetSubDirectories(m_Root.Path(), folders);
  const std::string root = m_Root.Path() + "/";
  EXPECT_EQ(folders, (Names{root + "a/", root + "s/", root + "s/t/"}));
}

TEST(FilterFiles, KeepsNamesEndingWithTheSuffix)
{
  Names input{"a.txt", "a.txt.bak", "txt", "b.txt", ".txt"};
  Names output{"kept"};
  Util::FilterFiles(input, ".txt", output);
  EXPECT_EQ(output, (Names{"kept", "a.txt", "b.txt", ".txt"}));
  Util::FilterFiles(input, ".txt", input);
  EXPECT_EQ(input, (Names{"a.txt", "b.txt", ".txt"}));
}

TEST(RenameFile, RenamesInItsFolderAndNeverReplacesAnotherFile)
{
  TemporaryFolder root{"eh-core"};
  WriteFile(root / "Rooms/Cave.txt", "cave");
  WriteFile(root / "Rooms/Hall.txt", "hall");
  EXPECT_TRUE(Util::RenameFile(root.Path() + "\\Rooms\\Cave.txt", "Grotto.txt"));
  EXPECT_EQ(ReadFile(root / "Rooms/Grotto.txt"), "cave");
  EXPECT_FALSE(fs::exists(root / "Rooms/Cave.txt"));

  EXPECT_FALSE(Util::RenameFile(root / "Rooms/Grotto.txt", "Hall.txt"));
  EXPECT_EQ(ReadFile(root / "Rooms/Hall.txt"), "hall");
  EXPECT_EQ(ReadFile(root / "Rooms/Grotto.txt"), "cave");
  EXPECT_FALSE(Util::RenameFile(root / "Rooms/Missing.txt", "Other.txt"));
}

// The folder removed while the game runs (a cleaning tool, the user) is made
// again, with every level above it, by the next writer that asks for it.
TEST(AppData, IsTheProgramsFolderInTheDataHomeAndIsMadeAgainWhenRemoved)
{
  const std::string& home = CoreTest::TestDataHome();
  const std::string expected = home + "Halvick/VornGame/";
  EXPECT_EQ(Util::GetAppDataDirectory(), expected);
  EXPECT_TRUE(fs::is_directory(expected + "MiniDumps"));

  fs::remove_all(home + "Halvick");
  ::testing::internal::CaptureStdout();
  GameLog::Get().Open("");
  EXPECT_EQ(Util::GetAppDataDirectory(), expected);
  GameLog::Destroy();
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(fs::is_directory(expected + "MiniDumps"));
  EXPECT_NE(printed.find("[WARNING] The application-data folder " + expected +
                         " was removed while the game ran; it is made again."),
            std::string::npos)
    << printed;
  // Only "MiniDumps/" gone (the log made the folder again first): it is made
  // again without a report.  Present: asked again, it is left as it is.
  fs::remove_all(expected + "MiniDumps");
  for (int ask = 0; ask < 2; ++ask)
  {
    ::testing::internal::CaptureStdout();
    GameLog::Get().Open("");
    EXPECT_EQ(Util::GetAppDataDirectory(), expected);
    GameLog::Destroy();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(fs::is_directory(expected + "MiniDumps"));
  }
}

TEST(Backup, TheNameMirrorsTheFoldersBelowBackup)
{
  const std::string stamp = "--2016-03-01--14-05-09";
  const std::string appData = (CoreTest::TestDataHome(), Util::GetAppDataDirectory());
  const struct
  {
    const char* path;
    const char* backup;
  } cases[] = {
    {"../Data/Rooms/Cave.txt", "Backup/Data/Rooms/Cave--2016-03-01--14-05-09.txt"},
    {"..\\Data\\Rooms\\Cave.txt", "Backup/Data/Rooms/Cave--2016-03-01--14-05-09.txt"},
    {"..\\Data/Rooms\\Cave.txt", "Backup/Data/Rooms/Cave--2016-03-01--14-05-09.txt"},
    {"./Data/Archetypes/Player.arch.txt",
     "Backup/Data/Archetypes/Player--2016-03-01--14-05-09.txt"},
    {"../My Data/Rooms/Cave.txt", "Backup/My Data/Rooms/Cave--2016-03-01--14-05-09.txt"},
    {"Settings", "Backup/Settings--2016-03-01--14-05-09"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Util::BackupFileName(c.path, stamp), appData + c.backup) << c.path;
  // A file of the application-data folder itself was named with that
  // folder's whole absolute path nested below "Backup/".
  EXPECT_EQ(Util::BackupFileName(appData + "Settings.txt", stamp),
            appData + "Backup/Settings--2016-03-01--14-05-09.txt");
  EXPECT_EQ(Util::BackupFileName(appData + "Layouts/imgui.ini", stamp),
            appData + "Backup/Layouts/imgui--2016-03-01--14-05-09.ini");
}

namespace
{
// The backups of a file in its backup folder, by name.
Names BackupsIn(const std::string& folder, const std::string& prefix)
{
  Names names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().filename().string().rfind(prefix, 0) == 0)
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
}

// A file name too long for its backups' names to stay within the limit of
// 255 bytes is shortened there (not inside a UTF-8 character), followed by
// "~" and a hash of the whole name; names up to 224 bytes stay whole.
TEST(Backup, ALongFileNameIsShortenedInItsBackupsNamesAndStaysApart)
{
  const std::string stamp = "--2016-03-01--14-05-09";
  const std::string folder = (CoreTest::TestDataHome(), Util::GetAppDataDirectory()) + "Backup/R/";
  const std::string fitting(220, 'f');
  EXPECT_EQ(Util::BackupFileName("R/" + fitting + ".txt", stamp),
            folder + fitting + stamp + ".txt");
  // "\xC3\xA9" (e acute) stands across the 211th byte, where the cut falls.
  const std::string start = std::string(210, 'x') + "\xC3\xA9";
  std::set<std::string> backups;
  for (const std::string& name :
       {start + std::string(30, 'a'), start + std::string(30, 'b'), start + std::string(39, 'c')})
  {
    const std::string backup = Util::BackupFileName("R/" + name + ".txt", stamp + "-12345678");
    const std::string file = backup.substr(folder.size());
    EXPECT_TRUE(std::regex_match(
      file,
      std::regex(std::string(210, 'x') + "~[0-9a-f]{8}--2016-03-01--14-05-09-12345678\\.txt")))
      << file;
    EXPECT_LE(file.size(), 255u);
    backups.insert(backup);
  }
  EXPECT_EQ(backups.size(), 3u);

  // The backups of a long name are made and kept as those of any other.
  TemporaryFolder root{"eh-core"};
  const std::string path = root / ("Data/" + start + std::string(30, 'a') + ".txt");
  std::string kept;
  for (int i = 0; i < 22; ++i)
  {
    WriteFile(path, "version " + std::to_string(i));
    kept = Util::BackupFile(path);
    ASSERT_FALSE(kept.empty()) << i;
  }
  EXPECT_EQ(ReadFile(kept), "version 21");
  EXPECT_EQ(BackupsIn(Util::GetDirectory(kept), std::string(210, 'x')).size(), Util::kKeptBackups);
}

TEST(Backup, CopiesTheFileUnderItsTimeStampedName)
{
  const std::string appData = (CoreTest::TestDataHome(), Util::GetAppDataDirectory());
  TemporaryFolder root{"eh-core"};
  WriteFile(root / "Data/Rooms/Cave.txt", "cave content\n");
  const std::string backup = Util::BackupFile(root.Path() + "/Data\\Rooms/Cave.txt");
  ASSERT_FALSE(backup.empty());
  EXPECT_EQ(ReadFile(backup), "cave content\n");
  const std::string folders = root.Path().substr(1) + "/Data/Rooms/";
  EXPECT_EQ(backup.rfind(appData + "Backup/" + folders, 0), 0u) << backup;
  EXPECT_TRUE(
    std::regex_match(fs::path(backup).filename().string(),
                     std::regex("Cave--\\d{4}-\\d\\d-\\d\\d--\\d\\d-\\d\\d-\\d\\d\\.txt")))
    << backup;
  EXPECT_TRUE(Util::BackupFile(root / "Data/Rooms/Missing.txt").empty());
}

TEST(RemoveFileErrors, IsOneProcessWideFlagThatStartsOff)
{
  EXPECT_FALSE(Util::RemoveFileErrors());
  Util::SetRemoveFileErrors(true);
  EXPECT_TRUE(Util::RemoveFileErrors());
  Util::SetRemoveFileErrors(false);
}

TEST(Backup, EachBackupGetsItsOwnNameAndOnlyTheNewestTwentyStay)
{
  CoreTest::TestDataHome();
  TemporaryFolder root{"eh-core"};
  const std::string path = root / "Data/Rooms/Many.txt";
  std::string folder;
  // Far more backups than a second holds names for: none replaces another.
  for (int i = 0; i < 25; ++i)
  {
    WriteFile(path, "version " + std::to_string(i));
    const std::string backup = Util::BackupFile(path);
    ASSERT_FALSE(backup.empty()) << i;
    EXPECT_EQ(ReadFile(backup), "version " + std::to_string(i));
    folder = Util::GetDirectory(backup);
  }
  const Names kept = BackupsIn(folder, "Many--");
  ASSERT_EQ(kept.size(), Util::kKeptBackups);
  std::vector<std::string> contents;
  for (const std::string& name : kept)
    contents.push_back(ReadFile(folder + name));
  for (int i = 5; i < 25; ++i)
    EXPECT_NE(std::find(contents.begin(), contents.end(), "version " + std::to_string(i)),
              contents.end())
      << "the backup of version " << i << " is gone";
  // Backups of another file beside them are not counted or touched.
  WriteFile(folder + "Other--2016-03-01--14-05-09.txt", "other");
  WriteFile(path, "version 25");
  Util::BackupFile(path);
  EXPECT_TRUE(fs::exists(folder + "Other--2016-03-01--14-05-09.txt"));
  EXPECT_EQ(BackupsIn(folder, "Many--").size(), Util::kKeptBackups);
}

TEST(Backup, AFailedBackupIsReportedAndLeavesNoFile)
{
  const std::string appData = (CoreTest::TestDataHome(), Util::GetAppDataDirectory());
  TemporaryFolder root{"eh-core"};
  const std::string path = root / "Data/Blocked.txt";
  WriteFile(path, "keep me");
  // A file in the place of the backup folder: no backup can be made.
  fs::remove_all(appData + "Backup");
  WriteFile(appData + "Backup", "not a folder");
  EXPECT_TRUE(Util::BackupFile(path).empty());
  EXPECT_FALSE(Util::BackupBeforeReplacing(path));
  fs::remove(appData + "Backup");
  // A file that does not exist has nothing to lose.
  EXPECT_TRUE(Util::BackupBeforeReplacing(root / "Data/Missing.txt"));
  EXPECT_EQ(ReadFile(path), "keep me");
}

TEST(Backup, ACopyInterruptedBySignalsIsWhole)
{
  CoreTest::TestDataHome();
  TemporaryFolder root{"eh-core"};
  const std::string path = root / "Data/Large.bin";
  std::string content(8 << 20, '\0');
  for (std::size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<char>(i * 7 + i / 4096);
  WriteFile(path, content);

  // A timer signal without restart every 50 microseconds interrupts the
  // copy's system calls again and again.
  struct sigaction action = {};
  action.sa_handler = [](int) {};
  struct sigaction old = {};
  sigaction(SIGALRM, &action, &old);
  itimerval timer = {{0, 50}, {0, 50}};
  setitimer(ITIMER_REAL, &timer, nullptr);
  std::vector<std::string> backups;
  for (int i = 0; i < 5; ++i)
    backups.push_back(Util::BackupFile(path));
  itimerval off = {};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);

  for (const std::string& backup : backups)
  {
    ASSERT_FALSE(backup.empty());
    EXPECT_TRUE(ReadFile(backup) == content) << backup;
  }
}

// A backup cut short by the file-size limit ("ulimit -f") never stands
// under a backup's name, whether the limit's signal ends its process or is
// ignored (as the game does) and the write fails: the backups of the file
// stay the whole ones made before.  The copy a process ended mid-copy leaves
// is a temporary file, which the next start removes.
TEST(Backup, ACopyCutShortByTheFileSizeLimitNeverStandsUnderABackupsName)
{
  CoreTest::TestDataHome();
  TemporaryFolder root{"eh-core"};
  const std::string path = root / "Data/Rooms/Large.txt";
  WriteFile(path, "whole\n");
  const std::string whole = Util::BackupFile(path);
  ASSERT_FALSE(whole.empty());
  WriteFile(path, std::string(256 << 10, 'x'));
  const struct
  {
    const char* name;
    void (*handler)(int);
    std::string outcome;
    std::size_t leftTemporaries;
  } cases[] = {
    {"the signal ends the process", SIG_DFL, "ended by File size limit exceeded", 1},
    {"the signal is ignored", SIG_IGN, "no backup: File too large", 0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string outcome = TestSupport::InChild([&path, &c] {
      std::signal(SIGXFSZ, c.handler);
      const rlimit limit{64 << 10, 64 << 10};
      setrlimit(RLIMIT_FSIZE, &limit);
      std::error_code reason;
      const std::string backup = Util::BackupFile(path, &reason);
      return backup.empty() ? "no backup: " + reason.message() : "made " + backup;
    });
    EXPECT_EQ(outcome, c.outcome);
    std::vector<std::string> removed;
    std::vector<std::string> failed;
    Util::RemoveStaleTemporaries(Util::GetAppDataDirectory(), removed, failed);
    const std::string folder = Util::GetDirectory(whole);
    EXPECT_EQ(
      std::count_if(removed.begin(), removed.end(),
                    [&folder](const std::string& file) { return file.rfind(folder, 0) == 0; }),
      static_cast<std::ptrdiff_t>(c.leftTemporaries));
    EXPECT_EQ(TestSupport::BackupsOf(path), Names{whole});
    EXPECT_EQ(ReadFile(whole), "whole\n");
  }
}

namespace
{
// What `work` gives on a thread of a 48 KB stack (less than the main thread
// has under "ulimit -s 64") with inaccessible memory below it, so that a
// frame larger than the stack faults at once, as on a main thread at its
// limit, instead of reaching into memory mapped below.
std::string OnSmallStack(const std::function<std::string()>& work)
{
  constexpr std::size_t kStack = 48 << 10;
  constexpr std::size_t kBelow = 1 << 20;
  void* const region =
    ::mmap(nullptr, kBelow + kStack, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED)
    return "no stack";
  char* const stack = static_cast<char*>(region) + kBelow;
  ::mprotect(stack, kStack, PROT_READ | PROT_WRITE);
  struct Job
  {
    const std::function<std::string()>& work;
    std::string result;
  } job{work, "no thread"};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, stack, kStack);
  pthread_t thread;
  if (pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
          Job& running = *static_cast<Job*>(argument);
          running.result = running.work();
          return nullptr;
        },
        &job) == 0)
    pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  ::munmap(region, kBelow + kStack);
  return job.result;
}
}

// Reading a file, backing one up and making the log again after its file
// was removed keep no large buffer on the stack: all work on a small stack.
TEST(SmallStack, ReadingAndCopyingFilesNeedNoLargeBufferOnTheStack)
{
  CoreTest::TestDataHome();
  TemporaryFolder root{"eh-core"};
  const std::string path = root / "Data/Rooms/Wide.txt";
  WriteFile(path, std::string(300 << 10, 'w'));
  const std::string logPath = root / "GameLog.log";
  const std::string outcome = TestSupport::InChild([&] {
    GameLog::Get().Open(logPath);
    GameLog::Get().WriteToFile("before the removal\n");
    fs::remove(logPath);
    return OnSmallStack([&] {
      std::string bytes;
      Util::ReadFileBytes(path, bytes);
      const std::string backup = Util::BackupFile(path);
      GameLog::Get().WriteToFile("after the removal\n");
      return "read " + std::to_string(bytes.size()) + ", backed up " +
             std::to_string(ReadFile(backup).size()) + ", log " + ReadFile(logPath);
    });
  });
  EXPECT_EQ(outcome,
            "read 307200, backed up 307200, log before the removal\n[WARNING] The log file " +
              logPath +
              " was removed while the game ran; it is made again with what it held.\n"
              "after the removal\n");
}

TEST(Rewrite, OnlyRegularFilesInsideTheDataFolderAreRewritten)
{
  TemporaryFolder root{"eh-core"};
  const std::string saved = Util::File::GetDataDirectory();
  Util::File::SetDataDirectory(root / "Data");
  WriteFile(root / "Data/Rooms/Plain.txt", "plain");
  WriteFile(root / "Outside/Target.txt", "outside");
  WriteFile(root / "Outside/Folder/Deep/Inner.txt", "inner");
  fs::create_symlink(root / "Outside/Target.txt", root / "Data/Rooms/Link.txt");
  fs::create_symlink(root / "Outside/Folder", root / "Data/Linked");
  fs::create_symlink(root / "Data/Rooms/Plain.txt", root / "Data/Rooms/InsideLink.txt");

  EXPECT_TRUE(Util::IsRewritableDataFile(root / "Data/Rooms/Plain.txt"));
  EXPECT_FALSE(Util::IsRewritableDataFile(root / "Data/Rooms/Link.txt"));
  EXPECT_FALSE(Util::IsRewritableDataFile(root / "Data/Linked/Deep/Inner.txt"));
  // A link is never rewritten, even one that stays inside.
  EXPECT_FALSE(Util::IsRewritableDataFile(root / "Data/Rooms/InsideLink.txt"));
  EXPECT_FALSE(Util::IsRewritableDataFile(root / "Data/Rooms/Missing.txt"));
  Util::File::SetDataDirectory(saved);
}

// A folder that is there but cannot be listed is an ERROR naming it and the
// system's reason; one that is not there stays quiet.
TEST_F(FileTree, AFolderThatCannotBeListedIsReportedWithTheReason)
{
  const TestSupport::ReportSitesKeptOpen everyReport;
  Names names;
  const std::string throughFile = m_Root / "x.txt/inner/";
  bool listed = true;
  bool missingListed = false;
  std::string log = TestSupport::CaptureLog([&] {
    listed = Util::GetFilesInDirectory(throughFile, names, true);
    missingListed = Util::GetFilesInDirectory(m_Root / "nowhere/", names, true);
  });
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(listed);
  EXPECT_TRUE(missingListed);
  EXPECT_EQ(log.find("[ERROR] Cannot read the folder \"" + throughFile +
                     "\": Not a directory; the files in it are left out.\n"),
            0u)
    << log;
  EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), 1u) << log;

  TestSupport::UnreadablePath locked(m_Root / "s/t");
  if (!locked.IsUnreadable())
    GTEST_SKIP() << "this account lists folders of mode 000";
  // The folder that cannot be listed is left out of the tree, so that the
  // caller's listing of each folder given back reports it no second time.
  Names files;
  log = TestSupport::CaptureLog([&] { Util::GetFilesRecursive(m_Root.Path(), files); });
  const std::string root = m_Root.Path() + "/";
  EXPECT_EQ(files, (Names{root + "a/w.txt", root + "s/y.txt", root + "b.txt", root + "x.txt",
                          root + "x.txt.bak"}));
  EXPECT_EQ(log.find("[ERROR] Cannot read the folder \"" + root +
                     "s/t/\": Permission denied; the files in it are left out.\n"),
            0u)
    << log;
  EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), 1u) << log;
}

// The backup folder swapped for a link to a folder elsewhere and back,
// again and again, while backups are made (a person or a tool moving the
// player's folder about during saves): each copy was made under a temporary
// name through one folder and renamed through the other, and the copies
// whose rename failed stayed behind, in a folder the next start does not
// look at.  Now every temporary copy is renamed or removed in the folder it
// was made in: none is left anywhere.
TEST(Backup, ABackupFolderSwappedDuringBackupsIsLeftNoTemporaryFile)
{
  const std::string appData = (CoreTest::TestDataHome(), Util::GetAppDataDirectory());
  TemporaryFolder root{"eh-core"};
  TemporaryFolder elsewhere{"eh-core-elsewhere"};
  const std::string path = root / "Data/Rooms/Cave.txt";
  // Large enough that a swap often comes while a copy is made.
  WriteFile(path, std::string(256 << 10, 'c'));
  const std::string backups = appData + "Backup";
  const std::string aside = appData + "Backup.aside";
  fs::remove_all(backups);
  fs::create_directories(backups);

  std::atomic<bool> stop{false};
  std::atomic<unsigned> swaps{0};
  std::thread swapper([&] {
    while (!stop)
    {
      std::error_code error;
      fs::rename(backups, aside, error);
      fs::create_directory_symlink(elsewhere.Path(), backups, error);
      std::this_thread::yield();
      fs::remove(backups, error);
      fs::rename(aside, backups, error);
      ++swaps;
    }
  });
  // At least a few swaps, however loaded the machine.
  unsigned made = 0;
  for (int i = 0; i < 300 || swaps < 20; ++i)
    made += Util::BackupFile(path).empty() ? 0 : 1;
  stop = true;
  swapper.join();
  EXPECT_GT(made, 0u);

  std::vector<std::string> temporaries;
  for (const std::string& folder : {backups, elsewhere.Path()})
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.path().filename().string().find(".tmp") != std::string::npos)
        temporaries.push_back(entry.path().string());
  EXPECT_TRUE(temporaries.empty())
    << temporaries.size() << " left, the first " << temporaries.front();
  fs::remove_all(backups);
}
