// Objects a room keeps of an archetype that is gone, in the running sample:
// the archetype Lantern is missing at the start (the rooms that use it keep
// its objects), the file of the room BossLair is removed outside the game,
// then Lantern's file is put back and its objects come back.  BossLair still
// counts as unsaved at the end, and the game's end names it (no one can be
// asked without a display); its objects coming back used to make it count
// as saved, and it was lost at the next start.
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(KeptObjects, ARoomWhoseFileIsGoneStaysUnsavedAfterItsKeptObjectsComeBack)
{
  namespace fs = std::filesystem;
  TestSupport::ProgramFolder folder("kept-objects");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            fs::path(EMBERHOLLOW_TEST_DIR) / "KeptObjectsDrive.lua");
  const fs::path lantern = folder.Root() / "Lantern.txt";
  fs::rename(folder.Data() / "Archetypes" / "Props" / "Lantern.txt", lantern);
  const fs::path bossLair = folder.Data() / "Rooms" / "BossLair.txt";
  const fs::path log = folder.AppData() / "GameLog.log";

  TestSupport::ProgramOptions options;
  options.environment = "EH_ROOM_FILE='" + bossLair.string() + "' EH_LANTERN_SOURCE='" +
                        lantern.string() + "' EH_LANTERN='" +
                        (folder.Data() / "Archetypes" / "Lantern.txt").string() + "' EH_LOG='" +
                        log.string() + "' " + TestSupport::GuardCommand();
  const TestSupport::ProgramRun run = folder.Run(options);

  EXPECT_EQ(run.status, 0) << run.output;
  ASSERT_NE(run.output.find("check Lantern came back"), std::string::npos)
    << TestSupport::CheckLines(run.output);
  const std::string text = TestSupport::ReadFile(log.string());
  EXPECT_NE(text.find("[WARNING] The game ends without saving the changes of the room BossLair."),
            std::string::npos)
    << text;
}
