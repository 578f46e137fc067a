// Room files that cannot be read whole fail alone: they are reported with
// their file, left out of the rooms and never rewritten; two files of one
// room name keep the first; biome files with an unknown entry are left out.
#include "RoomsTestSupport.h"

#include "core/Files.h"
#include "rooms/Biome.h"
#include "support/UnreadablePath.h"

#include <algorithm>

namespace RoomsTest
{
namespace
{
class RoomLoadSafety : public RoomFolderTest
{
protected:
  std::vector<std::string> Names()
  {
    std::vector<const char*> names;
    Rooms().GetRoomNames(names);
    return std::vector<std::string>(names.begin(), names.end());
  }
};

const char* const kRoom = "\n{\n  Difficulty 4\n  GridSize { 1 1 }\n  BiomeOverride \"\"\n"
                          "  PitDepth 10\n  BossRoom false\n  RoomFloor \n  {\n    0 0 0\n"
                          "    0 1 0\n    0 0 0\n  }\n  Objects \n  {\n  }\n}";

std::string Utf16(const std::string& text)
{
  std::string wide = "\xFF\xFE";
  for (char c : text)
  {
    wide += c;
    wide += '\0';
  }
  return wide;
}

TEST_F(RoomLoadSafety, FilesThatDoNotReadWholeAreReportedLeftOutAndLeftByteForByte)
{
  const struct
  {
    const char* name;
    std::string text;
  } cases[] = {
    {"Empty", ""},
    {"Blank", "\n  \n"},
    {"SecondBlock", std::string(kRoom) + "\n{\n  Difficulty 9\n}\n"},
    {"TextAfter", std::string(kRoom) + "\nsome notes\n"},
    {"TextBefore", "notes " + std::string(kRoom)},
    {"Utf16", Utf16(kRoom)},
    {"Binary", std::string("\x7F"
                           "ELF\x02\x01\0\0{\x9C}\x01\xFF\0",
                           15)},
    {"Misspelt", "\n{\n  Difficulty 4\n  Dificulty 5\n}\n"},
  };
  for (const auto& c : cases)
    WriteFile(RoomPath(c.name), c.text);

  for (const bool removeFileErrors : {false, true})
  {
    SCOPED_TRACE(removeFileErrors ? "with RemoveFileErrors" : "without RemoveFileErrors");
    Util::SetRemoveFileErrors(removeFileErrors);
    const std::string log = CaptureLog([&] { Rooms().Initialize(); });
    Util::SetRemoveFileErrors(false);

    const std::vector<std::string> names = Names();
    for (const auto& c : cases)
    {
      SCOPED_TRACE(c.name);
      // Under RemoveFileErrors the misspelt entry is dropped without a word.
      if (removeFileErrors && std::string(c.name) == "Misspelt")
        continue;
      EXPECT_EQ(std::find(names.begin(), names.end(), c.name), names.end());
      EXPECT_EQ(ReadFile(RoomPath(c.name)), c.text);
      EXPECT_TRUE(BackupsOf(RoomPath(c.name)).empty());
      EXPECT_NE(log.find("[ERROR] The room file could not be read whole; it is left out of the "
                         "rooms and not rewritten.\nFile: " +
                         RoomPath(c.name) + "\nLine: "),
                std::string::npos)
        << log;
    }
    // The good rooms are all there.
    for (const char* good : {"Alpha", "Beta", "Gamma"})
      EXPECT_NE(std::find(names.begin(), names.end(), good), names.end()) << good;
    if (!removeFileErrors)
    {
      EXPECT_NE(log.find("Room does not have a member named Dificulty\nFile: " +
                         RoomPath("Misspelt") + "\nLine: 4\n"),
                std::string::npos)
        << log;
    }
    RoomManager::Destroy();
  }
}

// A room file that does not read whole (here cut short, as a save killed
// in the middle leaves it) said nothing of the backup that may hold its
// last whole text.  Its ERROR names the newest backup; a file without one
// is reported as before.
TEST_F(RoomLoadSafety, AFileThatDoesNotReadWholeNamesItsNewestBackup)
{
  const std::string whole = RoomPath("Cave");
  WriteFile(whole, kRoom);
  std::string backup;
  for (int i = 0; i < 2; ++i)
    backup = Util::BackupFile(whole);
  ASSERT_EQ(backup, Util::NewestBackup(whole));
  const std::string cut = std::string(kRoom).substr(0, 60);
  WriteFile(whole, cut);
  WriteFile(RoomPath("Lair"), cut);

  const std::string log = CaptureLog([&] { Rooms().Initialize(); });
  const std::string report = "[ERROR] The room file could not be read whole; it is left out of the "
                             "rooms and not rewritten.\nFile: ";
  EXPECT_EQ(
    TestSupport::Occurrences(log, report + whole + "\nLine: 6\nNewest backup: " + backup + "\n"),
    1u)
    << log;
  EXPECT_EQ(TestSupport::Occurrences(log, report + RoomPath("Lair") + "\nLine: 6\n"), 1u) << log;
  EXPECT_EQ(TestSupport::Occurrences(log, "Newest backup: "), 1u) << log;
  EXPECT_EQ(ReadFile(whole), cut);
}

// Reproducer: a room file that cannot be read was "could not be read whole
// ... Line: 0" without the reason.  Room and biome files that cannot be read
// are named with the system's reason: left out at the start, the version
// read before kept at a reload.  A path through a file fails for every
// account; mode 000 only where the test cannot read it.
TEST_F(RoomLoadSafety, RoomAndBiomeFilesThatCannotBeReadAreNamedWithTheReason)
{
  const std::string throughRoom = RoomPath("Alpha") + "/Inner.txt";
  const std::string throughBiomes = Data() + "Biomes.txt/Inner.txt";
  std::string log = CaptureLog([&] {
    Rooms().LoadRoom(throughRoom);
    Rooms().LoadBiomes(throughBiomes);
  });
  EXPECT_NE(log.find("[ERROR] Cannot read the room file \"" + throughRoom +
                     "\": Not a directory; the room Inner is left out of the rooms."),
            std::string::npos)
    << log;
  EXPECT_NE(log.find("[ERROR] Cannot read the biome file \"" + throughBiomes +
                     "\": Not a directory; the one biome \"Cave\" stands in."),
            std::string::npos)
    << log;
  EXPECT_EQ(log.find("could not be read whole"), std::string::npos) << log;
  EXPECT_EQ(Rooms().GetRoom("Inner"), nullptr);
  ASSERT_EQ(Rooms().GetBiomes().size(), 1u);

  const float alphaDifficulty = [&] {
    TestSupport::UnreadablePath beta(RoomPath("Beta"));
    if (!beta.IsUnreadable())
      return -1.0f;
    log = CaptureLog([&] { Rooms().Initialize(); });
    return Rooms().GetRoom("Alpha") ? Rooms().GetRoom("Alpha")->m_Difficulty : -2.0f;
  }();
  if (alphaDifficulty == -1.0f)
    GTEST_SKIP() << "this account reads files of mode 000";
  EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR] Cannot read the room file \"" +
                                            RoomPath("Beta") +
                                            "\": Permission denied; the room Beta is left out "
                                            "of the rooms."),
            1u)
    << log;
  const std::vector<std::string> names = Names();
  EXPECT_EQ(std::find(names.begin(), names.end(), "Beta"), names.end());
  ASSERT_NE(Rooms().GetRoom("Alpha"), nullptr);

  const Room* alpha = Rooms().GetRoom("Alpha");
  TestSupport::UnreadablePath locked(RoomPath("Alpha"));
  log = CaptureLog([&] { Rooms().LoadRoom(RoomPath("Alpha")); });
  EXPECT_NE(log.find("[ERROR] Cannot read the room file \"" + RoomPath("Alpha") +
                     "\": Permission denied; the room Alpha read before is kept."),
            std::string::npos)
    << log;
  EXPECT_EQ(Rooms().GetRoom("Alpha"), alpha);
  EXPECT_EQ(Rooms().GetRoom("Alpha")->m_Difficulty, alphaDifficulty);
}

TEST_F(RoomLoadSafety, TwoFilesOfOneRoomNameKeepTheOneNamedAfterTheRoom)
{
  std::string old = kRoom;
  old.replace(old.find("Difficulty 4"), 12, "Difficulty 9");
  WriteFile(Data() + "Rooms/Arena.old.txt", old);
  WriteFile(RoomPath("Arena"), kRoom);

  const std::string log = CaptureLog([&] { Rooms().Initialize(); });
  ASSERT_NE(Rooms().GetRoom("Arena"), nullptr);
  EXPECT_EQ(Rooms().GetRoom("Arena")->m_Difficulty, 4.0f);
  EXPECT_EQ(Rooms().GetRoomPath("Arena"), RoomPath("Arena"));
  const std::vector<std::string> names = Names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "Arena"), 1);
  EXPECT_NE(log.find("[WARNING] The room files " + RoomPath("Arena") + " and " + Data() +
                     "Rooms/Arena.old.txt both hold the room \"Arena\""),
            std::string::npos)
    << log;

  // A change of the second file reloads nothing and is reported again.
  WriteFile(Data() + "Rooms/Arena.old.txt", old + "\n");
  const std::string reloadLog =
    CaptureLog([&] { Rooms().LoadRoom(Data() + "Rooms/Arena.old.txt"); });
  EXPECT_EQ(Rooms().GetRoom("Arena")->m_Difficulty, 4.0f);
  EXPECT_NE(reloadLog.find("both hold the room \"Arena\""), std::string::npos) << reloadLog;
}

TEST_F(RoomLoadSafety, ABiomeFileWithAnUnknownEntryIsReportedWithItsLineAndLeftOut)
{
  const std::string path = Data() + "Biomes.txt";
  WriteFile(path, "Cave\n{\n  RoomColor { 1 2 3 255 }\n}\nIce\n{\n  RoomColour { 1 1 1 1 }\n}\n");
  const std::string log = CaptureLog([&] { Rooms().LoadBiomes(path); });
  EXPECT_NE(log.find("does not have a member named RoomColour\nFile: " + path + "\nLine: 7\n"),
            std::string::npos)
    << log;
  EXPECT_NE(log.find("[ERROR] The biome file could not be read and is left out.\nFile: " + path),
            std::string::npos)
    << log;
  EXPECT_EQ(log.find("[FATAL]"), std::string::npos) << log;
  ASSERT_EQ(Rooms().GetBiomes().size(), 1u);
  EXPECT_EQ(Rooms().GetBiomes().begin()->first, "Cave");
}
}
}
