// Settings.txt: written complete when missing, read into the owners'
// properties, completed when it holds only some settings, and the
// remove-file-errors flag back to what it was after the read.
#include "ArchetypeTestSupport.h"

#include "engine/Settings.h"
#include "platform/StopSignal.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
using ArchetypeTest::ReadFile;
using ArchetypeTest::WriteFile;

// Stand-ins for the two owners of the program's settings, with the same
// properties and initial values.
class SoundOwner
{
public:
  float GetMusicVolume() const { return musicVolume; }
  void SetMusicVolume(float value) { musicVolume = value; }
  float GetEffectsVolume() const { return effectsVolume; }
  void SetEffectsVolume(float value) { effectsVolume = value; }
  bool GetMusicMute() const { return musicMute; }
  void SetMusicMute(bool value) { musicMute = value; }
  bool GetEffectsMute() const { return effectsMute; }
  void SetEffectsMute(bool value) { effectsMute = value; }

  float musicVolume = 0.4f;
  float effectsVolume = 0.6f;
  bool musicMute = false;
  bool effectsMute = false;
};

class GraphicsOwner
{
public:
  bool GetFullscreen() const { return fullscreen; }
  void SetFullscreen(bool value) { fullscreen = value; }
  unsigned GetResolution() const { return resolution; }
  void SetResolution(unsigned value) { resolution = value; }
  bool GetUseWindowSize() const { return useWindowSize; }
  void SetUseWindowSize(bool value) { useWindowSize = value; }

  bool fullscreen = true;
  unsigned resolution = 0xFFFFFFFFu;
  bool useWindowSize = false;
};

template <class C, class T>
Meta::Property* AddProperty(Meta::Data& record, const std::string& name, T (C::*get)() const,
                            void (C::*set)(T))
{
  if (Meta::Property* known = record.GetProperty(name))
    return known;
  Meta::Property& property =
    record.AddProperty(Meta::Property_class<C, T, T>::Create(name, get, set));
  property.SetSerialize();
  return &property;
}

class SettingsFile : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Settings::Destroy();
    std::filesystem::remove(Path());
    // Backups an earlier test of this program made would count as this one's.
    std::filesystem::remove_all(Util::GetAppDataDirectory() + "Backup/");
    Meta::Data& sound = Meta::TypeOf<SoundOwner>();
    Meta::Data& graphics = Meta::TypeOf<GraphicsOwner>();
    Settings& settings = Settings::Get();
    // In the order the program adds them: the sound system is made first.
    settings.AddSetting(
      "MusicVolume", &m_Sound,
      AddProperty(sound, "MusicVolume", &SoundOwner::GetMusicVolume, &SoundOwner::SetMusicVolume));
    settings.AddSetting("EffectsVolume", &m_Sound,
                        AddProperty(sound, "EffectsVolume", &SoundOwner::GetEffectsVolume,
                                    &SoundOwner::SetEffectsVolume));
    settings.AddSetting(
      "MusicMute", &m_Sound,
      AddProperty(sound, "MusicMute", &SoundOwner::GetMusicMute, &SoundOwner::SetMusicMute));
    settings.AddSetting(
      "EffectsMute", &m_Sound,
      AddProperty(sound, "EffectsMute", &SoundOwner::GetEffectsMute, &SoundOwner::SetEffectsMute));
    settings.AddSetting("Fullscreen", &m_Graphics,
                        AddProperty(graphics, "Fullscreen", &GraphicsOwner::GetFullscreen,
                                    &GraphicsOwner::SetFullscreen));
    settings.AddSetting("Resolution", &m_Graphics,
                        AddProperty(graphics, "Resolution", &GraphicsOwner::GetResolution,
                                    &GraphicsOwner::SetResolution));
    settings.AddSetting("UseWindowSize", &m_Graphics,
                        AddProperty(graphics, "UseWindowSize", &GraphicsOwner::GetUseWindowSize,
                                    &GraphicsOwner::SetUseWindowSize));
  }
  void TearDown() override
  {
    Settings::Destroy();
    Util::SetRemoveFileErrors(false);
  }

  static std::string Path() { return Util::GetAppDataDirectory() + "Settings.txt"; }

  SoundOwner m_Sound;
  GraphicsOwner m_Graphics;
};

const char* const kInitialFile = "{\n"
                                 "  MusicVolume 0.4\n"
                                 "  EffectsVolume 0.6\n"
                                 "  MusicMute false\n"
                                 "  EffectsMute false\n"
                                 "  Fullscreen true\n"
                                 "  Resolution 4294967295\n"
                                 "  UseWindowSize false\n"
                                 "}\n";

TEST_F(SettingsFile, WithoutAFileTheFullFileIsWrittenWithTheInitialValues)
{
  Settings::Get().LoadSettings();
  EXPECT_EQ(ReadFile(Path()), kInitialFile);
  EXPECT_FLOAT_EQ(m_Sound.musicVolume, 0.4f);
  EXPECT_EQ(m_Graphics.resolution, 0xFFFFFFFFu);

  // A later save writes what the owners hold now.
  m_Graphics.resolution = 2;
  m_Sound.effectsMute = true;
  Settings::Get().SaveSettings();
  const std::string text = ReadFile(Path());
  EXPECT_NE(text.find("\n  Resolution 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  EffectsMute true\n"), std::string::npos) << text;
}

TEST_F(SettingsFile, APartialFileSetsItsValuesAndIsRewrittenComplete)
{
  for (const char* partial : {"  MusicVolume 0.1", "{\n  MusicVolume 0.1\n}\n"})
  {
    m_Sound.musicVolume = 0.4f;
    WriteFile(Path(), partial);
    const std::string log =
      ArchetypeTest::DataFolderTest::CaptureLog([] { Settings::Get().LoadSettings(); });
    EXPECT_FLOAT_EQ(m_Sound.musicVolume, 0.1f) << partial;
    EXPECT_FLOAT_EQ(m_Sound.effectsVolume, 0.6f) << partial;
    EXPECT_TRUE(m_Graphics.fullscreen) << partial;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    std::string expected = kInitialFile;
    expected.replace(expected.find("0.4"), 3, "0.1");
    EXPECT_EQ(ReadFile(Path()), expected) << partial;
  }
}

// The backups of Settings.txt made so far, by content.
std::vector<std::string> SettingsBackups()
{
  std::vector<std::string> backups;
  const std::string folder = Util::GetAppDataDirectory() + "Backup/";
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    if (it->path().filename().string().rfind("Settings--", 0) == 0)
      backups.push_back(ReadFile(it->path().string()));
  return backups;
}

// The backups of Settings.txt that lie right in "Backup/" of the
// application-data folder, as the file lies right in that folder.
std::size_t SettingsBackupsBesideEachOther()
{
  std::size_t count = 0;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(Util::GetAppDataDirectory() + "Backup/", error))
    if (entry.path().filename().string().rfind("Settings--", 0) == 0)
      ++count;
  return count;
}

TEST_F(SettingsFile, AFileThatDoesNotReadToItsEndIsBackedUpBeforeItIsReplaced)
{
  // Reproducers: a value of the wrong form stops the read; text after the
  // block and a cut-off block are not read either.  Each file was replaced
  // by the defaults with no copy left.
  const char* const unreadable[] = {
    "{\n  MusicVolume 0.1\n}\n}\n  EffectsVolume 0.2\n",
    "{\n  MusicVolume 0.1\n",
  };
  for (const char* text : unreadable)
  {
    std::filesystem::remove_all(Util::GetAppDataDirectory() + "Backup/");
    m_Sound.musicVolume = 0.4f;
    m_Graphics.fullscreen = true;
    WriteFile(Path(), text);
    const std::string log =
      ArchetypeTest::DataFolderTest::CaptureLog([] { Settings::Get().LoadSettings(); });
    EXPECT_NE(log.find("could not be read to its end"), std::string::npos) << log;
    EXPECT_NE(log.find("File: " + Path()), std::string::npos) << log;
    EXPECT_EQ(SettingsBackups(), std::vector<std::string>{text}) << text;
    // Not below the whole absolute path of the application-data folder.
    EXPECT_EQ(SettingsBackupsBesideEachOther(), 1u) << text;
    // The new file holds what was read and the defaults for the rest.
    EXPECT_FLOAT_EQ(m_Sound.musicVolume, 0.1f) << text;
    EXPECT_FLOAT_EQ(m_Sound.effectsVolume, 0.6f) << text;
    const std::string written = ReadFile(Path());
    EXPECT_NE(written.find("\n  MusicVolume 0.1\n  EffectsVolume 0.6\n"), std::string::npos)
      << written;
    EXPECT_NE(written.find("\n  UseWindowSize false\n}\n"), std::string::npos) << written;
  }

  // A file that reads whole (comments after the block included) makes no backup.
  std::filesystem::remove_all(Util::GetAppDataDirectory() + "Backup/");
  WriteFile(Path(), "{\n  MusicVolume 0.3\n}\n// kept as a note\n");
  Settings::Get().LoadSettings();
  EXPECT_TRUE(SettingsBackups().empty());
}

TEST_F(SettingsFile, AFileThatCannotBeReadOrCopiedIsLeftAlone)
{
  // A folder in the file's place can be neither read nor backed up: it is
  // named as what it is, and left alone.
  std::filesystem::create_directories(Path());
  const std::string log =
    ArchetypeTest::DataFolderTest::CaptureLog([] { Settings::Get().LoadSettings(); });
  EXPECT_TRUE(std::filesystem::is_directory(Path()));
  EXPECT_NE(log.find("[ERROR] The settings file " + Path() +
                     " is neither read nor written: Is a directory; the game runs on the default "
                     "settings and leaves it as it is."),
            std::string::npos)
    << log;
  EXPECT_FLOAT_EQ(m_Sound.musicVolume, 0.4f);
  std::filesystem::remove_all(Path());
}

// A file cut short that cannot be backed up (the backup folder's name is
// taken by a file) is left as it is by the load, and so by every later
// save: the one after the systems' start and the one at the end of a run.
TEST_F(SettingsFile, AFileLeftAloneByTheLoadIsNotReplacedByALaterSave)
{
  const std::string backups = Util::GetAppDataDirectory() + "Backup";
  std::filesystem::remove_all(backups);
  WriteFile(backups, "not a folder\n");
  const std::string text = "{\n  MusicVolume 0.1\n";
  WriteFile(Path(), text);
  const std::string log =
    ArchetypeTest::DataFolderTest::CaptureLog([] { Settings::Get().LoadSettings(); });
  EXPECT_NE(log.find("could not be backed up"), std::string::npos) << log;
  m_Sound.musicMute = true;
  Settings::Get().SaveSettings();
  Settings::Get().SaveChangedSettings();
  EXPECT_EQ(ReadFile(Path()), text);
  std::filesystem::remove(backups);
}

// A read-only Settings.txt holds the settings its owner keeps: it was
// replaced by every start.  It is read, one ERROR names it, and no save of
// the run writes or backs it up, also when it does not read to its end.
TEST_F(SettingsFile, AReadOnlyFileIsReadAndNeitherWrittenNorBackedUp)
{
  for (const char* text : {"{\n  MusicVolume 0.1\n}\n", "{\n  MusicVolume 0.1\n"})
  {
    SCOPED_TRACE(text);
    m_Sound.musicVolume = 0.4f;
    WriteFile(Path(), text);
    ASSERT_EQ(::chmod(Path().c_str(), 0444), 0);
    const std::string log =
      ArchetypeTest::DataFolderTest::CaptureLog([] { Settings::Get().LoadSettings(); });
    m_Sound.musicMute = true;
    Settings::Get().SaveSettings();
    Settings::Get().SaveChangedSettings();
    ::chmod(Path().c_str(), 0644);
    EXPECT_FLOAT_EQ(m_Sound.musicVolume, 0.1f);
    EXPECT_EQ(ReadFile(Path()), text);
    EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR] Could not write the file " + Path() +
                                              ": The file is read-only; it was left as it was "
                                              "before."),
              1u)
      << log;
    EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), 1u) << log;
    EXPECT_TRUE(SettingsBackups().empty());
  }
}

// Settings.txt reached through links: to a read-only file two links on,
// whose ERROR named Settings.txt where the person must look at the
// read-only file; and round in a circle, which was called "A broken link".
// Now the read-only file is named, as reached through Settings.txt, and the
// circle in the system's own words; either file is left as it is.
TEST_F(SettingsFile, ThroughLinksTheReportNamesTheReadOnlyFileAndACircleInTheSystemsWords)
{
  const TestSupport::TemporaryFolder elsewhere{"eh-settings-links"};
  const std::string real = elsewhere / "Kept/Settings.txt";
  const std::string text = "{\n  MusicVolume 0.1\n}\n";
  WriteFile(real, text);
  ASSERT_EQ(::chmod(real.c_str(), 0444), 0);
  std::filesystem::create_symlink(real, elsewhere / "Middle.txt");
  std::filesystem::create_symlink(elsewhere / "Middle.txt", Path());
  const auto load = [] {
    return ArchetypeTest::DataFolderTest::CaptureLog([] {
      Settings::Get().LoadSettings();
      Settings::Get().SaveSettings();
    });
  };
  std::string log = load();
  ::chmod(real.c_str(), 0644);
  EXPECT_EQ(ReadFile(real), text);
  EXPECT_FLOAT_EQ(m_Sound.musicVolume, 0.1f);
  EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR] Could not write the file " + real +
                                            " (reached through " + Path() +
                                            "): The file is read-only; it was left as it was "
                                            "before."),
            1u)
    << log;
  EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), 1u) << log;
  std::filesystem::remove(Path());

  // Settings.txt -> Middle.txt -> Settings.txt.
  std::filesystem::remove(elsewhere / "Middle.txt");
  std::filesystem::create_symlink(Path(), elsewhere / "Middle.txt");
  std::filesystem::create_symlink(elsewhere / "Middle.txt", Path());
  log = load();
  EXPECT_TRUE(std::filesystem::is_symlink(Path()));
  EXPECT_EQ(TestSupport::Occurrences(
              log, "[ERROR] The settings file " + Path() +
                     " is neither read nor written: Too many levels of symbolic links; the game "
                     "runs on the default settings and leaves it as it is."),
            1u)
    << log;
  EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), 1u) << log;
  EXPECT_TRUE(SettingsBackups().empty());
  std::filesystem::remove(Path());
}

// Settings.txt as a link to a file of another owner (run as root): the
// file it leads to got the settings (and became root's, without its
// attributes, before the rewrite kept them).  The game writes no file of
// its own through a link: the settings are read from that file, which
// keeps its text, owner, group, mode and extended attributes, the link
// stays, and one WARNING names both, for the whole run.
TEST_F(SettingsFile, ThroughALinkTheFileItLeadsToIsReadAndLeftAsItWas)
{
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root gives a file to another owner";
  const TestSupport::TemporaryFolder elsewhere{"eh-settings-elsewhere"};
  const std::string real = elsewhere / "Settings.txt";
  const std::string text = "{\n  MusicVolume 0.1\n}\n";
  WriteFile(real, text);
  ASSERT_EQ(::chown(real.c_str(), 4321, 4322), 0);
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  const bool attributes = ::setxattr(real.c_str(), "user.origin", "shared", 6, 0) == 0;
  std::filesystem::create_symlink(real, Path());

  float read = 0.0f;
  const std::string log = ArchetypeTest::DataFolderTest::CaptureLog([&] {
    Settings::Get().LoadSettings();
    read = m_Sound.musicVolume;
    m_Sound.musicVolume = 0.7f;
    Settings::Get().SaveSettings();
    Settings::Get().SaveChangedSettings();
  });
  EXPECT_FLOAT_EQ(read, 0.1f);
  EXPECT_TRUE(std::filesystem::is_symlink(Path()));
  EXPECT_EQ(ReadFile(real), text);
  struct stat status
  {
  };
  ASSERT_EQ(::stat(real.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 4321u);
  EXPECT_EQ(status.st_gid, 4322u);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  if (attributes)
  {
    char value[16] = {};
    EXPECT_EQ(::getxattr(real.c_str(), "user.origin", value, sizeof value), 6);
    EXPECT_STREQ(value, "shared");
  }
  EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING] The settings file " + Path() +
                                            " is not written: A link, not a regular file (it "
                                            "leads to " +
                                            real +
                                            "); the settings are read from it, and it is left "
                                            "as it is for the whole run."),
            1u)
    << log;
  EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
  EXPECT_TRUE(SettingsBackups().empty());
  std::filesystem::remove(Path());
}

// The end of a run writes the file only when a setting changed since it
// was written: an edit made meanwhile by hand stays when nothing changed.
TEST_F(SettingsFile, TheEndOfARunWritesTheFileOnlyWhenASettingChanged)
{
  Settings::Get().LoadSettings();
  WriteFile(Path(), "{\n  MusicVolume 0.3\n}\n");
  Settings::Get().SaveChangedSettings();
  EXPECT_EQ(ReadFile(Path()), "{\n  MusicVolume 0.3\n}\n");
  m_Sound.musicMute = true;
  m_Sound.effectsVolume = 0.25f;
  Settings::Get().SaveChangedSettings();
  std::string expected = kInitialFile;
  expected.replace(expected.find("EffectsVolume 0.6"), 17, "EffectsVolume 0.25");
  expected.replace(expected.find("MusicMute false"), 15, "MusicMute true");
  EXPECT_EQ(ReadFile(Path()), expected);
}

TEST_F(SettingsFile, TheReadLeavesTheRemoveFileErrorsFlagAsItWas)
{
  WriteFile(Path(), "{\n  Fullscreen false\n}\n");
  for (const bool flag : {false, true})
  {
    Util::SetRemoveFileErrors(flag);
    Settings::Get().LoadSettings();
    EXPECT_EQ(Util::RemoveFileErrors(), flag);
    EXPECT_FALSE(m_Graphics.fullscreen);
  }
}

TEST_F(SettingsFile, SettingsAreFoundByNameOnTheSettingsRecord)
{
  const Meta::Data& record = *Settings::Get().GetType();
  ASSERT_NE(record.GetProperty("MusicVolume"), nullptr);
  EXPECT_TRUE(record.GetProperty("UseWindowSize")->IsSerialized());
  EXPECT_FALSE(record.GetProperty("UseWindowSize")->IsExposed());
  EXPECT_EQ(Settings::Get().GetCount(), 7u);
  EXPECT_TRUE(record.GetProperty("MusicVolume")->Get(&Settings::Get()).IsEmpty());
}
}

namespace
{
TEST_F(SettingsFile, UnknownEntriesAndCommentsSurviveEveryStart)
{
  const std::string text = "{\n"
                           "  // my own note\n"
                           "  MusicVolume 0.1\n"
                           "  KeyBindings\n"
                           "  {\n"
                           "    Jump Space\n"
                           "    Fire { Mouse 1 }\n"
                           "  }\n"
                           "  ModVolume 0.7\n"
                           "  ModFlag\n"
                           "  EffectsVolume 0.2\n"
                           "}\n";
  WriteFile(Path(), text);
  std::string log;
  for (int start = 0; start < 2; ++start)
  {
    log += ArchetypeTest::DataFolderTest::CaptureLog([] { Settings::Get().LoadSettings(); });
    EXPECT_FLOAT_EQ(m_Sound.musicVolume, 0.1f);
    EXPECT_FLOAT_EQ(m_Sound.effectsVolume, 0.2f);
    // Each stays where it stood; the settings the file lacked follow the
    // one before them.
    EXPECT_EQ(ReadFile(Path()), "{\n"
                                "  // my own note\n"
                                "  MusicVolume 0.1\n"
                                "  KeyBindings\n"
                                "  {\n"
                                "    Jump Space\n"
                                "    Fire { Mouse 1 }\n"
                                "  }\n"
                                "  ModVolume 0.7\n"
                                "  ModFlag\n"
                                "  EffectsVolume 0.2\n"
                                "  MusicMute false\n"
                                "  EffectsMute false\n"
                                "  Fullscreen true\n"
                                "  Resolution 4294967295\n"
                                "  UseWindowSize false\n"
                                "}\n");
  }
  EXPECT_EQ(log.find("[WARNING]"), std::string::npos) << log;
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
  EXPECT_TRUE(SettingsBackups().empty());
}

// Tens of thousands of other programs' entries (each in one of the forms an
// entry takes), with a setting written again and again among them: each
// entry is kept where it stood, the setting stands where it came first
// with the value read last, and the values that cannot be read are
// reported with their own lines.
TEST_F(SettingsFile, ManyUnknownEntriesAreAllKeptInTheirPlaces)
{
  std::string entries;
  for (int i = 0; i < 20000; ++i)
  {
    const std::string n = std::to_string(i);
    switch (i % 4)
    {
    case 0: entries += "  Mod" + n + " " + n + "\n"; break;
    case 1: entries += "  Mod" + n + "\n"; break;
    case 2: entries += "  Mod" + n + "\n  {\n    Key " + n + "\n  }\n"; break;
    default: entries += "  // note " + n + "\n"; break;
    }
    if (i % 5000 == 4999)
      entries += "  MusicVolume " + std::string(i == 19999 ? "loud" : "0.3") + "\n";
  }
  WriteFile(Path(), "{\n" + entries + "}\n");
  const std::string log =
    ArchetypeTest::DataFolderTest::CaptureLog([] { Settings::Get().LoadSettings(); });
  EXPECT_FLOAT_EQ(m_Sound.musicVolume, 0.3f);
  // The last value, which cannot be read, is named with its line.
  const std::size_t lines =
    static_cast<std::size_t>(std::count(entries.begin(), entries.end(), '\n'));
  EXPECT_NE(log.find("[WARNING] The setting MusicVolume has a value that cannot be read; it keeps "
                     "its value 0.3.\nFile: " +
                     Path() + "\nLine: " + std::to_string(lines + 1) + "\n"),
            std::string::npos)
    << log.substr(0, 2000);
  std::string expected = entries;
  const std::string first = "  MusicVolume 0.3\n";
  const std::size_t firstAt = expected.find(first);
  expected.insert(firstAt + first.size(), "  EffectsVolume 0.6\n  MusicMute false\n  EffectsMute "
                                          "false\n  Fullscreen true\n  Resolution 4294967295\n"
                                          "  UseWindowSize false\n");
  for (const std::string later : {"  MusicVolume 0.3\n", "  MusicVolume loud\n"})
    for (std::size_t at = expected.find(later, firstAt + first.size()); at != std::string::npos;
         at = expected.find(later, at))
      expected.erase(at, later.size());
  EXPECT_TRUE(ReadFile(Path()) == "{\n" + expected + "}\n");
}

// Entries of other programs and comments past the most a file keeps are
// left out with one WARNING naming the file: the rewrite, after a backup of
// the file as it was, is smaller than the file, and the settings among and
// after them are still read.
TEST_F(SettingsFile, EntriesPastTheMostKeptAreLeftOutWithOneWarningAndTheFileShrinks)
{
  const std::size_t most = Settings::kMostKeptTexts;
  std::string text = "{\n";
  for (std::size_t i = 0; i < most + 500; ++i)
  {
    text += i % 2 ? "  Mod" + std::to_string(i) + " 1\n" : "  // note " + std::to_string(i) + "\n";
    if (i == most + 100)
      text += "  EffectsVolume 0.2\n";
  }
  text += "  MusicVolume 0.3\n}\n";
  WriteFile(Path(), text);
  const std::string log =
    ArchetypeTest::DataFolderTest::CaptureLog([] { Settings::Get().LoadSettings(); });

  EXPECT_FLOAT_EQ(m_Sound.musicVolume, 0.3f);
  EXPECT_FLOAT_EQ(m_Sound.effectsVolume, 0.2f);
  const std::string warning = "[WARNING] The settings file holds more than " +
                              std::to_string(most) +
                              " entries and comments this build does not know; the 500 after "
                              "them are left out of its rewrite, and the old file was backed "
                              "up.\nFile: " +
                              Path() + "\nBackup: ";
  EXPECT_EQ(std::count(log.begin(), log.end(), '['), 1) << log.substr(0, 2000);
  EXPECT_NE(log.find(warning), std::string::npos) << log.substr(0, 2000);
  const std::string rewritten = ReadFile(Path());
  EXPECT_LT(rewritten.size(), text.size());
  EXPECT_NE(rewritten.find("  Mod" + std::to_string(most - 1) + " 1\n"), std::string::npos);
  EXPECT_EQ(rewritten.find("  Mod" + std::to_string(most + 1) + " 1\n"), std::string::npos);
  EXPECT_EQ(SettingsBackups(), std::vector<std::string>{text});

  // Read again, the file keeps what it holds.
  SetUp();
  WriteFile(Path(), rewritten);
  const std::string again =
    ArchetypeTest::DataFolderTest::CaptureLog([] { Settings::Get().LoadSettings(); });
  EXPECT_EQ(again.find("[WARNING]"), std::string::npos) << again.substr(0, 2000);
  EXPECT_EQ(ReadFile(Path()), rewritten);
}

// A stop signal (Ctrl+C) during the read of a long file ends it: the file,
// read only in part, is left as it is by the load and every later save.
TEST_F(SettingsFile, AStopSignalEndsTheReadAndLeavesTheFileAsItIs)
{
  const std::string text = "{\n  ModEntry 1\n  MusicVolume 0.1\n}\n";
  WriteFile(Path(), text);
  Platform::StopSignal::Request();
  const std::string log =
    ArchetypeTest::DataFolderTest::CaptureLog([] { Settings::Get().LoadSettings(); });
  Platform::StopSignal::Acknowledge();
  EXPECT_NE(log.find("[INFO] A stop signal came while the settings file was read; it is left as "
                     "it is.\nFile: " +
                     Path()),
            std::string::npos)
    << log;
  EXPECT_FLOAT_EQ(m_Sound.musicVolume, 0.4f);
  m_Sound.musicMute = true;
  Settings::Get().SaveSettings();
  Settings::Get().SaveChangedSettings();
  EXPECT_EQ(ReadFile(Path()), text);
}

TEST_F(SettingsFile, CommentsStayAboveTheirEntriesAndAFileOfTheWrittenFormIsRewrittenAsItIs)
{
  const struct
  {
    const char* text;
    const char* written;
  } cases[] = {
    // Complete files of the form the program writes: unchanged, comments
    // before the first, between, and after the last setting.
    {"{\n  // sound\n  MusicVolume 0.1\n  EffectsVolume 0.6\n  MusicMute false\n"
     "  EffectsMute false\n  // the screen: 2 is 1280 x 720\n  Fullscreen false\n"
     "  Resolution 2\n  // last\n  UseWindowSize false\n  // the end\n}\n",
     nullptr},
    // Another order of the settings is kept as well.
    {"{\n  UseWindowSize false\n  // first note\n  Resolution 4294967295\n"
     "  Fullscreen true\n  EffectsMute false\n  MusicMute false\n  EffectsVolume 0.6\n"
     "  // volume\n  MusicVolume 0.4\n}\n",
     nullptr},
    // Settings the file lacks follow the setting before them; the first
    // ones, when the file lacks them, open the block.
    {"{\n  // music\n  MusicVolume 0.4\n  // screen\n  Fullscreen true\n}\n",
     "{\n  // music\n  MusicVolume 0.4\n  EffectsVolume 0.6\n  MusicMute false\n"
     "  EffectsMute false\n  // screen\n  Fullscreen true\n  Resolution 4294967295\n"
     "  UseWindowSize false\n}\n"},
    {"{\n  // volume of effects\n  EffectsVolume 0.6\n}\n",
     "{\n  MusicVolume 0.4\n  // volume of effects\n  EffectsVolume 0.6\n  MusicMute false\n"
     "  EffectsMute false\n  Fullscreen true\n  Resolution 4294967295\n"
     "  UseWindowSize false\n}\n"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text);
    m_Sound = SoundOwner();
    m_Graphics = GraphicsOwner();
    WriteFile(Path(), c.text);
    const std::string expected = c.written ? c.written : c.text;
    for (int start = 0; start < 2; ++start)
    {
      Settings::Get().LoadSettings();
      EXPECT_EQ(ReadFile(Path()), expected) << "start " << start;
    }
    // A save during play keeps them in place too.
    Settings::Get().SaveSettings();
    EXPECT_EQ(ReadFile(Path()), expected);
  }
  EXPECT_TRUE(SettingsBackups().empty());
}

// Entries of another program whose block has more text right after it:
// the block and that text are one word of the file, and stay one.
TEST_F(SettingsFile, OtherEntriesAreWrittenBackByteForByte)
{
  const std::string settings = "  MusicVolume 0.4\n  EffectsVolume 0.6\n  MusicMute false\n"
                               "  EffectsMute false\n  Fullscreen true\n"
                               "  Resolution 4294967295\n  UseWindowSize false\n";
  const char* const entries[] = {
    "  Mod\n  {}\xC3\n",
    "  Mod {}\xC3\n",
    "  Mod {}\xC3\xA9 \"x\"\n",
    "  Mod {a}b{c}\"d e\"\n",
    "  Mod { a } // a note on the mod\n",
    "  Mod\n  {\n    a { b }\n  } 7 { c }\n",
  };
  for (const char* entry : entries)
  {
    SCOPED_TRACE(entry);
    const std::string text = "{\n" + settings + entry + "}\n";
    WriteFile(Path(), text);
    Settings::Get().LoadSettings();
    EXPECT_EQ(ReadFile(Path()), text);
  }
  EXPECT_TRUE(SettingsBackups().empty());

  // A word that begins with a brace names no entry (written back after an
  // entry without a value, it would become that entry's block): it is left
  // out, and the file backed up first.
  const std::string braced = "{\n" + settings + "  {}\xC3\n}\n";
  WriteFile(Path(), braced);
  Settings::Get().LoadSettings();
  EXPECT_EQ(ReadFile(Path()), "{\n" + settings + "}\n");
  EXPECT_EQ(SettingsBackups(), std::vector<std::string>{braced});
  std::filesystem::remove_all(Util::GetAppDataDirectory() + "Backup/");

  // A setting after a block on the block's line is still read as one; a
  // one-line file still ends at its closing brace.
  WriteFile(Path(), "{ Mod { a } MusicVolume 0.2 Other { b } }");
  Settings::Get().LoadSettings();
  EXPECT_FLOAT_EQ(m_Sound.musicVolume, 0.2f);
  const std::string written = ReadFile(Path());
  EXPECT_NE(written.find("\n  Mod { a }\n  MusicVolume 0.2\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\n  Other { b }\n}\n"), std::string::npos) << written;
  EXPECT_TRUE(SettingsBackups().empty());
}

TEST_F(SettingsFile, AValueOfTheWrongFormIsAWarningAndTheSettingKeepsItsDefault)
{
  const struct
  {
    const char* text;
    const char* setting;
    const char* line;
    float music;
    bool fullscreen;
  } cases[] = {
    {"{\n  MusicVolume loud\n  EffectsVolume 0.2\n  Fullscreen false\n}\n", "MusicVolume", "2",
     0.4f, false},
    {"{\n  MusicVolume 0.1\n  Fullscreen 1\n  EffectsVolume 0.2\n}\n", "Fullscreen", "3", 0.1f,
     true},
    {"  EffectsVolume 0.2\n  Resolution -x\n", "Resolution", "2", 0.4f, true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text);
    std::filesystem::remove_all(Util::GetAppDataDirectory() + "Backup/");
    m_Sound = SoundOwner();
    m_Graphics = GraphicsOwner();
    WriteFile(Path(), c.text);
    const std::string log =
      ArchetypeTest::DataFolderTest::CaptureLog([] { Settings::Get().LoadSettings(); });
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[FATAL]"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("[WARNING] The setting ") + c.setting +
                       " has a value that cannot be read"),
              std::string::npos)
      << log;
    EXPECT_NE(log.find("File: " + Path() + "\nLine: " + c.line + "\n"), std::string::npos) << log;
    // The defaults stay for the bad value; the settings after it are read.
    EXPECT_FLOAT_EQ(m_Sound.musicVolume, c.music);
    EXPECT_EQ(m_Graphics.fullscreen, c.fullscreen);
    EXPECT_EQ(m_Graphics.resolution, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(m_Sound.effectsVolume, 0.2f);
    // The bad line is dropped by the rewrite, so the old file is backed up.
    EXPECT_EQ(SettingsBackups(), std::vector<std::string>{c.text});
  }
}

// Reproducer: a file of thousands of values that cannot be read wrote one
// WARNING for each.  The first ten are named with their lines, the later
// ones share one text that the log counts.
TEST_F(SettingsFile, ManyValuesThatCannotBeReadNameTheFirstTenAndCountTheRest)
{
  std::string text = "{\n  MusicVolume 0.25\n";
  for (int i = 0; i < 2000; ++i)
    text += "  MusicVolume loud\n";
  WriteFile(Path(), text + "}\n");
  const std::string log =
    ArchetypeTest::DataFolderTest::CaptureLog([] { Settings::Get().LoadSettings(); });
  const std::string named = "[WARNING] The setting MusicVolume has a value that cannot be read; it "
                            "keeps its value 0.25.\nFile: " +
                            Path() + "\nLine: ";
  EXPECT_EQ(TestSupport::Occurrences(log, named), 10u) << log.substr(0, 4000);
  for (int line = 3; line <= 12; ++line)
    EXPECT_EQ(TestSupport::Occurrences(log, named + std::to_string(line) + "\n"), 1u) << line;
  // The counted text at its 1st, 10th, 100th and 1000th time.
  EXPECT_EQ(
    TestSupport::Occurrences(log, "More settings with values that cannot be read, after the "
                                  "first one at line 3\nFile: " +
                                    Path() + "\n"),
    4u)
    << log.substr(0, 4000);
  EXPECT_LT(log.size(), 8000u);
  EXPECT_FLOAT_EQ(m_Sound.musicVolume, 0.25f);
}
}

namespace
{
// Reproducer: a byte-order mark at the start of a line (an editor that
// joined two files leaves one there) glued itself to the setting's name:
// the setting was dropped silently as another program's entry, and the
// rewrite held it twice, once with the mark and once with its default.  Now
// a mark inside the file is one WARNING naming its line, the file reads as
// if it were not there (the setting keeps the value written for it), and
// the rewrite holds each entry once, without a mark.
TEST_F(SettingsFile, AByteOrderMarkInsideTheFileIsReportedWithItsLineAndLosesNothing)
{
  const std::string mark = "\xEF\xBB\xBF";
  const struct
  {
    const char* name;
    std::string text;
    const char* line;
    float effects;
    const char* kept; // another program's entry or a comment, as rewritten
  } cases[] = {
    {"at the start of a line", "{\n  MusicVolume 0.1\n" + mark + "EffectsVolume 0.2\n}\n", "3",
     0.2f, nullptr},
    {"after the indentation", "{\n  " + mark + "EffectsVolume 0.2\n  MusicVolume 0.1\n}\n", "2",
     0.2f, nullptr},
    {"the setting also without it", "{\n  EffectsVolume 0.3\n" + mark + "EffectsVolume 0.2\n}\n",
     "3", 0.2f, nullptr},
    {"a file marked at its start too",
     mark + "{\n  MusicVolume 0.1\n" + mark + "EffectsVolume 0.2\n}\n", "3", 0.2f, nullptr},
    {"a file without braces", "MusicVolume 0.1\n" + mark + "EffectsVolume 0.2\n", "2", 0.2f,
     nullptr},
    {"in a value", "{\n  EffectsVolume 0." + mark + "2\n}\n", "2", 0.2f, nullptr},
    {"another program's entry", "{\n  " + mark + "ModVolume 7\n}\n", "2", 0.6f, "ModVolume 7"},
    {"a comment", "{\n  // loud" + mark + "\n  EffectsVolume 0.2\n}\n", "2", 0.2f, "// loud"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    m_Sound = SoundOwner();
    m_Graphics = GraphicsOwner();
    WriteFile(Path(), c.text);
    const std::string log =
      ArchetypeTest::DataFolderTest::CaptureLog([] { Settings::Get().LoadSettings(); });
    const std::string report = "[WARNING] The settings file holds a byte-order mark (the bytes EF "
                               "BB BF) inside its text; it is read as if the mark were not there, "
                               "and the file is written again without it.\nFile: " +
                               Path() + "\nLine: " + c.line + "\n";
    EXPECT_EQ(TestSupport::Occurrences(log, "byte-order mark"), 1u) << log;
    EXPECT_NE(log.find(report), std::string::npos) << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_FLOAT_EQ(m_Sound.effectsVolume, c.effects);

    const std::string rewritten = ReadFile(Path());
    EXPECT_EQ(rewritten.find(mark), std::string::npos) << rewritten;
    for (const Settings::Entry& entry : Settings::Get().GetEntries())
      EXPECT_EQ(TestSupport::Occurrences(rewritten, entry.name + " "), 1u) << rewritten;
    if (c.kept)
    {
      EXPECT_EQ(TestSupport::Occurrences(rewritten, std::string("\n  ") + c.kept + "\n"), 1u)
        << rewritten;
    }

    // The rewritten file reads back the same, without a report.
    const std::string again =
      ArchetypeTest::DataFolderTest::CaptureLog([] { Settings::Get().LoadSettings(); });
    EXPECT_EQ(again.find("[WARNING]"), std::string::npos) << again;
    EXPECT_EQ(ReadFile(Path()), rewritten);
  }
}

// A file of many marked lines is one report that names the first lines.
TEST_F(SettingsFile, ManyMarkedLinesAreOneReport)
{
  const std::string mark = "\xEF\xBB\xBF";
  std::string text = "{\n";
  for (int i = 0; i < 14; ++i)
    text += mark + "// note " + std::to_string(i) + "\n";
  text += "}\n";
  WriteFile(Path(), text);
  const std::string log =
    ArchetypeTest::DataFolderTest::CaptureLog([] { Settings::Get().LoadSettings(); });
  EXPECT_EQ(TestSupport::Occurrences(log, "byte-order mark"), 1u) << log;
  EXPECT_NE(log.find("\nLine: 2\nAlso at lines: 3, 4, 5, 6, 7, 8, 9, 10, 11 and 4 more\n"),
            std::string::npos)
    << log;
}
}
