// A change of several data files, whole or not at all: every file it
// writes, moves or removes is looked at first, and one that may not be
// written refuses the change with nothing written; a step that fails on the
// way (a file made read-only after the look, a backup that cannot be taken)
// has every file changed before it put back as it was, and the result says
// why.  Made whole, each file changed has its backup.
#include "CoreTestSupport.h"

#include "core/FileChange.h"
#include "core/Files.h"
#include "core/HookInstallation.h"
#include "support/Guard.h"
#include "support/ReadOnlyFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace
{
namespace fs = std::filesystem;
using TestSupport::BackupsOf;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

const bool g_DataHomeIsTemporary = (CoreTest::TestDataHome(), true);

class FileChangeTest : public ::testing::Test
{
protected:
  FileChangeTest()
  {
    WriteFile(At("Rooms/Arena.txt"), "Guard\n");
    WriteFile(At("Rooms/Pit.txt"), "Guard Guard\n");
    WriteFile(At("Rooms/Old.txt"), "old\n");
    WriteFile(At("Archetypes/Guard.txt"), "Transform\n{\n}\n");
  }

  std::string At(const std::string& relative) const { return m_Folder / relative; }

  // A change of every kind of step: two rewrites, a new file, a move and a
  // removal.
  Util::FileChange EveryKind() const
  {
    Util::FileChange change;
    change.Write(At("Rooms/Arena.txt"), "Guard2\n");
    change.Write(At("Rooms/New.txt"), "new\n");
    change.Move(At("Archetypes/Guard.txt"), At("Archetypes/Guard2.txt"));
    change.Remove(At("Rooms/Old.txt"));
    change.Write(At("Rooms/Pit.txt"), "Guard2 Guard2\n");
    return change;
  }

  TestSupport::TemporaryFolder m_Folder{"eh-file-change"};
};
}

TEST_F(FileChangeTest, AChangeMadeWholeLeavesEveryFileChangedAndBackedUp)
{
  const Util::FileChange change = EveryKind();
  ASSERT_EQ(change.Check(), "");
  const Util::FileChange::Result result = change.Apply();
  ASSERT_TRUE(result.made) << result.reason;
  EXPECT_EQ(result.reason, "");
  EXPECT_EQ(ReadFile(At("Rooms/Arena.txt")), "Guard2\n");
  EXPECT_EQ(ReadFile(At("Rooms/Pit.txt")), "Guard2 Guard2\n");
  EXPECT_EQ(ReadFile(At("Rooms/New.txt")), "new\n");
  EXPECT_EQ(ReadFile(At("Archetypes/Guard2.txt")), "Transform\n{\n}\n");
  EXPECT_FALSE(fs::exists(At("Archetypes/Guard.txt")));
  EXPECT_FALSE(fs::exists(At("Rooms/Old.txt")));
  for (const char* file :
       {"Rooms/Arena.txt", "Rooms/Pit.txt", "Archetypes/Guard.txt", "Rooms/Old.txt"})
    EXPECT_EQ(BackupsOf(At(file)).size(), 1u) << file;
  EXPECT_EQ(change.Paths(),
            (std::vector<std::string>{At("Rooms/Arena.txt"), At("Rooms/New.txt"),
                                      At("Archetypes/Guard.txt"), At("Archetypes/Guard2.txt"),
                                      At("Rooms/Old.txt"), At("Rooms/Pit.txt")}));
}

// Each obstacle is found by the look before any step: the change is refused
// with its reason, and nothing at all is written, not even a backup.
TEST_F(FileChangeTest, AFileThatMayNotBeWrittenRefusesTheWholeChangeBeforeAnyWrite)
{
  using Obstacle = std::shared_ptr<void>;
  const struct
  {
    const char* what;
    std::function<Obstacle()> obstacle;
    std::function<void(Util::FileChange&)> step;
    std::string reason;
  } cases[] = {
    {"a read-only file to rewrite",
     [this] {
       ::chmod(At("Rooms/Pit.txt").c_str(), 0444);
       return Obstacle();
     },
     [](Util::FileChange&) {},
     "Could not write the file " + At("Rooms/Pit.txt") +
       ": The file is read-only; it was left as it was before."},
    {"a read-only file to move",
     [this] {
       ::chmod(At("Archetypes/Guard.txt").c_str(), 0444);
       return Obstacle();
     },
     [](Util::FileChange&) {},
     "Could not move the file " + At("Archetypes/Guard.txt") + " to " +
       At("Archetypes/Guard2.txt") + ": The file is read-only; it was left as it was before."},
    {"a file where one is to move",
     [this] {
       WriteFile(At("Archetypes/Guard2.txt"), "another\n");
       return Obstacle();
     },
     [](Util::FileChange&) {},
     "Could not move the file " + At("Archetypes/Guard.txt") + " to " +
       At("Archetypes/Guard2.txt") + ": File exists; it was left as it was before."},
    {"a folder in a file's place",
     [this] {
       fs::remove(At("Rooms/Pit.txt"));
       fs::create_directory(At("Rooms/Pit.txt"));
       return Obstacle();
     },
     [](Util::FileChange&) {},
     "The file " + At("Rooms/Pit.txt") + " is not written: Is a directory; it is left as it is."},
    {"a folder that may not be written",
     [this] { return std::make_shared<TestSupport::ReadOnlyFolder>(At("Rooms")); },
     [](Util::FileChange&) {},
     "Could not write the file " + At("Rooms/Arena.txt") + ": Permission denied (in its folder " +
       At("Rooms") + "); it was left as it was before."},
    {"a step refused", [] { return Obstacle(); },
     [this](Util::FileChange& change) {
       change.Refuse(At("Rooms/Gone.txt"), "The file Gone could not be read.");
     },
     "The file Gone could not be read."},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    const auto before = TestSupport::FilesBelow(m_Folder.Path());
    Util::FileChange change = EveryKind();
    c.step(change);
    Util::FileChange::Result result;
    {
      const Obstacle obstacle = c.obstacle();
      EXPECT_EQ(change.Check(), c.reason);
      result = change.Apply();
    }
    EXPECT_FALSE(result.made);
    EXPECT_TRUE(result.refused);
    EXPECT_EQ(result.reason, c.reason);
    // What the obstacle made aside, the files are as they were, and no
    // backup was taken.
    ::chmod(At("Rooms/Pit.txt").c_str(), 0644);
    ::chmod(At("Archetypes/Guard.txt").c_str(), 0644);
    fs::remove(At("Archetypes/Guard2.txt"));
    if (fs::is_directory(At("Rooms/Pit.txt")))
    {
      fs::remove(At("Rooms/Pit.txt"));
      WriteFile(At("Rooms/Pit.txt"), "Guard Guard\n");
    }
    EXPECT_EQ(TestSupport::FilesBelow(m_Folder.Path()), before);
    for (const char* file :
         {"Rooms/Arena.txt", "Rooms/Pit.txt", "Archetypes/Guard.txt", "Rooms/Old.txt"})
      EXPECT_TRUE(BackupsOf(At(file)).empty()) << file;
  }
}

// The look finds nothing, then the last step fails: every file the steps
// before it wrote, made, moved or removed is put back as it was.
TEST_F(FileChangeTest, AStepThatFailsOnTheWayPutsBackEveryFileChangedBeforeIt)
{
  const struct
  {
    const char* what;
    // Done after the look, before the first step.
    std::function<void()> afterCheck;
    std::string reason;
  } cases[] = {
    {"the last file made read-only after the look",
     [this] { ::chmod(At("Rooms/Pit.txt").c_str(), 0444); },
     "Could not write the file " + At("Rooms/Pit.txt") +
       ": The file is read-only; it was left as it was before. Every file changed before it was "
       "put back as it was."},
    {"no backup of the file moved",
     [this] {
       const std::string folder =
         Util::GetDirectory(Util::BackupFileName(At("Archetypes/Guard.txt"), ""));
       const std::string blocked = folder.substr(0, folder.size() - 1);
       fs::create_directories(fs::path(blocked).parent_path());
       WriteFile(blocked, "a file where a backup folder should be");
     },
     "The file " + At("Archetypes/Guard.txt") + " could not be backed up to " +
       Util::GetAppDataDirectory() +
       "Backup/: Not a directory; it is left as it is. Every file changed before it was put back "
       "as it was."},
  };
  const std::string go = m_Folder / "go";
  ::setenv("EMBERHOLLOW_PAUSE_AFTER_CHECK", go.c_str(), 1);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    fs::remove(go);
    fs::remove(go + ".paused");
    const auto before = TestSupport::FilesBelow(m_Folder.Path());
    // The change waits after its look until the file "go" is there.
    std::thread obstacle([&] {
      while (!fs::exists(go + ".paused"))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      c.afterCheck();
      WriteFile(go, "");
    });
    const Util::FileChange::Result result = EveryKind().Apply();
    obstacle.join();
    EXPECT_FALSE(result.made);
    EXPECT_FALSE(result.refused);
    EXPECT_EQ(result.reason, c.reason);
    fs::remove(go);
    fs::remove(go + ".paused");
    EXPECT_EQ(TestSupport::FilesBelow(m_Folder.Path()), before);
    ::chmod(At("Rooms/Pit.txt").c_str(), 0644);
    fs::remove_all(Util::GetAppDataDirectory() + "Backup");
  }
  ::unsetenv("EMBERHOLLOW_PAUSE_AFTER_CHECK");
}

// A change writes only what it checked: a file that another program saved
// between the change's look and its step (or between the read its text was
// made from and the look) refuses the change, every step made before it
// put back, and the reason names the file.
TEST_F(FileChangeTest, AFileChangedSinceItWasReadRefusesTheChangeAndKeepsThatSave)
{
  const std::string changedSince =
    "Could not write the file " + At("Rooms/Pit.txt") +
    ": It was changed since it was read (another program or game saved it); it was left as it is.";
  // Saved by another program after the rename's text was made from it.
  {
    Util::FileChange change = EveryKind();
    change.Rewrite(At("Rooms/Old2.txt"), "old2\n", "new2\n");
    WriteFile(At("Rooms/Old2.txt"), "saved by another program\n");
    const auto before = TestSupport::FilesBelow(m_Folder.Path());
    const Util::FileChange::Result result = change.Apply();
    EXPECT_TRUE(result.refused);
    EXPECT_EQ(result.reason, "Could not write the file " + At("Rooms/Old2.txt") +
                               ": It was changed since it was read (another program or game "
                               "saved it); it was left as it is.");
    EXPECT_EQ(TestSupport::FilesBelow(m_Folder.Path()), before);
  }
  // Saved by another program while the change waits after its look.
  const std::string go = m_Folder / "go";
  const CoreTest::ScopedEnvironment pause("EMBERHOLLOW_PAUSE_AFTER_CHECK", go.c_str());
  const auto before = TestSupport::FilesBelow(m_Folder.Path());
  std::thread other([&] {
    const auto deadline = std::chrono::steady_clock::now() + TestSupport::OutcomeDeadline();
    while (!fs::exists(go + ".paused") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    WriteFile(At("Rooms/Pit.txt"), "saved by another program\n");
    WriteFile(go, "");
  });
  const Util::FileChange::Result result = EveryKind().Apply();
  other.join();
  fs::remove(go);
  fs::remove(go + ".paused");
  EXPECT_FALSE(result.made);
  EXPECT_EQ(result.reason, changedSince + " Every file changed before it was put back as it was.");
  auto expected = before;
  expected[At("Rooms/Pit.txt")] = "saved by another program\n";
  EXPECT_EQ(TestSupport::FilesBelow(m_Folder.Path()), expected);
}

// Each text is made within the change's hooks (the file watcher's lock),
// after the files it settles; a text its maker refuses (a zero byte)
// refuses the whole change, with nothing written.
TEST_F(FileChangeTest, TextsAreMadeWithinTheHooksAndARefusedOneWritesNothing)
{
  struct Hooks : Util::ReplacementHooks
  {
    void BeforeReplacing(const std::string&) override { ++depth; }
    void AfterReplacing(const std::string&, bool) override { --depth; }
    int depth = 0;
  } hooks;
  const Util::HookInstallation<Util::ReplacementHooks> installed(hooks);
  int depthWhileMade = 0;
  Util::FileChange change = EveryKind();
  change.Write(At("Rooms/Made.txt"), [&] {
    depthWhileMade = hooks.depth;
    return Util::MadeText{"made\n", std::string()};
  });
  ASSERT_TRUE(change.Apply().made);
  EXPECT_GT(depthWhileMade, 0);
  EXPECT_EQ(hooks.depth, 0);
  EXPECT_EQ(ReadFile(At("Rooms/Made.txt")), "made\n");

  const auto before = TestSupport::FilesBelow(m_Folder.Path());
  Util::FileChange refused;
  refused.Write(At("Rooms/Arena.txt"), "Guard3\n");
  refused.Write(At("Rooms/Made.txt"), [] {
    return Util::MadeText{std::string(), "The file is not saved: a zero byte."};
  });
  const Util::FileChange::Result result = refused.Apply();
  EXPECT_TRUE(result.refused);
  EXPECT_EQ(result.reason, "The file is not saved: a zero byte.");
  EXPECT_EQ(TestSupport::FilesBelow(m_Folder.Path()), before);
}
