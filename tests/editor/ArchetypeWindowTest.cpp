// The Archetype window over a copy of the room tests' catalogue, driven
// through its buttons and its "Name" field: saving and renaming with the
// rooms following, uploading a room object, deleting, placing an instance
// into the current room, every action working on the archetype shown after
// another action made it or picked while a question waited, and a long name.
#include "EditorTestSupport.h"

#include "components/Mesh.h"
#include "core/NameRule.h"
#include "core/Utf8.h"
#include "editor/ArchetypeEditor.h"
#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "reflection/Serializer.h"
#include "reflection/TextWidgets.h"
#include "rooms/Room.h"
#include "support/EngineHelpers.h"
#include "support/GuiItems.h"
#include "support/ShapedWords.h"
#include "support/TestFiles.h"

#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <utility>

namespace EditorTest
{
namespace
{
using TestSupport::BackupsOf;
using TestSupport::ReadFile;

Engine::ArchetypeManager& Archetypes()
{
  return Engine::ArchetypeManager::Get();
}

Math::Point3D PositionOf(const GameObject* object)
{
  return object->GetComponent<Transform>()->m_Position;
}

// The object as an archetype file holds it.
std::string TextOf(const GameObject& object)
{
  Util::Serializer writer;
  writer.OpenWriteText();
  object.WriteStream(writer, nullptr);
  return writer.GetText();
}

// Every file below the folder with its bytes and the number of its backups.
using FileStates = std::map<std::string, std::pair<std::string, std::size_t>>;
FileStates FilesBelow(const std::string& folder)
{
  FileStates files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[entry.path().string()] = {ReadFile(entry.path().string()),
                                      BackupsOf(entry.path().string()).size()};
  return files;
}

class ArchetypeWindow : public CatalogueFixture
{
protected:
  // Over the fixture folder, the room tests' catalogue when none is named.
  explicit ArchetypeWindow(const std::string& fixture = std::string()) : CatalogueFixture(fixture)
  {
  }
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(CatalogueFixture::SetUp());
    Draw();
    // Placed and made large enough for every button, as a user would.
    ImGui::SetWindowPos("Archetype", ImVec2(0, 0));
    ImGui::SetWindowSize("Archetype", ImVec2(500, 560));
    Draw();
  }

  static ArchetypeEditor& Window() { return *EditorSystem::Get().GetArchetypeEditor(); }
  static ObjectEditor& Objects() { return *EditorSystem::Get().GetObjectEditor(); }
  // One frame with the Archetype window open.
  static void Draw() { DrawOpen(Window()); }

  // Picks the archetype in the tree, as a choice in its folder's list does.
  static void Pick(const std::string& name) { PickArchetype(Window(), name); }
  static bool Press(const char* button)
  {
    return TestSupport::GuiItem("Archetype", {button}).Click(Draw);
  }
  static bool TypeName(const std::string& name)
  {
    return TestSupport::GuiItem("Archetype", {"Name"}).Type(name, Draw);
  }
  static Room& Current() { return *Rooms().GetCurrentRoom(); }
  // Where the name field and every button stand (the top of each).
  static std::vector<float> ControlRows()
  {
    std::vector<float> rows;
    for (const char* control : {"Name", "Create Instance", "Upload to Archetype", "Rename", "Copy",
                                "Delete", "New", "Reload Archetype", "Save"})
    {
      ImRect rect;
      EXPECT_TRUE(TestSupport::GuiItem("Archetype", {control}).Find(Draw, rect)) << control;
      rows.push_back(rect.Min.y);
    }
    return rows;
  }
};
}

TEST_F(ArchetypeWindow, SaveWritesOnlyWhatItsChangeAltersAfterBackupsAndCausesNoReload)
{
  const std::string alpha = StateAlphasCratePlace();
  Pick("Crate");
  const unsigned id = Archetypes().GetIdByName("Crate");
  GameObject* crate = Archetypes().GetArchetypeForEdit(id);
  const std::string stored = ReadFile(ArchetypePath("Crate"));

  // Without a change nothing is written, nor backed up.
  const auto timeOf = [](const std::string& path) {
    return std::filesystem::last_write_time(path);
  };
  const auto archetypeTime = timeOf(ArchetypePath("Crate"));
  const auto alphaTime = timeOf(RoomPath("Alpha"));
  ASSERT_TRUE(Press("Save"));
  EXPECT_EQ(timeOf(ArchetypePath("Crate")), archetypeTime);
  EXPECT_EQ(timeOf(RoomPath("Alpha")), alphaTime);
  EXPECT_TRUE(BackupsOf(ArchetypePath("Crate")).empty());
  EXPECT_TRUE(BackupsOf(RoomPath("Alpha")).empty());

  crate->GetComponent<Transform>()->m_Position = Math::Point3D(0, 3, 0);
  ASSERT_TRUE(Press("Save"));
  EXPECT_FALSE(Dialog().IsRequested());
  // The backup is the file as it was; the file holds the archetype now.
  ASSERT_EQ(BackupsOf(ArchetypePath("Crate")).size(), 1u);
  EXPECT_EQ(ReadFile(BackupsOf(ArchetypePath("Crate")).front()), stored);
  const std::unique_ptr<GameObject> saved =
    Archetypes().LoadArchetype(ArchetypePath("Crate"), false);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(PositionOf(saved.get()), Math::Point3D(0, 3, 0));

  // Only Alpha holds a Crate, which states its place (equal to the old
  // archetype's): it keeps it, and no room file changes.
  EXPECT_EQ(PositionOf(Rooms().GetRoom("Alpha")->GetGameObject(0)), Math::Point3D(0, 0, 0));
  EXPECT_EQ(ReadFile(RoomPath("Alpha")), alpha);
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
  for (const char* room : {"Alpha", "Beta", "Gamma"})
    EXPECT_TRUE(BackupsOf(RoomPath(room)).empty()) << room;

  // The watcher looks once a second: a reload would replace the archetype
  // or a room.
  const std::vector<Room*> rooms = Rooms().GetRooms().ToVector();
  ASSERT_TRUE(TestSupport::UpdateWatcherUntilCaughtUp());
  EXPECT_EQ(Archetypes().GetArchetype(id), crate);
  EXPECT_EQ(Rooms().GetRooms().ToVector(), rooms);
}

TEST_F(ArchetypeWindow, SaveWritesAChangeOfAnEntryThatAComponentsBaseTypeHolds)
{
  Pick("Crate");
  GameObject* crate = Archetypes().GetArchetypeForEdit(Archetypes().GetIdByName("Crate"));
  auto* mesh = static_cast<Mesh*>(crate->AddComponentUninitialized("Mesh"));
  ASSERT_NE(mesh, nullptr);
  ASSERT_TRUE(Press("Save"));
  ASSERT_NE(ReadFile(ArchetypePath("Crate")).find("Mesh"), std::string::npos);

  // The mesh is hidden: an entry of the graphics components' common base.
  mesh->m_Render = false;
  ASSERT_TRUE(Press("Save"));
  EXPECT_NE(ReadFile(ArchetypePath("Crate")).find("Render false"), std::string::npos);
  EXPECT_EQ(BackupsOf(ArchetypePath("Crate")).size(), 2u);
}

TEST_F(ArchetypeWindow, RenameRewritesTheRoomFilesNamingTheArchetypeNamedWhenItWasPressed)
{
  Pick("Crate");
  ASSERT_TRUE(TypeName("Box"));
  ASSERT_TRUE(Press("Rename"));
  ASSERT_TRUE(Dialog().IsRequested());
  EXPECT_EQ(Dialog().GetMessage(),
            "Are you sure you want to rename archetype Crate to Box? The room file of Alpha names "
            "it and is rewritten with the new name (after a backup).");
  // Another archetype is picked while the question is open.
  Pick("Torch");
  Dialog().AnswerYes();

  EXPECT_TRUE(std::filesystem::exists(ArchetypePath("Box")));
  EXPECT_FALSE(std::filesystem::exists(ArchetypePath("Crate")));
  EXPECT_EQ(BackupsOf(RoomPath("Alpha")).size(), 1u);
  for (const char* room : {"Beta", "Gamma"})
    EXPECT_TRUE(BackupsOf(RoomPath(room)).empty()) << room;
  EXPECT_EQ(Rooms().GetRoom("Alpha")->GetGameObject(0)->GetName(), "Box");
  EXPECT_EQ(Rooms().GetRoom("Beta")->GetGameObject(0)->GetName(), "Torch");
  EXPECT_NE(ReadFile(RoomPath("Alpha")).find("Box"), std::string::npos);
  EXPECT_NE(ReadFile(RoomPath("Beta")).find("Torch"), std::string::npos);
  Draw();
}

TEST_F(ArchetypeWindow, AnUploadedRoomObjectIsAnArchetypeAtTheOriginInMemoryAndInItsFile)
{
  GameObject* object = Current().GetGameObject(0);
  ASSERT_NE(object, nullptr);
  object->GetComponent<Transform>()->m_Position = Math::Point3D(2, 0, 3);
  object->GetComponent<Transform>()->m_Scale = Math::Vector3D(2, 2, 2);
  Pick("Torch");
  Objects().SetCurrentObject(object, ObjectType::ObjectInstance);
  ASSERT_TRUE(TypeName("Pillar"));
  ASSERT_TRUE(Press("Upload to Archetype"));
  EXPECT_EQ(Dialog().GetMessage(),
            "Are you sure you want to upload this object instance to an Archetype?");
  Dialog().AnswerYes();

  const unsigned id = Archetypes().GetIdByName("Pillar");
  const GameObject* pillar = Archetypes().GetArchetype(id);
  ASSERT_NE(pillar, nullptr);
  EXPECT_EQ(PositionOf(pillar), Math::Point3D(0, 0, 0));
  EXPECT_EQ(pillar->GetComponent<Transform>()->m_Scale, Math::Vector3D(2, 2, 2));
  // The file holds the archetype as memory does, and the backup is the file
  // as written.
  const std::string written = ReadFile(ArchetypePath("Pillar"));
  EXPECT_EQ(TextOf(*pillar), written);
  const std::unique_ptr<GameObject> file =
    Archetypes().LoadArchetype(ArchetypePath("Pillar"), false);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(PositionOf(file.get()), Math::Point3D(0, 0, 0));
  ASSERT_EQ(BackupsOf(ArchetypePath("Pillar")).size(), 1u);
  EXPECT_EQ(ReadFile(BackupsOf(ArchetypePath("Pillar")).front()), written);
  // The room object stays where it was.
  EXPECT_EQ(PositionOf(object), Math::Point3D(2, 0, 3));
  // The tree and the field show the new archetype, which the actions work on.
  EXPECT_EQ(Window().GetArchetypeName(), "Pillar");
  EXPECT_EQ(Window().GetSelectedArchetypeId(), id);
  Draw();

  // The upload's write is the editor's own: the watcher, which looks once a
  // second, reads nothing back.
  ASSERT_TRUE(TestSupport::UpdateWatcherUntilCaughtUp());
  EXPECT_EQ(Archetypes().GetArchetype(id), pillar);
  EXPECT_EQ(PositionOf(Archetypes().GetArchetype(id)), Math::Point3D(0, 0, 0));
}

TEST_F(ArchetypeWindow, AfterDeleteEveryActionWorksOnTheRootsFirstEntryShownOrDoesNothingWithout)
{
  Pick("Crate");
  const std::string crate = ReadFile(ArchetypePath("Crate"));
  ASSERT_TRUE(Press("Delete"));
  EXPECT_EQ(Dialog().GetMessage(),
            "Are you sure you want to delete the archetype Crate? It is used by Alpha (1 "
            "object); those objects stay in their rooms, written under its name, and come back "
            "with its file.");
  Dialog().AnswerYes();
  EXPECT_FALSE(std::filesystem::exists(ArchetypePath("Crate")));
  // One backup (there were two of the same file).
  ASSERT_EQ(BackupsOf(ArchetypePath("Crate")).size(), 1u);
  EXPECT_EQ(ReadFile(BackupsOf(ArchetypePath("Crate")).front()), crate);

  Engine::ArchetypeFolder& root = Window().GetRootFolder();
  ASSERT_EQ(root.names, (std::vector<std::string>{"Barrel", "Torch"}));
  EXPECT_EQ(Window().GetCurrentFolder(), &root);
  EXPECT_EQ(root.selected, 0);
  const unsigned barrel = Archetypes().GetIdByName("Barrel");
  EXPECT_EQ(Window().GetArchetypeName(), "Barrel");
  EXPECT_EQ(Objects().GetCurrentObject(), Archetypes().GetArchetype(barrel));
  EXPECT_EQ(Window().GetSelectedArchetypeId(), barrel);

  // The questions name the archetype shown.
  ASSERT_TRUE(TypeName("Fresh"));
  const std::pair<const char*, const char*> questions[] = {
    {"Rename", "Are you sure you want to rename archetype Barrel to Fresh? No room file names it."},
    {"Copy", "Are you sure you want to copy archetype Barrel and call it Fresh?"},
    {"Reload Archetype", "Are you sure you want to reload archetype: Barrel?"},
  };
  for (const auto& [button, question] : questions)
  {
    ASSERT_TRUE(Press(button)) << button;
    EXPECT_EQ(Dialog().GetMessage(), question);
    Dialog().AnswerNo();
    Draw();
  }
  const std::size_t objects = Current().GetPrototypes().size();
  ASSERT_TRUE(Press("Create Instance"));
  ASSERT_EQ(Current().GetPrototypes().size(), objects + 1);
  EXPECT_EQ(Current().GetPrototypes().back()->GetArchetype(), barrel);
  Archetypes().GetArchetypeForEdit(barrel)->GetComponent<Transform>()->m_Position =
    Math::Point3D(0, 4, 0);
  ASSERT_TRUE(Press("Save"));
  EXPECT_EQ(ReadFile(ArchetypePath("Barrel")), TextOf(*Archetypes().GetArchetype(barrel)));
  EXPECT_FALSE(std::filesystem::exists(ArchetypePath("Crate")));

  // Once the root folder holds no archetype, none is shown, and the actions
  // do nothing and ask nothing.
  for (const char* name : {"Barrel", "Torch"})
  {
    ASSERT_EQ(root.names.at(static_cast<std::size_t>(root.selected)), name);
    ASSERT_TRUE(Press("Delete"));
    Dialog().AnswerYes();
    Draw();
  }
  ASSERT_TRUE(root.names.empty());
  EXPECT_EQ(Objects().GetCurrentObject(), nullptr);
  EXPECT_EQ(Window().GetSelectedArchetypeId(), 0u);
  ASSERT_TRUE(TypeName("Fresh"));
  for (const char* button : {"Rename", "Copy", "Reload Archetype", "Save", "Delete"})
  {
    ASSERT_TRUE(Press(button)) << button;
    EXPECT_FALSE(Dialog().IsRequested()) << button;
  }
  ASSERT_TRUE(Press("Create Instance"));
  EXPECT_EQ(Current().GetPrototypes().size(), objects + 1);
  EXPECT_FALSE(std::filesystem::exists(ArchetypePath("Fresh")));
}

// Reproducer: an archetype whose file was put back after Delete (its
// objects came back) was missing from the tree until another action built
// the tree again.  The next frame lists it; the archetype shown stays
// selected.
TEST_F(ArchetypeWindow, AnArchetypePutBackIsListedAtOnceAndTheSelectionStays)
{
  Pick("Crate");
  const std::string crate = ReadFile(ArchetypePath("Crate"));
  ASSERT_TRUE(Press("Delete"));
  Dialog().AnswerYes();
  Draw();
  Engine::ArchetypeFolder& root = Window().GetRootFolder();
  ASSERT_EQ(root.names, (std::vector<std::string>{"Barrel", "Torch"}));
  Pick("Torch");
  Draw();
  const unsigned torch = Archetypes().GetIdByName("Torch");

  TestSupport::WriteFile(ArchetypePath("Crate"), crate);
  ASSERT_TRUE(
    TestSupport::UpdateWatcherUntil([] { return Archetypes().GetIdByName("Crate") != 0; }));
  Draw();
  EXPECT_EQ(root.names, (std::vector<std::string>{"Barrel", "Crate", "Torch"}));
  EXPECT_EQ(Window().GetCurrentFolder(), &root);
  ASSERT_GE(root.selected, 0);
  EXPECT_EQ(root.names.at(static_cast<std::size_t>(root.selected)), "Torch");
  EXPECT_EQ(Window().GetSelectedArchetypeId(), torch);
  EXPECT_EQ(Window().GetArchetypeName(), "Torch");
  EXPECT_EQ(Objects().GetCurrentObject(), Archetypes().GetArchetype(torch));
}

// Reproducer: an archetype "Crate##2" showed as a second "Crate" in the
// Archetype window's tree (the GUI takes what follows "##" for a hidden id).
// It shows as its whole text, in the list and closed on it: as many
// characters as a name of as many plain ones.
TEST_F(ArchetypeWindow, AnArchetypesNameShowsAsItsWholeTextInTheTree)
{
  Window().CopySelected(ArchetypePath("Crate"), "Crate##2");
  const unsigned id = Archetypes().GetIdByName("Crate##2");
  ASSERT_NE(id, 0u);
  const std::string tree = TestSupport::GuiItem::ChildWindow("Archetype", "Archetype Sub");
  const auto drawn = [&] {
    Draw();
    EXPECT_TRUE(TestSupport::GuiItem(tree, {Engine::ArchetypeFolder::kRootLabel}).Click(Draw));
    Draw();
    const std::vector<int> vertices{
      TestSupport::GuiItem::DrawnVertices(tree),
      TestSupport::GuiItem(
        tree, {Engine::ArchetypeFolder::kRootLabel, Engine::ArchetypeFolder::kListLabel})
        .OpenListVertices(Draw)};
    // The tree closed again for the next look.
    EXPECT_TRUE(TestSupport::GuiItem(tree, {Engine::ArchetypeFolder::kRootLabel}).Click(Draw));
    return vertices;
  };
  const std::vector<int> odd = drawn();
  Window().RenameSelected("Crate##2", "CrateXX2", id);
  ASSERT_EQ(Archetypes().GetIdByName("CrateXX2"), id);
  EXPECT_EQ(drawn(), odd);
}

TEST_F(ArchetypeWindow, CreateInstanceWithoutTheEditorsCameraPlacesOnTheFloorNearestTheOrigin)
{
  // Alpha's one floor cell is the middle one of three, centred half a cell
  // short of the origin (which lies on its edge with the wall beyond).
  ASSERT_EQ(Current().GetName(), "Alpha");
  Pick("Barrel");
  const unsigned barrel = Archetypes().GetIdByName("Barrel");
  // No camera id, then an id that names no object of the level.
  for (unsigned camera : {0u, 4000000u})
  {
    RoomManager::SetCamera(camera);
    const std::size_t before = Current().GetPrototypes().size();
    ASSERT_TRUE(Press("Create Instance"));
    ASSERT_EQ(Current().GetPrototypes().size(), before + 1) << camera;
    const GameObject* placed = Current().GetPrototypes().back();
    EXPECT_EQ(placed->GetArchetype(), barrel);
    EXPECT_EQ(PositionOf(placed).x, -0.5f) << camera;
    EXPECT_EQ(PositionOf(placed).z, -0.5f) << camera;
  }
  RoomManager::SetCamera(0);
}

TEST_F(ArchetypeWindow, EveryActionWorksOnTheArchetypeAnActionMadeAndItsEditsReachItsFileAlone)
{
  // Each action makes a new archetype and shows it in the tree, the "Name"
  // field and the Object Editor, with Torch (which Beta holds) picked before
  // and a room object shown after the pick.
  struct Case
  {
    const char* button;
    const char* name;
  };
  const Case cases[] = {{"Upload to Archetype", "Pillar"}, {"Copy", "Lantern"}, {"New", "Stool"}};
  const std::string torch = ReadFile(ArchetypePath("Torch"));
  const std::string beta = ReadFile(RoomPath("Beta"));
  for (const Case& made : cases)
  {
    SCOPED_TRACE(made.button);
    const std::string name = made.name;
    Pick("Torch");
    EditorSystem::Get().GetRoomEditor()->SetObjectIndex(0);
    ASSERT_EQ(Objects().GetObjectType(), ObjectType::ObjectInstance);
    ASSERT_TRUE(TypeName(name));
    ASSERT_TRUE(Press(made.button));
    ASSERT_TRUE(Dialog().IsOpen());
    Dialog().AnswerYes();
    Draw();
    const unsigned id = Archetypes().GetIdByName(name);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(Window().GetArchetypeName(), name);
    ASSERT_EQ(Objects().GetCurrentObject(), Archetypes().GetArchetype(id));
    EXPECT_EQ(Window().GetSelectedArchetypeId(), id);

    // "Save" writes the edit into the new archetype's file and into no other.
    GameObject* archetype = Archetypes().GetArchetypeForEdit(id);
    if (!archetype->GetComponent<Transform>())
      archetype->AddComponent("Transform");
    archetype->GetComponent<Transform>()->m_Position = Math::Point3D(0, 5, 0);
    FileStates before = FilesBelow(Data());
    ASSERT_TRUE(Press("Save"));
    FileStates after = FilesBelow(Data());
    EXPECT_EQ(after[ArchetypePath(name)].first, TextOf(*archetype));
    before.erase(ArchetypePath(name));
    after.erase(ArchetypePath(name));
    EXPECT_EQ(after, before);

    // "Reload Archetype" reads it back from that file.
    archetype->GetComponent<Transform>()->m_Position = Math::Point3D(0, 7, 0);
    ASSERT_TRUE(Press("Reload Archetype"));
    EXPECT_EQ(Dialog().GetMessage(), "Are you sure you want to reload archetype: " + name + "?");
    Dialog().AnswerYes();
    Draw();
    EXPECT_EQ(PositionOf(Archetypes().GetArchetype(id)), Math::Point3D(0, 5, 0));
    EXPECT_EQ(Objects().GetCurrentObject(), Archetypes().GetArchetype(id));

    // "Create Instance" places it.
    const std::size_t objects = Current().GetPrototypes().size();
    ASSERT_TRUE(Press("Create Instance"));
    ASSERT_EQ(Current().GetPrototypes().size(), objects + 1);
    EXPECT_EQ(Current().GetPrototypes().back()->GetArchetype(), id);
    EXPECT_EQ(Current().GetPrototypes().back()->GetName(), name);

    // "Copy" copies its file; the copy is then the archetype shown, which
    // "Rename" renames.
    ASSERT_TRUE(TypeName(name + "Copy"));
    ASSERT_TRUE(Press("Copy"));
    EXPECT_EQ(Dialog().GetMessage(),
              "Are you sure you want to copy archetype " + name + " and call it " + name + "Copy?");
    Dialog().AnswerYes();
    Draw();
    EXPECT_EQ(ReadFile(ArchetypePath(name + "Copy")), ReadFile(ArchetypePath(name)));
    const unsigned copy = Archetypes().GetIdByName(name + "Copy");
    EXPECT_EQ(Window().GetSelectedArchetypeId(), copy);
    ASSERT_TRUE(TypeName(name + "Two"));
    ASSERT_TRUE(Press("Rename"));
    EXPECT_EQ(Dialog().GetMessage(), "Are you sure you want to rename archetype " + name +
                                       "Copy to " + name + "Two? No room file names it.");
    Dialog().AnswerYes();
    Draw();
    EXPECT_EQ(Archetypes().GetIdByName(name + "Two"), copy);
    EXPECT_FALSE(std::filesystem::exists(ArchetypePath(name + "Copy")));
    EXPECT_TRUE(std::filesystem::exists(ArchetypePath(name)));
  }
  // Torch was never written, nor was it changed in the room holding it
  // (which each rename writes again).
  EXPECT_EQ(ReadFile(ArchetypePath("Torch")), torch);
  EXPECT_TRUE(BackupsOf(ArchetypePath("Torch")).empty());
  EXPECT_EQ(ReadFile(RoomPath("Beta")), beta);
}

TEST_F(ArchetypeWindow, AQuestionAnsweredAfterAnotherPickWorksOnTheArchetypeShownWhenItWasAsked)
{
  // Stool, new and empty, is shown; Crate is picked while each question
  // waits.
  Pick("Torch");
  ASSERT_TRUE(TypeName("Stool"));
  ASSERT_TRUE(Press("New"));
  Dialog().AnswerYes();
  Draw();
  const std::string crateText = ReadFile(ArchetypePath("Crate"));
  const unsigned crate = Archetypes().GetIdByName("Crate");
  ASSERT_FALSE(crateText.empty());

  ASSERT_TRUE(TypeName("Seat"));
  ASSERT_TRUE(Press("Copy"));
  EXPECT_EQ(Dialog().GetMessage(),
            "Are you sure you want to copy archetype Stool and call it Seat?");
  Pick("Crate");
  Dialog().AnswerYes();
  Draw();
  EXPECT_EQ(ReadFile(ArchetypePath("Seat")), "");
  const unsigned seat = Archetypes().GetIdByName("Seat");
  ASSERT_EQ(Window().GetSelectedArchetypeId(), seat);

  Archetypes().GetArchetypeForEdit(seat)->AddComponent("Transform");
  ASSERT_TRUE(Press("Reload Archetype"));
  EXPECT_EQ(Dialog().GetMessage(), "Are you sure you want to reload archetype: Seat?");
  Pick("Crate");
  GameObject* crateObject = Archetypes().GetArchetypeForEdit(crate);
  crateObject->GetComponent<Transform>()->m_Position = Math::Point3D(0, 2, 0);
  Dialog().AnswerYes();
  Draw();
  EXPECT_TRUE(Archetypes().GetArchetype(seat)->GetComponents().empty());
  // Crate keeps its edit, which is in memory only.
  ASSERT_EQ(Archetypes().GetArchetype(crate), crateObject);
  EXPECT_EQ(PositionOf(crateObject), Math::Point3D(0, 2, 0));
  EXPECT_EQ(ReadFile(ArchetypePath("Crate")), crateText);
  EXPECT_TRUE(BackupsOf(ArchetypePath("Crate")).empty());
}

TEST_F(ArchetypeWindow, ItsFirstOpeningShowsTheArchetypeSelectedBeforeInTheTreeAndTheName)
{
  // Selected (as "Go to Archetype" does) before the tree is built; each of
  // the three is the tree's first entry in one case at most.
  for (const char* name : {"Barrel", "Crate", "Torch"})
  {
    ArchetypeEditor window;
    window.SetSelectedArchetypeId(Archetypes().GetIdByName(name));
    window.OnOpen();
    EXPECT_EQ(window.GetArchetypeName(), name);
    const Engine::ArchetypeFolder* folder = window.GetCurrentFolder();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->names.at(static_cast<std::size_t>(folder->selected)), name);
    EXPECT_EQ(window.GetSelectedArchetypeId(), Archetypes().GetIdByName(name));
  }
}

TEST_F(ArchetypeWindow, TheNameFieldTakesANameOfAnyLength)
{
  Pick("Barrel");
  const std::string name(150, 'n');
  ASSERT_TRUE(TypeName(name));
  EXPECT_EQ(Window().GetArchetypeName(), name);
  ASSERT_TRUE(Press("New"));
  EXPECT_EQ(Dialog().GetMessage(),
            "Are you sure you want to create a new archetype with the name " + name + "?");
}
}

namespace EditorTest
{
namespace
{
// A name as a person gives it in the window: typed into the field, or, for
// what the field does not take from the keyboard (a tab, a character beyond
// U+FFFF such as an emoji or an ideographic variation selector, bytes that
// are no UTF-8, nothing at all), put there as a paste would.
bool GiveName(const std::string& name, const std::function<bool(const std::string&)>& type)
{
  const std::vector<std::uint32_t> codes = Util::CodePoints(name);
  const bool typeable =
    !name.empty() && name.find_first_of("\t\x01") == std::string::npos && Util::IsUtf8(name) &&
    std::all_of(codes.begin(), codes.end(), [](std::uint32_t code) { return code <= 0xFFFF; });
  if (typeable)
    return type(name);
  EditorSystem::Get().GetArchetypeEditor()->SetArchetypeName(name);
  return true;
}
}

// Reproducer: a name that took rooms apart (Gu}ard), read back as nothing
// (Big Crate) or as another (Crate ), or was too long for a file name was
// asked about and written, some with an error box after "Yes".  Each is now
// refused in New, Copy, Rename and Upload to Archetype before any question,
// its reason shown in the window over the name field, in room the tree
// lets go of (the reason moved the field up, and a click where it stood
// landed on the reason: now no control moves), and nothing is written.
TEST_F(ArchetypeWindow, EveryRefusedNameIsSaidInTheWindowWithoutAQuestionAndWritesNothing)
{
  const std::string names[] = {"",
                               " Crate",
                               "Stool ",
                               "Big Crate",
                               "Tab\there",
                               "Cr\x01"
                               "ate",
                               "Gu}ard",
                               "{",
                               "Crate{2}",
                               "Cr\"ate",
                               "a/b",
                               "a\\b",
                               "x.y",
                               std::string(300, 'n'),
                               "Caf\xE9",
                               "Guard\xE2\x80\x8B",
                               "Crate"};
  std::vector<std::string> refused(std::begin(names), std::end(names));
  for (const std::string& unshaped : TestSupport::UnshapedJoinersAndSelectors())
    refused.push_back(unshaped);
  Pick("Torch");
  EditorSystem::Get().GetRoomEditor()->SetObjectIndex(0);
  ASSERT_EQ(Objects().GetObjectType(), ObjectType::ObjectInstance);
  const FileStates files = FilesBelow(Data());
  const std::string log = TestSupport::CaptureLog([&] {
    for (const std::string& name : refused)
    {
      SCOPED_TRACE(name);
      const std::string reason = name == "Crate" ? "An archetype of the name Crate already exists."
                                                 : Util::NameRefusal(name);
      ASSERT_FALSE(reason.empty());
      for (const char* button : {"New", "Copy", "Rename", "Upload to Archetype"})
      {
        SCOPED_TRACE(button);
        ASSERT_TRUE(GiveName(name, TypeName));
        ASSERT_EQ(Window().GetArchetypeName(), name);
        const std::vector<float> before = ControlRows();
        ASSERT_TRUE(Press(button));
        EXPECT_FALSE(Dialog().IsRequested());
        EXPECT_EQ(Window().GetNameFault(), reason);
        // Shown while the field holds the name, gone once it changes; no
        // control moves for it, neither the field nor a button.
        EXPECT_EQ(ControlRows(), before);
        EXPECT_EQ(Window().GetNameFault(), reason);
        ASSERT_TRUE(TypeName("Other"));
        EXPECT_EQ(Window().GetNameFault(), "");
        EXPECT_EQ(ControlRows(), before);
      }
    }
  });
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
  EXPECT_EQ(FilesBelow(Data()), files);
  EXPECT_EQ(Archetypes().GetNameMap().size(), 3u);
}

// Letters of several scripts, an emoji, a word of the format and words
// shaped by a joiner or a variation selector (reproducer: these were
// refused as holding an invisible character): an archetype made with New
// under each, placed, saved with its room, read back and renamed back.
TEST_F(ArchetypeWindow, NamesOfAnyScriptAreMadePlacedSavedReadBackAndRenamedBack)
{
  std::vector<std::string> names = {
    "\xD0\xAF\xD1\x89\xD0\xB8\xD0\xBA",                         // Cyrillic
    "\xE7\xAE\xB1\xE5\xAD\x90",                                 // Chinese
    "\xD8\xB5\xD9\x86\xD8\xAF\xD9\x88\xD9\x82",                 // Arabic
    "\xCE\x9A\xCE\xB9\xCE\xB2\xCF\x8E\xCF\x84\xCE\xB9\xCE\xBF", // Greek
    "\xF0\x9F\x93\xA6",                                         // an emoji
    "Transform",
  };
  for (const std::string& word : TestSupport::ShapedWords())
    names.push_back(word);
  const std::string log = TestSupport::CaptureLog([&] {
    for (const std::string& name : names)
    {
      SCOPED_TRACE(name);
      Pick("Crate");
      ASSERT_TRUE(GiveName(name, TypeName));
      ASSERT_TRUE(Press("New"));
      ASSERT_EQ(Dialog().GetMessage(),
                "Are you sure you want to create a new archetype with the name " + name + "?");
      Dialog().AnswerYes();
      Draw();
      const unsigned id = Archetypes().GetIdByName(name);
      ASSERT_NE(id, 0u);
      EXPECT_EQ(Window().GetNameFault(), "");
      GameObject* archetype = Archetypes().GetArchetypeForEdit(id);
      archetype->AddComponent("Transform");
      archetype->GetComponent<Transform>()->m_Position = Math::Point3D(0, 3, 0);
      ASSERT_TRUE(Press("Save"));
      ASSERT_TRUE(Press("Create Instance"));
      Rooms().SaveRoom(Current());
      const std::string saved = ReadFile(RoomPath("Alpha"));

      // Read back: the room's last object is of the archetype.
      Room read;
      ASSERT_TRUE(read.LoadFromFile(RoomPath("Alpha")));
      ASSERT_FALSE(read.GetPrototypes().empty());
      EXPECT_EQ(read.GetPrototypes().back()->GetArchetype(), id);

      // Renamed and back through the window.
      for (const std::string& to : {std::string("Spare"), name})
      {
        ASSERT_TRUE(GiveName(to, TypeName));
        ASSERT_TRUE(Press("Rename"));
        ASSERT_TRUE(Dialog().IsRequested()) << Window().GetNameFault();
        Dialog().AnswerYes();
        Draw();
        EXPECT_EQ(Archetypes().GetIdByName(to), id);
      }
      EXPECT_EQ(ReadFile(RoomPath("Alpha")), saved);
      EXPECT_TRUE(std::filesystem::exists(ArchetypePath(name)));
    }
  });
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
}

// Reproducer: a text with an emoji copied from a field carried the field's
// stand-in (U+E000), which pasted into the name field made the file
// Archetypes/Ember\xEE\x80\x80hollow.txt.  Pasted, the emoji is the name's,
// and a stand-in's character pasted from elsewhere is refused.
TEST_F(ArchetypeWindow, ANamePastedWithAnEmojiMakesTheArchetypeOfThatNameAndAStandInIsRefused)
{
  const std::string name = "Ember\xF0\x9F\x94\xA5hollow";
  ImGui::SetClipboardText(name.c_str());
  ASSERT_TRUE(TestSupport::GuiItem("Archetype", {"Name"}).Paste(Draw));
  EXPECT_EQ(Window().GetArchetypeName(), name);
  ASSERT_TRUE(Press("New"));
  ASSERT_TRUE(Dialog().IsRequested()) << Window().GetNameFault();
  Dialog().AnswerYes();
  Draw();
  EXPECT_NE(Archetypes().GetIdByName(name), 0u);
  EXPECT_TRUE(std::filesystem::exists(ArchetypePath(name)));

  const std::string standIn = "Ember\xEE\x80\x80hollow";
  ImGui::SetClipboardText(standIn.c_str());
  ASSERT_TRUE(TestSupport::GuiItem("Archetype", {"Name"}).Paste(Draw));
  EXPECT_EQ(Window().GetArchetypeName(), standIn);
  ASSERT_TRUE(Press("New"));
  EXPECT_FALSE(Dialog().IsRequested());
  EXPECT_EQ(Window().GetNameFault(), Util::NameRefusal(standIn));
  EXPECT_FALSE(std::filesystem::exists(ArchetypePath(standIn)));
}

// Reproducer: a rename to a name another archetype has (Torch to Crate)
// asked, then showed "An archetype of the name Crate already exists" in an
// Abort/Retry/Ignore box, whose Abort ended the game.  Now it is said under
// the field before any question, and a name taken while the question was
// open is said there too, with no report.
TEST_F(ArchetypeWindow, ARenameToATakenNameIsSaidBeforeAnyQuestionAndNeverByAReport)
{
  const FileStates files = FilesBelow(Data());
  const std::string log = TestSupport::CaptureLog([&] {
    Pick("Torch");
    ASSERT_TRUE(TypeName("Crate"));
    ASSERT_TRUE(Press("Rename"));
    EXPECT_FALSE(Dialog().IsRequested());
    EXPECT_EQ(Window().GetNameFault(), "An archetype of the name Crate already exists.");
    EXPECT_EQ(FilesBelow(Data()), files);

    ASSERT_TRUE(TypeName("Lamp"));
    ASSERT_TRUE(Press("Rename"));
    ASSERT_TRUE(Dialog().IsRequested());
    ASSERT_TRUE(Archetypes().CreateArchetype("Lamp"));
    Dialog().AnswerYes();
    Draw();
    EXPECT_EQ(Window().GetNameFault(), "An archetype of the name Lamp already exists.");
  });
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
  EXPECT_NE(Archetypes().GetIdByName("Torch"), 0u);
  EXPECT_TRUE(std::filesystem::exists(ArchetypePath("Torch")));
  EXPECT_EQ(ReadFile(RoomPath("Beta")), files.at(RoomPath("Beta")).first);
}

// Reproducer: after Delete of an archetype whose objects the rooms keep, an
// archetype given its name made them objects of another archetype at the
// next start, without a word.  New, Copy, Upload and Rename under that name
// now ask naming the rooms and how many objects, which take it at once.
TEST_F(ArchetypeWindow, ANameTheRoomsKeepObjectsOfAsksNamingThemAndTheyTakeTheArchetype)
{
  Pick("Torch");
  ASSERT_TRUE(Press("Delete"));
  Dialog().AnswerYes();
  Draw();
  Room& beta = *Rooms().GetRoom("Beta");
  GameObject* kept = beta.GetGameObject(0);
  ASSERT_EQ(Window().GetArchetypeName(), "Barrel");
  const std::string betaText = ReadFile(RoomPath("Beta"));
  const std::string kept1 =
    " The room Beta (1 object) keeps an object of the name Torch whose archetype is gone; it "
    "becomes an object of this archetype.";

  ASSERT_TRUE(TypeName("Torch"));
  EditorSystem::Get().GetRoomEditor()->SetObjectIndex(0);
  const std::pair<const char*, std::string> questions[] = {
    {"New", "Are you sure you want to create a new archetype with the name Torch?" + kept1},
    {"Copy", "Are you sure you want to copy archetype Barrel and call it Torch?" + kept1},
    {"Upload to Archetype",
     "Are you sure you want to upload this object instance to an Archetype?" + kept1},
    {"Rename", "Are you sure you want to rename archetype Barrel to Torch? No room file names "
               "it." +
                 kept1},
  };
  for (const auto& [button, question] : questions)
  {
    ASSERT_TRUE(Press(button)) << button;
    EXPECT_EQ(Dialog().GetMessage(), question);
    if (std::string(button) != "Rename")
    {
      Dialog().AnswerNo();
      Draw();
    }
  }
  const unsigned barrel = Archetypes().GetIdByName("Barrel");
  Dialog().AnswerYes();
  Draw();
  EXPECT_EQ(Archetypes().GetIdByName("Torch"), barrel);
  ASSERT_EQ(beta.GetGameObject(0), kept);
  EXPECT_EQ(kept->GetArchetype(), barrel);
  EXPECT_TRUE(Rooms().RoomsKeepingObjectsOf("Torch").empty());
  EXPECT_FALSE(beta.HasUnsavedChanges());
  EXPECT_EQ(ReadFile(RoomPath("Beta")), betaText);
}
}

namespace EditorTest
{
namespace
{
// The Archetype window over two sub-folders whose names differ only before
// "###": A###1 (Anvil, Axe) and B###1 (Bucket).
class ArchetypeFolders : public ArchetypeWindow
{
protected:
  ArchetypeFolders() : ArchetypeWindow(std::string(EMBERHOLLOW_TEST_DIR) + "/Folders") {}
  static std::string Tree()
  {
    return TestSupport::GuiItem::ChildWindow("Archetype", "Archetype Sub");
  }
  static TestSupport::GuiItem Node(const std::string& folder)
  {
    return TestSupport::GuiItem(
      Tree(), {Engine::ArchetypeFolder::kRootLabel, Meta::Widgets::TextId(folder).c_str()});
  }
  static TestSupport::GuiItem List(const std::string& folder)
  {
    return TestSupport::GuiItem(Tree(), {Engine::ArchetypeFolder::kRootLabel,
                                         Meta::Widgets::TextId(folder).c_str(),
                                         Engine::ArchetypeFolder::kListLabel});
  }
  static bool Shown(const TestSupport::GuiItem& item)
  {
    ImRect rect;
    return item.Find(Draw, rect);
  }
  // Opens the folder's list and picks the entry at the index.
  static bool PickFrom(const std::string& folder, int index, const std::string& name)
  {
    return List(folder).Click(Draw) &&
           TestSupport::GuiItem(TestSupport::GuiItem::kListPopup,
                                {index, Meta::Widgets::TextId(name).c_str()})
             .Click(Draw);
  }
  static std::string Picked()
  {
    const unsigned id = EditorSystem::Get().GetArchetypeEditor()->GetSelectedArchetypeId();
    return id == 0 ? std::string() : Engine::ArchetypeManager::Get().GetNameById(id);
  }
};
}

// Reproducer: the GUI took what follows "###" in a tree node's label for
// its whole id, so that the folders A###1 and B###1 were one node: a click
// on A###1 opened both, and B###1's archetypes could not be picked (its
// list was A###1's).  Every node and entry is known by its whole name.
TEST_F(ArchetypeFolders, TwoFoldersWhoseNamesEndAlikeOpenAndListTheirArchetypesApart)
{
  ASSERT_TRUE(TestSupport::GuiItem(Tree(), {Engine::ArchetypeFolder::kRootLabel}).Click(Draw));
  ASSERT_TRUE(Shown(Node("A###1")));
  ASSERT_TRUE(Shown(Node("B###1")));
  EXPECT_FALSE(Shown(List("A###1")));
  EXPECT_FALSE(Shown(List("B###1")));

  ASSERT_TRUE(Node("A###1").Click(Draw));
  EXPECT_TRUE(Shown(List("A###1")));
  EXPECT_FALSE(Shown(List("B###1")));
  ASSERT_TRUE(PickFrom("A###1", 1, "Axe"));
  EXPECT_EQ(Picked(), "Axe");

  ASSERT_TRUE(Node("B###1").Click(Draw));
  EXPECT_TRUE(Shown(List("B###1")));
  ASSERT_TRUE(PickFrom("B###1", 0, "Bucket"));
  EXPECT_EQ(Picked(), "Bucket");
  // A###1 closed again leaves B###1 open.
  ASSERT_TRUE(Node("A###1").Click(Draw));
  EXPECT_FALSE(Shown(List("A###1")));
  EXPECT_TRUE(Shown(List("B###1")));
}
}
