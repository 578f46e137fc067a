// The sample game end to end, headless: a copy of the sample data played by a
// replayed keyboard and mouse through eight rooms and the editor.  The player
// walks, the rooms follow the room manager's rules (a boss at the sixth, no
// room again within three, biomes of their main biome), the theme plays and
// starts over, the room is drawn with more than one shade, and the play-test
// statistics gain one block of eight rooms.  F2 then opens the editor, whose
// windows stand where "imgui.ini" pins them: a room is loaded, painted,
// undone, painted again, an object placed, deleted and brought back, and the
// room saved.  A second run loads the saved room as it was left and shows the
// floor, wall tops and pits apart in the darkest and brightest biome and the
// brazier's sparks outshining what lies around them.
#include "support/CapturedFrame.h"
#include "support/ProgramFolder.h"
#include "support/Replay.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr std::uint8_t kW = 'W';
constexpr std::uint8_t kD = 'D';
constexpr std::uint8_t kN = 'N';
constexpr std::uint8_t kZ = 'Z';
constexpr std::uint8_t kF2 = 113;
constexpr std::uint8_t kShift = 16;
constexpr std::uint8_t kCtrl = 17;
constexpr std::uint8_t kDelete = 46;

// The frame of the replayed F2 that opens the editor from play (as in
// GameDrive.lua).
constexpr unsigned kEditorFrame = 265;

using TestSupport::Replay;

// Where the editor's windows stand: "imgui.ini" pins the Room Editor at
// (20, 6), away from where it opens on a first visit (10, 10), the other
// windows along the right edge and the question "Are you sure?" below the
// view, which keeps the middle of the window free for the room.
constexpr char kPinnedLayout[] = R"([Window][Room Editor]
Pos=20,6
Size=300,564
Collapsed=0

[Window][Object Editor]
Pos=700,6
Size=314,250
Collapsed=0

[Window][Archetype]
Pos=700,266
Size=314,150
Collapsed=0

[Window][Random]
Pos=700,426
Size=314,140
Collapsed=0

[Window][Are you sure?]
Pos=330,460
Size=360,80
Collapsed=0
)";

// The editor's steps from F2 on, at the controls of the pinned Room Editor
// (1024 x 576): the room "Entrance" is chosen in "Rooms" (the list scrolled
// to its top first) and loaded, whole in the view; "Editor Mode" becomes
// Floor, a right click takes the brush to pits and two strokes paint cells
// of the middle rows, Ctrl+Z undoing the first; back in Object mode a
// Shift+click copies the guard in the south-east and drags the copy north,
// Delete and "Yes" delete it, Ctrl+Z brings it back, and "Save" writes the
// room.
void AddEditorSteps(Replay& replay)
{
  const unsigned e = kEditorFrame;
  replay.Key(e, kF2);
  replay.Click(e + 20, 120, 42);
  replay.MoveMouse(e + 28, 120, 100);
  replay.Buttons(e + 30, FrameRecord::kWheelUp);
  replay.Click(e + 34, 120, 117);
  replay.Click(e + 42, 60, 88);
  replay.Click(e + 52, 120, 269);
  replay.Click(e + 60, 120, 292);
  replay.MoveMouse(e + 70, 500, 300);
  replay.Buttons(e + 72, FrameRecord::kRightDown);
  replay.Buttons(e + 74, FrameRecord::kRightUp);
  replay.Drag(e + 80, {{460, 300}, {500, 300}, {540, 300}, {560, 300}});
  replay.Key(e + 100, kCtrl, 6);
  replay.Key(e + 102, kZ);
  replay.Drag(e + 110, {{460, 330}, {500, 330}, {540, 330}});
  replay.Click(e + 130, 120, 269);
  replay.Click(e + 138, 120, 310);
  replay.Key(e + 150, kShift, 10);
  replay.Drag(e + 150, {{578, 345}, {578, 300}, {578, 260}});
  replay.Key(e + 170, kDelete);
  replay.Click(e + 178, 351, 513);
  replay.Key(e + 188, kCtrl, 6);
  replay.Key(e + 190, kZ);
  replay.Click(e + 200, 245, 134);
}

struct PlayedRoom
{
  std::string name;
  bool boss;
  std::string biome;
};

// The "GameplayState: played n, Name[ (boss)], biome B" lines, in order.
std::vector<PlayedRoom> PlayedRooms(const std::string& output)
{
  std::vector<PlayedRoom> rooms;
  const std::regex line(R"(GameplayState: played (\d+), (\w+)( \(boss\))?, biome (\w+))");
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
       it != std::sregex_iterator(); ++it)
    rooms.push_back({(*it)[2].str(), (*it)[3].matched, (*it)[4].str()});
  return rooms;
}

std::vector<float> ReadMix(const fs::path& path, int& rate)
{
  std::vector<float> mix;
  SF_INFO info{};
  if (SNDFILE* file = sf_open(path.string().c_str(), SFM_READ, &info))
  {
    mix.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, mix.data(), info.frames);
    sf_close(file);
  }
  rate = info.samplerate;
  return mix;
}

std::string ReadText(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The "check room <step> <name> <rows> objects <n>" lines of the editor's
// steps: the room's name and its text by step.
std::map<std::string, std::string> EditorSteps(const std::string& output)
{
  std::map<std::string, std::string> steps;
  const std::regex line(R"(check room (\w+) (.*))");
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
       it != std::sregex_iterator(); ++it)
    steps[(*it)[1].str()] = (*it)[2].str();
  return steps;
}

// The number of placed objects in a room text ("... objects <n>").
int ObjectCount(const std::string& roomText)
{
  const std::size_t at = roomText.rfind("objects ");
  return at == std::string::npos ? -1 : std::stoi(roomText.substr(at + 8));
}

// The frames (per channel) at which the mix first rises to `level` and at
// which it rises to it again, at least `gap` frames later; -1 when it does
// not.
std::pair<long, long> TwoOnsets(const std::vector<float>& mix, float level, long gap)
{
  long first = -1;
  for (std::size_t i = 0; i < mix.size(); ++i)
  {
    const long frame = static_cast<long>(i / 2);
    if (std::fabs(mix[i]) < level)
      continue;
    if (first < 0)
      first = frame;
    else if (frame >= first + gap)
      return {first, frame};
  }
  return {first, -1};
}

// The median of R + G + B over the 5 x 5 pixels around (x, y): the few bright
// pixels of an ember drifting over the patch do not move the surface's shade.
int Shade(const TestSupport::CapturedFrame& frame, int x, int y)
{
  std::vector<int> sums;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
    {
      const TestSupport::Rgba p = frame.Pixel(x + dx, y + dy);
      sums.push_back(p.r + p.g + p.b);
    }
  std::nth_element(sums.begin(), sums.begin() + sums.size() / 2, sums.end());
  return sums[sums.size() / 2];
}

bool Near(const TestSupport::Rgba& pixel, int r, int g, int b)
{
  return std::abs(pixel.r - r) <= 4 && std::abs(pixel.g - g) <= 4 && std::abs(pixel.b - b) <= 4;
}

TEST(WholeGame, TheSamplePlaysThroughEightRoomsAndTheEditor)
{
  TestSupport::ProgramFolder folder("whole-game");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            fs::path(EMBERHOLLOW_TEST_DIR) / "GameDrive.lua");
  folder.WriteWindowedSettings();
  std::ofstream(folder.AppData() / "imgui.ini") << kPinnedLayout;
  const fs::path savedRoom = folder.Data() / "Rooms" / "Entrance.txt";
  const std::string sampleRoom = ReadText(savedRoom);

  // W up the screen, then D to the right; N seven times for eight rooms;
  // then the editor.
  Replay replay;
  replay.Key(20, kW, 20);
  replay.Key(42, kD, 15);
  for (unsigned frame = 75; frame <= 255; frame += 30)
    replay.Key(frame, kN);
  AddEditorSteps(replay);
  replay.Write(folder.Work() / "game.replay");

  const fs::path mixPath = folder.Root() / "mix.wav";
  const int editorShown = kEditorFrame + 206;
  TestSupport::ProgramOptions options = TestSupport::ProgramOptions::Capturing({60, editorShown});
  options.environment = "EMBERHOLLOW_AUDIO_RENDER='" + mixPath.string() + "'";
  options.arguments = "--playback=game.replay";
  const TestSupport::ProgramRun run = folder.Run(options);
  const std::string& output = run.output;
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
  EXPECT_EQ(output.find("Lua Error:"), std::string::npos) << output;

  // The replayed walk moved the player up the screen (towards -z) and right.
  float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  ASSERT_EQ(std::sscanf(TestSupport::CheckLine(output, "check player before").c_str(),
                        "check player before %f %f", &x0, &z0),
            2)
    << output;
  ASSERT_EQ(std::sscanf(TestSupport::CheckLine(output, "check player after").c_str(),
                        "check player after %f %f", &x1, &z1),
            2)
    << output;
  EXPECT_LT(z1, z0 - 0.5f) << output;
  EXPECT_GT(x1, x0 + 0.5f) << output;

  // Eight rooms: the boss room exactly sixth, no other room equal to one of
  // the three before it, every biome of one of the main biomes.
  const std::vector<PlayedRoom> rooms = PlayedRooms(output);
  ASSERT_EQ(rooms.size(), 8u) << output;
  // The console names the sixth room as the boss room after the five.
  EXPECT_NE(output.find("GameplayState: boss room after 5 rooms, "), std::string::npos) << output;
  EXPECT_EQ(output.find("GameplayState: room 6 of"), std::string::npos) << output;
  for (std::size_t i = 0; i < rooms.size(); ++i)
  {
    EXPECT_EQ(rooms[i].boss, i == 5) << i << " " << rooms[i].name;
    if (!rooms[i].boss)
    {
      for (std::size_t back = 1; back <= 3 && back <= i; ++back)
        EXPECT_NE(rooms[i].name, rooms[i - back].name) << "room " << i + 1;
    }
    const std::string& biome = rooms[i].biome;
    EXPECT_TRUE(biome.rfind("Cave", 0) == 0 || biome.rfind("Ice", 0) == 0 ||
                biome.rfind("Lava", 0) == 0)
      << biome;
  }

  // The theme opens with a click, louder than anything else in it, and
  // starts over when it ends: the click comes again one theme length later
  // (the theme lasts 65,929 samples at 22,050 Hz), give or take the frame
  // (800 samples) in which the track is found stopped.
  int rate = 0;
  const std::vector<float> mix = ReadMix(mixPath, rate);
  ASSERT_EQ(rate, 48000);
  ASSERT_GT(mix.size(), 2u * 4000u) << output;
  float click = 0.0f;
  for (std::size_t i = 0; i < std::min<std::size_t>(mix.size(), 2 * 4000); ++i)
    click = std::max(click, std::fabs(mix[i]));
  EXPECT_GT(click, 0.2f);
  const long theme = std::lround(65929.0 * 48000.0 / 22050.0);
  const auto [first, again] = TwoOnsets(mix, 0.8f * click, theme / 2);
  EXPECT_LT(first, 4000);
  ASSERT_GT(again, 0) << "the theme's click is heard once";
  EXPECT_NEAR(again - first, theme, 2 * 800);

  // The first room is drawn in several shades: floor, walls and objects
  // differ from each other, not one flat field.
  const TestSupport::CapturedFrame frame(folder.Frame(60));
  ASSERT_TRUE(frame.Loaded()) << output;
  int darkest = 0, brightest = 0;
  for (int gy = 1; gy < 10; ++gy)
    for (int gx = 1; gx < 10; ++gx)
    {
      const TestSupport::Rgba p = frame.Pixel(gx * frame.Width() / 10, gy * frame.Height() / 10);
      const int sum = p.r + p.g + p.b;
      darkest = darkest == 0 ? sum : std::min(darkest, sum);
      brightest = std::max(brightest, sum);
    }
  EXPECT_GE(brightest - darkest, 60) << output;

  // One block of eight records was appended to the statistics when play
  // ended for the editor.
  const std::string stats = ReadText(folder.AppData() / "Playtest.csv");
  std::size_t blocks = 0;
  for (std::size_t at = stats.find("Playtest Time:,"); at != std::string::npos;
       at = stats.find("Playtest Time:,", at + 1))
    ++blocks;
  EXPECT_EQ(blocks, 1u) << stats;
  const std::size_t second = stats.find('\n') + 1;
  const std::string names = stats.substr(second, stats.find('\n', second) - second);
  std::size_t records = 0;
  for (std::size_t at = names.find(",Time: "); at != std::string::npos;
       at = names.find(",Time: ", at + 1))
    ++records;
  EXPECT_EQ(records, 8u) << stats;
  for (const PlayedRoom& room : rooms)
    EXPECT_NE(names.find(room.name + " "), std::string::npos) << room.name << "\n" << stats;

  // The editor: each step changed the room as it should, and "Save" wrote
  // what the room held at the end.
  std::map<std::string, std::string> steps = EditorSteps(output);
  for (const char* step :
       {"before", "painted", "undone", "repainted", "placed", "deleted", "restored", "saved"})
    ASSERT_EQ(steps[step].rfind("Entrance ", 0), 0u) << step << "\n"
                                                     << TestSupport::CheckLines(output);
  const auto tiles = [&](const char* step) {
    const std::string& text = steps[step];
    return text.substr(0, text.rfind(" objects "));
  };
  EXPECT_NE(tiles("painted"), tiles("before"));
  EXPECT_EQ(tiles("undone"), tiles("before"));
  EXPECT_NE(tiles("repainted"), tiles("before"));
  EXPECT_NE(tiles("repainted"), tiles("painted"));
  EXPECT_EQ(tiles("saved"), tiles("repainted"));
  const int objects = ObjectCount(steps["before"]);
  EXPECT_EQ(ObjectCount(steps["placed"]), objects + 1);
  EXPECT_EQ(ObjectCount(steps["deleted"]), objects);
  EXPECT_EQ(ObjectCount(steps["restored"]), objects + 1);
  EXPECT_EQ(ObjectCount(steps["saved"]), objects + 1);
  const std::string saved = ReadText(savedRoom);
  EXPECT_NE(saved, sampleRoom);
  std::string rows = tiles("saved").substr(std::string("Entrance ").size());
  for (std::size_t at = 0, end = 0; at < rows.size(); at = end + 1)
  {
    end = std::min(rows.find('/', at), rows.size());
    EXPECT_NE(saved.find(rows.substr(at, end - at)), std::string::npos) << saved;
  }

  // The pinned layout is kept, and the Room Editor stands where it is
  // pinned: its title bar (focused or not) begins at x = 20, not 10.
  const std::string layout = ReadText(folder.AppData() / "imgui.ini");
  EXPECT_NE(layout.find("[Window][Room Editor]\nPos=20,6\n"), std::string::npos) << layout;
  const TestSupport::CapturedFrame editor(folder.Frame(editorShown));
  ASSERT_TRUE(editor.Loaded()) << output;
  const auto title = [&](int x) {
    const TestSupport::Rgba p = editor.Pixel(x, 12);
    return Near(p, 41, 74, 122) || Near(p, 10, 10, 10);
  };
  EXPECT_TRUE(title(26) && title(200)) << editor.Pixel(26, 12);
  EXPECT_FALSE(title(14)) << editor.Pixel(14, 12);

  // A second run loads the saved room unchanged and leaves its file alone.
  fs::copy_file(fs::path(EMBERHOLLOW_TEST_DIR) / "GameCheck.lua",
                folder.Data() / TestSupport::kDebugScript, fs::copy_options::overwrite_existing);
  const TestSupport::ProgramRun check =
    folder.Run(TestSupport::ProgramOptions::Capturing({35, 65, 71, 100}));
  EXPECT_TRUE(TestSupport::EndedWithoutReports(check));
  EXPECT_EQ(TestSupport::CheckLine(check.output, "check saved room"),
            "check saved room " + steps["saved"].substr(std::string("Entrance ").size()))
    << check.output;
  EXPECT_EQ(ReadText(savedRoom), saved);

  // The arena in the darkest biome (frame 35) and in the brightest (frame
  // 65): a floor cell near the north wall (away from the guards' glow), the
  // wall tops west of the room and the bottom of the trench differ pairwise.
  EXPECT_NE(check.output.find("check biome 35 LavaCrust"), std::string::npos) << check.output;
  EXPECT_NE(check.output.find("check biome 65 Ice"), std::string::npos) << check.output;
  for (const int n : {35, 65})
  {
    const TestSupport::CapturedFrame arena(folder.Frame(n));
    ASSERT_TRUE(arena.Loaded()) << check.output;
    const int floor = Shade(arena, 500, 140);
    const int wallTop = Shade(arena, 150, 300);
    const int pit = Shade(arena, 500, 316);
    EXPECT_GE(std::abs(floor - wallTop), 20) << n << ": " << floor << " " << wallTop;
    EXPECT_GE(std::abs(floor - pit), 20) << n << ": " << floor << " " << pit;
    EXPECT_GE(std::abs(wallTop - pit), 20) << n << ": " << wallTop << " " << pit;
  }

  // The saved room in the darkest biome, built at frame 70: its brazier (in
  // the south-west, around (445, 345)) throws sparks that outshine what
  // lies around them.  Its light is on from the first frame (71), the
  // sparks fly by frame 100: many more white pixels than the light alone
  // makes, and the brazier's square far brighter than the ring around it.
  const auto brazier = [&](int n, int& white, int& ring) {
    const TestSupport::CapturedFrame shot(folder.Frame(n));
    EXPECT_TRUE(shot.Loaded()) << n;
    int inside = 0, insideCount = 0, around = 0, aroundCount = 0;
    white = 0;
    for (int y = 285; y < 405 && shot.Loaded(); ++y)
      for (int x = 385; x < 505; ++x)
      {
        const TestSupport::Rgba p = shot.Pixel(x, y);
        const int sum = p.r + p.g + p.b;
        if (x >= 425 && x < 465 && y >= 325 && y < 365)
        {
          inside += sum;
          ++insideCount;
          white += sum >= 720 ? 1 : 0;
        }
        else
        {
          around += sum;
          ++aroundCount;
        }
      }
    ring = aroundCount ? around / aroundCount : 0;
    return insideCount ? inside / insideCount : 0;
  };
  int whiteLit = 0, whiteSparks = 0, ringLit = 0, ringSparks = 0;
  brazier(71, whiteLit, ringLit);
  const int sparks = brazier(100, whiteSparks, ringSparks);
  EXPECT_GE(whiteSparks, 300);
  EXPECT_GE(whiteSparks, 5 * whiteLit) << whiteLit;
  EXPECT_GE(sparks, ringSparks + 150) << ringSparks;
}
}
