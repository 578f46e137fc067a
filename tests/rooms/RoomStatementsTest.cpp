// What a room file says stays what it says: the entries it states are
// written back whatever their values and keep them through archetype
// changes and starts; an archetype saved without a component its objects
// state entries of leaves them whole, in memory and in their files; an
// archetype file that reads empty for a moment changes nothing and pins
// nothing into a room saved meanwhile; objects of an archetype that is gone
// stay as their file gives them and return with it.
#include "RoomsTestSupport.h"

#include "engine/GameObject.h"
#include "engine/Hierarchy.h"
#include "engine/Transform.h"
#include "support/EngineHelpers.h"

#include <memory>
#include <thread>

namespace RoomsTest
{
namespace
{
using std::chrono::milliseconds;

class RoomStatements : public RoomFolderTest
{
protected:
  Engine::ArchetypeManager& Archetypes() { return Engine::ArchetypeManager::Get(); }
  std::string ArchetypePath(const std::string& name) const
  {
    return Data() + "Archetypes/" + name + ".txt";
  }

  // The archetype's file written by another program; the watcher takes it
  // when `taken` holds of the archetype it holds.
  bool WriteArchetypeOutside(const std::string& name, const std::string& text,
                             const std::function<bool(const GameObject&)>& taken)
  {
    std::this_thread::sleep_for(milliseconds(20));
    WriteFile(ArchetypePath(name), text);
    const unsigned id = Archetypes().GetIdByName(name);
    return UpdateWatcherUntil([&] { return taken(*Archetypes().GetArchetype(id)); });
  }

  // The archetypes and rooms read afresh, as the next start reads them.
  void Restart()
  {
    RoomManager::Destroy();
    Engine::ArchetypeManager::Destroy();
    Archetypes().LoadArchetypes();
    Rooms().Initialize();
  }

  // The room file of the name holding the object blocks (each a block of a
  // room file's object list), with a floor of three by three.
  void WriteRoom(const std::string& name, const std::string& objects)
  {
    WriteFile(RoomPath(name),
              "\n{\n  Difficulty 1\n  GridSize { 1 1 }\n  BiomeOverride \"\"\n  PitDepth 10\n"
              "  BossRoom false\n  RoomFloor \n  {\n    0 0 0\n    0 1 0\n    0 0 0\n  }\n"
              "  Objects \n  {\n" +
                objects + "  }\n}");
  }
};

Transform& Place(const GameObject* object)
{
  return *object->GetComponent<Transform>();
}

// A Crate whose Transform states the given entries (lines of the block).
std::string StatingCrate(const std::string& entries)
{
  return "    Crate\n    {\n      Transform \n      {\n" + entries + "      }\n    }\n";
}
const char* const kPlainCrate = "    Crate\n    {\n    }\n";

// Whether two objects have components of the same types holding the same
// values, in whatever order.
bool LookTheSame(const GameObject& one, const GameObject& other)
{
  if (one.GetComponents().size() != other.GetComponents().size())
    return false;
  for (const Component* mine : one.GetComponents())
  {
    const Component* theirs = other.GetComponent(mine->GetId());
    if (!theirs)
      return false;
    const GameObject::ComponentDiff diff = GameObject::MakeComponentDiff(*mine, theirs);
    if (!diff.changedMembers.empty() || !diff.changedProperties.empty())
      return false;
  }
  return true;
}
const char* const kCrate = "Transform\n{\n  Scale { 1.2 2 1.2 }\n}\n";
}

TEST_F(RoomStatements, AnEntryTheFileStatesEqualToTheArchetypeIsWrittenBackAndKeptThroughChanges)
{
  // Alpha's first Crate states the archetype's scale and place, its second
  // nothing.
  WriteFile(ArchetypePath("Crate"), kCrate);
  const std::string stated =
    StatingCrate("        Scale { 1.2 2 1.2 }\n        Position { 0 0 0 }\n");
  WriteRoom("Alpha", stated + kPlainCrate);
  Restart();
  const std::string alpha = ReadFile(RoomPath("Alpha"));
  Room* room = Rooms().GetRoom("Alpha");
  ASSERT_NE(room, nullptr);
  const auto scales = [&] {
    return std::make_pair(Place(room->GetGameObject(0)).m_Scale.y,
                          Place(room->GetGameObject(1)).m_Scale.y);
  };

  // Written without an edit, the room is its file byte for byte; saved
  // after an edit and read at the next start, it still states both.
  EXPECT_EQ(WriteToText(*room), alpha);
  ASSERT_TRUE(room->SetTile(0, 0, 1));
  Rooms().SaveRoom(*room);
  Restart();
  room = Rooms().GetRoom("Alpha");
  std::string saved = alpha;
  saved.replace(saved.find("    0 0 0\n"), 10, "    1 0 0\n");
  EXPECT_EQ(ReadFile(RoomPath("Alpha")), saved);

  // The archetype gets taller, saved in the editor and then on disk: the
  // Crate that states its scale keeps it, the other one follows, and the
  // file does not change.
  GameObject* crate = Archetypes().GetArchetypeForEdit(Archetypes().Find("Crate"));
  Place(crate).m_Scale = Math::Vector3D(1.2f, 3, 1.2f);
  ASSERT_TRUE(Archetypes().SaveArchetype("Crate"));
  EXPECT_EQ(scales(), std::make_pair(2.0f, 3.0f));
  ASSERT_TRUE(WriteArchetypeOutside("Crate", "Transform\n{\n  Scale { 1.2 4 1.2 }\n}\n",
                                    [](const GameObject& o) { return Place(&o).m_Scale.y == 4; }));
  EXPECT_EQ(scales(), std::make_pair(2.0f, 4.0f));
  EXPECT_EQ(ReadFile(RoomPath("Alpha")), saved);
  EXPECT_EQ(WriteToText(*room), saved);
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
}

TEST_F(RoomStatements, AnArchetypeSavedWithoutAComponentItsObjectsStateLeavesThemWhole)
{
  // The Crate's Transform has a scale of its own.  Alpha's first Crate
  // states a place, its second nothing; Gamma's Crate states a place, and
  // Gamma holds a tile edit not saved.  Beta holds no Crate.
  WriteFile(ArchetypePath("Crate"), std::string(kCrate) + "Hierarchy\n{\n}\n");
  WriteRoom("Alpha", StatingCrate("        Position { 3 0 0 }\n") + kPlainCrate);
  WriteRoom("Gamma", StatingCrate("        Position { 1 0 0 }\n"));
  Restart();
  Room& alpha = *Rooms().GetRoom("Alpha");
  Room& gamma = *Rooms().GetRoom("Gamma");
  ASSERT_TRUE(gamma.SetTile(0, 0, 1));
  const std::string beta = ReadFile(RoomPath("Beta"));
  const std::string gammaText = ReadFile(RoomPath("Gamma"));

  // The Crate saved without its Transform.
  GameObject* crate = Archetypes().GetArchetypeForEdit(Archetypes().Find("Crate"));
  crate->RemoveComponent(crate->GetComponent<Transform>());
  ASSERT_TRUE(Archetypes().SaveArchetype("Crate"));

  // The Crates that state a place keep the whole Transform they showed;
  // the other has none, as the archetype.
  for (const GameObject* stating : {alpha.GetGameObject(0), gamma.GetGameObject(0)})
  {
    ASSERT_NE(stating->GetComponent<Transform>(), nullptr);
    EXPECT_EQ(Place(stating).m_Scale, Math::Vector3D(1.2f, 2, 1.2f));
  }
  EXPECT_EQ(Place(alpha.GetGameObject(0)).m_Position, Math::Point3D(3, 0, 0));
  EXPECT_EQ(alpha.GetGameObject(1)->GetComponent<Transform>(), nullptr);

  // Their files say so (after a backup), Gamma's without its tile edit,
  // which stays unsaved; Beta is not touched, and no room became unsaved.
  for (const char* name : {"Alpha", "Gamma"})
  {
    SCOPED_TRACE(name);
    EXPECT_NE(ReadFile(RoomPath(name)).find("Scale { 1.2 2 1.2 }"), std::string::npos);
    EXPECT_EQ(BackupsOf(RoomPath(name)).size(), 1u);
  }
  std::string gammaSaved = gammaText;
  gammaSaved.replace(gammaSaved.find("        Position { 1 0 0 }\n"), 27,
                     "        Scale { 1.2 2 1.2 }\n        Position { 1 0 0 }\n");
  EXPECT_EQ(ReadFile(RoomPath("Gamma")), gammaSaved);
  EXPECT_EQ(ReadFile(RoomPath("Beta")), beta);
  EXPECT_TRUE(BackupsOf(RoomPath("Beta")).empty());
  EXPECT_EQ(Rooms().GetUnsavedRooms(), std::vector<const Room*>{&gamma});

  // Nothing follows later (the watcher looks once a second), and the next
  // start shows every room as it is now, but for the edit nobody saved.
  const std::vector<Room*> rooms = Rooms().GetRooms().ToVector();
  EXPECT_TRUE(UpdateWatcherUntilCaughtUp());
  EXPECT_EQ(Rooms().GetRooms().ToVector(), rooms);
  EXPECT_EQ(Rooms().GetUnsavedRooms(), std::vector<const Room*>{&gamma});
  std::vector<std::unique_ptr<GameObject>> shown;
  for (const Room* room : rooms)
    for (const GameObject* object : room->GetPrototypes())
      shown.push_back(object->Clone());
  Restart();
  std::size_t i = 0;
  for (const Room* room : Rooms().GetRooms())
    for (const GameObject* object : room->GetPrototypes())
    {
      ASSERT_LT(i, shown.size());
      EXPECT_TRUE(LookTheSame(*object, *shown[i++])) << room->GetName();
    }
  EXPECT_EQ(i, shown.size());
}

TEST_F(RoomStatements, AnArchetypeFileThatReadsEmptyIsOneWarningAndARoomSavedMeanwhilePinsNothing)
{
  // Alpha's Crate states its place; Alpha holds a tile edit not saved.
  WriteFile(ArchetypePath("Crate"), kCrate);
  WriteRoom("Alpha", StatingCrate("        Position { 2 0 0 }\n"));
  Restart();
  Room& alpha = *Rooms().GetRoom("Alpha");
  ASSERT_TRUE(alpha.SetTile(0, 0, 1));
  const unsigned id = Archetypes().Find("Crate");
  const GameObject* archetype = Archetypes().GetArchetype(id);

  // Another program empties the file for a moment (the first step of many
  // editors' saves): one WARNING names it, and the archetype read before
  // stays, with everything made from it.
  const std::string log = CaptureLog([&] {
    std::this_thread::sleep_for(milliseconds(20));
    WriteFile(ArchetypePath("Crate"), "");
    EXPECT_TRUE(UpdateWatcherUntilCaughtUp());
  });
  EXPECT_NE(log.find("[WARNING] The archetype Crate keeps the version read before: its file reads "
                     "empty (no component): " +
                     ArchetypePath("Crate")),
            std::string::npos)
    << log;
  EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
  EXPECT_EQ(Archetypes().GetArchetype(id), archetype);
  EXPECT_EQ(Place(alpha.GetGameObject(0)).m_Scale, Math::Vector3D(1.2f, 2, 1.2f));

  // A save meanwhile writes the Crate as its own entries give it, nothing
  // of the archetype's.
  Rooms().SaveRoom(alpha);
  const std::string saved = ReadFile(RoomPath("Alpha"));
  EXPECT_NE(saved.find(StatingCrate("        Position { 2 0 0 }\n")), std::string::npos) << saved;
  EXPECT_EQ(saved.find("Scale"), std::string::npos) << saved;

  // The file written whole again is taken, and the Crate follows it.
  ASSERT_TRUE(WriteArchetypeOutside("Crate", "Transform\n{\n  Scale { 1.2 3 1.2 }\n}\n",
                                    [](const GameObject& o) { return Place(&o).m_Scale.y == 3; }));
  EXPECT_EQ(Place(alpha.GetGameObject(0)).m_Scale.y, 3.0f);
  EXPECT_EQ(ReadFile(RoomPath("Alpha")), saved);
}

TEST_F(RoomStatements, AComponentGoneFromAnArchetypeFileForAMomentLeavesNoValueOfItsInARoom)
{
  // Alpha's Crate states its place, and Alpha holds a tile edit not saved.
  WriteFile(ArchetypePath("Crate"), std::string(kCrate) + "Hierarchy\n{\n}\n");
  WriteRoom("Alpha", StatingCrate("        Position { 2 0 0 }\n"));
  Restart();
  Room& alpha = *Rooms().GetRoom("Alpha");
  ASSERT_TRUE(alpha.SetTile(0, 0, 1));
  const auto hasTransform = [](const GameObject& o) { return o.GetComponent<Transform>(); };

  // Another program's write is read half done: the Transform is missing.
  // The Crate is what its own entries give without it, as its file would
  // give it; a save meanwhile writes just those.
  ASSERT_TRUE(WriteArchetypeOutside("Crate", "Hierarchy\n{\n}\n",
                                    [&](const GameObject& o) { return !hasTransform(o); }));
  ASSERT_NE(alpha.GetGameObject(0)->GetComponent<Transform>(), nullptr);
  EXPECT_EQ(Place(alpha.GetGameObject(0)).m_Position, Math::Point3D(2, 0, 0));
  Rooms().SaveRoom(alpha);
  const std::string saved = ReadFile(RoomPath("Alpha"));
  EXPECT_EQ(saved.find("Scale"), std::string::npos) << saved;
  ASSERT_TRUE(alpha.SetTile(0, 0, 0));

  // The whole write: the Crate has the archetype's scale again, nothing of
  // the moment is kept.
  ASSERT_TRUE(WriteArchetypeOutside("Crate", std::string(kCrate) + "Hierarchy\n{\n}\n",
                                    [&](const GameObject& o) { return hasTransform(o); }));
  EXPECT_EQ(Place(alpha.GetGameObject(0)).m_Scale, Math::Vector3D(1.2f, 2, 1.2f));
  EXPECT_EQ(Place(alpha.GetGameObject(0)).m_Position, Math::Point3D(2, 0, 0));
  Rooms().SaveRoom(alpha);
  EXPECT_EQ(ReadFile(RoomPath("Alpha")).find("Scale"), std::string::npos);
}

TEST_F(RoomStatements, ARoomIsWrittenAgainstItsArchetypesAsTheirFilesHoldThem)
{
  // The Crate is made taller in memory (the Object Editor's edit), not
  // saved; Alpha's plain Crate, read before, is as the file makes it.
  WriteFile(ArchetypePath("Crate"), kCrate);
  WriteRoom("Alpha", kPlainCrate);
  Restart();
  Room& alpha = *Rooms().GetRoom("Alpha");
  GameObject* crate = Archetypes().GetArchetypeForEdit(Archetypes().Find("Crate"));
  Place(crate).m_Scale = Math::Vector3D(1.2f, 5, 1.2f);

  // Saved after an edit, the room states nothing of the Crate's: neither
  // the scale its Crate has (the file's) nor the one in memory.
  ASSERT_TRUE(alpha.SetTile(0, 0, 1));
  Rooms().SaveRoom(alpha);
  EXPECT_NE(ReadFile(RoomPath("Alpha")).find(kPlainCrate), std::string::npos);
  // Read again meanwhile, its Crate is what the file gives.
  Room read;
  ASSERT_TRUE(read.LoadFromFile(RoomPath("Alpha"), false));
  EXPECT_EQ(Place(read.GetGameObject(0)).m_Scale.y, 2.0f);
}

TEST_F(RoomStatements, AnObjectOfADeletedArchetypeIsWrittenBackAsItWasAndReturnsWithItsFile)
{
  // Beta's Torch states a place and goes without the Torch's Hierarchy.
  const std::string torchBlock = "    Torch\n    {\n      Transform \n      {\n        Position { "
                                 "4 0 0 }\n      }\n      ~Hierarchy\n      {\n      }\n    }\n";
  WriteRoom("Beta", torchBlock + kPlainCrate);
  Restart();
  const std::string torch = ReadFile(ArchetypePath("Torch"));
  const std::string beta = ReadFile(RoomPath("Beta"));

  // The Torch is deleted; Beta, saved after an edit, still writes its
  // Torch as it was.
  Archetypes().DeleteArchetype("Torch", true);
  ASSERT_FALSE(std::filesystem::exists(ArchetypePath("Torch")));
  Room* room = Rooms().GetRoom("Beta");
  const auto edit = [&](unsigned tile) {
    ASSERT_TRUE(room->SetTile(0, 0, tile));
    Rooms().SaveRoom(*room);
    EXPECT_NE(ReadFile(RoomPath("Beta")).find(torchBlock), std::string::npos);
  };
  edit(1);

  // The next start keeps it (one WARNING names the archetype), out of the
  // room's objects, and every save writes it back where it stood.
  const std::string log = CaptureLog([&] { Restart(); });
  EXPECT_NE(log.find("[WARNING] Archetype with the name Torch (1 object) does not exist!"),
            std::string::npos)
    << log;
  EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
  room = Rooms().GetRoom("Beta");
  ASSERT_EQ(room->GetPrototypes().size(), 1u);
  EXPECT_EQ(room->GetUnknownObjects().size(), 1u);
  edit(0);
  EXPECT_EQ(ReadFile(RoomPath("Beta")), beta);

  // With its file back, the Torch is back as Beta states it.
  WriteFile(ArchetypePath("Torch"), torch);
  Restart();
  room = Rooms().GetRoom("Beta");
  ASSERT_EQ(room->GetPrototypes().size(), 2u);
  const GameObject* back = room->GetGameObject(0);
  EXPECT_EQ(back->GetArchetype(), Archetypes().Find("Torch"));
  EXPECT_EQ(Place(back).m_Position, Math::Point3D(4, 0, 0));
  EXPECT_EQ(back->GetComponent<Hierarchy>(), nullptr);
  EXPECT_EQ(WriteToText(*room), beta);
}

TEST_F(RoomStatements, AKeptObjectsBlockIsWrittenBackAsReadWhateverItsStringsAndCommentsHold)
{
  // Vanished is no archetype.  Its blocks hold braces that open and close
  // nothing: in a string of the object's own block, in a string after
  // escaped quotes, and in a comment.
  const std::string vanished =
    "    Vanished\n    {\n      Transform \n      {\n        Position { 1 0 2 }\n      }\n"
    "      \"Press } to go on {\"\n    }\n";
  const std::string quoted = "    Vanished\n    {\n      // a } in a comment\n      Sign\n      {\n"
                             "        Text \"a \\\"}\\\" and \\\\\"\n      }\n    }\n";
  WriteRoom("Beta", vanished + kPlainCrate + quoted);
  Restart();
  const std::string beta = ReadFile(RoomPath("Beta"));
  Room* room = Rooms().GetRoom("Beta");
  ASSERT_NE(room, nullptr);
  ASSERT_EQ(room->GetPrototypes().size(), 1u);
  ASSERT_EQ(room->GetUnknownObjects().size(), 2u);

  // Saved after an edit, the file changes in the edited tile alone, and the
  // next start reads it whole with one WARNING for the two objects.
  ASSERT_TRUE(room->SetTile(0, 0, 1));
  Rooms().SaveRoom(*room);
  std::string saved = beta;
  saved.replace(saved.find("    0 0 0\n"), 10, "    1 0 0\n");
  EXPECT_EQ(ReadFile(RoomPath("Beta")), saved);
  const std::string log = CaptureLog([&] { Restart(); });
  EXPECT_NE(log.find("[WARNING] Archetype with the name Vanished (2 objects) does not exist!"),
            std::string::npos)
    << log;
  EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
  room = Rooms().GetRoom("Beta");
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->GetUnknownObjects().size(), 2u);
  EXPECT_EQ(WriteToText(*room), saved);
}
}
