// A named pipe, a socket, a folder or a link to a device in the place of a
// file the game reads or writes, in a whole run of the sample: started,
// played and quit.  Nothing holds the start, a frame or the end (the named
// pipe in the place of the settings held the start in their backup, in the
// place of the font or a sound the start inside the library, in the place
// of the play-test statistics the end of play in their append); each is
// named with its kind, once, and left as it was (a link to a device was
// copied without end or replaced by a regular file).  Five runs give every
// file every kind.
#include "input/InputRecorder.h"
#include "support/EngineHelpers.h"
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/SpecialFile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using TestSupport::SpecialKind;

// A file of the run: where it lies and how its report begins (the words
// before the file's name are the writer's or reader's own; the report
// holds the name and, after it, what stands there).
struct GameFile
{
  const char* name;
  // Below the application-data folder, else below the data folder.
  bool appData;
  const char* path;
};

const GameFile kFiles[] = {
  {"settings", true, "Settings.txt"},
  {"play-test statistics", true, "Playtest.csv"},
  {"editor layout", true, "imgui.ini"},
  {"log", true, "GameLog.log"},
  {"room file", false, "Rooms/Pillars.txt"},
  {"archetype file", false, "Archetypes/Props/Lantern.txt"},
  {"random presets", false, "RandomPresets.txt"},
  {"font", false, "Fonts/DejaVuSans.ttf"},
  {"texture", false, "3DTextures/RuneBlock.png"},
  {"sound", false, "Banks/Sounds/Hit.wav"},
};

// The lines of the output that hold every one of the parts.
std::size_t LinesWith(const std::string& output, const std::vector<std::string>& parts)
{
  std::istringstream lines(output);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line);)
  {
    bool all = true;
    for (const std::string& part : parts)
      all = all && line.find(part) != std::string::npos;
    count += all ? 1 : 0;
  }
  return count;
}

class SpecialFilesInPlay : public ::testing::TestWithParam<int>
{
};
}

TEST_P(SpecialFilesInPlay, NeverHoldTheGameAndAreNamedOnceWithTheirKindAndLeftAsTheyWere)
{
  const int run = GetParam();
  TestSupport::ProgramFolder folder("special-files-" + std::to_string(run));
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            fs::path(EMBERHOLLOW_TEST_DIR) / "WaysOutDrive.lua");
  folder.WriteWindowedSettings();
  std::vector<std::unique_ptr<TestSupport::SpecialFile>> specials;
  constexpr std::size_t kKinds = std::size(TestSupport::kSpecialKinds);
  for (std::size_t i = 0; i < std::size(kFiles); ++i)
  {
    const GameFile& file = kFiles[i];
    const fs::path path = (file.appData ? folder.AppData() : folder.Data()) / file.path;
    specials.push_back(std::make_unique<TestSupport::SpecialFile>(
      path.string(), TestSupport::kSpecialKinds[(i + static_cast<std::size_t>(run)) % kKinds]));
    ASSERT_TRUE(specials.back()->Made()) << file.name << ": " << specials.back()->Description();
  }

  TestSupport::ProgramOptions options;
  // The guard ends a game held anywhere, which fails the test.
  options.environment = "EH_WAY_OUT=quit " + TestSupport::GuardCommand();
  const TestSupport::ProgramRun result = folder.Run(options);

  EXPECT_EQ(result.status, 0) << result.output;
  for (std::size_t i = 0; i < std::size(kFiles); ++i)
  {
    const GameFile& file = kFiles[i];
    const TestSupport::SpecialFile& special = *specials[i];
    SCOPED_TRACE(std::string(file.name) + ": " + special.Description());
    // The name as the report gives it ends the path: the font's is made
    // absolute, the data folder's may be written with "..".
    const std::string name = fs::path(file.path).filename().string();
    EXPECT_EQ(LinesWith(result.output, {"/" + name, special.Reason()}), 1u) << result.output;
    std::string changed;
    EXPECT_TRUE(special.Untouched(&changed)) << changed;
    EXPECT_TRUE(TestSupport::BackupsOf(special.Path()).empty());
  }
  std::error_code error;
  EXPECT_TRUE(fs::is_empty(folder.AppData() / "MiniDumps", error));
}

INSTANTIATE_TEST_SUITE_P(EveryKindInEveryPlace, SpecialFilesInPlay,
                         ::testing::Range(0,
                                          static_cast<int>(std::size(TestSupport::kSpecialKinds))));

// The editor's layout was written last of all, after the log had closed:
// a layout that could not be written (here a link that leads nowhere took
// its file's place in play) was said nowhere, neither in the log nor on
// standard output.  The shutdown writes it while the log still takes
// entries, so the report is in both, once; the link is left as it was.
TEST(LastWrites, ALayoutThatCannotBeWrittenAtTheEndIsReportedInTheLog)
{
  TestSupport::ProgramFolder folder("layout-at-the-end");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            fs::path(EMBERHOLLOW_TEST_DIR) / "WaysOutDrive.lua");
  folder.WriteWindowedSettings();
  TestSupport::ProgramOptions options;
  options.environment = "EH_WAY_OUT=quit EH_BREAK_LAYOUT=1 " + TestSupport::GuardCommand();
  const TestSupport::ProgramRun result = folder.Run(options);

  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(TestSupport::CheckLine(result.output, "check layout file broken"),
            "check layout file broken")
    << result.output;
  const fs::path layout = folder.AppData() / "imgui.ini";
  const std::string report = "[WARNING] The editor's layout file " + layout.string() +
                             " could not be written (A broken link, not a regular file); the file "
                             "before it is left as it was.";
  EXPECT_EQ(TestSupport::Occurrences(result.output, report), 1u) << result.output;
  const std::string log = TestSupport::ReadFile((folder.AppData() / "GameLog.log").string());
  EXPECT_EQ(TestSupport::Occurrences(log, report), 1u) << log;
  std::error_code error;
  EXPECT_EQ(fs::read_symlink(layout, error), "nowhere/imgui.ini");
  EXPECT_FALSE(fs::exists(folder.AppData() / "nowhere", error));
}

// A link in the place of a file the game keeps for itself, leading to a
// person's file elsewhere, was written through: the marks of settled notes
// replaced that file with their lines at a start that said a note once, the
// log and a recording emptied it, the settings and the editor's layout
// replaced its text.  In a whole run of the sample that writes each of them
// (a note said once, the settings written at the start and again after a
// volume changed in play, the layout at the end, a recording), each file a
// link leads to keeps its text, and each link is named once; the marks
// replace their link by a file of their own, the others leave it as it is.
TEST(OwnFilesInPlay, ALinkInThePlaceOfAFileOfTheGamesOwnIsNeverWrittenThrough)
{
  TestSupport::ProgramFolder folder("own-file-links");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            fs::path(EMBERHOLLOW_TEST_DIR) / "WaysOutDrive.lua");
  folder.WriteWindowedSettings();
  fs::create_directories(folder.Work());
  const fs::path elsewhere = folder.Root() / "elsewhere";
  fs::create_directories(elsewhere);
  const fs::path settings = folder.AppData() / "Settings.txt";
  const fs::path layout = folder.AppData() / "imgui.ini";
  const fs::path log = folder.AppData() / "GameLog.log";
  const fs::path marks = folder.AppData() / "SettledRewrites.txt";
  const fs::path replay = folder.Work() / "run.replay";
  const fs::path note = folder.AppData() / "Rewrites" / "Change-2-0.txt";
  TestSupport::WriteFile(note.string(), "not a whole note\n");
  const struct
  {
    fs::path link;
    // Its target's text: the settings are read through their link.
    std::string text;
    // What names the link, once.
    std::string said;
    bool linkReplaced;
  } cases[] = {
    {settings, TestSupport::ReadFile(settings.string()),
     "[WARNING] The settings file " + settings.string() +
       " is not written: A link, not a regular file (it leads to " +
       (elsewhere / "Settings.txt").string() +
       "); the settings are read from it, and it is left as it is for the whole run.",
     false},
    {layout, "[Window][Room Editor]\nPos=1,2\n",
     "[WARNING] The editor's layout file " + layout.string() +
       " could not be written (A link, not a regular file); the file before it is left as it "
       "was.",
     false},
    {log, "a person's own log\n",
     "The log file " + log.string() +
       " cannot be written (A link, not a regular file); its entries still go to standard "
       "output.",
     false},
    {marks, "a person's own text\n",
     "[WARNING] The file " + marks.string() + " of the marks of settled notes was a link to " +
       (elsewhere / "SettledRewrites.txt").string() + ";",
     true},
    {replay, "a person's own recording\n",
     "[WARNING] The replay " + replay.string() +
       " is a link, which the game never records through (the file it leads to is left as it "
       "is); this game records into " +
       (folder.Work() / "run-2.replay").string() + ".",
     false},
  };
  for (const auto& c : cases)
  {
    const fs::path target = elsewhere / c.link.filename();
    TestSupport::WriteFile(target.string(), c.text);
    fs::remove(c.link);
    fs::create_symlink(target, c.link);
  }

  TestSupport::ProgramOptions options;
  options.environment = "EH_WAY_OUT=quit " + TestSupport::GuardCommand();
  options.arguments = "--record=run.replay";
  const TestSupport::ProgramRun result = folder.Run(options);

  EXPECT_EQ(result.status, 0) << result.output;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.link.string());
    const fs::path target = elsewhere / c.link.filename();
    // Compared whole without printing it: a recording written over it
    // would be tens of kilobytes.
    EXPECT_TRUE(TestSupport::ReadFile(target.string()) == c.text);
    EXPECT_EQ(TestSupport::Occurrences(result.output, c.said), 1u) << result.output;
    std::error_code error;
    if (c.linkReplaced)
    {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.link, error)));
    }
    else
    {
      EXPECT_EQ(fs::read_symlink(c.link, error), target);
    }
    EXPECT_TRUE(TestSupport::BackupsOf(c.link.string()).empty());
  }
  // The note is marked as said, in the marks' own file.
  EXPECT_NE(TestSupport::ReadFile(marks.string()).find(note.string()), std::string::npos);
  EXPECT_EQ(fs::file_size(folder.Work() / "run-2.replay") % InputRecorder::kBlockSize, 0u);
}
