// The names of rooms and of their objects' archetypes: rooms an older
// program wrote with names no archetype can have, the writer that never
// writes a name its reader would take apart, files whose names the rule
// refuses, the reasons New, Copy and Rename give, names of any script kept
// through a save, a read and a rename, and the objects kept of a name that
// take the archetype that comes under it (a room whose file is gone or cut
// short staying unsaved then).
#include "RoomsTestSupport.h"

#include "core/NameRule.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "rooms/RoomObjectNames.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace RoomsTest
{
namespace
{
using std::chrono::milliseconds;
namespace fs = std::filesystem;

class RoomNames : public RoomFolderTest
{
protected:
  std::vector<std::string> Names()
  {
    std::vector<const char*> names;
    Rooms().GetRoomNames(names);
    return std::vector<std::string>(names.begin(), names.end());
  }
  std::string ArchetypePath(const std::string& name) const
  {
    return Data() + "Archetypes/" + name + ".txt";
  }
  // Every file below the data folder with its bytes.
  std::map<std::string, std::string> Files() const
  {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(Data()))
      if (entry.is_regular_file())
        files[entry.path().string()] = ReadFile(entry.path().string());
    return files;
  }
  static Engine::ArchetypeManager& Archetypes() { return Engine::ArchetypeManager::Get(); }
  // A new start of the archetypes and the rooms, its reports kept from the
  // log.
  void StartAgain()
  {
    RoomManager::Destroy();
    Engine::ArchetypeManager::Destroy();
    CaptureLog([this] {
      Archetypes().LoadArchetypes();
      Rooms().Initialize();
    });
  }
};

std::size_t LineOf(const std::string& text, std::size_t offset)
{
  return static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n')) + 1;
}

// The names a program before the name rule let a person give an archetype,
// which took rooms apart.
const char* const kOldNames[] = {"Gu}ard", "Cr\"ate", "{", "Crate{2}", "Big Crate", "Cr}ate"};

// A room as the writer writes it, with two objects of the name among those
// of known archetypes; `at` gets the offset of the first of them.
std::string RoomWithTwoOf(const std::string& name, std::size_t& at)
{
  const std::string head = "\n{\n  Difficulty 2\n  GridSize { 1 1 }\n  BiomeOverride \"\"\n"
                           "  PitDepth 10\n  BossRoom true\n  RoomFloor \n  {\n    1 1\n  }\n"
                           "  Objects \n  {\n    Crate\n    {\n    }\n";
  at = head.size() + 4;
  return head + "    " + name +
         "\n    {\n      Transform \n      {\n        Position { 1 2 3 }\n      }\n    }\n"
         "    Torch\n    {\n      Transform \n      {\n        Scale { 2 2 2 }\n      }\n    }\n"
         "    " +
         name + "\n    {\n    }\n    Barrel\n    {\n    }\n  }\n}";
}

// A room of objects of the names, in order, each with an empty block.
std::string RoomOf(const std::vector<std::string>& names)
{
  std::string text = "\n{\n  Difficulty 2\n  GridSize { 1 1 }\n  BiomeOverride \"\"\n"
                     "  PitDepth 10\n  BossRoom false\n  RoomFloor \n  {\n    1 1\n  }\n"
                     "  Objects \n  {\n";
  for (const std::string& name : names)
    text += "    " + name + "\n    {\n    }\n";
  return text + "  }\n}";
}
}

// The reports of objects a room keeps as its file gives them speak of one
// object, or of several, and of one name or of several, as they are (the
// report of one object said "it stays ... as the file gives them, take
// no part").
TEST_F(RoomNames, TheReportsOfKeptObjectsSpeakOfOneObjectOrOfSeveral)
{
  const std::string one = "stays in the room as the file gives it, takes no part in play or in "
                          "the editor, and is written back unchanged";
  const std::string many = "stay in the room as the file gives them, take no part in play or in "
                           "the editor, and are written back unchanged";
  const std::string path = RoomPath("Kept");
  const struct
  {
    std::vector<std::string> names;
    std::string report;
  } cases[] = {
    {{"Gu}ard"},
     "[ERROR] An object of the room has a name that no archetype can have; it " + one +
       ".\nGu}ard (1 object, the first at line 14): "},
    {{"Gu}ard", "Crate", "Gu}ard"},
     "[ERROR] Objects of the room have a name that no archetype can have; they " + many +
       ".\nGu}ard (2 objects, the first at line 14): "},
    {{"Gu}ard", "Big Crate"},
     "[ERROR] Objects of the room have names that no archetype can "
     "have; they " +
       many + ".\nGu}ard (1 object, the first at line 14): "},
    {{"Ghost"},
     "[WARNING] Archetype with the name Ghost (1 object) does not exist! (in the room file " +
       path + ") Its object " + one + "; it returns with the archetype.\nFile: "},
    {{"Ghost", "Ghost"},
     "[WARNING] Archetype with the name Ghost (2 objects) does not exist! (in the room file " +
       path + ") Its objects " + many + "; they return with the archetype.\nFile: "},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.report);
    WriteFile(path, RoomOf(c.names));
    Room room;
    const std::string log = CaptureLog([&] { EXPECT_TRUE(room.LoadFromFile(path)); });
    EXPECT_NE(log.find(c.report), std::string::npos) << log;
    EXPECT_EQ(TestSupport::Occurrences(log, "["), 1u) << log;
  }
}

// Reproducer: a room written with an object of the archetype Gu}ard (a
// rename that nothing refused) ended its object list at that name and was
// left out at the next start; Cr"ate opened a text that ran on to the next
// quote, { opened a block.  Each such object is now one ERROR naming it, its
// file and line, kept as the file gives it and written back unchanged; the
// rest of the room reads as before, and the rename's scan finds the same
// names.
TEST_F(RoomNames, ARoomHoldingANameNoArchetypeCanHaveReadsTheRestAndKeepsItByteForByte)
{
  for (const std::string name : kOldNames)
  {
    SCOPED_TRACE(name);
    std::size_t at = 0;
    const std::string text = RoomWithTwoOf(name, at);
    const std::string path = RoomPath("Old");
    WriteFile(path, text);

    Room room;
    bool whole = false;
    const std::string log = CaptureLog([&] { whole = room.LoadFromFile(path); });
    EXPECT_TRUE(whole) << log;
    EXPECT_EQ(room.m_Difficulty, 2.0f);
    EXPECT_TRUE(room.m_BossRoom);
    ASSERT_EQ(room.GetPrototypes().size(), 3u);
    EXPECT_EQ(room.GetGameObject(0)->GetName(), "Crate");
    EXPECT_EQ(room.GetGameObject(1)->GetName(), "Torch");
    EXPECT_EQ(room.GetGameObject(1)->GetComponent<Transform>()->m_Scale, Math::Vector3D(2, 2, 2));
    EXPECT_EQ(room.GetGameObject(2)->GetName(), "Barrel");
    ASSERT_EQ(room.GetUnknownObjects().size(), 2u);
    EXPECT_EQ(room.GetUnknownObjects()[0].archetype, name);
    EXPECT_EQ(room.GetUnknownObjects()[0].position, 1u);
    EXPECT_EQ(room.GetUnknownObjects()[1].position, 2u);

    const std::size_t line = LineOf(text, at);
    EXPECT_NE(log.find("[ERROR] Objects of the room have a name that no archetype can have; they "
                       "stay in the room as the file gives them, take no part in play or in the "
                       "editor, and are written back unchanged.\n" +
                       name + " (2 objects, the first at line " + std::to_string(line) +
                       "): " + Util::NameRefusal(name) + "\nFile: " + path +
                       "\nLine: " + std::to_string(line)),
              std::string::npos)
      << log;
    EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), 1u) << log;
    EXPECT_EQ(log.find("[WARNING]"), std::string::npos) << log;

    // Written back byte for byte, and the catalogue keeps the room.
    EXPECT_EQ(WriteToText(room), text);
    RoomManager::Destroy();
    CaptureLog([&] { Rooms().Initialize(); });
    EXPECT_NE(Rooms().GetRoom("Old"), nullptr);

    // The rename's scan takes the names as the reader does.
    EXPECT_EQ(RoomObjectNames::Count(text, name), 2u);
    EXPECT_EQ(RoomObjectNames::Count(text, "Crate"), 1u);
    EXPECT_EQ(RoomObjectNames::Count(text, "Barrel"), 1u);
    std::size_t unused = 0;
    EXPECT_EQ(RoomObjectNames::Rename(text, name, "Guard"), RoomWithTwoOf("Guard", unused));
    RoomManager::Destroy();
  }
}

// A form feed or a vertical tab (a file of another editor) stands before a
// name: the reader passes it as white space before the list's name and
// before each object's name, and the rename's scan passes the same, so that
// it finds every name the reader finds.
TEST_F(RoomNames, TheRenamesScanPassesTheBlanksTheReaderPassesBeforeAName)
{
  for (const std::string blank : {"\f", "\v", "  \f\t"})
  {
    SCOPED_TRACE(testing::PrintToString(blank));
    const auto room = [&](const std::string& ghost) {
      return "\n{\n  Difficulty 2\n" + blank + "Objects \n  {\n" + blank + "Crate\n    {\n    }\n" +
             blank + ghost + "\n    {\n    }\n" + blank + "Torch\n    {\n    }\n  }\n}";
    };
    const std::string text = room("Ghost");
    const std::string path = RoomPath("Blanks");
    WriteFile(path, text);
    Room read;
    CaptureLog([&] { EXPECT_TRUE(read.LoadFromFile(path)); });
    ASSERT_EQ(read.GetPrototypes().size(), 2u);
    ASSERT_EQ(read.GetUnknownObjects().size(), 1u);
    EXPECT_EQ(read.GetUnknownObjects()[0].archetype, "Ghost");

    for (const char* name : {"Crate", "Ghost", "Torch"})
      EXPECT_EQ(RoomObjectNames::Count(text, name), 1u) << name;
    EXPECT_EQ(RoomObjectNames::Rename(text, "Ghost", "Wisp"), room("Wisp"));
  }
}

TEST_F(RoomNames, TheWriterRefusesANameItsReaderWouldTakeApartAndLeavesTheFile)
{
  const std::string path = RoomPath("Alpha");
  const std::string before = ReadFile(path);
  for (const std::string name :
       {" Crate", "Crate ", "Two\nLines", "}Crate", "Crate // old", "Crate {2}", ""})
  {
    SCOPED_TRACE(name);
    auto archetype = std::make_unique<GameObject>();
    archetype->SetName(name);
    const unsigned id = Archetypes().AddArchetype(std::move(archetype));
    std::unique_ptr<GameObject> object = Archetypes().GetArchetype(id)->Clone();
    object->SetArchetype(id);
    Room room;
    room.SetObjects(ObjectData({object.release()}));
    bool written = true;
    const std::string log = CaptureLog([&] { written = room.WriteToFile(path); });
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_NE(log.find("[ERROR] The file " + path +
                       " is not saved: an object of the room's list is named \"" + name +
                       "\", which would not read back as that name."),
              std::string::npos)
      << log;
    EXPECT_TRUE(BackupsOf(path).empty());
  }
}

// An archetype file whose name the rule refuses (a brace, a blank, bytes
// that are no UTF-8, an invisible character) is one ERROR that names it as
// a person can read it and says how to bring it back, and is left out; the
// rooms keep their objects of that name.
TEST_F(RoomNames, ArchetypeFilesWhoseNamesTheRuleRefusesAreOneErrorEachAndLeftOut)
{
  const struct
  {
    std::string name;
    std::string shown;
  } refused[] = {
    {"Gu}ard", "Gu}ard"},
    {"Big Crate", "Big Crate"},
    {"Caf\xE9", "Caf\\xE9"},
    {"Guard\xE2\x80\x8B", "Guard\\u{200B}"},
  };
  for (const auto& r : refused)
    WriteFile(ArchetypePath(r.name), "Transform\n{\n}\n");
  std::size_t at = 0;
  WriteFile(RoomPath("Delta"), RoomWithTwoOf("Gu}ard", at));

  Engine::ArchetypeManager::Destroy();
  const std::string loaded = CaptureLog([] { Engine::ArchetypeManager::Get().LoadArchetypes(); });
  for (const auto& r : refused)
  {
    SCOPED_TRACE(r.shown);
    EXPECT_NE(loaded.find("[ERROR] The archetype file is left out: no archetype can have its "
                          "name, " +
                          r.shown + ". " + Util::NameRefusal(r.name) +
                          " The rooms keep their objects of that name as the room files give "
                          "them. Rename the file to a name an archetype can have and start the "
                          "game again to bring the archetype back.\nFile: " +
                          Data() + "Archetypes/" + r.shown + ".txt"),
              std::string::npos)
      << loaded;
    EXPECT_EQ(Engine::ArchetypeManager::Find(r.name), 0u);
    EXPECT_FALSE(FileWatcher::Get().IsWatched(ArchetypePath(r.name)));
  }
  EXPECT_EQ(TestSupport::Occurrences(loaded, "[ERROR]"), 4u) << loaded;
  EXPECT_NE(Engine::ArchetypeManager::Find("Crate"), 0u);

  // Delta's objects of the archetype left out are kept, with one report.
  const std::string started = CaptureLog([&] { Rooms().Initialize(); });
  EXPECT_EQ(TestSupport::Occurrences(started, "[ERROR]"), 1u) << started;
  ASSERT_NE(Rooms().GetRoom("Delta"), nullptr);
  EXPECT_EQ(Rooms().GetRoom("Delta")->GetUnknownObjects().size(), 2u);
  EXPECT_EQ(Rooms().GetRoom("Delta")->GetPrototypes().size(), 3u);
}

// Reproducer: since the name rule, a room file whose name held a blank or
// another character the rule refuses was left out at every start, among
// them "Pit, Crossing" (which played, its name quoted in the statistics)
// and "De lta" (made by an older New).  A room's name is its file's name
// and no word of any data file: every such room plays again, and can be
// renamed to a name the rule allows.  Only a name that is not UTF-8, which
// the editor cannot show, leaves its room out, with one ERROR that names
// it as a person can read it and says how to bring it back.
TEST_F(RoomNames, RoomFilesOfAnyUtf8NamePlayAndCanBeRenamedToAnAllowedName)
{
  const std::string alpha = ReadFile(RoomPath("Alpha"));
  const std::string odd[] = {"Pit, Crossing", "De lta", "Ro}om", "Arena##2", "##", "Ro\"om"};
  for (const std::string& name : odd)
    WriteFile(RoomPath(name), alpha);
  WriteFile(RoomPath("Caf\xE9"), alpha);

  const std::string started = CaptureLog([&] { Rooms().Initialize(); });
  EXPECT_NE(started.find("[ERROR] The room file is left out: its name is not UTF-8 text "
                         "(written in another code page), which the editor cannot show. Rename "
                         "the file to a name of UTF-8 text and start the game again to bring "
                         "the room back.\nFile: " +
                         Data() + "Rooms/Caf\\xE9.txt"),
            std::string::npos)
    << started;
  EXPECT_EQ(TestSupport::Occurrences(started, "[ERROR]"), 1u) << started;
  EXPECT_EQ(started.find("[WARNING]"), std::string::npos) << started;
  const std::vector<std::string> names = Names();
  for (const std::string& name : odd)
  {
    SCOPED_TRACE(name);
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
    ASSERT_NE(Rooms().GetRoom(name), nullptr);
    EXPECT_EQ(Rooms().GetRoomPath(name), RoomPath(name));
    Rooms().SetCurrentRoom(name);
    ASSERT_EQ(Rooms().GetCurrentRoom(), Rooms().GetRoom(name));
    EXPECT_EQ(Rooms().GetCurrentRoom()->GetPrototypes().size(),
              Rooms().GetRoom("Alpha")->GetPrototypes().size());
  }
  EXPECT_EQ(Rooms().GetRoom("Caf\xE9"), nullptr);

  // Renamed to an allowed name, each keeps its room and its file's bytes.
  const std::map<std::string, std::string> renames = {
    {"Pit, Crossing", "PitCrossing"}, {"De lta", "Delta"}, {"Ro}om", "Room"},
    {"Arena##2", "Arena2"},           {"##", "Hashes"},    {"Ro\"om", "Rooms"}};
  for (const auto& [from, to] : renames)
  {
    SCOPED_TRACE(from);
    Room* room = Rooms().GetRoom(from);
    std::string why;
    ASSERT_TRUE(Rooms().RenameRoom(from, to, &why)) << why;
    EXPECT_EQ(Rooms().GetRoom(to), room);
    EXPECT_EQ(Rooms().GetRoom(from), nullptr);
    EXPECT_FALSE(fs::exists(RoomPath(from)));
    EXPECT_EQ(ReadFile(RoomPath(to)), alpha);
  }
  // An allowed name cannot be turned back into a refused one.
  std::string why;
  EXPECT_FALSE(Rooms().RenameRoom("Delta", "De lta", &why));
  EXPECT_EQ(why, Util::NameRefusal("De lta"));
}

TEST_F(RoomNames, NewCopyAndRenameSayWhyANameIsRefusedAndWriteNothing)
{
  Rooms().Initialize();
  WriteFile(RoomPath("Stray"), "not a room of the catalogue");
  const std::map<std::string, std::string> files = Files();
  const std::vector<std::string> names = Names();
  const struct
  {
    std::string name;
    std::string reason;
  } cases[] = {
    {"", Util::NameRefusal("")},
    {" Delta", Util::NameRefusal(" Delta")},
    {"Delta ", Util::NameRefusal("Delta ")},
    {"Big Room", Util::NameRefusal("Big Room")},
    {"Tab\tRoom", Util::NameRefusal("Tab\tRoom")},
    {"Ro}om", Util::NameRefusal("Ro}om")},
    {"{", Util::NameRefusal("{")},
    {"Ro\"om", Util::NameRefusal("Ro\"om")},
    {"a/b", Util::NameRefusal("a/b")},
    {"a\\b", Util::NameRefusal("a\\b")},
    {"x.y", Util::NameRefusal("x.y")},
    {std::string(252, 'r'), Util::NameRefusal(std::string(252, 'r'))},
    {"Beta", "A room of the name Beta already exists."},
    {"Stray", "The file " + RoomPath("Stray") + " is there already."},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.reason.empty());
    std::string log = CaptureLog([&] {
      std::string why;
      EXPECT_FALSE(Rooms().NewRoom(c.name, &why));
      EXPECT_EQ(why, c.reason);
      why.clear();
      EXPECT_FALSE(Rooms().CopyRoom(RoomPath("Alpha"), c.name, &why));
      EXPECT_EQ(why, c.reason);
      why.clear();
      EXPECT_FALSE(Rooms().RenameRoom("Gamma", c.name, &why));
      EXPECT_EQ(why, c.reason);
    });
    EXPECT_EQ(log, "");
    EXPECT_EQ(Names(), names);
    EXPECT_EQ(Files(), files);
  }
}

// Names of several scripts, an emoji and the words of the file format, for
// rooms and for the archetypes of their objects: saved, read back and
// renamed back.
TEST_F(RoomNames, NamesOfAnyScriptAreSavedReadBackAndRenamedBack)
{
  Rooms().Initialize();
  const std::string names[] = {
    "\xD0\xAF\xD1\x89\xD0\xB8\xD0\xBA",         // Cyrillic
    "\xE7\xAE\xB1\xE5\xAD\x90",                 // Chinese
    "\xD8\xB5\xD9\x86\xD8\xAF\xD9\x88\xD9\x82", // Arabic
    "\xF0\x9F\x93\xA6",                         // an emoji
    "Transform",
    "Objects",
    std::string(Util::kLongestName, 'n'), // its file's name is 255 bytes long
  };
  for (const std::string& name : names)
  {
    SCOPED_TRACE(name);
    const std::string log = CaptureLog([&] {
      ASSERT_TRUE(Archetypes().CopyArchetype(ArchetypePath("Crate"), name));
      const unsigned id = Engine::ArchetypeManager::Find(name);
      ASSERT_NE(id, 0u);
      ASSERT_TRUE(Rooms().NewRoom(name));
      Room& room = *Rooms().GetRoom(name);
      std::unique_ptr<GameObject> object = Archetypes().GetFileArchetype(id)->Clone();
      object->GetComponent<Transform>()->m_Position = Math::Point3D(4, 0, 2);
      object->GetComponent<Transform>()->NoteStated("Position");
      room.InsertObject(std::move(object), 0);
      ASSERT_TRUE(Rooms().RewriteRoomFile(room));
      const std::string saved = ReadFile(RoomPath(name));

      // Read back: the object of the archetype where it was placed.
      Room read;
      ASSERT_TRUE(read.LoadFromFile(RoomPath(name)));
      ASSERT_EQ(read.GetPrototypes().size(), 1u);
      EXPECT_EQ(read.GetGameObject(0)->GetArchetype(), id);
      EXPECT_EQ(read.GetGameObject(0)->GetComponent<Transform>()->m_Position,
                Math::Point3D(4, 0, 2));
      EXPECT_TRUE(read.GetUnknownObjects().empty());
      EXPECT_EQ(WriteToText(read), saved);

      // The archetype renamed and back: the room file names each in turn.
      ASSERT_TRUE(Archetypes().RenameArchetype(name, "Spare"));
      EXPECT_EQ(RoomObjectNames::Count(ReadFile(RoomPath(name)), "Spare"), 1u);
      ASSERT_TRUE(Archetypes().RenameArchetype("Spare", name));
      EXPECT_EQ(ReadFile(RoomPath(name)), saved);

      // The room renamed and back.
      ASSERT_TRUE(Rooms().RenameRoom(name, "Spare"));
      ASSERT_TRUE(Rooms().RenameRoom("Spare", name));
      EXPECT_EQ(ReadFile(RoomPath(name)), saved);
      EXPECT_EQ(Rooms().GetRoom(name), &room);
    });
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[WARNING]"), std::string::npos) << log;
  }
}

// Reproducer: after an archetype was deleted, its objects kept in rooms came
// back with its file only at the next start.  A file put back while the
// game runs brings them back at once, as the next start would: those kept
// since the delete and those kept since the room was read without it.
TEST_F(RoomNames, AFilePutBackUnderADeletedArchetypesNameBringsItsObjectsBackAtOnce)
{
  Rooms().Initialize();
  Room& alpha = *Rooms().GetRoom("Alpha");
  const std::string alphaText = ReadFile(RoomPath("Alpha"));
  const std::string crate = ReadFile(ArchetypePath("Crate"));
  const std::string moved = "Transform\n{\n  Position { 0 4 0 }\n}\n";

  // Deleted in this run: Alpha's Crate is kept under its name.
  Archetypes().DeleteArchetype("Crate", true);
  ASSERT_EQ(Rooms().RoomsKeepingObjectsOf("Crate").size(), 1u);
  EXPECT_EQ(Rooms().RoomsKeepingObjectsOf("Crate").front().second, 1u);
  GameObject* kept = alpha.GetGameObject(0);
  WriteFile(ArchetypePath("Crate"), moved);
  ASSERT_TRUE(UpdateWatcherUntil([] { return Engine::ArchetypeManager::Find("Crate") != 0; }));
  const unsigned id = Engine::ArchetypeManager::Find("Crate");
  ASSERT_EQ(alpha.GetPrototypes().size(), 1u);
  EXPECT_EQ(alpha.GetGameObject(0), kept);
  EXPECT_EQ(kept->GetArchetype(), id);
  EXPECT_EQ(kept->GetComponent<Transform>()->m_Position, Math::Point3D(0, 4, 0));
  EXPECT_TRUE(Rooms().RoomsKeepingObjectsOf("Crate").empty());
  EXPECT_FALSE(alpha.HasUnsavedChanges());
  EXPECT_EQ(ReadFile(RoomPath("Alpha")), alphaText);

  // Missing when the rooms were read: Alpha keeps the Crate as its file
  // gives it, and the file put back makes it an object again.
  fs::remove(ArchetypePath("Crate"));
  StartAgain();
  Room& again = *Rooms().GetRoom("Alpha");
  ASSERT_EQ(again.GetUnknownObjects().size(), 1u);
  EXPECT_TRUE(again.GetPrototypes().empty());
  WriteFile(ArchetypePath("Crate"), crate);
  ASSERT_TRUE(UpdateWatcherUntil([] { return Engine::ArchetypeManager::Find("Crate") != 0; }));
  ASSERT_EQ(again.GetPrototypes().size(), 1u);
  EXPECT_EQ(again.GetGameObject(0)->GetArchetype(), Engine::ArchetypeManager::Find("Crate"));
  EXPECT_TRUE(again.GetUnknownObjects().empty());
  EXPECT_FALSE(again.HasUnsavedChanges());
  EXPECT_EQ(WriteToText(again), alphaText);
  EXPECT_EQ(ReadFile(RoomPath("Alpha")), alphaText);
}

// Reproducer: after a new start without an archetype whose file had been in
// a sub-folder, the file put back there brought the objects the rooms kept
// of its name back only at the next start (the top folder alone was
// awaited).  A file put back into any folder of the archetypes brings them
// back at once.
TEST_F(RoomNames, AFilePutBackIntoItsSubFolderAfterANewStartBringsItsObjectsBack)
{
  const std::string crate = ReadFile(ArchetypePath("Crate"));
  fs::remove(ArchetypePath("Crate"));
  WriteFile(Data() + "Archetypes/Props/Lamp.txt", ReadFile(ArchetypePath("Torch")));
  StartAgain();
  Room& alpha = *Rooms().GetRoom("Alpha");
  ASSERT_EQ(alpha.GetUnknownObjects().size(), 1u);
  const std::string alphaText = ReadFile(RoomPath("Alpha"));

  WriteFile(Data() + "Archetypes/Props/Crate.txt", crate);
  ASSERT_TRUE(UpdateWatcherUntil([] { return Engine::ArchetypeManager::Find("Crate") != 0; }));
  EXPECT_EQ(Archetypes().GetArchetypePath("Crate"), Data() + "Archetypes/Props/Crate.txt");
  ASSERT_EQ(alpha.GetPrototypes().size(), 1u);
  EXPECT_EQ(alpha.GetGameObject(0)->GetArchetype(), Engine::ArchetypeManager::Find("Crate"));
  EXPECT_TRUE(alpha.GetUnknownObjects().empty());
  EXPECT_FALSE(alpha.HasUnsavedChanges());
  EXPECT_EQ(ReadFile(RoomPath("Alpha")), alphaText);
}

// Reproducer: a room whose file was deleted or cut short outside the game
// counted as saved again once the objects it kept of a deleted archetype
// took that archetype back (its file put back, or "New" of its name), so
// that the quit question passed it over and its file stayed lost.  It stays
// unsaved until it is written.
TEST_F(RoomNames, ARoomWhoseFileIsGoneOrCutShortStaysUnsavedWhenKeptObjectsComeBack)
{
  const std::string alphaText = ReadFile(RoomPath("Alpha"));
  const std::string crate = ReadFile(ArchetypePath("Crate"));
  const struct
  {
    const char* what;
    std::function<void()> change;
  } fileChanges[] = {
    {"deleted", [this] { fs::remove(RoomPath("Alpha")); }},
    {"cut short",
     [&] { WriteFile(RoomPath("Alpha"), alphaText.substr(0, alphaText.find("Objects"))); }},
  };
  const struct
  {
    const char* how;
    std::function<void()> bringBack;
  } comings[] = {
    {"its file put back", [&] { WriteFile(ArchetypePath("Crate"), crate); }},
    {"New", [] { ASSERT_TRUE(Archetypes().CreateArchetype("Crate")); }},
  };
  for (const auto& fileChange : fileChanges)
    for (const auto& coming : comings)
    {
      SCOPED_TRACE(std::string(fileChange.what) + ", " + coming.how);
      Rooms().Initialize();
      Room* alpha = Rooms().GetRoom("Alpha");
      ASSERT_NE(alpha, nullptr);
      Archetypes().DeleteArchetype("Crate", true);
      CaptureLog([&] {
        fileChange.change();
        ASSERT_TRUE(UpdateWatcherUntil([&] { return !Rooms().GetUnsavedRooms().empty(); }));
      });

      coming.bringBack();
      ASSERT_TRUE(UpdateWatcherUntil([] { return Engine::ArchetypeManager::Find("Crate") != 0; }));
      ASSERT_TRUE(Rooms().RoomsKeepingObjectsOf("Crate").empty());
      EXPECT_EQ(Rooms().GetUnsavedRooms(), std::vector<const Room*>{alpha});

      // Save writes it whole.
      Rooms().SaveRoom(*alpha);
      EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
      EXPECT_EQ(ReadFile(RoomPath("Alpha")).find("Objects"), alphaText.find("Objects"));

      RoomManager::Destroy();
      Engine::ArchetypeManager::Destroy();
      WriteFile(RoomPath("Alpha"), alphaText);
      WriteFile(ArchetypePath("Crate"), crate);
      Archetypes().LoadArchetypes();
    }
}
}
