// A settings file with a bad value or entries of another build does not stop
// the game: it starts (under the default report answer) and keeps them.
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

TEST(SettingsProgram, ABadSettingIsAWarningAndEveryStartReachesTheFirstGameState)
{
  const TestSupport::ProgramFolder home("settings-program");
  std::filesystem::create_directories(home.AppData());
  std::ofstream(home.AppData() / "Settings.txt")
    << "{\n  MusicVolume loud\n  Fullscreen false\n  Resolution 0\n  UseWindowSize true\n"
       "  KeyBindings { Jump Space }\n}\n";
  home.CopySampleDataWith(TestSupport::kLevelState,
                          std::string(EMBERHOLLOW_TEST_DIR) + "/SettingsLevel.lua");
  TestSupport::ProgramOptions options;
  options.reportAnswer = ""; // FATAL reports would end the game
  for (int start = 1; start <= 2; ++start)
  {
    SCOPED_TRACE(start);
    const TestSupport::ProgramRun run = home.Run(options);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("check level reached"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[FATAL]"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("The setting MusicVolume has a value that cannot be read") !=
                std::string::npos,
              start == 1)
      << run.output;
    std::ostringstream settings;
    settings << std::ifstream(home.AppData() / "Settings.txt").rdbuf();
    EXPECT_NE(settings.str().find("\n  MusicVolume 0.4\n"), std::string::npos) << settings.str();
    EXPECT_NE(settings.str().find("\n  KeyBindings { Jump Space }\n"), std::string::npos)
      << settings.str();
  }
}
