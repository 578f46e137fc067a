// The one way a data file's text is replaced: what stands at the path is
// looked at once and every refusal has one wording, in the log and in the
// result its caller reads (a room, an archetype, the presets, the settings
// each refused a file of another kind in their own words, and a read-only
// file reached through links was named by the link); the file as it stands
// goes to the backups first when asked; the text is written whole.
#include "CoreTestSupport.h"

#include "core/Files.h"
#include "core/Replacement.h"
#include "support/EngineHelpers.h"
#include "support/FileStatus.h"
#include "support/SpecialFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace
{
namespace fs = std::filesystem;
using Outcome = Util::Replacement::Outcome;
using TestSupport::BackupsOf;
using TestSupport::ReadFile;
using TestSupport::TemporaryFolder;
using TestSupport::WriteFile;

const bool g_DataHomeIsTemporary = (CoreTest::TestDataHome(), true);

// What stands in the way of a replacement, while it lives.
using Obstacle = std::shared_ptr<void>;

struct Refusal
{
  const char* what;
  // Makes the obstacle for the file at the path.
  std::function<Obstacle(const std::string& path)> obstacle;
  Outcome outcome;
  // The one sentence that says why, for the file at the path.
  std::function<std::string(const std::string& path)> reason;
  // Other ERRORs the obstacle brings (a backup folder that cannot be
  // listed is reported by its listing).
  std::size_t otherErrors = 0;
};

std::string CannotReplace(const std::string& path, const std::string& why)
{
  return "The file " + path + " is not written: " + why + "; it is left as it is.";
}

std::string CannotWrite(const std::string& path, const std::string& why)
{
  return "Could not write the file " + path + ": " + why + "; it was left as it was before.";
}

// The link, then the files it leads to by way of another link.
std::string ReadOnlyTwoLinksOn(const std::string& path)
{
  return fs::path(path).parent_path() / "Kept/Settings.txt";
}

const Refusal kRefusals[] = {
  {"a named pipe",
   [](const std::string& path) {
     return std::make_shared<TestSupport::SpecialFile>(path, TestSupport::SpecialKind::NamedPipe);
   },
   Outcome::Refused,
   [](const std::string& path) { return CannotReplace(path, "A named pipe, not a regular file"); }},
  {"a link to a device",
   [](const std::string& path) {
     return std::make_shared<TestSupport::SpecialFile>(path, TestSupport::SpecialKind::LinkToNull);
   },
   Outcome::Refused,
   [](const std::string& path) {
     return CannotReplace(path, "A character device, not a regular file");
   }},
  {"links round in a circle",
   [](const std::string& path) {
     const std::string other = path + ".other";
     fs::create_symlink(other, path);
     fs::create_symlink(path, other);
     return Obstacle(nullptr, [path, other](void*) {
       fs::remove(path);
       fs::remove(other);
     });
   },
   Outcome::Refused,
   [](const std::string& path) {
     return CannotReplace(path, "Too many levels of symbolic links");
   }},
  {"a read-only file two links on",
   [](const std::string& path) {
     const std::string real = ReadOnlyTwoLinksOn(path);
     WriteFile(real, "kept\n");
     ::chmod(real.c_str(), 0444);
     fs::create_symlink(real, path + ".middle");
     fs::create_symlink(path + ".middle", path);
     return Obstacle(nullptr, [path, real](void*) {
       fs::remove(path);
       fs::remove(path + ".middle");
       fs::remove(real);
     });
   },
   Outcome::Refused,
   [](const std::string& path) {
     return CannotWrite(ReadOnlyTwoLinksOn(path) + " (reached through " + path + ")",
                        "The file is read-only");
   }},
  {"a file where the backup folder should be",
   [](const std::string& path) {
     WriteFile(path, "kept\n");
     const std::string backups = Util::GetAppDataDirectory() + "Backup";
     fs::remove_all(backups);
     WriteFile(backups, "a file where the backup folder should be");
     return Obstacle(nullptr, [path, backups](void*) {
       fs::remove(backups);
       fs::remove(path);
     });
   },
   Outcome::NotBackedUp,
   [](const std::string& path) {
     return "The file " + path + " could not be backed up to " + Util::GetAppDataDirectory() +
            "Backup/: Not a directory; it is left as it is.";
   },
   1},
  {"no folder for the file",
   [](const std::string& path) {
     fs::remove_all(fs::path(path).parent_path());
     return Obstacle();
   },
   Outcome::NotWritten,
   [](const std::string& path) { return CannotWrite(path, "No such file or directory"); }},
};
}

// Each refusal is one sentence, the same in the log (one ERROR) and in the
// result; given to the caller instead, the log holds nothing.  No backup
// is left.
TEST(Replacement, EachRefusalIsOneSentenceInTheLogAndInTheResult)
{
  for (const Refusal& refusal : kRefusals)
    for (const Util::Reports reports : {Util::Reports::Logged, Util::Reports::ToCaller})
    {
      const bool logged = reports == Util::Reports::Logged;
      SCOPED_TRACE(std::string(refusal.what) + (logged ? ", logged" : ", to the caller"));
      TemporaryFolder root{"eh-core-replace"};
      const std::string path = root / "Rooms/Cave.txt";
      fs::create_directories(root / "Rooms");
      Util::Replacement result;
      std::string log;
      {
        const Obstacle obstacle = refusal.obstacle(path);
        log = TestSupport::CaptureLog(
          [&] { result = Util::ReplaceDataFile(path, "new\n", Util::Backup::Take, reports); });
        EXPECT_TRUE(BackupsOf(path).empty());
      }
      EXPECT_FALSE(result.Written());
      EXPECT_EQ(result.outcome, refusal.outcome);
      EXPECT_TRUE(result.error);
      EXPECT_EQ(result.reason, refusal.reason(path));
      EXPECT_TRUE(result.backup.empty());
      EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR] " + result.reason), logged ? 1u : 0u) << log;
      EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), (logged ? 1u : 0u) + refusal.otherErrors)
        << log;
    }
}

// The file as it stands goes to the backups before it is written when
// asked, and the result names that backup; a new file has none to take.
TEST(Replacement, TheBackupIsTakenFirstWhenAskedAndNamedInTheResult)
{
  TemporaryFolder root{"eh-core-replace"};
  const std::string path = root / "Rooms/Cave.txt";
  WriteFile(path, "old\n");

  Util::Replacement result = Util::ReplaceDataFile(path, "new\n", Util::Backup::Take);
  EXPECT_TRUE(result.Written());
  EXPECT_EQ(result.outcome, Outcome::Written);
  EXPECT_FALSE(result.error);
  EXPECT_TRUE(result.reason.empty());
  EXPECT_EQ(ReadFile(path), "new\n");
  ASSERT_EQ(BackupsOf(path), std::vector<std::string>{result.backup});
  EXPECT_EQ(ReadFile(result.backup), "old\n");

  result = Util::ReplaceDataFile(path, "newer\n", Util::Backup::None);
  EXPECT_TRUE(result.Written());
  EXPECT_TRUE(result.backup.empty());
  EXPECT_EQ(ReadFile(path), "newer\n");
  EXPECT_EQ(BackupsOf(path).size(), 1u);

  const std::string made = root / "Rooms/Lair.txt";
  result = Util::ReplaceDataFile(made, "made\n", Util::Backup::Take);
  EXPECT_TRUE(result.Written());
  EXPECT_TRUE(result.backup.empty());
  EXPECT_EQ(ReadFile(made), "made\n");
}
