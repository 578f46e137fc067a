// The sample game end to end, headless: a copy of the sample data played by a
// replayed keyboard through eight rooms.  The player walks, the rooms follow
// the room manager's rules (a boss at the sixth, no room again within three,
// biomes of their main biome), the theme plays, the room is drawn with more
// than one shade, and the play-test statistics gain one block of eight rooms.
#include "input/InputRecorder.h"
#include "support/CapturedFrame.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr std::uint8_t kW = 'W';
constexpr std::uint8_t kD = 'D';
constexpr std::uint8_t kN = 'N';

// A key held from `down` for `frames` frames.
struct Press
{
  unsigned down;
  std::uint8_t key;
  unsigned frames;
};

// Whole replay blocks (300 frames each) holding the presses.
void WriteReplay(const fs::path& file, const std::vector<Press>& presses)
{
  unsigned last = 0;
  for (const Press& press : presses)
    last = std::max(last, press.down + press.frames + 1);
  const unsigned blocks = (last + InputRecorder::kFramesPerBlock - 1) / InputRecorder::kFramesPerBlock;
  std::vector<FrameRecord> frames(blocks * InputRecorder::kFramesPerBlock);
  auto put = [](std::array<std::uint8_t, FrameRecord::kKeySlots>& slots, std::uint8_t key) {
    *std::find(slots.begin(), slots.end(), 0) = key;
  };
  for (const Press& press : presses)
  {
    put(frames.at(press.down).keyDowns, press.key);
    put(frames.at(press.down + press.frames).keyUps, press.key);
  }
  std::ofstream out(file, std::ios::binary);
  std::uint8_t bytes[FrameRecord::kSize];
  for (std::size_t i = 0; i < frames.size(); ++i)
  {
    frames[i].Write(bytes);
    out.put('\n');
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    if ((i + 1) % InputRecorder::kFramesPerBlock == 0)
      out.put('\n');
  }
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

TEST(WholeGame, TheSamplePlaysThroughEightRoomsAndWritesItsStatistics)
{
  TestSupport::ProgramFolder folder("whole-game");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            fs::path(EMBERHOLLOW_TEST_DIR) / "GameDrive.lua");
  folder.WriteWindowedSettings();
  // W up the screen, then D to the right; N seven times for eight rooms.
  std::vector<Press> presses = {{20, kW, 20}, {42, kD, 15}};
  for (unsigned frame = 75; frame <= 255; frame += 30)
    presses.push_back({frame, kN, 2});
  WriteReplay(folder.Work() / "game.replay", presses);

  const fs::path mixPath = folder.Root() / "mix.wav";
  TestSupport::ProgramOptions options = TestSupport::ProgramOptions::Capturing({60});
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

  // The theme starts with its click at the music volume.
  int rate = 0;
  const std::vector<float> mix = ReadMix(mixPath, rate);
  ASSERT_GT(mix.size(), 2u * 4000u) << output;
  float click = 0.0f;
  for (std::size_t i = 0; i < std::min<std::size_t>(mix.size(), 2 * 4000); ++i)
    click = std::max(click, std::fabs(mix[i]));
  EXPECT_GT(click, 0.2f);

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

  // One block of eight records was appended to the statistics.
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
}
}
