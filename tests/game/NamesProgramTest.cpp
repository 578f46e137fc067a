// Names the game meets on disk, headless: rooms whose file names a typed
// name may not have ("Pit, Crossing", "De lta") are read and played, and
// their names go quoted into the play-test statistics; an archetype file and
// a room file whose names are not UTF-8 (Latin-1, as files copied from
// another system have) are one ERROR each that names them escaped; and a
// preset of such a name, shown in the Random window's "Preset Name" field,
// is typed over with Ctrl+A as a person would, which ended the game at the
// GUI's assertion.
#include "support/EngineHelpers.h"
#include "support/ProgramFolder.h"
#include "support/Replay.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

constexpr std::uint8_t kF2 = 113;
constexpr std::uint8_t kCtrl = 17;
constexpr std::uint8_t kA = 'A';

// The Random window and the question where "imgui.ini" pins them: the
// window's "Preset Name" field is its second row, its buttons ("New",
// "Save", ...) the third.
constexpr char kLayout[] = "[Window][Random]\nPos=700,426\nSize=314,140\nCollapsed=0\n\n"
                           "[Window][Are you sure?]\nPos=330,460\nSize=360,80\nCollapsed=0\n";
constexpr int kPresetNameX = 800;
constexpr int kPresetNameY = 485;
constexpr int kButtonsY = 508;
constexpr int kNewX = 722;
constexpr int kSaveX = 763;
constexpr int kYesX = 351;
constexpr int kYesY = 513;

std::string ReadText(const fs::path& path)
{
  return TestSupport::ReadFile(path.string());
}
}

TEST(NamesProgram, RoomsOfAnyFileNamePlayAndANameThatIsNotUtf8EndsNothing)
{
  TestSupport::ProgramFolder folder("names");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            fs::path(EMBERHOLLOW_TEST_DIR) / "NamesDrive.lua");
  folder.WriteWindowedSettings();
  std::ofstream(folder.AppData() / "imgui.ini") << kLayout;
  const fs::path rooms = folder.Data() / "Rooms";
  fs::rename(rooms / "PitCrossing.txt", rooms / "Pit, Crossing.txt");
  fs::rename(rooms / "Corridor.txt", rooms / "De lta.txt");
  const std::string latin1 = "Caf\xE9";
  fs::copy_file(rooms / "Arena.txt", rooms / (latin1 + ".txt"));
  const fs::path archetypes = folder.Data() / "Archetypes";
  std::ofstream(archetypes / (latin1 + ".txt")) << "Transform\n{\n}\n";
  // The first preset of the file is the one the window shows first.
  const fs::path presets = folder.Data() / "RandomPresets.txt";
  const std::string presetsText = ReadText(presets);
  std::ofstream(presets, std::ios::binary | std::ios::trunc) << latin1 << " \n{\n}\n"
                                                             << presetsText;

  // F2 opens the editor from play; a click into "Preset Name", Ctrl+A and
  // a letter typed over the name; "New" and "Yes" make a preset of that
  // name, and "Save" writes the presets.
  TestSupport::Replay replay;
  replay.Key(40, kF2);
  replay.Click(80, kPresetNameX, kPresetNameY);
  replay.Key(90, kCtrl, 6);
  replay.Key(92, kA);
  replay.Type(100, u'x');
  replay.Click(105, kNewX, kButtonsY);
  replay.Click(115, kYesX, kYesY);
  replay.Click(125, kSaveX, kButtonsY);
  replay.Write(folder.Work() / "names.replay");

  TestSupport::ProgramOptions options;
  options.arguments = "--playback=names.replay";
  const TestSupport::ProgramRun run = folder.Run(options);
  const std::string& output = run.output;
  EXPECT_EQ(run.status, 0) << output;
  EXPECT_NE(output.find("check frames 140"), std::string::npos) << output;

  // Both rooms were read and the first was played.
  EXPECT_NE(output.find("check room Pit, Crossing true"), std::string::npos) << output;
  EXPECT_NE(output.find("check room De lta true"), std::string::npos) << output;
  EXPECT_NE(output.find("GameplayState: played 1, Pit, Crossing, biome "), std::string::npos)
    << output;
  const std::string stats = ReadText(folder.AppData() / "Playtest.csv");
  EXPECT_NE(stats.find(",\"Pit, Crossing "), std::string::npos) << stats;

  // The files whose names are not UTF-8: one ERROR each, the name escaped.
  const std::string log = ReadText(folder.AppData() / "GameLog.log");
  EXPECT_NE(log.find("[ERROR] The archetype file is left out: no archetype can have its name, "
                     "Caf\\xE9."),
            std::string::npos)
    << log;
  EXPECT_NE(log.find("[ERROR] The room file is left out: its name is not UTF-8 text"),
            std::string::npos)
    << log;
  EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), 2u) << log;
  EXPECT_EQ(log.find("[FATAL]"), std::string::npos) << log;
  // The name typed made a preset, saved beside the one of the odd name.
  const std::string saved = ReadText(presets);
  EXPECT_NE(saved.find("\nx \n{\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find(latin1 + " \n{\n}\n"), std::string::npos) << saved;
}
