// The sound in the running program: the sample banks load, a game state
// plays through the script interface, the stored settings are clamped, a
// malformed bank is reported by name, and EMBERHOLLOW_AUDIO_RENDER writes the
// mix at exit.
#include "SoundTestSupport.h"

#include "support/ProgramFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

namespace
{
namespace fs = std::filesystem;
using SoundTest::ReadFile;
using TestSupport::CheckLines;

// A run with the log, the settings and the mix it left.
struct ProgramRun : TestSupport::ProgramRun
{
  std::string log;
  std::string settings;
  std::vector<float> mix; // interleaved stereo
};

// Runs the program on a copy of the sample data whose first state is
// "GameplayState", after `prepare` has changed the copy (the data folder and
// the application-data folder are passed).
ProgramRun RunSample(const std::function<void(const fs::path&, const fs::path&)>& prepare)
{
  const TestSupport::ProgramFolder folder("sound-program");
  folder.CopySampleData();
  std::ofstream(folder.Data() / "LuaScripts" / "GameInitialize.lua", std::ios::trunc)
    << "function InitializeGame()\n  GameStateManager.SetInitialState(\"GameplayState\")\nend\n";
  const fs::path appData = folder.AppData();
  fs::create_directories(appData);
  prepare(folder.Data(), appData);

  const std::string mix = (folder.Root() / "mix.wav").string();
  TestSupport::ProgramOptions options;
  options.environment = "EMBERHOLLOW_AUDIO_RENDER='" + mix + "'";
  options.arguments = "--fps=240";
  ProgramRun run{folder.Run(options),
                 ReadFile((appData / "GameLog.log").string()),
                 ReadFile((appData / "Settings.txt").string()),
                 {}};
  SF_INFO info{};
  if (SNDFILE* file = sf_open(mix.c_str(), SFM_READ, &info))
  {
    run.mix.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, run.mix.data(), info.frames);
    sf_close(file);
  }
  return run;
}
}

TEST(SoundProgram, TheSampleBanksPlayThroughTheScriptInterfaceAndTheMixIsWritten)
{
  // The checking state in place of the sample's, a broken strings bank and a
  // stored music volume of 1.5.
  const ProgramRun run = RunSample([](const fs::path& data, const fs::path& appData) {
    fs::copy_file(fs::path(EMBERHOLLOW_TEST_DIR) / "SoundCheck.lua",
                  data / "LuaScripts" / "GameStates" / "GameplayState.lua",
                  fs::copy_options::overwrite_existing);
    std::ofstream(data / "Banks" / "Master Bank.strings.bank", std::ios::trunc) << "{ Events {\n";
    std::ofstream(appData / "Settings.txt") << "{\n  MusicVolume 1.5\n}\n";
  });
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(CheckLines(run.output), "check hud has no sound true\n"
                                    "check volumes 1.00 0.60\n"
                                    "check ids 2 3\n"
                                    "check limit 4 0\n"
                                    "check parameters 0.50 0.00 0.00\n"
                                    "check shared volume 0.50\n"
                                    "check clamped 1.00\n"
                                    "check missing 0 0\n")
    << run.output;

  // Only the broken bank is reported, by its name.
  EXPECT_NE(run.log.find("[WARNING]"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("Banks/Master Bank.strings.bank is not loaded"), std::string::npos)
    << run.log;
  EXPECT_EQ(run.log.find("Music.bank"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("Effects.bank"), std::string::npos) << run.log;

  // The settings as the run left them: the music volume read as 1.5 was
  // clamped to 1, then the state set it to 0.5 and the effects volume to 2,
  // clamped to 1; the end of the run keeps those.
  EXPECT_NE(run.settings.find("  MusicVolume 0.5\n  EffectsVolume 1\n"), std::string::npos)
    << run.settings;

  // Thirty frames of sound: the theme's click and the effects are in it.
  ASSERT_FALSE(run.mix.empty());
  float peak = 0.0f;
  for (float sample : run.mix)
    peak = std::max(peak, std::fabs(sample));
  EXPECT_GT(peak, 0.2f);
}

// Volumes and mutes set in play reach "Settings.txt" when the game ends
// normally, with the other settings as they were.
TEST(SoundProgram, VolumesAndMutesSetInPlayAreInTheSettingsAfterTheEnd)
{
  const ProgramRun run = RunSample([](const fs::path& data, const fs::path& appData) {
    std::ofstream(appData / "Settings.txt")
      << "{\n  Fullscreen false\n  Resolution 0\n  UseWindowSize true\n}\n";
    std::ofstream(data / "LuaScripts" / "DebugScript.lua", std::ios::trunc)
      << "DebugFrames = DebugFrames or 0\n"
         "function DebugUpdate()\n"
         "  DebugFrames = DebugFrames + 1\n"
         "  if DebugFrames == 10 then\n"
         "    Space.Level.Sound:SetMusicVolume(0.25)\n"
         "    Space.Level.Sound:SetMusicMute(true)\n"
         "    SoundSystem.Get().EffectsVolume = 0.75\n"
         "    SoundSystem.Get().EffectsMute = true\n"
         "  elseif DebugFrames == 20 then\n"
         "    GameStateManager.Next = GameStateManager.Quit\n"
         "  end\n"
         "end\n";
  });
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.settings, "{\n"
                          "  MusicVolume 0.25\n"
                          "  EffectsVolume 0.75\n"
                          "  MusicMute true\n"
                          "  EffectsMute true\n"
                          "  Fullscreen false\n"
                          "  Resolution 0\n"
                          "  UseWindowSize true\n"
                          "}\n")
    << run.output;
}

TEST(SoundProgram, TheSampleGameplayStatePlaysTheThemeFromItsClick)
{
  // The sample state as it is; the debug script ends the run.
  const ProgramRun run = RunSample([](const fs::path& data, const fs::path&) {
    std::ofstream(data / "LuaScripts" / "DebugScript.lua", std::ios::trunc)
      << "DebugFrames = DebugFrames or 0\n"
         "function DebugUpdate()\n"
         "  DebugFrames = DebugFrames + 1\n"
         "  if DebugFrames == 20 then GameStateManager.Next = GameStateManager.Quit end\n"
         "end\n";
  });
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.log.find("WARNING"), std::string::npos) << run.log;
  EXPECT_NE(run.output.find("GameplayState: H hit"), std::string::npos) << run.output;

  // The theme starts with a click of 0.9 at the music volume 0.4, then a
  // rest of 0.05 s before the melody.
  ASSERT_GT(run.mix.size(), 2u * 4000u);
  float click = 0.0f;
  for (std::size_t i = 0; i < 2 * 40; ++i)
    click = std::max(click, std::fabs(run.mix[i]));
  EXPECT_NEAR(click, 0.36f, 0.01f);
  float rest = 0.0f;
  for (std::size_t i = 2 * 200; i < 2 * 2000; ++i)
    rest = std::max(rest, std::fabs(run.mix[i]));
  EXPECT_LT(rest, 0.001f);
}

TEST(SoundProgram, AMissingFileLeavesOutOneEventAndAHundredEffectsAtOnceStayWithinFullScale)
{
  // The pickup's file is gone; the state plays a hundred hits at once and a
  // step whose pitch a script set to 0/0.
  const ProgramRun run = RunSample([](const fs::path& data, const fs::path&) {
    fs::remove(data / "Banks" / "Sounds" / "Pickup.wav");
    std::ofstream(data / "LuaScripts" / "GameStates" / "GameplayState.lua", std::ios::trunc)
      << "local frames = 0\n"
         "function Initialize()\n"
         "  local sound = Space.Level.Sound\n"
         "  print('check pickup ' .. sound:PlayEffect('Pickup'))\n"
         "  local played = 0\n"
         "  for i = 1, 100 do\n"
         "    if sound:PlayEffect('Hit') ~= 0 then played = played + 1 end\n"
         "  end\n"
         "  print('check hits ' .. played)\n"
         "  local step = sound:PlayEffect('Step')\n"
         "  sound:SetEffectParameter(step, 'Pitch', 0 / 0)\n"
         "  print(string.format('check pitch %.2f', sound:GetEffectParameter(step, 'Pitch')))\n"
         "end\n"
         "function Update(dt)\n"
         "  frames = frames + 1\n"
         "  if frames == 60 then GameStateManager.Next = GameStateManager.Quit end\n"
         "end\n";
  });
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(CheckLines(run.output), "check pickup 0\n"
                                    "check hits 100\n"
                                    "check pitch 1.00\n")
    << run.output;
  // The missing file is named once, with its event; nothing else is reported.
  EXPECT_NE(run.log.find("[WARNING] The sound file "), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("Sounds/Pickup.wav"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("event:/Pickup"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("\"Pitch\" of the sound \"Step\" keeps its value"), std::string::npos)
    << run.log;
  EXPECT_EQ(run.log.find("[ERROR]"), std::string::npos) << run.log;

  ASSERT_FALSE(run.mix.empty());
  float peak = 0.0f;
  for (float sample : run.mix)
  {
    ASSERT_TRUE(std::isfinite(sample));
    peak = std::max(peak, std::fabs(sample));
  }
  EXPECT_LE(peak, 1.0f);
  EXPECT_GT(peak, 0.5f) << "the hits are heard";
}
