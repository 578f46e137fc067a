// The editor in the running sample: F2 (replayed) takes "Level" into
// "EditorState", which brings back the Object Editor, Room Editor, Archetype
// and Random windows; "Play Level" goes on to "GameplayState", which plays
// the room the editor showed in the biome chosen there.  The presented frame
// shows the editor's windows where they first open and no stray "Debug"
// window, and the GUI's layout file is written to the application-data
// folder only.  Five rounds from the menu through the editor, play and the
// editor again leave the menu's level as it was; quitting without a display
// while the room holds unsaved changes ends the game and names the room.
// An object picked in one room is neither shown nor changed when the editor
// comes back on another (after play and N, or the menu and Enter), and the
// menu's particle systems do not follow the game into the editor.  No box
// that could end the game over a file: a room file read again while
// editing, and a Save onto a read-only room file, report without one; a
// report answered Abort asks first about the unsaved room.
#include "EditorFrames.h"

#include "editor/EditorLayout.h"
#include "support/CapturedFrame.h"
#include "support/EngineHelpers.h"
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/Replay.h"
#include "support/TestFiles.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace
{
namespace fs = std::filesystem;

constexpr std::uint8_t kF2 = 113;

TEST(EditorProgram, F2OpensTheEditorWindowsAndPlayLevelStartsPlay)
{
  TestSupport::ProgramFolder folder("editor-program");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            std::string(EMBERHOLLOW_TEST_DIR) + "/EditorDrive.lua");
  folder.WriteWindowedSettings();
  TestSupport::Replay replay;
  replay.Key(30, kF2, 3);
  replay.Write(folder.Work() / "editor.replay");

  TestSupport::ProgramOptions options = TestSupport::ProgramOptions::Capturing({70});
  options.arguments = "--playback=editor.replay";
  const TestSupport::ProgramRun run = folder.Run(options);
  const std::string& output = run.output;
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
  const auto editor = output.find("EditorState: editor open");
  const auto play = output.find("check play level asked");
  const auto gameplay = output.find("GameplayState: H hit");
  ASSERT_NE(editor, std::string::npos) << output;
  ASSERT_NE(play, std::string::npos) << output;
  ASSERT_NE(gameplay, std::string::npos) << output;
  EXPECT_LT(editor, play);
  EXPECT_LT(play, gameplay);
  EXPECT_NE(output.find("GameplayState: played 1, Arena, biome IceBlue"), std::string::npos)
    << output;
  EXPECT_NE(output.find("EditorState: editor closed"), std::string::npos) << output;

  // The windows' layout, in the application-data folder only.
  const std::string layout = TestSupport::ReadFile((folder.AppData() / "imgui.ini").string());
  EXPECT_NE(layout.find("[Window][Room Editor]"), std::string::npos) << layout;
  EXPECT_NE(layout.find("[Window][Object Editor]"), std::string::npos) << layout;
  EXPECT_FALSE(fs::exists(folder.Work() / "imgui.ini"));

  // The windows open where the layout of the first use puts them in the
  // game's window of 1024 x 576: their title bars (focused or not) are there.
  const TestSupport::CapturedFrame frame(folder.Frame(70));
  ASSERT_TRUE(frame.Loaded()) << output;
  for (const EditorLayout::Placement place : {&EditorLayout::RoomEditor, &EditorLayout::Archetype,
                                              &EditorLayout::ObjectEditor, &EditorLayout::Random})
  {
    const EditorLayout::Place window = place(1024.0f, 576.0f);
    EXPECT_TRUE(EditorTest::ShowsTitleBar(frame, window)) << window.x << ", " << window.y;
  }
}

// The kinds (names) of objects of each listing of the level space in the
// log ("[GameObjects] Level", then a line "[id] name" per object).  How many
// of a kind there are varies with the moment (the brazier's sparks come and
// go).
std::vector<std::set<std::string>> LevelListings(const std::string& log)
{
  std::vector<std::set<std::string>> listings;
  const std::string heading = "[GameObjects] Level\n";
  for (std::size_t at = log.find(heading); at != std::string::npos;
       at = log.find(heading, at + heading.size()))
  {
    std::set<std::string> names;
    std::istringstream lines(log.substr(at + heading.size()));
    std::string line;
    while (std::getline(lines, line) && !line.empty())
    {
      const std::size_t close = line.find("] ");
      if (line[0] == '[' && close != std::string::npos)
        names.insert(line.substr(close + 2));
    }
    listings.push_back(names);
  }
  return listings;
}

TEST(EditorProgram, FiveRoundsThroughTheEditorAndPlayLeaveTheMenuAsItWas)
{
  TestSupport::ProgramFolder folder("editor-cycle");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            std::string(EMBERHOLLOW_TEST_DIR) + "/EditorCycle.lua");
  folder.WriteWindowedSettings();
  const TestSupport::ProgramRun run = folder.Run(TestSupport::ProgramOptions());
  const std::string& output = run.output;
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
  EXPECT_EQ(TestSupport::Occurrences(output, "EditorState: editor open"), 10u) << output;
  EXPECT_EQ(TestSupport::Occurrences(output, "EditorState: editor closed"), 10u) << output;
  EXPECT_EQ(TestSupport::Occurrences(output, "GameplayState: played 1,"), 5u) << output;
  EXPECT_NE(output.find("check level listed 5"), std::string::npos) << output;

  // The menu's level holds what it held before the first visit: no room
  // object, wall, editor floor or preview of the editor's is left in it.
  const std::string log = TestSupport::ReadFile((folder.AppData() / "GameLog.log").string());
  const std::vector<std::set<std::string>> listings = LevelListings(log);
  ASSERT_EQ(listings.size(), 2u) << log;
  EXPECT_FALSE(listings[0].empty());
  EXPECT_EQ(listings[1], listings[0]);
}

TEST(EditorProgram, QuittingHeadlessWithAnUnsavedRoomEndsAndTheLogNamesTheRoom)
{
  TestSupport::ProgramFolder folder("editor-quit");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            std::string(EMBERHOLLOW_TEST_DIR) + "/EditorQuit.lua");
  const std::string arena = (folder.Data() / "Rooms" / "Arena.txt").string();
  const std::string stored = TestSupport::ReadFile(arena);
  const TestSupport::ProgramRun run = folder.Run(TestSupport::ProgramOptions());
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
  ASSERT_NE(run.output.find("check moved"), std::string::npos) << run.output;
  const std::string log = TestSupport::ReadFile((folder.AppData() / "GameLog.log").string());
  EXPECT_NE(log.find("[WARNING] The game ends without saving the changes of the room Arena."),
            std::string::npos)
    << log;
  EXPECT_EQ(TestSupport::ReadFile(arena), stored);
}

TEST(EditorProgram, AnObjectPickedInOneRoomIsNotShownNorChangedWhenTheEditorComesBackOnAnother)
{
  constexpr std::uint8_t kN = 78;
  constexpr std::uint8_t kEnter = 13;
  TestSupport::ProgramFolder folder("editor-rooms");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            std::string(EMBERHOLLOW_TEST_DIR) + "/EditorRoomChange.lua");
  folder.WriteWindowedSettings();
  const std::string arena = (folder.Data() / "Rooms" / "Arena.txt").string();
  const std::string stored = TestSupport::ReadFile(arena);
  TestSupport::Replay replay;
  replay.Key(30, kF2, 3);     // the menu -> the editor
  replay.Key(120, kN, 3);     // play (after "Play Level") -> the next room
  replay.Key(150, kF2, 3);    // play -> the editor
  replay.Key(210, kF2, 3);    // the editor -> the menu
  replay.Key(240, kEnter, 3); // the menu -> play, in a room it picks
  replay.Key(270, kF2, 3);    // play -> the editor
  replay.Write(folder.Work() / "rooms.replay");

  TestSupport::ProgramOptions options;
  options.arguments = "--playback=rooms.replay";
  const TestSupport::ProgramRun run = folder.Run(options);
  const std::string& output = run.output;
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
  // Entered from the menu, the editor's level holds none of the menu's
  // sparks, embers or trail, nor after another room is loaded.
  EXPECT_NE(output.find("check particles from the menu 0 in EditorState"), std::string::npos)
    << TestSupport::CheckLines(output);
  EXPECT_NE(output.find("check particles after load 0"), std::string::npos)
    << TestSupport::CheckLines(output);
  EXPECT_EQ(TestSupport::Occurrences(output, "check picked Guard in Arena"), 2u)
    << TestSupport::CheckLines(output);
  // Back in the editor on another room, nothing of Arena is shown.
  for (const char* round : {"check round 1 in EditorState on ", "check round 2 in EditorState on "})
  {
    const std::string line = TestSupport::CheckLine(output, round);
    ASSERT_FALSE(line.empty()) << TestSupport::CheckLines(output);
    EXPECT_EQ(line.find(" on Arena "), std::string::npos) << line;
    EXPECT_NE(line.find(" shows nothing"), std::string::npos) << line;
  }
  // Arena holds nothing unsaved at the end, and its file is as it was.
  const std::string log = TestSupport::ReadFile((folder.AppData() / "GameLog.log").string());
  const std::size_t unsaved = log.find("without saving the changes of");
  if (unsaved != std::string::npos)
  {
    EXPECT_EQ(log.substr(unsaved, log.find('\n', unsaved) - unsaved).find("Arena"),
              std::string::npos)
      << log;
  }
  EXPECT_EQ(TestSupport::ReadFile(arena), stored);
}
}

// Reproducer: a room file changed on disk while the editor edits, holding
// an object whose name no archetype can have, was read again with an ERROR
// box, whose Abort ended the game at once and lost the unsaved change of
// another room.  The report goes to the log (and the Room Editor) without a
// box: answered Abort had it been asked, the game goes on, and its end
// names the room not saved.
TEST(EditorProgram, ARoomFileReadAgainWhileEditingReportsWithoutABox)
{
  TestSupport::ProgramFolder folder("editor-read-again");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            std::string(EMBERHOLLOW_TEST_DIR) + "/EditorUnsavedDrive.lua");
  const fs::path log = folder.AppData() / "GameLog.log";
  TestSupport::ProgramOptions options;
  options.reportAnswer = "abort";
  options.environment = "EH_WAY=read EH_LOG='" + log.string() + "' EH_CORRIDOR='" +
                        (folder.Data() / "Rooms" / "Corridor.txt").string() + "' " +
                        TestSupport::GuardCommand();
  const TestSupport::ProgramRun run = folder.Run(options);

  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("check Corridor read again"), std::string::npos)
    << TestSupport::CheckLines(run.output);
  const std::string text = TestSupport::ReadFile(log.string());
  EXPECT_NE(text.find("[ERROR] An object of the room has a name that no archetype can have"),
            std::string::npos)
    << text;
  EXPECT_NE(text.find("[WARNING] The game ends without saving the changes of the room Arena."),
            std::string::npos)
    << text;
}

// A report answered Abort while a room holds unsaved changes asks first
// whether to save them (answered here by EMBERHOLLOW_UNSAVED_ANSWER, as a
// box's answers are in tests): "save" writes the room before the game ends,
// "discard" (or no one to ask) ends it without, and the log names the room.
TEST(EditorProgram, AnAbortWithAnUnsavedRoomAsksToSaveItFirst)
{
  for (const std::string answer : {"save", "discard", ""})
  {
    SCOPED_TRACE(answer);
    TestSupport::ProgramFolder folder("editor-abort-" + answer);
    folder.KeepAfterFailure();
    folder.CopySampleDataWith(TestSupport::kDebugScript,
                              std::string(EMBERHOLLOW_TEST_DIR) + "/EditorUnsavedDrive.lua");
    const std::string arena = (folder.Data() / "Rooms" / "Arena.txt").string();
    const std::string stored = TestSupport::ReadFile(arena);
    TestSupport::ProgramOptions options;
    options.reportAnswer = "abort";
    options.environment = "EH_WAY=abort " +
                          (answer.empty() ? "" : "EMBERHOLLOW_UNSAVED_ANSWER=" + answer + " ") +
                          TestSupport::GuardCommand();
    const TestSupport::ProgramRun run = folder.Run(options);

    EXPECT_EQ(run.status, EXIT_FAILURE) << run.output;
    EXPECT_NE(run.output.find("check moved in Arena"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("check the game went on"), std::string::npos) << run.output;
    const std::string log = TestSupport::ReadFile((folder.AppData() / "GameLog.log").string());
    if (answer == "save")
    {
      EXPECT_NE(TestSupport::ReadFile(arena), stored);
      EXPECT_EQ(log.find("without saving"), std::string::npos) << log;
    }
    else
    {
      EXPECT_EQ(TestSupport::ReadFile(arena), stored);
      EXPECT_NE(log.find("[WARNING] The game ends without saving the changes of the room Arena."),
                std::string::npos)
        << log;
    }
  }
}

// Reproducer: "Save" of a room whose file is read-only raised an ERROR box,
// whose Abort ended the game and lost the unsaved change of another room.
// The refusal goes to the log and under the button, no box is asked
// (answered Abort had it been), and the game's end still names both rooms
// not saved.  The Room Editor stands where "imgui.ini" pins it, so that the
// replay presses its "Save".
TEST(EditorProgram, ASaveOntoAReadOnlyRoomFileIsSaidWithoutABoxAndTheOtherRoomsStayUnsaved)
{
  TestSupport::ProgramFolder folder("editor-read-only-save");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            std::string(EMBERHOLLOW_TEST_DIR) + "/EditorUnsavedDrive.lua");
  folder.WriteWindowedSettings();
  std::ofstream(folder.AppData() / "imgui.ini")
    << "[Window][Room Editor]\nPos=20,6\nSize=300,564\nCollapsed=0\n";
  const std::string arena = (folder.Data() / "Rooms" / "Arena.txt").string();
  const std::string stored = TestSupport::ReadFile(arena);
  ASSERT_EQ(::chmod(arena.c_str(), 0444), 0);
  TestSupport::Replay replay;
  replay.Click(60, 245, 134);
  replay.Write(folder.Work() / "save.replay");

  TestSupport::ProgramOptions options = TestSupport::ProgramOptions::Capturing({70});
  options.reportAnswer = "abort";
  options.environment = "EH_WAY=save " + TestSupport::GuardCommand();
  options.arguments = "--playback=save.replay";
  const TestSupport::ProgramRun run = folder.Run(options);

  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("check quits after the save"), std::string::npos)
    << TestSupport::CheckLines(run.output);
  const std::string log = TestSupport::ReadFile((folder.AppData() / "GameLog.log").string());
  EXPECT_NE(log.find("[ERROR] Could not write the file " + arena +
                     ": The file is read-only; it was left as it was before."),
            std::string::npos)
    << log;
  EXPECT_NE(
    log.find("[WARNING] The game ends without saving the changes of the rooms Arena, Entrance."),
    std::string::npos)
    << log;
  EXPECT_EQ(TestSupport::ReadFile(arena), stored);
}
