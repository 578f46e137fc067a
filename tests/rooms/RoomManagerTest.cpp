// The room manager: start-up, biomes, the catalogue's file operations, the
// current room, reloads, the rewriting of room files after archetype edits,
// and the rooms' objects following an archetype read again.
#include "RoomsTestSupport.h"

#include "components/TestComp.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "luabridge/ScriptError.h"
#include "rooms/RoomEditorHooks.h"
#include "support/EngineHelpers.h"
#include "support/ReadOnlyFolder.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

namespace RoomsTest
{
namespace
{
using std::chrono::milliseconds;

class RoomCatalogue : public RoomFolderTest
{
protected:
  std::vector<std::string> Names()
  {
    std::vector<const char*> names;
    Rooms().GetRoomNames(names);
    return std::vector<std::string>(names.begin(), names.end());
  }
  std::string CurrentName()
  {
    return Rooms().GetCurrentRoom() ? Rooms().GetCurrentRoom()->GetName() : "(none)";
  }
};

// Editor hooks that keep what the room manager showed.
struct ShownRooms : RoomEditorHooks
{
  void ShowRoom(const std::string& name, int index) override { shown.emplace_back(name, index); }
  std::vector<std::pair<std::string, int>> shown;
};

// Up to the line number, which the catalogue test checks against the source.
const char* const kMissingRoomReport = "[ERROR] The room \"%s\" doesn't exist!\nFunction: "
                                       "RoomManager::SetCurrentRoom\nRoomManager\nLine: ";

std::string MissingRoomReport(const std::string& name)
{
  std::string text = kMissingRoomReport;
  text.replace(text.find("%s"), 2, name);
  return text;
}
}

TEST_F(RoomCatalogue, StartUpReadsTheBiomesThenEveryRoomFileInOrderAndMakesTheFirstCurrent)
{
  ShownRooms editor;
  const RoomEditorHooks::Installation installed(editor);

  Rooms().Initialize();
  std::vector<const char*> biomes;
  Rooms().GetBiomeNames(biomes);
  EXPECT_EQ(std::vector<std::string>(biomes.begin(), biomes.end()),
            (std::vector<std::string>{"Cave", "CaveDeep", "Ice"}));
  EXPECT_EQ(Rooms().GetCurrentBiomeName(), "Cave");
  const Math::Color deep = Rooms().GetBiomes().at("CaveDeep").m_RoomColor;
  EXPECT_NEAR(deep.r, 0.2f, 1e-5f);
  EXPECT_NEAR(deep.b, 0.4f, 1e-5f);
  EXPECT_NEAR(Rooms().GetCurrentBiomeColor().g, 127.0f / 255.0f, 1e-5f);

  EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(CurrentName(), "Alpha");
  EXPECT_EQ(Rooms().GetRoomIndex("Gamma"), 3u);
  EXPECT_EQ(Rooms().GetRoomPath("Beta"), RoomPath("Beta"));
  EXPECT_TRUE(FileWatcher::Get().IsWatched(RoomPath("Beta")));
  EXPECT_TRUE(FileWatcher::Get().IsWatched(Data() + "Biomes.txt"));
  EXPECT_EQ(editor.shown, (std::vector<std::pair<std::string, int>>{{"Alpha", 0}}));
  EXPECT_EQ(Rooms().GetFloorSize(), (std::pair<int, int>{3, 3}));

  // The watches end with the manager.
  RoomManager::Destroy();
  EXPECT_FALSE(FileWatcher::Get().IsWatched(RoomPath("Beta")));
}

TEST_F(RoomCatalogue, WithoutBiomesAndRoomsThereIsTheCaveBiomeAndNoCurrentRoom)
{
  std::filesystem::remove(Data() + "Biomes.txt");
  std::filesystem::remove_all(Data() + "Rooms");
  Rooms().Initialize();
  ASSERT_EQ(Rooms().GetBiomes().size(), 1u);
  EXPECT_EQ(Rooms().GetBiomes().at("Cave").m_RoomColor, Math::Color(0.5f, 0.5f, 0.5f, 1.0f));
  EXPECT_EQ(Rooms().GetCurrentBiomeName(), "Cave");
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(Rooms().GetCurrentRoom(), nullptr);

  Rooms().SetCurrentBiomeName("Nowhere");
  EXPECT_EQ(Rooms().GetCurrentBiomeColor(), Math::Color(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_TRUE(Rooms().GetRoomPath("Unknown").empty());
}

TEST_F(RoomCatalogue, AnUnknownRoomNameIsAnErrorOrAScriptErrorAndChangesNothing)
{
  Rooms().Initialize();
  Rooms().SetCurrentRoom("Beta");
  Room* beta = Rooms().GetCurrentRoom();
  const std::string log = CaptureLog([&] { Rooms().SetCurrentRoom("Nope"); });
  const std::size_t report = log.find(MissingRoomReport("Nope"));
  ASSERT_NE(report, std::string::npos) << log;
  EXPECT_EQ(Rooms().GetCurrentRoom(), beta);

  // The report names a line of this repository that raises it.
  const unsigned line =
    static_cast<unsigned>(std::stoul(log.substr(report + MissingRoomReport("Nope").size())));
  std::ifstream source(std::string(EMBERHOLLOW_SOURCE_DIR) + "/src/rooms/RoomManager.cpp");
  std::string text;
  for (unsigned i = 0; i < line && std::getline(source, text); ++i)
  {
  }
  EXPECT_NE(text.find("EH_ERROR(\"The room \\\"\""), std::string::npos) << "line " << line;

  // A script's call is refused with an error that names the room, and
  // reports nothing.
  std::string message;
  const std::string scriptLog = CaptureLog([&] {
    try
    {
      RoomManager::ScriptSetCurrentRoom("Beta ");
    }
    catch (const luabridge::ScriptError& error)
    {
      message = error.what();
    }
  });
  EXPECT_EQ(
    message,
    "RoomManager.SetCurrentRoom: the room \"Beta \" doesn't exist! The current room stays.");
  EXPECT_EQ(scriptLog, "");
  EXPECT_EQ(Rooms().GetCurrentRoom(), beta);
}

TEST_F(RoomCatalogue, DeletingTheMiddleOfThreeRoomsRenumbersTheThirdAndRemovesTheFile)
{
  Rooms().Initialize();
  Rooms().SetCurrentRoom("Beta");
  Rooms().AddToOldRoomList("Beta");
  Room* gamma = Rooms().GetRoom("Gamma");

  Rooms().DeleteRoom("Beta", true);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Gamma"}));
  EXPECT_EQ(Rooms().GetRoomIndex("Gamma"), 2u);
  EXPECT_EQ(Rooms().GetRoom("Gamma"), gamma);
  EXPECT_EQ(Rooms().GetRoomIndex("Beta"), 0u);
  EXPECT_FALSE(std::filesystem::exists(RoomPath("Beta")));
  EXPECT_EQ(BackupsOf(RoomPath("Beta")).size(), 1u);
  EXPECT_FALSE(FileWatcher::Get().IsWatched(RoomPath("Beta")));
  EXPECT_EQ(Rooms().GetCurrentRoom(), nullptr) << "the deleted room is current no more";
  EXPECT_TRUE(Rooms().GetRecentRooms().empty());

  // Without the flag only the names go; the room and its file stay.
  Rooms().DeleteRoom("Gamma", false);
  EXPECT_EQ(Rooms().GetRooms().size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(RoomPath("Gamma")));
  EXPECT_EQ(Rooms().GetRoomIndex("Gamma"), 0u);
}

TEST_F(RoomCatalogue, ARenamedRoomIsFoundUnderItsNewNameOnly)
{
  Rooms().Initialize();
  Rooms().SetCurrentRoom("Alpha");
  Room* alpha = Rooms().GetCurrentRoom();
  ASSERT_TRUE(Rooms().RenameRoom("Alpha", "Delta"));

  Rooms().SetCurrentRoom("Gamma");
  Rooms().SetCurrentRoom("Delta");
  EXPECT_EQ(Rooms().GetCurrentRoom(), alpha);
  const std::string log = CaptureLog([&] { Rooms().SetCurrentRoom("Alpha"); });
  EXPECT_NE(log.find(MissingRoomReport("Alpha")), std::string::npos) << log;
  EXPECT_EQ(Rooms().GetCurrentRoom(), alpha);

  EXPECT_EQ(Rooms().GetRoomIndex("Delta"), 1u);
  EXPECT_EQ(Rooms().GetRoomIndex("Beta"), 2u);
  EXPECT_EQ(Rooms().GetRoomIndex("Gamma"), 3u);
  EXPECT_EQ(Rooms().GetRoomPath("Delta"), RoomPath("Delta"));
  EXPECT_EQ(alpha->GetName(), "Delta");
  EXPECT_FALSE(std::filesystem::exists(RoomPath("Alpha")));
  EXPECT_TRUE(std::filesystem::exists(RoomPath("Delta")));
  EXPECT_TRUE(FileWatcher::Get().IsWatched(RoomPath("Delta")));
  EXPECT_FALSE(FileWatcher::Get().IsWatched(RoomPath("Alpha")));
  EXPECT_FALSE(Rooms().RenameRoom("Alpha", "Epsilon")) << "the old name is gone";
}

TEST_F(RoomCatalogue, NewCopyAndRenameRefuseBadAndTakenNamesAndRegisterNothing)
{
  Rooms().Initialize();
  WriteFile(RoomPath("Stray"), "not a room of the catalogue");
  const std::vector<std::string> before = Names();
  const std::string beta = ReadFile(RoomPath("Beta"));
  for (const std::string bad : {"", "a/b", "a\\b", "..", "x.y", "tab\there", "Beta", "Stray"})
  {
    SCOPED_TRACE(bad);
    std::string log = CaptureLog([&] {
      EXPECT_FALSE(Rooms().NewRoom(bad));
      EXPECT_FALSE(Rooms().CopyRoom(RoomPath("Alpha"), bad));
      EXPECT_FALSE(Rooms().RenameRoom("Gamma", bad));
    });
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(ReadFile(RoomPath("Stray")), "not a room of the catalogue");
    if (bad != "Beta")
    {
      EXPECT_NE(log.find("[WARNING]"), std::string::npos) << log;
    }
  }
  EXPECT_EQ(ReadFile(RoomPath("Beta")), beta);

  // A copy of a file that does not exist registers nothing either.
  CaptureLog([&] { EXPECT_FALSE(Rooms().CopyRoom(RoomPath("Missing"), "Copied")); });
  EXPECT_EQ(Names(), before);
  EXPECT_FALSE(std::filesystem::exists(RoomPath("Copied")));
}

TEST_F(RoomCatalogue, NewAndCopiedRoomsAreWrittenLoadedAndAppended)
{
  Rooms().Initialize();
  ASSERT_TRUE(Rooms().NewRoom("Fresh"));
  EXPECT_EQ(ReadFile(RoomPath("Fresh")), WriteToText(Room()));
  ASSERT_TRUE(Rooms().CopyRoom(RoomPath("Alpha"), "Twin"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Beta", "Gamma", "Fresh", "Twin"}));
  EXPECT_EQ(ReadFile(RoomPath("Twin")), ReadFile(RoomPath("Alpha")));
  EXPECT_EQ(Rooms().GetRoom("Twin")->GetPrototypes().size(), 1u);
  EXPECT_EQ(Rooms().GetRoom("Fresh")->GetRoomFloor().m_RoomVec,
            std::vector<std::vector<int>>(10, std::vector<int>(10, 0)));
  EXPECT_TRUE(FileWatcher::Get().IsWatched(RoomPath("Twin")));
}

// Rooms whose names are 240 bytes long (their files' 244), alike in all
// but their last character, are written, saved over with their backups,
// and each keeps backups of its own.
TEST_F(RoomCatalogue, RoomsWithLongNamesAreSavedWithTheirBackups)
{
  Rooms().Initialize();
  const std::string start(236, 'a');
  const std::string names[] = {start + "\xC3\x9F\xC3\x9F", start + "\xC3\xB6\xC3\xB6"};
  for (const std::string& name : names)
  {
    ASSERT_TRUE(Rooms().NewRoom(name));
    Room* room = Rooms().GetRoom(name);
    ASSERT_NE(room, nullptr);
    const std::string written = ReadFile(RoomPath(name));
    RoomData floor;
    floor.m_RoomVec = std::vector<std::vector<int>>(4, std::vector<int>(6, 1));
    room->SetRoomFloor(floor);
    const std::string log = CaptureLog([&] { Rooms().RewriteRoomFile(*room); });
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(RoomPath(name)), WriteToText(*room));
    const std::vector<std::string> backups = BackupsOf(RoomPath(name));
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(ReadFile(backups.front()), written);
    EXPECT_LE(std::filesystem::path(backups.front()).filename().string().size(), 255u);
  }
  // A second save of each adds a second backup, and each room's backups are its own.
  for (const std::string& name : names)
    CaptureLog([&] { Rooms().RewriteRoomFile(*Rooms().GetRoom(name)); });
  const std::vector<std::string> first = BackupsOf(RoomPath(names[0]));
  const std::vector<std::string> second = BackupsOf(RoomPath(names[1]));
  EXPECT_EQ(first.size(), 2u);
  EXPECT_EQ(second.size(), 2u);
  for (const std::string& backup : first)
    EXPECT_EQ(std::find(second.begin(), second.end(), backup), second.end()) << backup;
}

TEST_F(RoomCatalogue, ReloadingTheCurrentRoomsFileReplacesItAndAnotherRoomsLeavesItCurrent)
{
  Rooms().Initialize();
  Rooms().SetCurrentRoom("Alpha");
  Rooms().AddToOldRoomList("Alpha");
  Rooms().AddToOldRoomList("Gamma");
  Room* alpha = Rooms().GetCurrentRoom();
  Room* gamma = Rooms().GetRoom("Gamma");
  std::this_thread::sleep_for(milliseconds(20));

  std::string text = ReadFile(RoomPath("Alpha"));
  text.replace(text.find("Difficulty 1"), 12, "Difficulty 7");
  WriteFile(RoomPath("Alpha"), text);
  ASSERT_TRUE(UpdateWatcherUntil(
    [&] { return Rooms().GetCurrentRoom() && Rooms().GetCurrentRoom()->m_Difficulty == 7.0f; }));
  Room* reloaded = Rooms().GetCurrentRoom();
  EXPECT_NE(reloaded, alpha);
  EXPECT_EQ(Rooms().GetRoom("Alpha"), reloaded);
  EXPECT_EQ(Rooms().GetRoomIndex("Alpha"), 1u);
  EXPECT_EQ(Rooms().GetRecentRooms(), std::deque<Room*>{gamma})
    << "the replaced room is not recent";

  text = ReadFile(RoomPath("Beta"));
  text.replace(text.find("Difficulty 2"), 12, "Difficulty 8");
  WriteFile(RoomPath("Beta"), text);
  ASSERT_TRUE(UpdateWatcherUntil([&] { return Rooms().GetRoom("Beta")->m_Difficulty == 8.0f; }));
  EXPECT_EQ(Rooms().GetCurrentRoom(), reloaded);

  // A file cut short, or one that disappears, leaves its room as it was.
  Room* beta = Rooms().GetRoom("Beta");
  std::string log = CaptureLog([&] {
    WriteFile(RoomPath("Beta"), text.substr(0, text.find("Objects")));
    EXPECT_TRUE(UpdateWatcherUntilCaughtUp());
  });
  EXPECT_EQ(Rooms().GetRoom("Beta"), beta);
  EXPECT_NE(log.find("[WARNING] The room file was not read to its end"), std::string::npos) << log;
  std::filesystem::remove(RoomPath("Beta"));
  EXPECT_TRUE(UpdateWatcherUntilCaughtUp());
  EXPECT_EQ(Rooms().GetRoom("Beta"), beta);
}

namespace
{
// Editor hooks that count what the room manager tells the editor, and hold
// a changed file's load when asked to.
struct CountingHooks : RoomEditorHooks
{
  void ClearHistory() override { ++cleared; }
  void ReleaseFocus() override { ++released; }
  bool HoldReload(const std::string& name, const std::string& path) override
  {
    held.emplace_back(name, path);
    return hold;
  }
  int cleared = 0;
  int released = 0;
  bool hold = false;
  std::vector<std::pair<std::string, std::string>> held;
  Installation installation{*this};
};
}

TEST_F(RoomCatalogue, APickOfTheCurrentRoomEndsTheEditorsHistoryAndShownObject)
{
  Rooms().Initialize();
  CountingHooks hooks;
  Rooms().PickRandomRoom();
  EXPECT_EQ(hooks.cleared, 1);
  EXPECT_EQ(hooks.released, 1);
  Rooms().m_Difficulty = 2.0f;
  Rooms().PickRoom();
  EXPECT_EQ(hooks.cleared, 2);
  EXPECT_EQ(hooks.released, 2);
}

TEST_F(RoomCatalogue, AFileChangedUnderUnsavedChangesIsLoadedOnlyWhenTheEditorDoesNotHoldIt)
{
  Rooms().Initialize();
  CountingHooks hooks;
  std::string text = ReadFile(RoomPath("Beta"));
  const auto changeOnDisk = [&](const char* from, const char* to) {
    std::this_thread::sleep_for(milliseconds(20));
    text.replace(text.find(from), std::string(from).size(), to);
    WriteFile(RoomPath("Beta"), text);
  };

  // Without unsaved changes the file is loaded, and the editor not asked.
  changeOnDisk("Difficulty 2", "Difficulty 3");
  ASSERT_TRUE(UpdateWatcherUntil([&] { return Rooms().GetRoom("Beta")->m_Difficulty == 3.0f; }));
  EXPECT_TRUE(hooks.held.empty());

  // With them, the editor holding the load: the room stays as it is.
  Room* beta = Rooms().GetRoom("Beta");
  ASSERT_TRUE(beta->SetTile(0, 0, 1));
  hooks.hold = true;
  changeOnDisk("Difficulty 3", "Difficulty 4");
  ASSERT_TRUE(UpdateWatcherUntil([&] { return !hooks.held.empty(); }));
  EXPECT_EQ(hooks.held.front(), std::make_pair(std::string("Beta"), RoomPath("Beta")));
  EXPECT_EQ(Rooms().GetRoom("Beta"), beta);
  EXPECT_TRUE(beta->HasUnsavedChanges());

  // Not held: loaded, and the log says the changes were lost.
  hooks.hold = false;
  const std::string log = CaptureLog([&] {
    changeOnDisk("Difficulty 4", "Difficulty 5");
    UpdateWatcherUntil([&] { return Rooms().GetRoom("Beta")->m_Difficulty == 5.0f; });
  });
  EXPECT_EQ(Rooms().GetRoom("Beta")->m_Difficulty, 5.0f);
  EXPECT_FALSE(Rooms().GetRoom("Beta")->HasUnsavedChanges());
  EXPECT_NE(log.find("[WARNING] The file of the room Beta changed on disk and is loaded again"),
            std::string::npos)
    << log;
}

TEST_F(RoomCatalogue, ARenameRewritesOnlyTheRoomFilesNamingTheArchetypeAndOnlyItsName)
{
  // Alpha names Crate, with a comment that a rewrite from memory would
  // drop; Beta and Gamma do not name it.  Gamma holds a Crate added but not
  // saved, Alpha a tile edit not saved.
  std::string alpha = ReadFile(RoomPath("Alpha"));
  alpha.replace(alpha.find("    Crate\n"), 10, "    // the crate by the door\n    Crate\n");
  WriteFile(RoomPath("Alpha"), alpha);
  Rooms().Initialize();
  const std::vector<Room*> rooms = Rooms().GetRooms().ToVector();
  Engine::ArchetypeManager& archetypes = Engine::ArchetypeManager::Get();
  const unsigned crate = archetypes.Find("Crate");
  Room& gamma = *Rooms().GetRoom("Gamma");
  gamma.InsertObject(archetypes.GetArchetype(crate)->Clone(), 0);
  ASSERT_TRUE(Rooms().GetRoom("Alpha")->SetTile(0, 0, 1));
  const std::string beta = ReadFile(RoomPath("Beta"));
  const std::string gammaText = ReadFile(RoomPath("Gamma"));

  EXPECT_EQ(Rooms().RoomsNamingArchetype("Crate"),
            std::vector<const Room*>{Rooms().GetRoom("Alpha")});
  ASSERT_TRUE(archetypes.RenameArchetype("Crate", "Box"));

  // Alpha's file changes in that name alone, after a backup; the others are
  // not touched.
  std::string renamed = alpha;
  renamed.replace(renamed.find("    Crate\n"), 10, "    Box\n");
  EXPECT_EQ(ReadFile(RoomPath("Alpha")), renamed);
  ASSERT_EQ(BackupsOf(RoomPath("Alpha")).size(), 1u);
  EXPECT_EQ(ReadFile(BackupsOf(RoomPath("Alpha")).front()), alpha);
  EXPECT_EQ(ReadFile(RoomPath("Beta")), beta);
  EXPECT_EQ(ReadFile(RoomPath("Gamma")), gammaText);
  EXPECT_TRUE(BackupsOf(RoomPath("Beta")).empty());
  EXPECT_TRUE(BackupsOf(RoomPath("Gamma")).empty());

  // The objects take the new name; the unsaved edits stay unsaved, and a
  // save writes them under it.
  EXPECT_EQ(Rooms().GetRoom("Alpha")->GetGameObject(0)->GetName(), "Box");
  EXPECT_EQ(gamma.GetGameObject(0)->GetName(), "Box");
  EXPECT_EQ(Rooms().GetUnsavedRooms(),
            (std::vector<const Room*>{Rooms().GetRoom("Alpha"), &gamma}));
  ASSERT_TRUE(Rooms().GetRoom("Alpha")->SetTile(0, 0, 0));
  EXPECT_EQ(Rooms().GetUnsavedRooms(), std::vector<const Room*>{&gamma});
  Rooms().SaveRoom(gamma);
  EXPECT_NE(ReadFile(RoomPath("Gamma")).find("    Box\n    {\n    }"), std::string::npos);

  // No write caused a reload.
  EXPECT_TRUE(UpdateWatcherUntilCaughtUp());
  EXPECT_EQ(Rooms().GetRooms().ToVector(), rooms);
}

TEST_F(RoomCatalogue, AnArchetypeReadAgainReachesWhatTheRoomsObjectsDoNotOverrideAndWritesNothing)
{
  // Beta holds a Crate as its archetype makes it and one placed elsewhere;
  // Alpha's Crate is as the archetype makes it, and Alpha holds an edit not
  // saved.  Beta keeps the form it compares itself with, as a room shown in
  // the editor does.
  std::string beta = ReadFile(RoomPath("Beta"));
  const std::string torch = "    Torch\n    {\n    }";
  ASSERT_NE(beta.find(torch), std::string::npos);
  beta.replace(beta.find(torch), torch.size(),
               "    Crate\n    {\n    }\n    Crate\n    {\n      Transform \n      {\n"
               "        Position { 1 2 3 }\n      }\n    }");
  WriteFile(RoomPath("Beta"), beta);
  Rooms().Initialize();
  Room& alpha = *Rooms().GetRoom("Alpha");
  Room& betaRoom = *Rooms().GetRoom("Beta");
  ASSERT_EQ(betaRoom.GetPrototypes().size(), 2u);
  betaRoom.KeepSavedForm();
  ASSERT_TRUE(alpha.SetTile(0, 0, 1));
  const std::string alphaText = ReadFile(RoomPath("Alpha"));

  // Another program gives the Crate a place of its own.
  std::this_thread::sleep_for(milliseconds(20));
  WriteFile(Data() + "Archetypes/Crate.txt", "Transform\n{\n  Position { 0 5 0 }\n}\n");
  Engine::ArchetypeManager& archetypes = Engine::ArchetypeManager::Get();
  const unsigned crate = archetypes.Find("Crate");
  const Math::Point3D raised(0.0f, 5.0f, 0.0f);
  const auto position = [](const GameObject* object) {
    return object->GetComponent<Transform>()->m_Position;
  };
  ASSERT_TRUE(
    UpdateWatcherUntil([&] { return position(archetypes.GetArchetype(crate)) == raised; }));

  // The Crates that take the archetype's place take the new one; the one
  // with a place of its own keeps it.
  EXPECT_EQ(position(alpha.GetGameObject(0)), raised);
  EXPECT_EQ(position(betaRoom.GetGameObject(0)), raised);
  EXPECT_EQ(position(betaRoom.GetGameObject(1)), Math::Point3D(1.0f, 2.0f, 3.0f));

  // Only the edit counts as unsaved; no file is written (a save of Beta
  // would write what its file holds), nor backed up.
  EXPECT_EQ(Rooms().GetUnsavedRooms(), std::vector<const Room*>{&alpha});
  EXPECT_EQ(WriteToText(betaRoom), beta);
  EXPECT_EQ(ReadFile(RoomPath("Beta")), beta);
  EXPECT_EQ(ReadFile(RoomPath("Alpha")), alphaText);
  EXPECT_TRUE(BackupsOf(RoomPath("Alpha")).empty());
  EXPECT_TRUE(BackupsOf(RoomPath("Beta")).empty());
}

namespace
{
// The Crate as its file holds it, with its scale's height, and a room
// holding the given objects (each an object block of a room file).
std::string CrateText(const char* height)
{
  return std::string("Transform\n{\n  Scale { 1 ") + height + " 1 }\n}\nTestComp\n{\n}\n";
}
std::string RoomText(const std::string& objects)
{
  return "\n{\n  Difficulty 1\n  GridSize { 1 1 }\n  BiomeOverride \"\"\n  PitDepth 10\n"
         "  BossRoom false\n  RoomFloor \n  {\n    0 0 0\n    0 1 0\n    0 0 0\n  }\n"
         "  Objects \n  {\n" +
         objects + "  }\n}";
}
const char* const kPlainCrate = "    Crate\n    {\n    }\n";
const char* const kCrateWithoutTestComp = "    Crate\n    {\n      ~TestComp\n      {\n      }\n"
                                          "    }\n";
const char* const kCrateStatingItsScale =
  "    Crate\n    {\n      Transform \n      {\n        Scale { 1 2 1 }\n      }\n    }\n";

bool HasTestComp(const GameObject* object)
{
  return object->GetComponent<TestComp>() != nullptr;
}

// The room's objects are those a fresh read of its file gives: the same
// components with the same values, and the same removals noted.
void ExpectAsItsFileReads(const Room& room, const std::string& path)
{
  Room read;
  ASSERT_TRUE(read.LoadFromFile(path, false));
  const Util::PointerView<GameObject> mine = room.GetPrototypes();
  const Util::PointerView<GameObject> theirs = read.GetPrototypes();
  ASSERT_EQ(mine.size(), theirs.size());
  for (std::size_t i = 0; i < mine.size(); ++i)
  {
    EXPECT_TRUE(mine[i]->HasSameComponents(*theirs[i])) << room.GetName() << " object " << i;
    EXPECT_EQ(mine[i]->GetRemovedTypes(), theirs[i]->GetRemovedTypes())
      << room.GetName() << " object " << i;
  }
}
}

TEST_F(RoomCatalogue, AnArchetypeBrokenAndMendedOnDiskLeavesEveryRoomAsItsFileReads)
{
  // The Crate has a TestComp.  Alpha holds a Crate as the archetype makes
  // it, one whose file removes the TestComp and one that states the Crate's
  // scale; it keeps the form it compares itself with, as a room shown in
  // the editor does.  Gamma holds the same but for the scale, one Crate
  // having lost its TestComp to an edit, and a tile edit: it is unsaved.
  const std::string cratePath = Data() + "Archetypes/Crate.txt";
  WriteFile(cratePath, CrateText("2"));
  WriteFile(RoomPath("Alpha"),
            RoomText(std::string(kPlainCrate) + kCrateWithoutTestComp + kCrateStatingItsScale));
  WriteFile(RoomPath("Gamma"),
            RoomText(std::string(kPlainCrate) + kCrateWithoutTestComp + kPlainCrate));
  Engine::ArchetypeManager& archetypes = Engine::ArchetypeManager::Get();
  archetypes.ReloadArchetype(cratePath);
  Rooms().Initialize();
  Room& alpha = *Rooms().GetRoom("Alpha");
  Room& gamma = *Rooms().GetRoom("Gamma");
  alpha.KeepSavedForm();
  gamma.KeepSavedForm();
  gamma.GetGameObject(2)->RemoveOwnComponent(gamma.GetGameObject(2)->GetComponent<TestComp>());
  ASSERT_TRUE(gamma.SetTile(0, 0, 1));
  const std::string alphaText = ReadFile(RoomPath("Alpha"));
  const std::string gammaText = ReadFile(RoomPath("Gamma"));
  const unsigned crate = archetypes.Find("Crate");
  const auto crateHas = [&](bool testComp) {
    return UpdateWatcherUntil(
      [&] { return HasTestComp(archetypes.GetArchetype(crate)) == testComp; });
  };
  const auto writeCrate = [&](const std::string& text) {
    std::this_thread::sleep_for(milliseconds(20));
    WriteFile(cratePath, text);
  };
  const auto expectRoomsAsTheyShouldBe = [&] {
    ExpectAsItsFileReads(alpha, RoomPath("Alpha"));
    EXPECT_EQ(Rooms().GetUnsavedRooms(), std::vector<const Room*>{&gamma});
    // Gamma keeps its edits; none of its Crates that removed the TestComp
    // has it back.
    EXPECT_EQ(gamma.GetRoomFloor().m_RoomVec[0][0], 1);
    EXPECT_FALSE(HasTestComp(gamma.GetGameObject(1)));
    EXPECT_FALSE(HasTestComp(gamma.GetGameObject(2)));
    // Nothing is written, nor backed up.
    EXPECT_EQ(ReadFile(RoomPath("Alpha")), alphaText);
    EXPECT_EQ(ReadFile(RoomPath("Gamma")), gammaText);
    EXPECT_TRUE(BackupsOf(RoomPath("Alpha")).empty());
    EXPECT_TRUE(BackupsOf(RoomPath("Gamma")).empty());
  };

  // The ways another program breaks the file and mends it again.
  const std::string crateText = CrateText("2");
  std::string misspelt = crateText;
  misspelt.replace(misspelt.find("TestComp"), 8, "TestCmp1");
  const struct
  {
    const char* what;
    std::string broken;
  } breaks[] = {
    {"the TestComp removed", crateText.substr(0, crateText.find("TestComp"))},
    {"the TestComp misspelt", misspelt},
  };
  for (const auto& broken : breaks)
  {
    SCOPED_TRACE(broken.what);
    bool taken = false;
    CaptureLog([&] {
      writeCrate(broken.broken);
      taken = crateHas(false);
    });
    ASSERT_TRUE(taken);
    expectRoomsAsTheyShouldBe();
    writeCrate(crateText);
    ASSERT_TRUE(crateHas(true));
    expectRoomsAsTheyShouldBe();
    // The Crates as the archetype makes them have the TestComp back.
    EXPECT_TRUE(HasTestComp(alpha.GetGameObject(0)));
    EXPECT_FALSE(HasTestComp(alpha.GetGameObject(1)));
    EXPECT_TRUE(HasTestComp(gamma.GetGameObject(0)));
  }

  // A new height: the Crate that states its scale keeps it, the others take
  // the new one.
  writeCrate(CrateText("3"));
  ASSERT_TRUE(UpdateWatcherUntil(
    [&] { return archetypes.GetArchetype(crate)->GetComponent<Transform>()->m_Scale.y == 3.0f; }));
  expectRoomsAsTheyShouldBe();
  EXPECT_EQ(alpha.GetGameObject(0)->GetComponent<Transform>()->m_Scale.y, 3.0f);
  EXPECT_EQ(alpha.GetGameObject(2)->GetComponent<Transform>()->m_Scale.y, 2.0f);

  // Saves after another edit keep every removal in the files, also one
  // saved while the archetype lacks the component: a later start reads the
  // rooms as they are.
  CaptureLog([&] {
    writeCrate(crateText.substr(0, crateText.find("TestComp")));
    ASSERT_TRUE(crateHas(false));
  });
  ASSERT_TRUE(alpha.SetTile(0, 0, 1));
  Rooms().SaveRoom(alpha);
  Rooms().SaveRoom(gamma);
  writeCrate(crateText);
  ASSERT_TRUE(crateHas(true));
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
  EXPECT_EQ(TestSupport::Occurrences(ReadFile(RoomPath("Alpha")), "~TestComp"), 1u);
  EXPECT_EQ(TestSupport::Occurrences(ReadFile(RoomPath("Gamma")), "~TestComp"), 2u);
  ExpectAsItsFileReads(alpha, RoomPath("Alpha"));
  ExpectAsItsFileReads(gamma, RoomPath("Gamma"));
  EXPECT_TRUE(HasTestComp(alpha.GetGameObject(0)));
  EXPECT_FALSE(HasTestComp(alpha.GetGameObject(1)));
  EXPECT_TRUE(HasTestComp(gamma.GetGameObject(0)));
  EXPECT_FALSE(HasTestComp(gamma.GetGameObject(1)));
  EXPECT_FALSE(HasTestComp(gamma.GetGameObject(2)));
}

TEST_F(RoomCatalogue, ARoomWhoseFileNoLongerReadsBackIsUnsavedAndSaveWritesIt)
{
  const struct
  {
    const char* what;
    std::function<void(const std::string& path, const std::string& text)> change;
  } changes[] = {
    {"cut short",
     [](const std::string& path, const std::string& text) {
       WriteFile(path, text.substr(0, text.find("Objects")));
     }},
    {"emptied", [](const std::string& path, const std::string&) { WriteFile(path, ""); }},
    {"deleted", [](const std::string& path, const std::string&) { std::filesystem::remove(path); }},
  };
  for (const auto& change : changes)
  {
    SCOPED_TRACE(change.what);
    Rooms().Initialize();
    CountingHooks hooks;
    hooks.hold = true;
    Room* alpha = Rooms().GetRoom("Alpha");
    const std::string text = ReadFile(RoomPath("Alpha"));

    // The room keeps what it holds and counts as unsaved.
    CaptureLog([&] {
      std::this_thread::sleep_for(milliseconds(20));
      change.change(RoomPath("Alpha"), text);
      ASSERT_TRUE(UpdateWatcherUntil([&] { return !Rooms().GetUnsavedRooms().empty(); }));
    });
    EXPECT_EQ(Rooms().GetRoom("Alpha"), alpha);
    EXPECT_EQ(Rooms().GetUnsavedRooms(), std::vector<const Room*>{alpha});
    EXPECT_EQ(WriteToText(*alpha), text);

    // Save writes it whole, and the next start finds it.
    Rooms().SaveRoom(*alpha);
    EXPECT_EQ(ReadFile(RoomPath("Alpha")), text);
    EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
    RoomManager::Destroy();
    Rooms().Initialize();
    ASSERT_NE(Rooms().GetRoom("Alpha"), nullptr);
    EXPECT_EQ(WriteToText(*Rooms().GetRoom("Alpha")), text);
    EXPECT_TRUE(hooks.held.empty());
    RoomManager::Destroy();
  }

  // A file cut short while another program writes it, then written whole,
  // is loaded as a room without changes of its own is: nobody is asked.
  Rooms().Initialize();
  CountingHooks hooks;
  hooks.hold = true;
  std::string text = ReadFile(RoomPath("Alpha"));
  CaptureLog([&] {
    std::this_thread::sleep_for(milliseconds(20));
    WriteFile(RoomPath("Alpha"), text.substr(0, text.find("Objects")));
    ASSERT_TRUE(UpdateWatcherUntil([&] { return !Rooms().GetUnsavedRooms().empty(); }));
  });
  std::this_thread::sleep_for(milliseconds(20));
  WriteFile(RoomPath("Alpha"), text.replace(text.find("Difficulty 1"), 12, "Difficulty 7"));
  ASSERT_TRUE(UpdateWatcherUntil([&] { return Rooms().GetRoom("Alpha")->m_Difficulty == 7.0f; }));
  EXPECT_TRUE(hooks.held.empty());
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
}

TEST_F(RoomCatalogue, AnArchetypeSavedFromTheEditorReachesWhatTheRoomsDoNotStateAndWritesNothing)
{
  // Beta's first Torch takes its place from the archetype, its second states
  // the archetype's place; Beta holds a tile edit not saved.
  const std::string original = ReadFile(RoomPath("Beta"));
  const std::string torch = "    Torch\n    {\n    }";
  const std::string placedTorch =
    "    Torch\n    {\n      Transform \n      {\n        Position { 0 1 0 }\n      }\n    }";
  std::string beta = original;
  beta.replace(beta.find(torch), torch.size(), torch + "\n" + placedTorch);
  WriteFile(RoomPath("Beta"), beta);
  Rooms().Initialize();
  Room& room = *Rooms().GetRoom("Beta");
  ASSERT_TRUE(room.SetTile(0, 0, 1));
  Engine::ArchetypeManager& archetypes = Engine::ArchetypeManager::Get();
  GameObject* archetype = archetypes.GetArchetypeForEdit(archetypes.Find("Torch"));
  const auto position = [&](unsigned index) {
    return room.GetGameObject(index)->GetComponent<Transform>()->m_Position;
  };
  const auto times = [&] {
    std::vector<std::filesystem::file_time_type> all;
    for (const char* name : {"Alpha", "Beta", "Gamma"})
      all.push_back(std::filesystem::last_write_time(RoomPath(name)));
    return all;
  };
  const auto before = times();

  // No change: nothing is written, nor backed up.
  ASSERT_TRUE(archetypes.SaveArchetype("Torch"));
  // New places: the first Torch takes each, the second keeps the place it
  // states; no room file changes, and the tile edit stays unsaved.
  for (const float height : {5.0f, 6.0f})
  {
    archetype->GetComponent<Transform>()->m_Position = Math::Point3D(0, height, 0);
    ASSERT_TRUE(archetypes.SaveArchetype("Torch"));
    EXPECT_EQ(position(0), Math::Point3D(0, height, 0));
    EXPECT_EQ(position(1), Math::Point3D(0, 1, 0));
  }
  EXPECT_EQ(times(), before);
  for (const char* name : {"Alpha", "Beta", "Gamma"})
    EXPECT_TRUE(BackupsOf(RoomPath(name)).empty()) << name;
  EXPECT_EQ(ReadFile(RoomPath("Beta")), beta);
  EXPECT_EQ(Rooms().GetUnsavedRooms(), std::vector<const Room*>{&room});
  EXPECT_EQ(room.GetRoomFloor().m_RoomVec[0][0], 1);

  // Undoing the tile edit leaves nothing unsaved.
  ASSERT_TRUE(room.SetTile(0, 0, 0));
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
}

TEST_F(RoomCatalogue, TheRunsCountsAndRecentRoomsKeepTheirLimits)
{
  Rooms().Initialize();
  for (const char* name : {"Alpha", "Beta", "Gamma", "Alpha", "Beta", "Unknown"})
    Rooms().AddToOldRoomList(name);
  EXPECT_EQ(Rooms().GetRecentRooms(),
            (std::deque<Room*>{Rooms().GetRoom("Beta"), Rooms().GetRoom("Gamma"),
                               Rooms().GetRoom("Alpha"), Rooms().GetRoom("Beta")}));
  Rooms().ClearOldRooms();
  EXPECT_TRUE(Rooms().GetRecentRooms().empty());

  EXPECT_EQ(Rooms().GetRoomsUntilBoss(), 6u);
  Rooms().IncrementRoomCount();
  Rooms().IncrementRoomCount();
  EXPECT_EQ(Rooms().GetCurrentRoomCount(), 2u);
  Rooms().SetRoomsUntilBoss(3);
  EXPECT_EQ(Rooms().GetRoomsUntilBoss(), 3u);
  EXPECT_EQ(Rooms().GetCurrentRoomCount(), 0u);

  Rooms().SetBiome("Lava");
  EXPECT_EQ(Rooms().GetMainBiome(), "Lava");
}

TEST_F(RoomCatalogue, TheCameraIsTheOneScriptsSet)
{
  RoomManager::SetCamera(12);
  EXPECT_EQ(Rooms().GetCamera(), 12u);
}

// The hooks asked are those of the latest installation still living,
// whichever installation ends first.
TEST(RoomEditorHooks, TheLatestLivingInstallationIsAskedWhicheverEndsFirst)
{
  RoomEditorHooks* const before = &RoomEditorHooks::Installed();
  ShownRooms first, second;
  auto firstInstalled = std::make_unique<RoomEditorHooks::Installation>(first);
  EXPECT_EQ(&RoomEditorHooks::Installed(), &first);
  {
    const RoomEditorHooks::Installation secondInstalled(second);
    EXPECT_EQ(&RoomEditorHooks::Installed(), &second);
    firstInstalled.reset();
    EXPECT_EQ(&RoomEditorHooks::Installed(), &second);
    RoomEditorHooks::Installed().ShowRoom("Alpha", 1);
  }
  EXPECT_EQ(&RoomEditorHooks::Installed(), before);
  EXPECT_TRUE(first.shown.empty());
  EXPECT_EQ(second.shown.size(), 1u);

  // Without an editor's hooks the room manager's view functions do nothing.
  RoomEditorHooks none;
  GameObject object;
  EXPECT_EQ(none.GetObjectIndex(&object), RoomEditorHooks::kNoIndex);
  EXPECT_EQ(none.GetEditorObject(0), nullptr);
}
}

namespace RoomsTest
{
// A new archetype name that one room using the archetype cannot take (its
// file cannot be written) is taken by none: the rooms written before it get
// their files back byte for byte, every object keeps the old name, and the
// caller learns it.
// Reproducer: strings cross from scripts whole, a zero byte included, so a
// name holding one reached the room file when the editor saved, and the
// room reader (which takes a file with a zero byte for a binary one) left
// the whole room out of the catalogue at the next start.  Such a save is
// refused with an ERROR naming the entry that holds the byte, the file stays
// as it was, and the room loads at the next start; the refusal is its one report.
TEST_F(RoomCatalogue, ARoomThatWouldHoldAZeroByteIsNotSavedAndLoadsAtTheNextStart)
{
  const std::string zero(1, '\0');
  struct Case
  {
    const char* what;
    std::function<void(Room&)> change;
    const char* place;
  };
  const Case cases[] = {
    {"a renamed object of no archetype",
     [&](Room& room) {
       GameObject* object = room.GetGameObject(0);
       object->SetArchetype(0);
       object->SetName("Cr" + zero + "ate");
     },
     "Objects > Cr\\0ate at line 16"},
    {"a string of an object's component",
     [&](Room& room) {
       std::unique_ptr<Component> added = Component::Create("TestComp");
       static_cast<TestComp&>(*added).m_PairTest.second = "bl" + zero + "ah";
       room.GetGameObject(0)->AddComponent(std::move(added));
     },
     "Objects > Crate > TestComp > PairTest at line 20"},
    {"a string of the room", [&](Room& room) { room.m_BiomeOverride = "Ice" + zero + "Blue"; },
     "BiomeOverride at line 5"},
  };
  const std::string alpha = ReadFile(RoomPath("Alpha"));
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Rooms().Initialize();
    Room* room = Rooms().GetRoom("Alpha");
    ASSERT_NE(room, nullptr);
    c.change(*room);
    // The editor's "Save".
    const std::string log = CaptureLog([&] { Rooms().RewriteRoomFile(*room); });
    EXPECT_NE(log.find("[ERROR] The file " + RoomPath("Alpha") + " is not saved: the entry " +
                       c.place +
                       " holds a zero byte, which the file cannot hold (it would not read "
                       "back). The file was left as it was; change the entry and save again."),
              std::string::npos)
      << log;
    // The refusal is the one report of the save.
    EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), 1u) << log;
    EXPECT_EQ(ReadFile(RoomPath("Alpha")), alpha);

    // The next start.
    RoomManager::Destroy();
    Rooms().Initialize();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    ASSERT_NE(Rooms().GetRoom("Alpha"), nullptr);
    EXPECT_EQ(Rooms().GetRoom("Alpha")->GetPrototypes().size(), 1u);
    RoomManager::Destroy();
  }
}

TEST_F(RoomCatalogue, AnArchetypeRenameThatOneRoomCannotFollowChangesNoRoom)
{
  Rooms().Initialize();
  const unsigned crate = Engine::ArchetypeManager::Find("Crate");
  Room* gamma = Rooms().GetRoom("Gamma");
  ASSERT_NE(gamma, nullptr);
  std::vector<GameObject*> prototypes = gamma->GetPrototypes().ToVector();
  prototypes.push_back(Engine::ArchetypeManager::Get().GetArchetype(crate)->Clone().release());
  gamma->SetObjects(ObjectData(prototypes));
  // Gamma, which comes after Alpha, keeps its file (which names a Crate) in
  // a folder that cannot be written.
  const std::string locked = Data() + "Locked/Gamma.txt";
  const std::string lockedText = ReadFile(RoomPath("Alpha"));
  WriteFile(locked, lockedText);
  gamma->File().SetPath(locked);
  const std::string alpha = ReadFile(RoomPath("Alpha")) + "// kept as it was\r\n";
  WriteFile(RoomPath("Alpha"), alpha);

  std::string log;
  {
    const TestSupport::ReadOnlyFolder readOnly(Data() + "Locked");
    log = CaptureLog(
      [&] { EXPECT_FALSE(Engine::ArchetypeManager::Get().RenameArchetype("Crate", "Box")); });
  }
  // The folder is looked at before any file is written: Alpha, whose file
  // comes first, is not even backed up, and the archetype's file stays.
  EXPECT_TRUE(Engine::ArchetypeManager::Get().GetIdByName("Crate") == crate);
  EXPECT_NE(log.find("[ERROR] The archetype Crate is not renamed to Box: Could "
                     "not write the file " +
                     locked + ": Permission denied (in its folder " + Data() +
                     "Locked); it was left as it was before."),
            std::string::npos)
    << log;
  EXPECT_EQ(ReadFile(RoomPath("Alpha")), alpha);
  EXPECT_TRUE(BackupsOf(RoomPath("Alpha")).empty());
  EXPECT_EQ(ReadFile(locked), lockedText);
  EXPECT_EQ(Rooms().GetRoom("Alpha")->GetGameObject(0)->GetName(), "Crate");
  EXPECT_EQ(gamma->GetPrototypes().back()->GetName(), "Crate");
  // Beta, which holds no Crate, was not touched.
  EXPECT_TRUE(BackupsOf(RoomPath("Beta")).empty());
}
}

namespace RoomsTest
{
// A room file left out at the start (it did not read whole) was not
// rewritten by an archetype's rename: mended later, it named an archetype
// that no longer existed.  A rename is refused while such a file may name
// the archetype, naming it; one that names another archetype stays out of
// the way.
TEST_F(RoomCatalogue, ARenameIsRefusedWhileALeftOutRoomFileMayNameTheArchetype)
{
  const std::string torn = Data() + "Rooms/Torn.txt";
  WriteFile(torn, "{\n  Objects\n  {\n    Crate\n    {\n    }\n");
  Rooms().Initialize();
  ASSERT_EQ(Rooms().GetRoom("Torn"), nullptr);
  Engine::ArchetypeManager& archetypes = Engine::ArchetypeManager::Get();
  const std::string alpha = ReadFile(RoomPath("Alpha"));
  std::string log = CaptureLog([&] { EXPECT_FALSE(archetypes.RenameArchetype("Crate", "Box")); });
  EXPECT_NE(log.find("[ERROR] The archetype Crate is not renamed to Box: The room file " + torn +
                     " is left out of the rooms (it does not read whole, or another file holds "
                     "its room) and names the archetype Crate."),
            std::string::npos)
    << log;
  EXPECT_NE(archetypes.GetIdByName("Crate"), 0u);
  EXPECT_EQ(ReadFile(RoomPath("Alpha")), alpha);
  EXPECT_TRUE(BackupsOf(RoomPath("Alpha")).empty());

  // Torn in a place that names no Crate: the rename goes through.
  WriteFile(torn, "{\n  Objects\n  {\n    Lantern\n    {\n    }\n");
  log = CaptureLog([&] { EXPECT_TRUE(archetypes.RenameArchetype("Crate", "Box")); });
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
  EXPECT_NE(ReadFile(RoomPath("Alpha")).find("Box"), std::string::npos);
}
}
