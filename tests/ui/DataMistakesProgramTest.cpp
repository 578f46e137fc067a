// Mistakes in the sample's interface archetypes and in script calls, in the
// running program: none of them ends the game under the answer a game
// without a display gets.
#include "UiTestSupport.h"

#include "support/TestFiles.h"

#include <string>

namespace
{
using TestSupport::CheckLine;

// Replaces the first `from` in the data file by `to`.
void Edit(const TestSupport::ProgramFolder& folder, const std::string& file,
          const std::string& from, const std::string& to)
{
  const std::string path = (folder.Data() / file).string();
  std::string text = TestSupport::ReadFile(path);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << file;
  text.replace(at, from.size(), to);
  TestSupport::WriteFile(path, text);
}

// Reproducer: a slider whose knob archetype is misspelt, and a Text whose
// archetype has no PivotTransform, were FATAL reports naming no file that
// ended every start with status 1; so were a script's SetCurrentRoom with a
// name of no room, and SetNextState with a name of no state did nothing
// without a word.
TEST(DataMistakesProgram, AMissingKnobArchetypeAndATextWithoutPivotLeaveTheGameRunning)
{
  const TestSupport::ProgramFolder folder("ui-data-mistakes");
  folder.CopySampleDataWith(TestSupport::kDebugScript, UiTest::kTestDir + "/DataMistakesDrive.lua");
  const std::string volume = "Archetypes/UI/Menu/MenuVolume.txt";
  const std::string title = "Archetypes/UI/HudTitle.txt";
  Edit(folder, volume, "knobName \"SliderKnob\"", "knobName \"SliderKnobb\"");
  Edit(folder, title, "PivotTransform \n{\n  scale { 420 40 }\n  position { 24 16 }\n}\n",
       "// no PivotTransform\n");

  TestSupport::ProgramOptions options;
  options.reportAnswer = ""; // the answer a user without a dialog gets
  const TestSupport::ProgramRun run = folder.Run(options);

  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("[FATAL]"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[ERROR] Slider: no archetype named \"SliderKnobb\" for the knob; the "
                            "slider is built without it.\nObject: MenuVolume\nFile: " +
                            (folder.Data() / volume).string() + "\nLine: 12\n"),
            std::string::npos)
    << run.output;
  EXPECT_NE(run.output.find("[ERROR] Text does not have a PivotTransform; the text is "
                            "not drawn.\nObject: HudTitle\nFile: " +
                            (folder.Data() / title).string() + "\nLine: 2\n"),
            std::string::npos)
    << run.output;
  // Both objects are there, and the game ran on to its own end.
  EXPECT_EQ(CheckLine(run.output, "check title"), "check title Emberhollow");
  EXPECT_EQ(CheckLine(run.output, "check volume"), "check volume true");
  EXPECT_EQ(CheckLine(run.output, "check frames"), "check frames 30");

  // The script caught both errors, which name the argument; nothing changed.
  EXPECT_EQ(CheckLine(run.output, "check room "),
            "check room false RoomManager.SetCurrentRoom: the room \"Arena \" doesn't exist! The "
            "current room stays.");
  EXPECT_EQ(CheckLine(run.output, "check room kept"), "check room kept true");
  EXPECT_EQ(CheckLine(run.output, "check state "),
            "check state false GameStateManager.SetNextState: there is no game state named "
            "\"Gameplay\"; the next state stays as it was. | Game states: \"EditorState\", "
            "\"GameplayState\", \"Level\"");
  EXPECT_EQ(CheckLine(run.output, "check state kept"), "check state kept true");
}
}
