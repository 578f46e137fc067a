// Enumeration values that name nothing, in the running game: a misspelt
// value in an archetype file and a misspelt name asked of "Enum" by a script
// do not stop the start under the default report answer.
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

// Reproducer: "LightType::Pointt" in an archetype (or the English spelling
// "TextHorizontalAlignment", where the engine's enumeration is spelt
// "Allignment") was a FATAL report without file or line that ended every
// start with status 1, and Enum.GetValue of a misspelt name ended the game
// the same way.
TEST(EnumProgram, AMisspeltValueInAnArchetypeAndInAScriptLeaveTheGameRunning)
{
  const TestSupport::ProgramFolder home("enum-program");
  home.CopySampleDataWith(TestSupport::kLevelState,
                          std::string(EMBERHOLLOW_TEST_DIR) + "/EnumLevel.lua");
  const struct
  {
    const char* file;
    const char* from;
    const char* to;
    const char* line;
  } misspelt[] = {
    {"Archetypes/Props/Lantern.txt", "LightType LightType::Point\n",
     "LightType LightType::Pointt\n", "27"},
    {"Archetypes/UI/HudTitle.txt", "TextHorizontalAllignment::Left",
     "TextHorizontalAlignment::Left", "8"},
  };
  for (const auto& m : misspelt)
  {
    const std::string path = (home.Data() / m.file).string();
    std::string text = TestSupport::ReadFile(path);
    const std::size_t at = text.find(m.from);
    ASSERT_NE(at, std::string::npos) << m.file;
    text.replace(at, std::string(m.from).size(), m.to);
    TestSupport::WriteFile(path, text);
  }

  TestSupport::ProgramOptions options;
  options.reportAnswer = ""; // the answer a user without a dialog gets
  const TestSupport::ProgramRun run = home.Run(options);

  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("[FATAL]"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[ERROR] Enum can not be found!\nEnum Type: LightType\nName: "
                            "LightType::Pointt\nThe entry keeps its value.\nFile: " +
                            (home.Data() / misspelt[0].file).string() + "\nLine: 27\n"),
            std::string::npos)
    << run.output;
  // The entry's enumeration is the engine's; the word is the English spelling.
  EXPECT_NE(run.output.find("Enum can not be found!\nEnum Type: TextHorizontalAllignment\n"
                            "Name: TextHorizontalAlignment::Left\nThe entry keeps its value.\n"
                            "File: " +
                            (home.Data() / misspelt[1].file).string() + "\nLine: 8\n"),
            std::string::npos)
    << run.output;
  // The entry kept its default (no light), and the script caught its error.
  EXPECT_NE(run.output.find("check lantern light 0\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("check enum false Enum can not be found! | Enum Type: LightType | "
                            "Name: LightType::Pointt\n"),
            std::string::npos)
    << run.output;
}
