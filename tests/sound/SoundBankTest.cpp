// Bank files and the event table: which events are playable, which bank wins,
// remembered missing names, malformed banks, and the four settings as
// "Settings.txt" stores them.
#include "SoundTestSupport.h"

#include "core/CommandLineOptions.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "engine/Settings.h"
#include "platform/Audio.h"
#include "sound/SoundBank.h"
#include "sound/SoundInstance.h"
#include "sound/SoundSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <string>

namespace
{
using SoundTest::AllNear;
using SoundTest::ReadFile;

// Checks how bank files become playable events and how volumes from files and scripts reach the
// sound system. Tests that change the bank files destroy the system and initialize it again, since
// that is when banks are read, and then look at both the events and the log. The bank reader is
// also run alone on short texts, one per case. The option test at the end builds the system anew
// for each command line.
class SoundBanks : public SoundTest::SoundFixture
{
};

TEST_F(SoundBanks, OnlyMusicAndEffectsEventsArePlayableAndTheLaterBankWins)
{
  SoundSystem& sound = SoundSystem::Get();
  // An event found only in the master bank is not offered to callers, even though its bank is
  // there.
  EXPECT_EQ(sound.CreateInstance("MasterOnly", &Level()), nullptr);
  EXPECT_NE(sound.CreateInstance("Theme", &Level()), nullptr);
  EXPECT_NE(sound.CreateInstance("Hit", &Level()), nullptr);

  // "Both" is in Music (a 0.1 file) and in Effects (a 0.5 file): the
  // effects' version plays, at the effects volume 0.6.
  ASSERT_NE(Level().PlayEffect("Both"), 0u);
  EXPECT_TRUE(AllNear(Frame(), 0.5f * 0.6f));
}

TEST_F(SoundBanks, AMissingNameIsRememberedOnceAndTheFullPathIsNoName)
{
  SoundSystem& sound = SoundSystem::Get();
  // Asked for twice on purpose: the first miss stores the name with a null entry, and the second
  // must come back null from that same entry.
  EXPECT_EQ(sound.CreateInstance("event:/Hit", &Level()), nullptr);
  EXPECT_EQ(sound.CreateInstance("event:/Hit", &Level()), nullptr);
  const auto& events = sound.GetEvents();
  ASSERT_EQ(events.count("event:/Hit"), 1u);
  EXPECT_EQ(events.at("event:/Hit"), nullptr);
  // Names are compared exactly.
  EXPECT_EQ(sound.CreateInstance("hit", &Level()), nullptr);
  // 0 is the id that stands for no sound played.
  EXPECT_EQ(Level().PlayEffect("event:/Hit"), 0u);
}

TEST_F(SoundBanks, AMissingOrMalformedBankIsReportedByNameAndHasNoEvents)
{
  const std::string banks = Folder() + "/Data/Banks/";
  std::filesystem::remove(banks + "Music.bank");
  {
    // The inner block closes the stream, so the whole text is on disk before the system reads it
    // again.
    std::ofstream effects(banks + "Effects.bank", std::ios::trunc);
    effects
      << "{\n  Events\n  {\n    {\n      Path \"event:/Hit\"\n      Colour 3\n    }\n  }\n}\n";
  }
  SoundSystem::Destroy();
  SoundSystem::Get().Initialize();
  EXPECT_EQ(SoundSystem::Get().CreateInstance("Hit", nullptr), nullptr);
  EXPECT_EQ(SoundSystem::Get().CreateInstance("Theme", nullptr), nullptr);

  const std::string log = ReadFile(Folder() + "/GameLog.log");
  EXPECT_NE(log.find("WARNING"), std::string::npos) << log;
  EXPECT_NE(log.find(banks + "Music.bank"), std::string::npos) << log;
  EXPECT_NE(log.find(banks + "Effects.bank is not loaded (line 6: unknown entry \"Colour\""),
            std::string::npos)
    << log;
}

// The reader on its own: good and bad texts.
struct BankCase
{
  const char* text;
  const char* problem; // empty when the bank is good
};

// A case is named by the problem it expects (quotes made single), not by
// its bytes, in test names.
void PrintTo(const BankCase& c, std::ostream* os)
{
  // Good banks all have the empty problem, so their length tells them apart: the shortest one is
  // named "a good bank of 14 bytes".
  std::string name = *c.problem ? c.problem
                                : "a good bank of " + std::to_string(std::strlen(c.text)) + " bytes";
  std::replace(name.begin(), name.end(), '"', '\'');
  *os << name;
}

class BankText : public ::testing::TestWithParam<BankCase>
{
};

TEST_P(BankText, ReadsGoodBanksAndNamesTheLineOfAFault)
{
  const TestSupport::TemporaryFolder folder("eh-bank");
  const std::string path = folder.Write("Sounds.bank", GetParam().text);
  std::vector<Platform::Audio::EventDefinition> events;
  std::string problem;
  const bool read = ReadSoundBank(path, events, problem);
  EXPECT_EQ(problem, GetParam().problem);
  // The result and the message have to agree: true with an empty problem, false with a text.
  EXPECT_EQ(read, problem.empty());
}

INSTANTIATE_TEST_SUITE_P(
  Cases, BankText,
  ::testing::Values(
    BankCase{"{ Events { } }", ""},
    BankCase{"// a comment\n{ Events { { Path \"event:/A\" }, { Path \"event:/B\" Loop true } } }",
             ""},
    BankCase{"", "line 1: \"{\" expected"},
    BankCase{"{ Events { } ", "line 1: an entry name is missing"},
    BankCase{"{ Sounds { } }", "line 1: unexpected entry \"Sounds\""},
    BankCase{"{\n}", "line 2: the list \"Events\" is missing"},
    BankCase{"{ Events { { Path \"event:/A\" } { Path \"event:/B\" } } }",
             "line 1: \",\" or \"}\" expected after a list element"},
    BankCase{"{ Events {\n { Path event:/A } } }",
             "line 2: the value of \"Path\" is not a text in double quotes"},
    BankCase{"{ Events {\n\n { Path \"event:/A\" Volume loud } } }",
             "line 3: the value of \"Volume\" cannot be read"},
    BankCase{"{ Events { { Path \"A\" } } }",
             "the event path \"A\" does not begin with \"event:/\""},
    BankCase{"{ Events { { Path \"event:/A\" Files { Sound.wav } } } }",
             "line 1: a text in double quotes expected"},
    BankCase{
      "{ Events { { Path \"event:/A\" Parameters { { Name \"P\" Drives \"Speed\" } } } } }",
      "the parameter \"P\" of \"event:/A\" drives \"Speed\" (\"Volume\", \"Pitch\" or \"None\")"},
    BankCase{"{ Events { } } }", "line 1: text after the closing \"}\""}));

TEST_F(SoundBanks, AMissingSoundFileLeavesOutOnlyTheEventsThatUseIt)
{
  std::filesystem::remove(Folder() + "/Data/Banks/Quarter.wav");
  SoundSystem::Destroy();
  SoundSystem::Get().Initialize();
  // Quarter.wav is the file of "Theme" (music) and "Hit" (effects): they are
  // left out, the other events of both banks play.
  EXPECT_EQ(SoundSystem::Get().CreateInstance("Theme", nullptr), nullptr);
  EXPECT_EQ(SoundSystem::Get().CreateInstance("Hit", nullptr), nullptr);
  EXPECT_NE(SoundSystem::Get().CreateInstance("Short", nullptr), nullptr);
  EXPECT_NE(SoundSystem::Get().CreateInstance("Blip", nullptr), nullptr);
  const std::string log = ReadFile(Folder() + "/GameLog.log");
  for (const char* event : {"event:/Theme", "event:/Hit"})
  {
    const std::size_t warning = log.find(std::string("the event ") + event);
    ASSERT_NE(warning, std::string::npos) << log;
    // Searches backwards from the event's name to the start of its own warning, so the file name
    // checked next must stand in the same message and not in the one for the other event.
    const std::size_t line = log.rfind("[WARNING] The sound file ", warning);
    ASSERT_NE(line, std::string::npos) << log;
    EXPECT_NE(log.substr(line, warning - line).find("Quarter.wav"), std::string::npos) << log;
  }
  // A missing sound file counts as a warning, not as an error.
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
}

// "Settings.txt" values pass through the setters: clamped, and a value that
// is not a number becomes 0.
struct SettingCase
{
  // A volume the line does not name keeps its start value, 0.4 for music and 0.6 for effects;
  // "EffectsVolume 7" therefore expects 0.4 and 1.
  const char* line;
  float music;
  float effects;
};

// gtest finds this by the argument's type and shows the settings line as the case's value.
void PrintTo(const SettingCase& c, std::ostream* os)
{
  *os << c.line;
}

class SoundSettings : public SoundTest::SoundFixture,
                      public ::testing::WithParamInterface<SettingCase>
{
};

TEST_P(SoundSettings, StoredVolumesAreClamped)
{
  const std::string path = Util::GetAppDataDirectory() + "Settings.txt";
  {
    // The stream must be closed before LoadSettings reads the file, hence the inner block.
    std::ofstream out(path, std::ios::trunc);
    out << "{\n  " << GetParam().line << "\n}\n";
  }
  Settings::Get().LoadSettings();
  EXPECT_FLOAT_EQ(SoundSystem::Get().GetMusicVolume(), GetParam().music);
  EXPECT_FLOAT_EQ(SoundSystem::Get().GetEffectsVolume(), GetParam().effects);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundSettings,
                         ::testing::Values(SettingCase{"MusicVolume 1.5", 1.0f, 0.6f},
                                           SettingCase{"MusicVolume -0.2", 0.0f, 0.6f},
                                           SettingCase{"MusicVolume 0.25", 0.25f, 0.6f},
                                           SettingCase{"EffectsVolume 7", 0.4f, 1.0f}));

TEST_F(SoundBanks, SettingsAreWrittenWithTheirStartValues)
{
  Settings::Get().SaveSettings();
  const std::string text = ReadFile(Util::GetAppDataDirectory() + "Settings.txt");
  // The line end in the searched text makes the number match in full; 0.45 would not pass.
  EXPECT_NE(text.find("MusicVolume 0.4\n"), std::string::npos) << text;
  EXPECT_NE(text.find("EffectsVolume 0.6\n"), std::string::npos) << text;
  EXPECT_NE(text.find("MusicMute false\n"), std::string::npos) << text;
  EXPECT_NE(text.find("EffectsMute false\n"), std::string::npos) << text;
}

TEST_F(SoundBanks, VolumesFromScriptsAreClampedForEverySpace)
{
  const struct
  {
    float given;
    float stored;
  } cases[] = {
    {2.0f, 1.0f}, {-1.0f, 0.0f}, {0.3f, 0.3f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
  for (const auto& c : cases)
  {
    // Set through one space and read through the other, which works only because the volume
    // belongs to the system and not to a space. A value that is not a number ends as 0.
    Level().SetMusicVolume(c.given);
    EXPECT_FLOAT_EQ(Menu().GetMusicVolume(), c.stored) << c.given;
    Menu().SetEffectsVolume(c.given);
    EXPECT_FLOAT_EQ(Level().GetEffectsVolume(), c.stored) << c.given;
  }
}
}

namespace
{
// The option "FMOD", in any letter case, switches the library's live-update
// flag on; the system then opens the audio device (the dummy driver under tests).
TEST(SoundOption, FmodInAnyCaseSetsTheLiveUpdateFlag)
{
  const struct
  {
    const char* commandLine;
    unsigned flags;
  } cases[] = {
    {"game", 0u}, {"game --FMOD", 1u}, {"game --fmod", 1u}, {"game --Fmod=on --fps=30", 1u}};
  // With this variable set, the mix would be written to a file and the backend would not be the
  // device expected below.
  unsetenv("EMBERHOLLOW_AUDIO_RENDER");
  for (const auto& c : cases)
  {
    CommandLineOptionTable table;
    Settings::Destroy();
    SoundSystem::Destroy();
    // The system exists before the command line is parsed and is initialized after it, so the flag
    // from the option is already set when the audio opens.
    SoundSystem::Get();
    ::testing::internal::CaptureStdout();
    ParseCommandLine(c.commandLine);
    ::testing::internal::GetCapturedStdout();
    SoundSystem::Get().Initialize();
    // The flag is checked twice, as the sound system holds it and as the audio library received
    // it.
    EXPECT_EQ(SoundSystem::Get().GetStudioFlags(), c.flags) << c.commandLine;
    EXPECT_EQ(SoundSystem::Get().GetAudio()->GetFlags(), c.flags) << c.commandLine;
    EXPECT_EQ(SoundSystem::Get().GetAudio()->GetBackend(), Platform::Audio::Backend::Device);
    SoundSystem::Get().EndOfRun();
  }
  // Removes the system and settings of the last case, so its live-update flag does not carry over
  // into later tests.
  SoundSystem::Destroy();
  Settings::Destroy();
}
}
