// The editor used as a person uses it, through its windows with the mouse
// and the keyboard, on a small catalogue in the sample's form: an archetype
// picked from its folder's list and placed into the room where the view
// shows it, selected; a number typed into a field and undone in one step, a
// value changed in the Particle Editor saved into the room file alone, and
// one typed again as it stands there changing nothing (nor the preview's
// running countdown reaching the room), an edit there undone in one step; the
// editor's state left and entered again, on the same room and on another,
// the Particle Editor across "Load Room" and starting from the shown
// object's values; the question asked before the game ends with unsaved
// changes of archetypes, presets and rooms (naming each, saving them all),
// and the one asked when the file of such a room changes; a
// room file changed on disk while the room holds no change of its own, and
// an archetype file changed on disk, shown without a question and written
// nowhere; kept objects taking an archetype that came back keeping the undo
// history (or the Room Editor saying why it ended); an archetype made with
// "New" given a component and saved into its
// own file alone, and the archetype reached with "Go to Archetype" shown and
// saved by the Archetype window; an archetype's edit not saved reaching no
// object placed with "Create Instance" or restored with "Restore".
#include "EditorTestSupport.h"

#include "components/Camera.h"
#include "components/Mesh.h"
#include "editor/ArchetypeEditor.h"
#include "editor/ParticleEditor.h"
#include "editor/QuitQuestion.h"
#include "editor/RandomWindow.h"
#include "editor/ReloadQuestion.h"
#include "editor/RoomEditing.h"
#include "editor/UnsavedEdits.h"
#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "engine/GameObjectHandle.h"
#include "engine/GameState.h"
#include "engine/GameStateHooks.h"
#include "engine/GameStateManager.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "gameplay/ObjectEmitter.h"
#include "input/RawInput.h"
#include "rooms/Room.h"
#include "support/EngineHelpers.h"
#include "support/GuiItems.h"
#include "support/TestFiles.h"

#include <imgui_internal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace EditorTest
{
namespace
{
using TestSupport::GuiItem;

constexpr int kCtrl = 0x11;
constexpr int kZ = 0x5A;

class EditorInUse : public CatalogueFixture
{
protected:
  EditorInUse() : CatalogueFixture(std::string(EMBERHOLLOW_TEST_DIR) + "/Workshop") {}

  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(CatalogueFixture::SetUp());
    // A display of the size of the game's window.
    ImGui::GetIO().DisplaySize = ImVec2(1280.0f, 800.0f);
    Rooms().SetCurrentRoom("Entrance");
    EditorSystem::Get().RestoreEditorWindows();
    Draw();
  }
  void TearDown() override
  {
    Objects().SetCurrentObject(nullptr, ObjectType::None);
    RawInput::Get().ClearKeyStates();
    CatalogueFixture::TearDown();
  }

  static ObjectEditor& Objects() { return *EditorSystem::Get().GetObjectEditor(); }
  static ArchetypeEditor& Archetypes() { return *EditorSystem::Get().GetArchetypeEditor(); }
  static Room& Current() { return *Rooms().GetCurrentRoom(); }
  // One frame of the editor with the windows that are open.
  static void Draw()
  {
    EditorSystem::Get().Update(1.0f / 60.0f);
    ImGui::Render();
  }
  // Picks the prototype of the current room at the index from the Room
  // Editor's object list (drawn out to show it whole).
  static void PickFromRoomList(int index, const char* name)
  {
    ImGui::SetWindowSize("Room Editor", ImVec2(400.0f, 780.0f));
    Draw();
    ASSERT_TRUE(GuiItem("Room Editor", {"Objects"}).Click(Draw));
    ASSERT_TRUE(GuiItem(GuiItem::kListPopup, {index, name}).Click(Draw));
    ASSERT_EQ(Objects().GetCurrentObject(), Current().GetGameObject(static_cast<unsigned>(index)));
  }
  // The room's Brazier picked from the Room Editor's object list, and its
  // effect opened in the Particle Editor on the Emitter's panel.
  static void ShowTheBraziersEffect()
  {
    ASSERT_NO_FATAL_FAILURE(PickFromRoomList(2, "Brazier"));
    EditorSystem::Get().GetParticleEditor()->Set(true);
    Draw();
    ASSERT_NE(EditorSystem::Get().GetParticleEditor()->GetPreviewObject(), nullptr);
    ASSERT_TRUE(GuiItem("Particle Editor", {"Emitter"}).Click(Draw));
  }
  // Picks the archetype from the list of its folder of the Archetype
  // window's tree (the folders on the way given from the root down, all
  // opened by a click).
  static void PickFromTree(const std::vector<const char*>& folders, const char* name)
  {
    const std::string tree = GuiItem::ChildWindow("Archetype", "Archetype Sub");
    std::vector<GuiItem::Part> path{Engine::ArchetypeFolder::kRootLabel};
    ASSERT_TRUE(GuiItem(tree, path).Click(Draw));
    for (const char* folder : folders)
    {
      path.emplace_back(folder);
      ASSERT_TRUE(GuiItem(tree, path).Click(Draw)) << folder;
    }
    path.emplace_back(Engine::ArchetypeFolder::kListLabel);
    ASSERT_TRUE(GuiItem(tree, path).Click(Draw));
    const auto [folder, index] = Archetypes().GetRootFolder().Find(name);
    ASSERT_NE(folder, nullptr) << name;
    ASSERT_TRUE(GuiItem(GuiItem::kListPopup, {index, name}).Click(Draw));
    ASSERT_EQ(Objects().GetCurrentObject(),
              Engine::ArchetypeManager::Get().GetArchetype(Engine::ArchetypeManager::Find(name)));
  }
  // The key pressed in one frame and let go in the next.
  static void Tap(int key)
  {
    RawInput& input = RawInput::Get();
    input.Update();
    input.KeyDown(key);
    Draw();
    input.Update();
    input.KeyUp(key);
    Draw();
  }
  // Chooses the room at the position of the Room Editor's list and presses
  // "Load Room".
  static void LoadRoom(int position, const char* name)
  {
    ASSERT_TRUE(GuiItem("Room Editor", {"Rooms"}).Click(Draw));
    ASSERT_TRUE(GuiItem(GuiItem::kListPopup, {position, name}).Click(Draw));
    ASSERT_TRUE(GuiItem("Room Editor", {"Load Room"}).Click(Draw));
    ASSERT_EQ(Current().GetName(), name);
  }
  // Another program writes the file of the room Entrance: `stored` with the
  // difficulty given (as "Difficulty 4"); then the file watcher looks until
  // the question "Room file changed" opens (a failure when it does not).
  ::testing::AssertionResult ChangeEntranceOnDisk(const std::string& stored,
                                                  const char* difficulty) const
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string text = stored;
    text.replace(text.find("Difficulty 1"), 12, difficulty);
    TestSupport::WriteFile(RoomPath("Entrance"), text);
    const ReloadQuestion& question = EditorSystem::Get().GetReloadQuestion();
    return TestSupport::UpdateWatcherUntil([&] { return question.IsOpen(); });
  }
  // What the program left of a file: its bytes, its time and its backups.
  struct FileState
  {
    std::string bytes;
    std::filesystem::file_time_type time;
    std::size_t backups = 0;
    bool operator==(const FileState& other) const
    {
      return bytes == other.bytes && time == other.time && backups == other.backups;
    }
  };
  static FileState StateOf(const std::string& path)
  {
    return {TestSupport::ReadFile(path), std::filesystem::last_write_time(path),
            TestSupport::BackupsOf(path).size()};
  }
  // Another program rewrites the file (a moment after the last write, so
  // that the watcher tells the two apart).
  static void WriteOutside(const std::string& path, const std::string& text)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    TestSupport::WriteFile(path, text);
  }
  // The text with its first "Position { ... }" (that of the room's first
  // object) holding the place given.
  static std::string WithFirstPosition(std::string text, const char* place)
  {
    const std::size_t at = text.find("Position {");
    const std::size_t end = text.find('}', at);
    EXPECT_NE(at, std::string::npos);
    return text.replace(at, end + 1 - at, std::string("Position { ") + place + " }");
  }
  static const Transform& Place(const GameObject* object)
  {
    return *object->GetComponent<Transform>();
  }
  static const Math::Color& Colour(const GameObject* object)
  {
    return object->GetComponent<Mesh>()->GetMaterial().Diffuse;
  }
  static const RoomEditorView& View() { return EditorSystem::Get().GetRoomEditing().View(); }
  // Ctrl+Z as the room editing reads it once a frame.
  static void Undo()
  {
    RawInput& input = RawInput::Get();
    input.Update();
    input.KeyDown(kCtrl);
    input.KeyDown(kZ);
    Draw();
    EditorSystem::Get().GetHistory().ApplyUndoRedoKeys(RawInput::Get());
    input.Update();
    input.KeyUp(kZ);
    input.KeyUp(kCtrl);
    Draw();
  }
};
}

TEST_F(EditorInUse, GuardPickedFromItsFoldersListIsShownAndPlacedByCreateInstance)
{
  // The root folder opens on a click, then its list on another, offering
  // the folder's archetypes.
  const std::string tree = GuiItem::ChildWindow("Archetype", "Archetype Sub");
  ASSERT_TRUE(GuiItem(tree, {Engine::ArchetypeFolder::kRootLabel}).Click(Draw));
  ASSERT_TRUE(
    GuiItem(tree, {Engine::ArchetypeFolder::kRootLabel, Engine::ArchetypeFolder::kListLabel})
      .Click(Draw));
  const int guard = static_cast<int>(std::find(Archetypes().GetRootFolder().names.begin(),
                                               Archetypes().GetRootFolder().names.end(), "Guard") -
                                     Archetypes().GetRootFolder().names.begin());
  ASSERT_LT(guard, static_cast<int>(Archetypes().GetRootFolder().names.size()));
  ASSERT_TRUE(GuiItem(GuiItem::kListPopup, {guard, "Guard"}).Click(Draw));

  const unsigned guardId = Engine::ArchetypeManager::Get().GetIdByName("Guard");
  EXPECT_EQ(Archetypes().GetSelectedArchetypeId(), guardId);
  EXPECT_EQ(Objects().GetCurrentObject(), Engine::ArchetypeManager::Get().GetArchetype(guardId));
  EXPECT_EQ(Objects().GetObjectType(), ObjectType::Archetype);

  const std::size_t before = Current().GetPrototypes().size();
  ASSERT_TRUE(GuiItem("Archetype", {"Create Instance"}).Click(Draw));
  ASSERT_EQ(Current().GetPrototypes().size(), before + 1);
  EXPECT_EQ(Current().GetPrototypes().back()->GetArchetype(), guardId);
  EXPECT_EQ(Current().GetPrototypes().back()->GetName(), "Guard");
}

TEST_F(EditorInUse, ANumberTypedKeyByKeyIsOneUndoStepFromTheValueBeforeIt)
{
  // The Guard of the room, picked from the room's object list (the Room
  // Editor drawn out to show it whole).
  ImGui::SetWindowSize("Room Editor", ImVec2(400.0f, 780.0f));
  Draw();
  ASSERT_TRUE(GuiItem("Room Editor", {"Objects"}).Click(Draw));
  ASSERT_TRUE(GuiItem(GuiItem::kListPopup, {0, "Guard"}).Click(Draw));
  GameObject* guard = Current().GetGameObject(0);
  ASSERT_EQ(Objects().GetCurrentObject(), guard);
  Transform* transform = guard->GetComponent<Transform>();
  ASSERT_FLOAT_EQ(transform->m_Scale.x, 1.2f);

  const std::string panel = GuiItem::ChildWindow("Object Editor", "Object Viewer Sub");
  ASSERT_TRUE(GuiItem(panel, {"Transform"}).Click(Draw));
  EditorHistory& history = EditorSystem::Get().GetHistory();
  history.Clear();
  ASSERT_TRUE(GuiItem(panel, {"Transform", "Transform", "Scale", 0}).TypeKeys("1.5", Draw));
  EXPECT_FLOAT_EQ(transform->m_Scale.x, 1.5f);
  // Left for the next field: the edit is one step.
  ASSERT_TRUE(GuiItem(panel, {"Transform", "Transform", "Scale", 1}).Click(Draw));
  ASSERT_EQ(history.GetSize(), 1u);

  Undo();
  EXPECT_FLOAT_EQ(transform->m_Scale.x, 1.2f);
  EXPECT_EQ(history.GetCursor(), -1);
}

TEST_F(EditorInUse, AValueSetEqualToTheArchetypesIsTheObjectsOwnUntilItsEditsAreUndone)
{
  // The Guard takes its scale (1.2 2 1.2) from its archetype.
  const std::string stored = TestSupport::ReadFile(RoomPath("Entrance"));
  ImGui::SetWindowSize("Room Editor", ImVec2(400.0f, 780.0f));
  Draw();
  ASSERT_NO_FATAL_FAILURE(PickFromRoomList(0, "Guard"));
  const Transform& transform = Place(Current().GetGameObject(0));
  const std::string panel = GuiItem::ChildWindow("Object Editor", "Object Viewer Sub");
  ASSERT_TRUE(GuiItem(panel, {"Transform"}).Click(Draw));
  const GuiItem scaleX(panel, {"Transform", "Transform", "Scale", 0});
  const GuiItem scaleY(panel, {"Transform", "Transform", "Scale", 1});

  // Made wider, then given the archetype's width again: two steps.
  for (const char* width : {"1.5", "1.2"})
  {
    ASSERT_TRUE(scaleX.Type(width, Draw)) << width;
    ASSERT_TRUE(scaleY.Click(Draw));
  }
  EXPECT_FLOAT_EQ(transform.m_Scale.x, 1.2f);
  ASSERT_EQ(EditorSystem::Get().GetHistory().GetSize(), 2u);
  EXPECT_EQ(Rooms().GetUnsavedRooms(), std::vector<const Room*>{&Current()});

  // Both undone: the scale is the archetype's again, not the Guard's own,
  // and nothing is left to save.
  Undo();
  Undo();
  EXPECT_FLOAT_EQ(transform.m_Scale.x, 1.2f);
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());

  // Typed again and saved: the room file states the scale, equal to the
  // archetype's as it is, and nothing else changes.
  for (const char* width : {"1.5", "1.2"})
  {
    ASSERT_TRUE(scaleX.Type(width, Draw)) << width;
    ASSERT_TRUE(scaleY.Click(Draw));
  }
  EXPECT_EQ(Rooms().GetUnsavedRooms(), std::vector<const Room*>{&Current()});
  ASSERT_TRUE(GuiItem("Room Editor", {"Save"}).Click(Draw));
  std::string expected = stored;
  const std::string place = "        Position { 2 0 2 }\n";
  ASSERT_NE(expected.find(place), std::string::npos);
  expected.insert(expected.find(place), "        Scale { 1.2 2 1.2 }\n");
  EXPECT_EQ(TestSupport::ReadFile(RoomPath("Entrance")), expected);
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
}

TEST_F(EditorInUse, AWeightChangedInTheParticleEditorIsAllThatSavingTheRoomChanges)
{
  const std::string stored = TestSupport::ReadFile(RoomPath("Entrance"));
  ASSERT_NO_FATAL_FAILURE(ShowTheBraziersEffect());
  GameObject* brazier = Current().GetGameObject(2);

  // The preview plays a while: its countdown runs.
  for (int frame = 0; frame < 20; ++frame)
  {
    Engine::Space::Level()->Update(1.0f / 60.0f);
    Draw();
  }
  // The spark's weight, typed and left.
  ASSERT_TRUE(
    GuiItem("Particle Editor", {"Emitter", "Emitter", 0, 1, "Archetypes"}).Type("3", Draw));
  const ObjectEmitter* emitter = brazier->GetComponent<ObjectEmitter>();
  ASSERT_NE(emitter, nullptr);
  ASSERT_EQ(emitter->m_pArchetypes.size(), 1u);
  EXPECT_EQ(emitter->m_pArchetypes[0].second, 3.0f);

  // The file gains the Brazier's weight and nothing else: no running state
  // of the preview (the emitter's countdown, the meshes' drawing set-up).
  ASSERT_TRUE(GuiItem("Room Editor", {"Save"}).Click(Draw));
  std::string expected = stored;
  const std::string brazierEnd = "        Position { -2 0 2 }\n      }\n";
  ASSERT_NE(expected.find(brazierEnd), std::string::npos);
  expected.insert(expected.find(brazierEnd) + brazierEnd.size(),
                  "      Emitter \n      {\n        pArchetypes \n        {\n"
                  "          { \"Spark\" 3 }\n        }\n      }\n");
  EXPECT_EQ(TestSupport::ReadFile(RoomPath("Entrance")), expected);
}

// The spark's weight typed again as it stands in the Particle Editor changes
// nothing: the Brazier states no entry, no step is recorded and the room
// has nothing to save.
TEST_F(EditorInUse, AWeightTypedAgainInTheParticleEditorChangesNothing)
{
  ASSERT_NO_FATAL_FAILURE(ShowTheBraziersEffect());
  const ObjectEmitter* emitter = Current().GetGameObject(2)->GetComponent<ObjectEmitter>();
  ASSERT_NE(emitter, nullptr);
  ASSERT_EQ(emitter->m_pArchetypes.size(), 1u);
  ASSERT_EQ(emitter->m_pArchetypes[0].second, 1.0f);
  const std::vector<std::string> stated = emitter->GetStatedEntries();
  EditorSystem::Get().GetHistory().Clear();

  ASSERT_TRUE(
    GuiItem("Particle Editor", {"Emitter", "Emitter", 0, 1, "Archetypes"}).Type("1", Draw));
  Draw();
  EXPECT_EQ(emitter->m_pArchetypes[0].second, 1.0f);
  EXPECT_EQ(emitter->GetStatedEntries(), stated);
  EXPECT_EQ(EditorSystem::Get().GetHistory().GetSize(), 0u);
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
}

// Reproducer: the Brazier's particle speed and its most dependents typed
// again as they stand in the Particle Editor (its archetype's values, 1.5
// and 120) were stated as the object's own, the emitter's running
// countdown with them, and saved into the room file; no edit made there
// could be undone.  A value typed again states and records nothing; an edit
// is one undo step, which Ctrl+Z takes back in the object and its preview.
TEST_F(EditorInUse, AValueTypedAgainInTheParticleEditorStatesNothingAndItsEditsUndo)
{
  const std::string stored = TestSupport::ReadFile(RoomPath("Entrance"));
  ASSERT_NO_FATAL_FAILURE(ShowTheBraziersEffect());
  ImGui::SetWindowPos("Particle Editor", ImVec2(0, 0));
  ImGui::SetWindowSize("Particle Editor", ImVec2(800, 780));
  const ObjectEmitter& emitter = *Current().GetGameObject(2)->GetComponent<ObjectEmitter>();
  const std::vector<std::string> stated = emitter.GetStatedEntries();
  EditorHistory& history = EditorSystem::Get().GetHistory();
  history.Clear();
  // Frames in which the preview plays: its countdown runs.
  const auto frameInPlay = [] {
    Engine::Space::Level()->Update(1.0f / 60.0f);
    Draw();
  };
  const auto playAWhile = [&frameInPlay] {
    for (int frame = 0; frame < 20; ++frame)
      frameInPlay();
  };
  const GuiItem speed("Particle Editor", {"Emitter", "Emitter", "Particle Speed", 0});
  const GuiItem most("Particle Editor", {"Emitter", "Emitter", "Max Dependents"});
  const GuiItem delay("Particle Editor", {"Emitter", "Emitter", "Emitter Delay"});

  // Typed key by key, each field left for the next one.
  playAWhile();
  ASSERT_TRUE(speed.TypeKeys("1.5", frameInPlay));
  ASSERT_TRUE(most.Click(frameInPlay));
  ASSERT_TRUE(most.TypeKeys("120", frameInPlay));
  ASSERT_TRUE(delay.Click(frameInPlay));
  playAWhile();
  EXPECT_EQ(emitter.m_pSpeed.x, 1.5f);
  EXPECT_EQ(emitter.m_DependentParticleMax, 120u);
  EXPECT_EQ(emitter.GetStatedEntries(), stated);
  EXPECT_EQ(history.GetSize(), 0u);
  // The preview's countdown is its own, and runs on.
  const GameObject* preview = EditorSystem::Get().GetParticleEditor()->GetPreviewObject();
  ASSERT_NE(preview, nullptr);
  EXPECT_NE(preview->GetComponent<ObjectEmitter>()->m_eDelay, emitter.m_eDelay);
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
  ASSERT_TRUE(GuiItem("Room Editor", {"Save"}).Click(Draw));
  EXPECT_EQ(TestSupport::ReadFile(RoomPath("Entrance")), stored);

  // An edit: one step, stating the speed alone; Ctrl+Z takes it back.
  ASSERT_TRUE(speed.TypeKeys("2.5", frameInPlay));
  ASSERT_TRUE(most.Click(frameInPlay));
  EXPECT_EQ(emitter.m_pSpeed.x, 2.5f);
  ASSERT_EQ(history.GetSize(), 1u);
  ASSERT_NO_FATAL_FAILURE(Undo());
  EXPECT_EQ(emitter.m_pSpeed.x, 1.5f);
  EXPECT_EQ(emitter.GetStatedEntries(), stated);
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
  preview = EditorSystem::Get().GetParticleEditor()->GetPreviewObject();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->GetComponent<ObjectEmitter>()->m_pSpeed.x, 1.5f);

  // Redone, the room saves the speed and nothing of the running preview.
  ASSERT_TRUE(history.Redo());
  Draw();
  ASSERT_TRUE(GuiItem("Room Editor", {"Save"}).Click(Draw));
  const std::string saved = TestSupport::ReadFile(RoomPath("Entrance"));
  EXPECT_NE(saved.find("pSpeed { 2.5 3 }"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("eDelay"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("DependentParticleMax"), std::string::npos) << saved;
}

// Reproducer: the room's Lantern, kept while its archetype was deleted,
// taking the archetype again when its file was put back ended the undo
// history without a word: Ctrl+Z undid nothing.  Taken in its place it
// keeps the history and its preview; read while the archetype was gone it
// enters the object list, and the Room Editor says why the history ended.
TEST_F(EditorInUse, KeptObjectsComingBackKeepTheUndoHistoryOrTheRoomEditorSaysWhyItEnded)
{
  RoomEditing& editing = EditorSystem::Get().GetRoomEditing();
  editing.CreateEditableRoom(true);
  EditorHistory& history = EditorSystem::Get().GetHistory();
  const std::string lanternPath = Data() + "Archetypes/Props/Lantern.txt";
  const std::string lantern = TestSupport::ReadFile(lanternPath);
  const std::string panel = GuiItem::ChildWindow("Object Editor", "Object Viewer Sub");
  const auto moveTheGuard = [&panel](const char* x) {
    ASSERT_NO_FATAL_FAILURE(PickFromRoomList(0, "Guard"));
    GuiItem::OpenHeader(panel, "Transform");
    ASSERT_TRUE(GuiItem(panel, {"Transform", "Transform", "Position", 0}).Type(x, Draw));
  };
  const auto putTheLanternBack = [&] {
    TestSupport::WriteFile(lanternPath, lantern);
    ASSERT_TRUE(TestSupport::UpdateWatcherUntil(
      [] { return Engine::ArchetypeManager::Find("Lantern") != 0; }));
    Draw();
  };

  // Kept in its place: the edit made before is undone after.
  ASSERT_NO_FATAL_FAILURE(moveTheGuard("5"));
  ASSERT_EQ(history.GetSize(), 1u);
  Archetypes().DeleteArchetype("Lantern");
  ASSERT_EQ(Current().CountKeptObjects("Lantern"), 1u);
  ASSERT_NO_FATAL_FAILURE(putTheLanternBack());
  const unsigned lanternId = Engine::ArchetypeManager::Find("Lantern");
  EXPECT_EQ(Current().GetGameObject(1)->GetArchetype(), lanternId);
  EXPECT_EQ(View().GetEditorObject(1)->GetArchetype(), lanternId);
  EXPECT_EQ(history.GetSize(), 1u);
  ASSERT_NO_FATAL_FAILURE(Undo());
  EXPECT_EQ(Place(Current().GetGameObject(0)).m_Position.x, 2.0f);
  EXPECT_EQ(EditorSystem::Get().GetRoomEditor()->GetNotice(), "");

  // Read while it was gone: the Lantern enters the list and the history
  // ends, said in the Room Editor; the edit itself stays.
  Archetypes().DeleteArchetype("Lantern");
  Rooms().LoadRoom(RoomPath("Entrance"));
  ASSERT_EQ(Current().GetUnknownObjects().size(), 1u);
  ASSERT_NO_FATAL_FAILURE(moveTheGuard("6"));
  ASSERT_EQ(history.GetSize(), 1u);
  ASSERT_NO_FATAL_FAILURE(putTheLanternBack());
  ASSERT_EQ(Current().GetPrototypes().size(), 3u);
  EXPECT_EQ(Current().GetGameObject(1)->GetArchetype(), Engine::ArchetypeManager::Find("Lantern"));
  EXPECT_EQ(history.GetSize(), 0u);
  EXPECT_EQ(Place(Current().GetGameObject(0)).m_Position.x, 6.0f);
  EXPECT_EQ(EditorSystem::Get().GetRoomEditor()->GetNotice(),
            "The undo history of the room Entrance ended: its objects of Lantern, kept aside "
            "while that archetype was gone, entered its object list, where the history finds "
            "objects by their places.");
}

// Reproducer: a room file changed on disk while the editor edits, holding
// an object whose name no archetype can have, was read again with an ERROR
// box, whose Abort lost the unsaved change of the room on screen.  The
// report goes to the log and to the Room Editor's notice, no box is asked,
// and the room on screen keeps its change.
TEST_F(EditorInUse, AFileReadAgainWhileEditingReportsInTheRoomEditorWithoutABox)
{
  EditorSystem::Get().SayReadAgainReports(true);
  Current().GetGameObject(0)->GetComponent<Transform>()->m_Position.x += 1.0f;
  const std::string path = RoomPath("PitCrossing");
  std::string text = TestSupport::ReadFile(path);
  text.insert(text.find('{', text.find("Objects")) + 1, "\n    Gu}ard\n    {\n    }");
  const CountedBoxes boxes;
  const int asked = CountedBoxes::Asked();
  const RoomEditor& window = *EditorSystem::Get().GetRoomEditor();
  const std::string log = TestSupport::CaptureLog([&] {
    TestSupport::WriteFile(path, text);
    EXPECT_TRUE(TestSupport::UpdateWatcherUntil([&] { return !window.GetNotice().empty(); }));
  });
  EditorSystem::Get().SayReadAgainReports(false);

  EXPECT_EQ(CountedBoxes::Asked(), asked);
  // Why first, the file after.
  const std::string notice = window.GetNotice();
  EXPECT_EQ(notice.rfind("An object of the room has a name that no archetype can have", 0), 0u)
    << notice;
  const std::string after = "\n(The file " + path + " was read again.)";
  ASSERT_GE(notice.size(), after.size()) << notice;
  EXPECT_EQ(notice.substr(notice.size() - after.size()), after) << notice;
  EXPECT_NE(log.find("[ERROR] An object of the room has a name that no archetype can have"),
            std::string::npos)
    << log;
  EXPECT_EQ(Rooms().GetUnsavedRooms(), std::vector<const Room*>{&Current()});
}

// What the start did to a data file whose save was cut short (put back, or
// left as it is) was said in the log alone; the Room Editor's notice says
// it once the Room Editor is open.
TEST_F(EditorInUse, WhatTheStartDidToACutShortFileIsSaidWhenTheRoomEditorFirstOpens)
{
  const RoomEditor& window = *EditorSystem::Get().GetRoomEditor();
  EditorSystem::SetRoomEditorWindow(false);
  Draw();
  const std::string said = "A change of data files did not finish (the save of the room Cave; its "
                           "process ended part of the way): it is completed.";
  EditorSystem::Get().SayAtFirstOpen(said);
  Draw();
  EXPECT_EQ(window.GetNotice(), "");
  EditorSystem::SetRoomEditorWindow(true);
  Draw();
  EXPECT_EQ(window.GetNotice(), said);
}

TEST_F(EditorInUse, AnAskFirstButtonRefusedWhileAQuestionWaitsBringsThatQuestionToTheFront)
{
  ImGui::SetWindowSize("Room Editor", ImVec2(400.0f, 780.0f));
  Draw();
  ASSERT_TRUE(GuiItem("Room Editor", {"Shrink To Fit"}).Click(Draw));
  ASSERT_TRUE(Dialog().IsOpen());
  const ImGuiWindow* question = ImGui::FindWindowByName(ConfirmationDialog::kTitle);
  ASSERT_EQ(GImGui->Windows.back(), question);
  // The Object Editor is clicked meanwhile: it takes the focus, and the
  // question stays in front of it.
  const ImGuiWindow* objects = ImGui::FindWindowByName("Object Editor");
  TestSupport::GuiContext::Click(ImVec2(objects->Pos.x + 40.0f, objects->Pos.y + 6.0f), [] {
    Draw();
    return false;
  });
  ASSERT_EQ(GImGui->NavWindow, objects);
  ASSERT_EQ(GImGui->Windows.back(), question);

  ASSERT_TRUE(GuiItem("Room Editor", {"Reload Room From File"}).Click(Draw));
  EXPECT_EQ(GImGui->Windows.back(), question);
  EXPECT_EQ(Dialog().GetMessage(), "Do you want to shrink the room to fit?");
}

namespace
{
// The names of the level's objects that are not going, sorted.
std::multiset<std::string> LevelKinds()
{
  std::multiset<std::string> kinds;
  Engine::Space& level = *Engine::Space::Level();
  for (const auto& entry : level.GetObjects())
    if (!level.IsQueuedForDestruction(entry.second.get()))
      kinds.insert(entry.second->GetName());
  return kinds;
}
}

TEST_F(EditorInUse, LeavingTheEditorStateTakesItsObjectsAndWindowsAwayUntilItComesBack)
{
  Engine::Space& level = *Engine::Space::Level();
  level.DestroyAllGameObjects();
  level.GarbageCollectObjects();
  // The level's own object, which the editor did not make.
  GameObject* own = level.CreateObject(Engine::ArchetypeManager::Find("Lantern"));
  ASSERT_NE(own, nullptr);
  const GameObjectHandle ownHandle = own->GetHandle();
  const std::multiset<std::string> before = LevelKinds();

  // The room's view, the Brazier's particle preview and Debug Info, then the
  // editor's state ends.
  EditorSystem& editor = EditorSystem::Get();
  editor.GetRoomEditing().CreateEditableRoom(true);
  Objects().SetCurrentObject(Current().GetGameObject(2), ObjectType::ObjectInstance);
  editor.GetParticleEditor()->Set(true);
  EditorSystem::ToggleDebugWindow();
  Draw();
  ASSERT_NE(editor.GetParticleEditor()->GetPreviewObject(), nullptr);
  ASSERT_GT(LevelKinds().size(), before.size() + 3);
  const char* const titles[] = {"Debug Info",    "Archetype", "Room Editor",
                                "Object Editor", "Random",    "Particle Editor"};
  for (const char* title : titles)
    EXPECT_TRUE(ImGui::FindWindowByName(title)->Active) << title;

  // A question still waits, for an action that must not run outside.
  bool shrunk = false;
  Dialog().Request("Do you want to shrink the room to fit?", [&shrunk] { shrunk = true; });
  GameState editorState(GameStateHooks::kEditorState, 1);
  GameStateHooks::Installed().StateEnds(editorState);
  EXPECT_FALSE(Dialog().IsOpen());
  Dialog().AnswerYes();
  EXPECT_FALSE(shrunk);
  level.GarbageCollectObjects();
  EXPECT_EQ(LevelKinds(), before);
  EXPECT_TRUE(ownHandle.IsAlive());
  EXPECT_EQ(editor.GetParticleEditor()->GetPreviewObject(), nullptr);
  Draw();
  for (const char* title : titles)
    EXPECT_FALSE(ImGui::FindWindowByName(title)->Active) << title;

  // Another state clears the level its own way; the view does not touch
  // what took the place of its objects.
  level.DestroyAllGameObjects();
  level.GarbageCollectObjects();
  GameObject* next = level.CreateObject(Engine::ArchetypeManager::Find("Guard"));
  const GameObjectHandle nextHandle = next->GetHandle();
  editor.GetRoomEditing().ClearEditorObjects();
  level.GarbageCollectObjects();
  EXPECT_TRUE(nextHandle.IsAlive());

  // The editor's state again: every window as it was left.
  GameStateHooks::Installed().StateBegins(editorState);
  Draw();
  for (const char* title : titles)
    EXPECT_TRUE(ImGui::FindWindowByName(title)->Active) << title;
  EXPECT_NE(editor.GetParticleEditor()->GetPreviewObject(), nullptr);
  EditorSystem::ToggleDebugWindow();
  editor.GetParticleEditor()->Set(false);
}

TEST_F(EditorInUse, TheParticleEditorFollowsTheObjectEditorAcrossLoadRoom)
{
  ParticleEditor& particles = *EditorSystem::Get().GetParticleEditor();
  ImGui::SetWindowSize("Room Editor", ImVec2(400.0f, 780.0f));
  Draw();
  ASSERT_TRUE(GuiItem("Room Editor", {"Objects"}).Click(Draw));
  ASSERT_TRUE(GuiItem(GuiItem::kListPopup, {2, "Brazier"}).Click(Draw));
  particles.Set(true);
  Draw();
  const GameObjectHandle preview = particles.GetPreviewObject()->GetHandle();

  // "Load Room": the Object Editor lets go of the room's object, and the
  // Particle Editor of its preview, which leaves the level.
  ASSERT_TRUE(GuiItem("Room Editor", {"Load Room"}).Click(Draw));
  EXPECT_EQ(Objects().GetCurrentObject(), nullptr);
  EXPECT_EQ(particles.GetPreviewObject(), nullptr);
  Engine::Space::Level()->GarbageCollectObjects();
  EXPECT_FALSE(preview.IsAlive());
  ImRect panel;
  EXPECT_FALSE(GuiItem("Particle Editor", {"Emitter"}).Find(Draw, panel));

  // An object without an emitter shows nothing either; the Brazier of the
  // room loaded shows its own preview, and an edit there reaches it.
  Objects().SetCurrentObject(Current().GetGameObject(0), ObjectType::ObjectInstance);
  Draw();
  EXPECT_EQ(particles.GetPreviewObject(), nullptr);
  Objects().SetCurrentObject(Current().GetGameObject(2), ObjectType::ObjectInstance);
  Draw();
  ASSERT_NE(particles.GetPreviewObject(), nullptr);
  ASSERT_TRUE(GuiItem("Particle Editor", {"Emitter"}).Click(Draw));
  ASSERT_TRUE(
    GuiItem("Particle Editor", {"Emitter", "Emitter", 0, 1, "Archetypes"}).Type("4", Draw));
  EXPECT_EQ(Current().GetGameObject(2)->GetComponent<ObjectEmitter>()->m_pArchetypes[0].second,
            4.0f);
  particles.Set(false);
}

TEST_F(EditorInUse, QuittingWithUnsavedRoomChangesAsksFirst)
{
  QuitQuestion& question = EditorSystem::Get().GetQuitQuestion();
  const EditorQuestion::CanAskScope canAsk(true);
  GameStateManager::Destroy();
  GameStateManager::Get().AddGameState("Level");
  const std::string stored = TestSupport::ReadFile(RoomPath("Entrance"));

  // Nothing changed: the game may end.
  EXPECT_TRUE(question.MayQuit(true));
  Current().GetGameObject(0)->GetComponent<Transform>()->m_Position.x += 1.0f;

  // Stay: the question goes, the game goes on, the room keeps its change.
  EXPECT_FALSE(question.MayQuit(true));
  Draw();
  ASSERT_TRUE(question.IsOpen());
  EXPECT_EQ(question.GetMessage(), "The room Entrance has changes that were not saved.\n"
                                   "Save them before the game ends?");
  const ImGuiWindow* window = ImGui::FindWindowByName(QuitQuestion::kTitle);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GImGui->Windows.back(), window);
  ASSERT_TRUE(GuiItem(QuitQuestion::kTitle, {"QuitQuestion", "Stay"}).Click(Draw));
  EXPECT_FALSE(question.IsOpen());
  EXPECT_NE(GameStateManager::GetNext(), GameStateManager::Quit);
  EXPECT_EQ(TestSupport::ReadFile(RoomPath("Entrance")), stored);

  // Save: the room is written (after a backup) and the game ends.
  EXPECT_FALSE(question.MayQuit(true));
  Draw();
  ASSERT_TRUE(GuiItem(QuitQuestion::kTitle, {"QuitQuestion", "Save"}).Click(Draw));
  EXPECT_EQ(GameStateManager::GetNext(), GameStateManager::Quit);
  EXPECT_NE(TestSupport::ReadFile(RoomPath("Entrance")), stored);
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
  EXPECT_TRUE(question.MayQuit(true));
  GameStateManager::Destroy();
}

// Reproducer: an archetype edited in the Object Editor and not saved (the
// Guard's height set to 5), or a change in the Random window (the Varied
// preset's scale), let the game end without a word, and the edit was lost.
// The question names each unsaved thing, and Save writes them all; Discard
// asks again when something became unsaved after it was asked.
TEST_F(EditorInUse, QuittingAsksAboutUnsavedArchetypesPresetsAndRoomsAndSavesThemAll)
{
  QuitQuestion& question = EditorSystem::Get().GetQuitQuestion();
  const EditorQuestion::CanAskScope canAsk(true);
  GameStateManager::Destroy();
  GameStateManager::Get().AddGameState("Level");
  const std::string presetsPath = Data() + "RandomPresets.txt";
  TestSupport::WriteFile(presetsPath, "Varied\n{\n}\n");
  RandomWindow& presets = *EditorSystem::Get().GetRandomWindow();
  presets.LoadPresets();
  const std::string guardPath = Data() + "Archetypes/Guard.txt";
  const std::string guard = TestSupport::ReadFile(guardPath);
  EXPECT_TRUE(question.MayQuit(true));

  // The Guard's height, typed in the Object Editor's panel.
  const std::string panel = GuiItem::ChildWindow("Object Editor", "Object Viewer Sub");
  ASSERT_NO_FATAL_FAILURE(PickFromTree({}, "Guard"));
  ASSERT_TRUE(GuiItem(panel, {"Transform"}).Click(Draw));
  ASSERT_TRUE(GuiItem(panel, {"Transform", "Transform", "Scale", 1}).Type("5", Draw));
  EXPECT_FALSE(question.MayQuit(true));
  EXPECT_EQ(question.GetMessage(), "The archetype Guard has changes that were not saved.\n"
                                   "Save them before the game ends?");
  question.AnswerStay();

  presets.GetCurrentPreset().m_Scale.mode = kRandomRange;
  Current().GetGameObject(0)->GetComponent<Transform>()->m_Position.x += 1.0f;
  EXPECT_FALSE(question.MayQuit(true));
  EXPECT_EQ(question.GetMessage(),
            "The archetype Guard, the random presets and the room Entrance have changes that "
            "were not saved.\nSave them before the game ends?");
  // A stop signal cannot wait for an answer: the log names all three.
  const std::string log = TestSupport::CaptureLog([&] { EXPECT_TRUE(question.MayQuit(false)); });
  EXPECT_NE(log.find("[WARNING] The game ends without saving the changes of the archetype Guard, "
                     "the random presets and the room Entrance.\n"),
            std::string::npos)
    << log;

  // Save writes all three and the game ends.
  Draw();
  ASSERT_TRUE(GuiItem(QuitQuestion::kTitle, {"QuitQuestion", "Save"}).Click(Draw));
  EXPECT_EQ(GameStateManager::GetNext(), GameStateManager::Quit);
  EXPECT_NE(TestSupport::ReadFile(guardPath), guard);
  EXPECT_NE(TestSupport::ReadFile(guardPath).find("Scale { 1.2 5 1.2 }"), std::string::npos)
    << TestSupport::ReadFile(guardPath);
  EXPECT_NE(TestSupport::ReadFile(presetsPath).find("  Scale\n  {\n    1\n"), std::string::npos)
    << TestSupport::ReadFile(presetsPath);
  EXPECT_TRUE(UnsavedEdits::Find().IsEmpty());
  EXPECT_TRUE(question.MayQuit(true));

  // A change made while the question waits is named before Discard ends
  // the game.
  GameStateManager::SetNext(GameStateManager::Get().GetCurrentIndex());
  presets.GetCurrentPreset().m_Scale.mode = kRandomNone;
  EXPECT_FALSE(question.MayQuit(true));
  Current().GetGameObject(0)->GetComponent<Transform>()->m_Position.x += 1.0f;
  question.AnswerDiscard();
  EXPECT_TRUE(question.IsOpen());
  EXPECT_NE(GameStateManager::GetNext(), GameStateManager::Quit);
  EXPECT_EQ(question.GetMessage(), "The random presets and the room Entrance have changes that "
                                   "were not saved.\nSave them before the game ends?");
  question.AnswerDiscard();
  EXPECT_EQ(GameStateManager::GetNext(), GameStateManager::Quit);
  EXPECT_TRUE(question.MayQuit(true));
  GameStateManager::Destroy();
}

TEST_F(EditorInUse, WithNoOneToAskTheGameEndsAndTheLogNamesTheUnsavedRoom)
{
  QuitQuestion& question = EditorSystem::Get().GetQuitQuestion();
  Current().GetGameObject(0)->GetComponent<Transform>()->m_Position.x += 1.0f;
  for (const bool canAsk : {false, true})
  {
    const EditorQuestion::CanAskScope scope(canAsk);
    // A stop signal cannot wait for an answer either.
    const bool canWait = !canAsk;
    bool mayQuit = false;
    const std::string log = TestSupport::CaptureLog([&] { mayQuit = question.MayQuit(canWait); });
    EXPECT_TRUE(mayQuit);
    EXPECT_FALSE(question.IsOpen());
    EXPECT_NE(log.find("[WARNING]"), std::string::npos) << log;
    EXPECT_NE(log.find("The game ends without saving the changes of the room Entrance."),
              std::string::npos)
      << log;
  }
}

namespace
{
// What the Object Editor's panel offers: whether the header of the
// component is drawn in it.
bool PanelShows(const char* component)
{
  ImRect rect;
  return GuiItem(GuiItem::ChildWindow("Object Editor", "Object Viewer Sub"), {component})
    .Find(
      [] {
        EditorSystem::Get().Update(1.0f / 60.0f);
        ImGui::Render();
      },
      rect);
}
}

TEST_F(EditorInUse, AnObjectOfTheRoomLeftBehindIsNeitherShownNorChangedOnAnother)
{
  const std::string stored = TestSupport::ReadFile(RoomPath("Entrance"));
  EditorSystem& editor = EditorSystem::Get();
  ParticleEditor& particles = *editor.GetParticleEditor();
  // Entrance's Brazier picked, its effect in the Particle Editor.
  ASSERT_NO_FATAL_FAILURE(PickFromRoomList(2, "Brazier"));
  GameObject* brazier = Current().GetGameObject(2);
  const GameObjectHandle brazierHandle = brazier->GetHandle();
  particles.Set(true);
  Draw();
  ASSERT_NE(particles.GetPreviewObject(), nullptr);
  ASSERT_TRUE(PanelShows("Transform"));

  // "Play Level": the editor's state ends; N in play picks the next room
  // (Entrance was played), and F2 brings the editor back on that room, as
  // the sample's EditorState does.
  GameState editorState(GameStateHooks::kEditorState, 1);
  GameStateHooks::Installed().StateEnds(editorState);
  Rooms().AddToOldRoomList("Entrance");
  Rooms().PickRoom();
  ASSERT_EQ(Current().GetName(), "PitCrossing");
  GameStateHooks::Installed().StateBegins(editorState);
  RoomManager::ScriptLoadRoomEditor();
  RoomManager::CreateCurrentEditableRoom();
  Draw();

  // Nothing of Entrance is shown, in either window.
  EXPECT_EQ(Objects().GetCurrentObject(), nullptr);
  EXPECT_EQ(Objects().GetObjectType(), ObjectType::None);
  EXPECT_FALSE(PanelShows("Transform"));
  EXPECT_EQ(particles.GetPreviewObject(), nullptr);
  ImRect rect;
  EXPECT_FALSE(GuiItem("Particle Editor", {"Emitter"}).Find(Draw, rect));
  // Nor can a script show it while another room is on screen.
  Objects().SetCurrentObject(brazier, ObjectType::ObjectInstance);
  Draw();
  EXPECT_EQ(Objects().GetCurrentObject(), nullptr);
  EXPECT_EQ(Objects().GetObjectType(), ObjectType::None);
  // No undo reaches it either: the history began again with the room.
  EXPECT_EQ(editor.GetHistory().GetSize(), 0u);
  Undo();

  // Saved and asked about at the end: Entrance is as its file holds it.
  ASSERT_TRUE(GuiItem("Room Editor", {"Save"}).Click(Draw));
  ASSERT_TRUE(brazierHandle.IsAlive());
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
  EXPECT_EQ(TestSupport::ReadFile(RoomPath("Entrance")), stored);
  particles.Set(false);
}

TEST_F(EditorInUse, AQuestionAboutTheShownObjectAnsweredAfterAnotherRoomIsLoadedChangesNothing)
{
  ASSERT_NO_FATAL_FAILURE(PickFromRoomList(0, "Guard"));
  GameObject* guard = Current().GetGameObject(0);
  const std::string panel = GuiItem::ChildWindow("Object Editor", "Object Viewer Sub");
  ASSERT_TRUE(GuiItem(panel, {"Mesh"}).Click(Draw));
  ASSERT_TRUE(GuiItem(panel, {"Mesh", "Remove"}).Click(Draw));
  ASSERT_EQ(Dialog().GetMessage(), "Delete component: Mesh?");

  // While the question waits, the other room is loaded; then "Yes".
  ASSERT_NO_FATAL_FAILURE(LoadRoom(1, "PitCrossing"));
  ASSERT_TRUE(Dialog().IsOpen());
  ASSERT_TRUE(GuiItem(ConfirmationDialog::kTitle, {"DestructiveAction", "Yes"}).Click(Draw));
  EXPECT_NE(guard->FindComponentByName("Mesh"), nullptr);
  EXPECT_EQ(EditorSystem::Get().GetHistory().GetSize(), 0u);
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
}

TEST_F(EditorInUse, TheParticleEditorShowsAndStartsFromTheValuesOfTheObjectShown)
{
  // The room's Brazier holds its own limit; its archetype holds 120.
  GameObject* brazier = Current().GetGameObject(2);
  ObjectEmitter* emitter = brazier->GetComponent<ObjectEmitter>();
  ASSERT_NE(emitter, nullptr);
  emitter->m_DependentParticleMax = 123;
  ASSERT_NO_FATAL_FAILURE(PickFromRoomList(2, "Brazier"));
  ParticleEditor& particles = *EditorSystem::Get().GetParticleEditor();
  particles.Set(true);
  Draw();
  const GameObject* preview = particles.GetPreviewObject();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->GetComponent<ObjectEmitter>()->m_DependentParticleMax, 123u);

  // "+" goes on from the object's value.
  ImGui::SetWindowPos("Particle Editor", ImVec2(0, 0));
  ImGui::SetWindowSize("Particle Editor", ImVec2(800, 780));
  ASSERT_TRUE(GuiItem("Particle Editor", {"Emitter"}).Click(Draw));
  ASSERT_TRUE(
    GuiItem("Particle Editor", {"Emitter", "Emitter", "Max Dependents", "+"}).Click(Draw));
  EXPECT_EQ(emitter->m_DependentParticleMax, 124u);

  // After play and F2 the preview is built again, from the object as it is.
  GameState editorState(GameStateHooks::kEditorState, 1);
  GameStateHooks::Installed().StateEnds(editorState);
  GameStateHooks::Installed().StateBegins(editorState);
  Draw();
  preview = particles.GetPreviewObject();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->GetComponent<ObjectEmitter>()->m_DependentParticleMax, 124u);
  particles.Set(false);
}

TEST_F(EditorInUse, CreateInstanceSelectsTheNewGuardOnTheFloorWhereTheViewShowsIt)
{
  ASSERT_NO_FATAL_FAILURE(LoadRoom(1, "PitCrossing"));
  // The room camera as the sample fits it: steeply down at the room's
  // middle, which is a block of pits in PitCrossing.
  auto lens = std::make_unique<GameObject>();
  lens->AddComponentUninitialized(std::make_unique<Transform>());
  lens->AddComponentUninitialized(std::make_unique<Camera>());
  const Math::Vector3D view(0.0f, -0.997564f, -0.069756f);
  GameObject* camera = Engine::Space::Level()->AddObject(std::move(lens), false);
  camera->GetComponent<Camera>()->SetViewVector(view);
  camera->GetComponent<Transform>()->m_Position =
    Math::Point3D(0.0f, 0.997564f * 20.0f, 0.069756f * 20.0f);
  RoomManager::SetCamera(camera->GetId());

  const std::string tree = GuiItem::ChildWindow("Archetype", "Archetype Sub");
  ASSERT_TRUE(GuiItem(tree, {Engine::ArchetypeFolder::kRootLabel}).Click(Draw));
  ASSERT_TRUE(
    GuiItem(tree, {Engine::ArchetypeFolder::kRootLabel, Engine::ArchetypeFolder::kListLabel})
      .Click(Draw));
  const std::vector<std::string>& names = Archetypes().GetRootFolder().names;
  const int guard =
    static_cast<int>(std::find(names.begin(), names.end(), "Guard") - names.begin());
  ASSERT_TRUE(GuiItem(GuiItem::kListPopup, {guard, "Guard"}).Click(Draw));

  // The view's middle (the origin) is a pit: the guard stands on the floor
  // cell nearest to it, one cell over, on the floor.
  const std::size_t before = Current().GetPrototypes().size();
  ASSERT_TRUE(GuiItem("Archetype", {"Create Instance"}).Click(Draw));
  ASSERT_EQ(Current().GetPrototypes().size(), before + 1);
  GameObject* placed = Current().GetPrototypes().back();
  const Math::Point3D& at = placed->GetComponent<Transform>()->m_Position;
  EXPECT_FLOAT_EQ(at.x, 1.0f);
  EXPECT_FLOAT_EQ(at.z, 0.0f);
  EXPECT_FLOAT_EQ(at.y, placed->GetComponent<Transform>()->m_Scale.y * 0.5f);
  const std::pair<int, int> cell = Current().CellUnder(at.x, at.z);
  EXPECT_EQ(Current().GetRoomFloor().m_RoomVec[static_cast<std::size_t>(cell.second)]
                                              [static_cast<std::size_t>(cell.first)],
            Tile::Floor);

  // It is selected: the Object Editor shows it, the view focuses its
  // preview, and the first edit reaches it.
  EXPECT_EQ(Objects().GetCurrentObject(), placed);
  EXPECT_EQ(Objects().GetObjectType(), ObjectType::ObjectInstance);
  const int index = static_cast<int>(before);
  EXPECT_EQ(EditorSystem::Get().GetRoomEditor()->GetObjectIndex(), index);
  const RoomEditorView& view3d = EditorSystem::Get().GetRoomEditing().View();
  EXPECT_EQ(view3d.GetFocusedObject().second, index);
  EXPECT_EQ(view3d.GetFocusedObject().first, view3d.GetEditorObject(before));
  const std::string panel = GuiItem::ChildWindow("Object Editor", "Object Viewer Sub");
  ASSERT_TRUE(GuiItem(panel, {"Transform"}).Click(Draw));
  ASSERT_TRUE(GuiItem(panel, {"Transform", "Transform", "Position", 2}).Type("2.5", Draw));
  EXPECT_FLOAT_EQ(placed->GetComponent<Transform>()->m_Position.z, 2.5f);

  // With the view's middle over the floor, the next one stands right there.
  camera->GetComponent<Transform>()->m_Position =
    Math::Point3D(2.3f, 0.997564f * 20.0f, -2.2f + 0.069756f * 20.0f);
  ASSERT_TRUE(GuiItem("Archetype", {"Create Instance"}).Click(Draw));
  const Math::Point3D& next =
    Current().GetPrototypes().back()->GetComponent<Transform>()->m_Position;
  EXPECT_NEAR(next.x, 2.3f, 1e-4f);
  EXPECT_NEAR(next.z, -2.2f, 1e-4f);
  RoomManager::SetCamera(0);
}

TEST_F(EditorInUse, ARoomFileChangedOnDiskWhileTheRoomHasUnsavedChangesAsksFirst)
{
  using std::chrono::milliseconds;
  ReloadQuestion& question = EditorSystem::Get().GetReloadQuestion();
  const EditorQuestion::CanAskScope canAsk(true);
  const std::string path = RoomPath("Entrance");
  const std::string stored = TestSupport::ReadFile(path);
  // "Add to Size" -> "Right": one more column, not saved.
  ImGui::SetWindowSize("Room Editor", ImVec2(400.0f, 780.0f));
  Draw();
  const int columns = Current().GetFloorSize().first;
  ASSERT_TRUE(GuiItem("Room Editor", {"Right"}).Click(Draw));
  ASSERT_EQ(Current().GetFloorSize().first, columns + 1);
  ASSERT_EQ(Rooms().GetUnsavedRooms().size(), 1u);
  const Room* edited = &Current();

  // The file changes outside: the question comes, the room stays.
  const auto changeOnDisk = [&](const char* difficulty) {
    return ChangeEntranceOnDisk(stored, difficulty);
  };
  ASSERT_TRUE(changeOnDisk("Difficulty 4"));
  Draw();
  EXPECT_NE(question.GetMessage().find("The file of the room Entrance changed on disk"),
            std::string::npos)
    << question.GetMessage();
  EXPECT_EQ(&Current(), edited);

  // "Keep Changes": the edit stays, unsaved; the file is not read.
  ASSERT_TRUE(GuiItem(ReloadQuestion::kTitle, {"ReloadQuestion", "Keep Changes"}).Click(Draw));
  EXPECT_FALSE(question.IsOpen());
  EXPECT_EQ(&Current(), edited);
  EXPECT_EQ(Current().GetFloorSize().first, columns + 1);
  EXPECT_EQ(Current().m_Difficulty, 1.0f);
  EXPECT_EQ(Rooms().GetUnsavedRooms().size(), 1u);

  // Changed again: "Load File" reads it; the edit is gone, with its undo.
  ASSERT_TRUE(changeOnDisk("Difficulty 5"));
  Draw();
  ASSERT_TRUE(GuiItem(ReloadQuestion::kTitle, {"ReloadQuestion", "Load File"}).Click(Draw));
  EXPECT_FALSE(question.IsOpen());
  EXPECT_EQ(Current().m_Difficulty, 5.0f);
  EXPECT_EQ(Current().GetFloorSize().first, columns);
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
  EXPECT_EQ(EditorSystem::Get().GetHistory().GetSize(), 0u);

  // A room without unsaved changes is read again without a question.
  std::this_thread::sleep_for(milliseconds(20));
  std::string text = stored;
  TestSupport::WriteFile(path, text.replace(text.find("Difficulty 1"), 12, "Difficulty 6"));
  ASSERT_TRUE(TestSupport::UpdateWatcherUntil([] { return Current().m_Difficulty == 6.0f; }));
  EXPECT_FALSE(question.IsOpen());

  // With no one to ask, the changes stay and the log names the file.
  const EditorQuestion::CanAskScope noOneToAsk(false);
  ASSERT_TRUE(GuiItem("Room Editor", {"Right"}).Click(Draw));
  const Room* again = &Current();
  const std::string log = TestSupport::CaptureLog([&] {
    std::this_thread::sleep_for(milliseconds(20));
    TestSupport::WriteFile(path, stored);
    EXPECT_TRUE(TestSupport::UpdateWatcherUntilCaughtUp());
  });
  EXPECT_FALSE(question.IsOpen());
  EXPECT_EQ(&Current(), again);
  EXPECT_EQ(Current().GetFloorSize().first, columns + 1);
  EXPECT_NE(log.find("[WARNING] The file of the room Entrance changed on disk"), std::string::npos)
    << log;
  EXPECT_NE(log.find(path), std::string::npos) << log;
}

// A Save while the question waits wrote the room over the file's newer
// text without a word.  It is refused, said under the Room Editor's
// buttons, and the question stays; after "Keep Changes" (or the close box)
// a Save writes the room over that text and says so, the backup keeping it.
TEST_F(EditorInUse, SaveWhileTheFileQuestionWaitsIsRefusedAndAfterKeepChangesSaysItWritesOver)
{
  ReloadQuestion& reload = EditorSystem::Get().GetReloadQuestion();
  QuitQuestion& quit = EditorSystem::Get().GetQuitQuestion();
  const EditorQuestion::CanAskScope canAsk(true);
  const std::string path = RoomPath("Entrance");
  const std::string stored = TestSupport::ReadFile(path);
  const auto changeOnDisk = [&](const char* difficulty) {
    return ChangeEntranceOnDisk(stored, difficulty);
  };
  ImGui::SetWindowSize("Room Editor", ImVec2(400.0f, 780.0f));
  Draw();
  const int columns = Current().GetFloorSize().first;
  ASSERT_TRUE(GuiItem("Room Editor", {"Right"}).Click(Draw));
  ASSERT_TRUE(changeOnDisk("Difficulty 4"));
  Draw();
  ASSERT_TRUE(reload.IsOpen());
  const ImGuiWindow* question = ImGui::FindWindowByName(ReloadQuestion::kTitle);
  ASSERT_NE(question, nullptr);

  // A click on the Room Editor while the question waits leaves the question
  // in front in every frame.
  bool inFront = true;
  const auto drawAndLook = [&] {
    Draw();
    inFront = inFront && GImGui->Windows.back() == question;
  };
  ASSERT_TRUE(GuiItem("Room Editor", {"Right"}).Click(drawAndLook));
  EXPECT_TRUE(inFront);
  ASSERT_EQ(Current().GetFloorSize().first, columns + 2);

  // Save is refused, at every press: the file keeps what was saved there,
  // the question stays, and the room is unsaved.
  const std::string newer = TestSupport::ReadFile(path);
  for (int press = 0; press < 2; ++press)
  {
    ASSERT_TRUE(GuiItem("Room Editor", {"Save"}).Click(Draw));
    EXPECT_TRUE(reload.IsOpen());
    EXPECT_EQ(TestSupport::ReadFile(path), newer);
    EXPECT_EQ(Rooms().GetUnsavedRooms().size(), 1u);
    EXPECT_EQ(EditorSystem::Get().GetRoomEditor()->GetSaveFault(),
              "It was changed since it was read (another program or game saved it): could not "
              "write the file " +
                path + "; it was left as it is.");
  }
  EXPECT_FALSE(quit.MayQuit(true));
  quit.AnswerStay();

  // "Keep Changes": the next Save writes the room over the newer text,
  // saying so under the buttons; the backup keeps that text.
  ASSERT_TRUE(GuiItem(ReloadQuestion::kTitle, {"ReloadQuestion", "Keep Changes"}).Click(Draw));
  EXPECT_FALSE(reload.IsOpen());
  const std::size_t backups = TestSupport::BackupsOf(path).size();
  ASSERT_TRUE(GuiItem("Room Editor", {"Save"}).Click(Draw));
  EXPECT_FALSE(reload.IsOpen());
  EXPECT_FALSE(ImGui::FindWindowByName(ReloadQuestion::kTitle)->Active);
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
  const std::string saved = TestSupport::ReadFile(path);
  EXPECT_NE(saved.find("Difficulty 1"), std::string::npos) << saved;
  EXPECT_EQ(TestSupport::BackupsOf(path).size(), backups + 1);
  const std::string said = EditorSystem::Get().GetRoomEditor()->GetSaveFault();
  const std::string lead = "The save wrote over newer text of the file " + path +
                           ", which another program or game saved there after the editor read "
                           "it (\"Keep Changes\" kept the editor's changes); the backup ";
  const std::string end = " keeps that text.";
  ASSERT_EQ(said.rfind(lead, 0), 0u) << said;
  ASSERT_GT(said.size(), lead.size() + end.size()) << said;
  EXPECT_EQ(said.substr(said.size() - end.size()), end) << said;
  EXPECT_EQ(TestSupport::ReadFile(said.substr(lead.size(), said.size() - lead.size() - end.size())),
            newer);
  EXPECT_TRUE(quit.MayQuit(true));

  // Another edit, and the next change on disk asks again.
  ASSERT_TRUE(GuiItem("Room Editor", {"Right"}).Click(Draw));
  ASSERT_TRUE(changeOnDisk("Difficulty 5"));
  Draw();
  EXPECT_NE(reload.GetMessage().find("The file of the room Entrance changed on disk"),
            std::string::npos)
    << reload.GetMessage();
  ASSERT_TRUE(GuiItem(ReloadQuestion::kTitle, {"ReloadQuestion", "Keep Changes"}).Click(Draw));
  EXPECT_FALSE(reload.IsOpen());
  EXPECT_EQ(Current().m_Difficulty, 1.0f);

  // The edit undone, the view shows the room as it was saved, which is not
  // what the file holds now: the quit question asks.
  Undo();
  ASSERT_EQ(Current().GetFloorSize().first, columns + 2);
  EXPECT_EQ(Rooms().GetUnsavedRooms().size(), 1u);
  EXPECT_FALSE(quit.MayQuit(true));
  EXPECT_TRUE(quit.IsOpen());
  quit.AnswerStay();
  // And every change on disk asks, for as long as the room is not saved.
  ASSERT_TRUE(changeOnDisk("Difficulty 6"));
  reload.AnswerKeep();
  EXPECT_EQ(Current().m_Difficulty, 1.0f);
  EXPECT_EQ(Rooms().GetUnsavedRooms().size(), 1u);

  // The close box keeps the changes as "Keep Changes" does: the Save after
  // it says that it wrote over the newer text.
  ASSERT_TRUE(changeOnDisk("Difficulty 7"));
  Draw();
  ASSERT_TRUE(GuiItem(ReloadQuestion::kTitle, {"#CLOSE"}).Click(Draw));
  EXPECT_FALSE(reload.IsOpen());
  ASSERT_TRUE(GuiItem("Room Editor", {"Save"}).Click(Draw));
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
  EXPECT_NE(TestSupport::ReadFile(path).find("Difficulty 1"), std::string::npos);
  EXPECT_EQ(EditorSystem::Get().GetRoomEditor()->GetSaveFault().rfind(
              "The save wrote over newer text of the file " + path, 0),
            0u)
    << EditorSystem::Get().GetRoomEditor()->GetSaveFault();
}

TEST_F(EditorInUse, ARoomFileChangedOnDiskIsShownAsReadHoweverTheRoomCameToBeShown)
{
  using std::chrono::milliseconds;
  ReloadQuestion& reload = EditorSystem::Get().GetReloadQuestion();
  QuitQuestion& quit = EditorSystem::Get().GetQuitQuestion();
  const EditorQuestion::CanAskScope canAsk(true);
  const std::string path = RoomPath("Entrance");
  const std::string stored = TestSupport::ReadFile(path);
  ImGui::SetWindowSize("Room Editor", ImVec2(400.0f, 780.0f));
  // The room shown as the editor's state shows it on entry.
  RoomManager::CreateCurrentEditableRoom();
  Draw();

  // The ways the room comes to be shown holding no change of its own: "Load
  // Room"; an edit, a change on disk and "Load File"; an edit, a change on
  // disk, "Keep Changes" and a Save.
  const auto editThenChangeOnDisk = [&] {
    ASSERT_TRUE(GuiItem("Room Editor", {"Right"}).Click(Draw));
    ASSERT_TRUE(ChangeEntranceOnDisk(stored, "Difficulty 4"));
    Draw();
  };
  struct Way
  {
    const char* name;
    std::function<void()> show;
  };
  const Way ways[] = {
    {"Load Room", [] { LoadRoom(0, "Entrance"); }},
    {"Load File",
     [&] {
       ASSERT_NO_FATAL_FAILURE(editThenChangeOnDisk());
       ASSERT_TRUE(GuiItem(ReloadQuestion::kTitle, {"ReloadQuestion", "Load File"}).Click(Draw));
     }},
    {"Keep Changes, then Save",
     [&] {
       ASSERT_NO_FATAL_FAILURE(editThenChangeOnDisk());
       ASSERT_TRUE(GuiItem(ReloadQuestion::kTitle, {"ReloadQuestion", "Keep Changes"}).Click(Draw));
       ASSERT_TRUE(GuiItem("Room Editor", {"Save"}).Click(Draw));
       ASSERT_FALSE(reload.IsOpen());
     }},
  };
  const char* const places[] = {"2 0 5", "2 0 6", "2 0 7"};
  for (std::size_t i = 0; i < std::size(ways); ++i)
  {
    SCOPED_TRACE(ways[i].name);
    ASSERT_NO_FATAL_FAILURE(ways[i].show());
    ASSERT_TRUE(Rooms().GetUnsavedRooms().empty());

    // Another program moves the Guard; the watcher reads the file again.
    WriteOutside(path, WithFirstPosition(TestSupport::ReadFile(path), places[i]));
    const FileState changed = StateOf(path);
    const float z = 5.0f + static_cast<float>(i);
    ASSERT_TRUE(TestSupport::UpdateWatcherUntil(
      [z] { return Place(Current().GetGameObject(0)).m_Position.z == z; }));
    Draw();
    EXPECT_FALSE(reload.IsOpen());

    // The view shows the Guard where the file puts it; picked, the Object
    // Editor shows that place, and so does the preview the view focuses.
    const GameObject* preview = View().GetEditorObject(0);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(Place(preview).m_Position.z, z);
    ASSERT_NO_FATAL_FAILURE(PickFromRoomList(0, "Guard"));
    EXPECT_EQ(Place(Objects().GetCurrentObject()).m_Position.z, z);
    ASSERT_NE(View().GetFocusedObject().first, nullptr);
    EXPECT_EQ(Place(View().GetFocusedObject().first).m_Position.z, z);

    // Nothing is unsaved: the game may end without a question, and Save
    // writes nothing (no bytes, no time, no backup).
    EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
    EXPECT_TRUE(quit.MayQuit(true));
    EXPECT_FALSE(quit.IsOpen());
    ASSERT_TRUE(GuiItem("Room Editor", {"Save"}).Click(Draw));
    EXPECT_TRUE(StateOf(path) == changed);
  }

  // "Reload Room From File" shows the file too, read before the watcher
  // has seen it change.
  WriteOutside(path, WithFirstPosition(TestSupport::ReadFile(path), "2 0 9"));
  const FileState changed = StateOf(path);
  ASSERT_TRUE(GuiItem("Room Editor", {"Reload Room From File"}).Click(Draw));
  ASSERT_TRUE(GuiItem(ConfirmationDialog::kTitle, {"DestructiveAction", "Yes"}).Click(Draw));
  EXPECT_EQ(Place(Current().GetGameObject(0)).m_Position.z, 9.0f);
  ASSERT_NE(View().GetEditorObject(0), nullptr);
  EXPECT_EQ(Place(View().GetEditorObject(0)).m_Position.z, 9.0f);
  EXPECT_TRUE(TestSupport::UpdateWatcherUntilCaughtUp());
  EXPECT_EQ(Place(View().GetEditorObject(0)).m_Position.z, 9.0f);
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
  EXPECT_TRUE(StateOf(path) == changed);
}

TEST_F(EditorInUse, AnArchetypeChangedOnDiskReachesWhatTheRoomsObjectsDoNotOverrideAndWritesNoRoom)
{
  using std::chrono::milliseconds;
  QuitQuestion& quit = EditorSystem::Get().GetQuitQuestion();
  const EditorQuestion::CanAskScope canAsk(true);
  const std::string entrancePath = RoomPath("Entrance");
  const std::string pitPath = RoomPath("PitCrossing");
  // Both rooms were shown (each keeps the form it compares itself with);
  // Entrance is on screen with its Guard in the Object Editor.  Its Guard
  // takes its colour from the archetype, PitCrossing's has a green of its
  // own.
  ImGui::SetWindowSize("Room Editor", ImVec2(400.0f, 780.0f));
  Draw();
  ASSERT_NO_FATAL_FAILURE(LoadRoom(1, "PitCrossing"));
  ASSERT_NO_FATAL_FAILURE(LoadRoom(0, "Entrance"));
  ASSERT_NO_FATAL_FAILURE(PickFromRoomList(0, "Guard"));
  const FileState entrance = StateOf(entrancePath);
  const FileState pitCrossing = StateOf(pitPath);
  const GameObject* pitGuard = Rooms().GetRoom("PitCrossing")->GetGameObject(0);
  const Math::Color green = Colour(pitGuard);

  // Another program makes the Guard half transparent.
  const std::string guardPath = ArchetypePath("Guard");
  std::string guard = TestSupport::ReadFile(guardPath);
  const std::string opaque = "Diffuse { 255 60 40 255 }";
  ASSERT_NE(guard.find(opaque), std::string::npos);
  WriteOutside(guardPath,
               guard.replace(guard.find(opaque), opaque.size(), "Diffuse { 255 60 40 128 }"));
  const unsigned guardId = Engine::ArchetypeManager::Find("Guard");
  const auto archetype = [guardId] {
    return Engine::ArchetypeManager::Get().GetArchetype(guardId);
  };
  ASSERT_TRUE(TestSupport::UpdateWatcherUntil([&] { return Colour(archetype()).a < 1.0f; }));
  Draw();
  const Math::Color halfTransparent = Colour(archetype());

  // Entrance's Guard takes it, in the room, in the view and in the Object
  // Editor; PitCrossing's keeps its own colour.
  const GameObject* entranceGuard = Current().GetGameObject(0);
  EXPECT_EQ(Colour(entranceGuard), halfTransparent);
  ASSERT_NE(View().GetEditorObject(0), nullptr);
  EXPECT_EQ(Colour(View().GetEditorObject(0)), halfTransparent);
  EXPECT_EQ(Objects().GetCurrentObject(), entranceGuard);
  EXPECT_EQ(Colour(pitGuard), green);

  // Neither room counts as unsaved, and neither file is written.
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
  EXPECT_TRUE(quit.MayQuit(true));
  EXPECT_FALSE(quit.IsOpen());
  EXPECT_TRUE(StateOf(entrancePath) == entrance);
  EXPECT_TRUE(StateOf(pitPath) == pitCrossing);

  // An edit saved later writes the edit alone: no colour for the Guard that
  // takes the archetype's, and PitCrossing's own green as it was.
  Current().GetGameObject(0)->GetComponent<Transform>()->m_Position.x += 1.0f;
  ASSERT_TRUE(GuiItem("Room Editor", {"Save"}).Click(Draw));
  std::string expected = entrance.bytes;
  expected.replace(expected.find("Position { 2 0 2 }"), 18, "Position { 3 0 2 }");
  EXPECT_EQ(TestSupport::ReadFile(entrancePath), expected);

  ASSERT_NO_FATAL_FAILURE(LoadRoom(1, "PitCrossing"));
  Current().GetGameObject(0)->GetComponent<Transform>()->m_Position.x += 1.0f;
  ASSERT_TRUE(GuiItem("Room Editor", {"Save"}).Click(Draw));
  expected = pitCrossing.bytes;
  expected.replace(expected.find("Position { -3 0 3 }"), 19, "Position { -2 0 3 }");
  EXPECT_EQ(TestSupport::ReadFile(pitPath), expected);
}

TEST_F(EditorInUse, AnArchetypeMadeWithNewTakesItsComponentAndSaveWritesItsOwnFileAlone)
{
  // Brazier, which both rooms hold, is picked before; what every other file
  // holds.
  ASSERT_NO_FATAL_FAILURE(PickFromTree({"Props"}, "Brazier"));
  std::vector<std::string> others{RoomPath("Entrance"), RoomPath("PitCrossing")};
  for (const char* name : {"Guard", "Props/Brazier", "Props/Lantern", "Particles/Spark"})
    others.push_back(ArchetypePath(name));
  std::vector<FileState> before;
  for (const std::string& path : others)
    before.push_back(StateOf(path));

  // "Torch2", made with "New", answered "Yes".
  ASSERT_TRUE(GuiItem("Archetype", {"Name"}).Type("Torch2", Draw));
  ASSERT_TRUE(GuiItem("Archetype", {"New"}).Click(Draw));
  ASSERT_TRUE(GuiItem(ConfirmationDialog::kTitle, {"DestructiveAction", "Yes"}).Click(Draw));
  const unsigned torch2 = Engine::ArchetypeManager::Find("Torch2");
  ASSERT_NE(torch2, 0u);
  ASSERT_EQ(Objects().GetCurrentObject(), Engine::ArchetypeManager::Get().GetArchetype(torch2));

  // "Add Component": "Transform" typed, then Return.
  ASSERT_TRUE(GuiItem("Object Editor", {"Add Component"}).Click(Draw));
  Draw();
  ImGui::GetIO().AddInputCharactersUTF8("Transform");
  Draw();
  Tap(kEnter);
  const GameObject* made = Engine::ArchetypeManager::Get().GetArchetype(torch2);
  ASSERT_EQ(made->GetComponents().size(), 1u);
  ASSERT_NE(made->GetComponent<Transform>(), nullptr);

  // "Save": the file of Torch2 holds its Transform, as the next start of the
  // game reads it, and no other file is written or backed up.
  ASSERT_TRUE(GuiItem("Archetype", {"Save"}).Click(Draw));
  const std::unique_ptr<GameObject> stored =
    Engine::ArchetypeManager::Get().LoadArchetype(ArchetypePath("Torch2"), false);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetComponents().size(), 1u);
  EXPECT_NE(stored->GetComponent<Transform>(), nullptr);
  for (std::size_t i = 0; i < others.size(); ++i)
    EXPECT_TRUE(StateOf(others[i]) == before[i]) << others[i];
}

TEST_F(EditorInUse, GoToArchetypeShowsTheArchetypeInTheArchetypeWindowWhoseSaveWritesIt)
{
  // Brazier is picked in the tree; then the room's Guard is picked from the
  // room's list and its archetype reached with "Go to Archetype".
  ASSERT_NO_FATAL_FAILURE(PickFromTree({"Props"}, "Brazier"));
  const FileState brazier = StateOf(ArchetypePath("Props/Brazier"));
  ASSERT_NO_FATAL_FAILURE(PickFromRoomList(0, "Guard"));
  ASSERT_TRUE(GuiItem("Object Editor", {"Go to Archetype"}).Click(Draw));
  const unsigned guard = Engine::ArchetypeManager::Find("Guard");
  GameObject* archetype = Engine::ArchetypeManager::Get().GetArchetypeForEdit(guard);
  ASSERT_EQ(Objects().GetCurrentObject(), archetype);
  EXPECT_EQ(Objects().GetObjectType(), ObjectType::Archetype);

  // The tree's selection and the "Name" field name it, as the questions do.
  const Engine::ArchetypeFolder* folder = Archetypes().GetCurrentFolder();
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->names.at(static_cast<std::size_t>(folder->selected)), "Guard");
  EXPECT_EQ(Archetypes().GetArchetypeName(), "Guard");
  EXPECT_EQ(Archetypes().GetSelectedArchetypeId(), guard);
  ASSERT_TRUE(GuiItem("Archetype", {"Reload Archetype"}).Click(Draw));
  EXPECT_EQ(ConfirmationDialog::Get().GetMessage(),
            "Are you sure you want to reload archetype: Guard?");
  ASSERT_TRUE(GuiItem(ConfirmationDialog::kTitle, {"DestructiveAction", "No"}).Click(Draw));

  // "Save" writes the Guard's edit into its own file; Brazier's stays.
  archetype = Engine::ArchetypeManager::Get().GetArchetypeForEdit(guard);
  archetype->GetComponent<Transform>()->m_Scale = Math::Vector3D(1.5f, 2.0f, 1.5f);
  ASSERT_TRUE(GuiItem("Archetype", {"Save"}).Click(Draw));
  const std::unique_ptr<GameObject> stored =
    Engine::ArchetypeManager::Get().LoadArchetype(ArchetypePath("Guard"), false);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetComponent<Transform>()->m_Scale, Math::Vector3D(1.5f, 2.0f, 1.5f));
  EXPECT_TRUE(StateOf(ArchetypePath("Props/Brazier")) == brazier);
}
}

namespace EditorTest
{
TEST_F(EditorInUse, AnArchetypeBrokenAndMendedOnDiskLeavesTheRoomShownAsItsFileReads)
{
  using std::chrono::milliseconds;
  QuitQuestion& quit = EditorSystem::Get().GetQuitQuestion();
  const EditorQuestion::CanAskScope canAsk(true);
  // Entrance's Guard goes without its Mesh and states the Guard's scale; a
  // second Guard is as the archetype makes it.  The view shows the room,
  // the Object Editor the first Guard.
  const std::string entrancePath = RoomPath("Entrance");
  std::string entrance = TestSupport::ReadFile(entrancePath);
  const std::string place = "Position { 2 0 2 }\n      }\n";
  ASSERT_NE(entrance.find(place), std::string::npos);
  entrance.replace(entrance.find(place), place.size(),
                   "Position { 2 0 2 }\n        Scale { 1.2 2 1.2 }\n      }\n      ~Mesh\n"
                   "      {\n      }\n");
  const std::string lastObject = "    }\n  }\n}";
  ASSERT_NE(entrance.rfind(lastObject), std::string::npos);
  entrance.replace(entrance.rfind(lastObject), lastObject.size(),
                   "    }\n    Guard\n    {\n    }\n  }\n}");
  WriteOutside(entrancePath, entrance);
  ASSERT_TRUE(
    TestSupport::UpdateWatcherUntil([] { return Current().GetPrototypes().size() == 4; }));
  ImGui::SetWindowSize("Room Editor", ImVec2(400.0f, 780.0f));
  RoomManager::CreateCurrentEditableRoom();
  Draw();
  ASSERT_NO_FATAL_FAILURE(PickFromRoomList(0, "Guard"));
  const FileState stored = StateOf(entrancePath);
  const FileState pitCrossing = StateOf(RoomPath("PitCrossing"));
  const std::string guardPath = ArchetypePath("Guard");
  const std::string guard = TestSupport::ReadFile(guardPath);
  const unsigned guardId = Engine::ArchetypeManager::Find("Guard");
  const auto archetype = [guardId] {
    return Engine::ArchetypeManager::Get().GetArchetype(guardId);
  };
  const auto awaitGuard = [&](const std::function<bool(const GameObject&)>& read) {
    return TestSupport::UpdateWatcherUntil([&] { return read(*archetype()); });
  };
  const auto hasMesh = [](const GameObject& object) { return object.GetComponent<Mesh>(); };

  // The room, the view and the Object Editor show what the room's file gives
  // with the Guard as it is; nothing counts as unsaved and nothing is written.
  const auto expectAsTheFileReads = [&] {
    Draw();
    Room read;
    ASSERT_TRUE(read.LoadFromFile(entrancePath, false));
    ASSERT_EQ(Current().GetPrototypes().size(), read.GetPrototypes().size());
    for (unsigned i = 0; i < read.GetPrototypes().size(); ++i)
    {
      SCOPED_TRACE(i);
      const GameObject* prototype = Current().GetGameObject(i);
      EXPECT_TRUE(prototype->HasSameComponents(*read.GetGameObject(i)));
      ASSERT_NE(View().GetEditorObject(i), nullptr);
      EXPECT_TRUE(View().GetEditorObject(i)->HasSameComponents(*prototype));
    }
    EXPECT_FALSE(hasMesh(*Current().GetGameObject(0)));
    EXPECT_EQ(Place(Current().GetGameObject(0)).m_Scale.y, 2.0f);
    EXPECT_EQ(Objects().GetCurrentObject(), Current().GetGameObject(0));
    EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
    EXPECT_TRUE(quit.MayQuit(true));
    EXPECT_FALSE(quit.IsOpen());
    EXPECT_TRUE(StateOf(entrancePath) == stored);
    EXPECT_TRUE(StateOf(RoomPath("PitCrossing")) == pitCrossing);
  };

  std::string misspelt = guard;
  misspelt.replace(misspelt.find("Mesh"), 4, "Mesn");
  const struct
  {
    const char* what;
    std::string broken;
  } breaks[] = {
    {"the Mesh removed", guard.substr(0, guard.find("Mesh"))},
    {"the Mesh misspelt", misspelt},
  };
  for (const auto& broken : breaks)
  {
    SCOPED_TRACE(broken.what);
    bool taken = false;
    TestSupport::CaptureLog([&] {
      WriteOutside(guardPath, broken.broken);
      taken = awaitGuard([&](const GameObject& object) { return !hasMesh(object); });
    });
    ASSERT_TRUE(taken);
    ASSERT_NO_FATAL_FAILURE(expectAsTheFileReads());
    WriteOutside(guardPath, guard);
    ASSERT_TRUE(awaitGuard(hasMesh));
    ASSERT_NO_FATAL_FAILURE(expectAsTheFileReads());
    // The second Guard and PitCrossing's have their Meshes back.
    EXPECT_TRUE(hasMesh(*Current().GetGameObject(3)));
    EXPECT_TRUE(hasMesh(*View().GetEditorObject(3)));
    EXPECT_TRUE(hasMesh(*Rooms().GetRoom("PitCrossing")->GetGameObject(0)));
  }

  // A taller Guard: the first keeps the height its file states, the second
  // takes the new one, and so does its preview.
  std::string taller = guard;
  taller.replace(taller.find("Scale { 1.2 2 1.2 }"), 19, "Scale { 1.2 3 1.2 }");
  WriteOutside(guardPath, taller);
  ASSERT_TRUE(awaitGuard(
    [](const GameObject& object) { return object.GetComponent<Transform>()->m_Scale.y == 3.0f; }));
  ASSERT_NO_FATAL_FAILURE(expectAsTheFileReads());
  EXPECT_EQ(Place(Current().GetGameObject(3)).m_Scale.y, 3.0f);
  EXPECT_EQ(Place(View().GetEditorObject(3)).m_Scale.y, 3.0f);
}
}

namespace EditorTest
{
TEST_F(EditorInUse, AComponentRemovedInTheEditorStaysRemovedWhenItsArchetypeIsBrokenAndMended)
{
  using std::chrono::milliseconds;
  // The Guard's Mesh is removed in the Object Editor; the room is unsaved.
  ImGui::SetWindowSize("Room Editor", ImVec2(400.0f, 780.0f));
  RoomManager::CreateCurrentEditableRoom();
  Draw();
  ASSERT_NO_FATAL_FAILURE(PickFromRoomList(0, "Guard"));
  const std::string panel = GuiItem::ChildWindow("Object Editor", "Object Viewer Sub");
  ASSERT_TRUE(GuiItem(panel, {"Mesh"}).Click(Draw));
  ASSERT_TRUE(GuiItem(panel, {"Mesh", "Remove"}).Click(Draw));
  ASSERT_TRUE(GuiItem(ConfirmationDialog::kTitle, {"DestructiveAction", "Yes"}).Click(Draw));
  GameObject* guard = Current().GetGameObject(0);
  ASSERT_EQ(guard->GetComponent<Mesh>(), nullptr);
  ASSERT_EQ(Rooms().GetUnsavedRooms(), std::vector<const Room*>{&Current()});
  const std::string entrancePath = RoomPath("Entrance");
  const FileState stored = StateOf(entrancePath);

  // Another program takes the Mesh out of the Guard's file and puts it back.
  const std::string guardPath = ArchetypePath("Guard");
  const std::string text = TestSupport::ReadFile(guardPath);
  const unsigned guardId = Engine::ArchetypeManager::Find("Guard");
  const auto breakAndMend = [&] {
    for (const bool mesh : {false, true})
    {
      WriteOutside(guardPath, mesh ? text : text.substr(0, text.find("Mesh")));
      ASSERT_TRUE(TestSupport::UpdateWatcherUntil([&] {
        const GameObject* archetype = Engine::ArchetypeManager::Get().GetArchetype(guardId);
        return (archetype->GetComponent<Mesh>() != nullptr) == mesh;
      }));
    }
    Draw();
  };
  ASSERT_NO_FATAL_FAILURE(breakAndMend());

  // The Guard goes on without it, in the room and in the view; the edit is
  // still unsaved, and nothing was written.
  EXPECT_EQ(Current().GetGameObject(0), guard);
  EXPECT_EQ(guard->GetComponent<Mesh>(), nullptr);
  ASSERT_NE(View().GetEditorObject(0), nullptr);
  EXPECT_TRUE(View().GetEditorObject(0)->HasSameComponents(*guard));
  EXPECT_EQ(Objects().GetCurrentObject(), guard);
  EXPECT_EQ(Rooms().GetUnsavedRooms(), std::vector<const Room*>{&Current()});
  EXPECT_TRUE(StateOf(entrancePath) == stored);

  // Saved, the file says so; broken and mended again, the room reads its
  // file and the Guard still goes without its Mesh.
  ASSERT_TRUE(GuiItem("Room Editor", {"Save"}).Click(Draw));
  EXPECT_NE(TestSupport::ReadFile(entrancePath).find("~Mesh"), std::string::npos);
  const FileState saved = StateOf(entrancePath);
  ASSERT_NO_FATAL_FAILURE(breakAndMend());
  EXPECT_EQ(Current().GetGameObject(0)->GetComponent<Mesh>(), nullptr);
  EXPECT_TRUE(View().GetEditorObject(0)->HasSameComponents(*Current().GetGameObject(0)));
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
  EXPECT_TRUE(StateOf(entrancePath) == saved);
}

TEST_F(EditorInUse, ARoomFileCutShortOnDiskLeavesTheRoomUnsavedAndSaveWritesItWhole)
{
  using std::chrono::milliseconds;
  QuitQuestion& quit = EditorSystem::Get().GetQuitQuestion();
  const EditorQuestion::CanAskScope canAsk(true);
  const std::string path = RoomPath("Entrance");
  const std::string stored = TestSupport::ReadFile(path);
  Room* entrance = &Current();

  // Another program's write stops short (a full disk, a killed sync tool).
  TestSupport::CaptureLog([&] {
    WriteOutside(path, stored.substr(0, stored.find("Objects")));
    ASSERT_TRUE(TestSupport::UpdateWatcherUntil([] { return !Rooms().GetUnsavedRooms().empty(); }));
  });
  Draw();

  // The room stays as it was, without a question about the file, and
  // counts as unsaved: quitting asks.
  EXPECT_FALSE(EditorSystem::Get().GetReloadQuestion().IsOpen());
  EXPECT_EQ(&Current(), entrance);
  EXPECT_EQ(Rooms().GetUnsavedRooms(), std::vector<const Room*>{entrance});
  EXPECT_FALSE(quit.MayQuit(true));
  Draw();
  ASSERT_TRUE(quit.IsOpen());
  EXPECT_EQ(quit.GetMessage(), "The room Entrance has changes that were not saved.\n"
                               "Save them before the game ends?");
  ASSERT_TRUE(GuiItem(QuitQuestion::kTitle, {"QuitQuestion", "Stay"}).Click(Draw));

  // Save writes the room whole again.
  ASSERT_TRUE(GuiItem("Room Editor", {"Save"}).Click(Draw));
  EXPECT_EQ(TestSupport::ReadFile(path), stored);
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
  EXPECT_TRUE(quit.MayQuit(true));
}

// An edit of the Guard archetype made in the Object Editor and not saved (a
// height of 5) is no part of a Guard placed with "Create Instance", nor of
// the room's Guard restored with "Restore": both take the archetype as its
// file holds it, so the room file saved holds no scale, and nothing changes
// when the archetype is read again from its file.
TEST_F(EditorInUse, AnArchetypesEditNotSavedReachesNoObjectPlacedOrRestored)
{
  const std::string panel = GuiItem::ChildWindow("Object Editor", "Object Viewer Sub");
  ASSERT_NO_FATAL_FAILURE(PickFromRoomList(0, "Guard"));
  ASSERT_TRUE(GuiItem(panel, {"Transform"}).Click(Draw));
  ASSERT_TRUE(GuiItem(panel, {"Transform", "Transform", "Scale", 0}).Type("1.5", Draw));
  ASSERT_TRUE(GuiItem("Object Editor", {"Go to Archetype"}).Click(Draw));
  ASSERT_TRUE(GuiItem(panel, {"Transform", "Transform", "Scale", 1}).Type("5", Draw));
  const unsigned guardId = Engine::ArchetypeManager::Find("Guard");
  ASSERT_FLOAT_EQ(Place(Engine::ArchetypeManager::Get().GetArchetype(guardId)).m_Scale.y, 5.0f);

  ASSERT_TRUE(GuiItem("Archetype", {"Create Instance"}).Click(Draw));
  ASSERT_EQ(Current().GetPrototypes().size(), 4u);
  EXPECT_EQ(Place(Current().GetGameObject(3)).m_Scale, Math::Vector3D(1.2f, 2.0f, 1.2f));

  ASSERT_NO_FATAL_FAILURE(PickFromRoomList(0, "Guard"));
  ASSERT_TRUE(GuiItem(panel, {"Transform", "Restore"}).Click(Draw));
  EXPECT_EQ(Dialog().GetMessage(),
            "Do you want to restore this component back to the Archetype's values?");
  ASSERT_TRUE(GuiItem(ConfirmationDialog::kTitle, {"DestructiveAction", "Yes"}).Click(Draw));
  EXPECT_EQ(Place(Current().GetGameObject(0)).m_Scale, Math::Vector3D(1.2f, 2.0f, 1.2f));

  ASSERT_TRUE(GuiItem("Room Editor", {"Save"}).Click(Draw));
  const std::string saved = TestSupport::ReadFile(RoomPath("Entrance"));
  EXPECT_EQ(saved.find("Scale"), std::string::npos) << saved;

  // Read again from its file, the archetype loses its height of 5; the
  // room's Guards keep the file's and the room has nothing to save.
  ASSERT_TRUE(GuiItem("Archetype", {"Reload Archetype"}).Click(Draw));
  ASSERT_TRUE(GuiItem(ConfirmationDialog::kTitle, {"DestructiveAction", "Yes"}).Click(Draw));
  EXPECT_FLOAT_EQ(Place(Engine::ArchetypeManager::Get().GetArchetype(guardId)).m_Scale.y, 2.0f);
  for (const unsigned index : {0u, 3u})
    EXPECT_EQ(Place(Current().GetGameObject(index)).m_Scale, Math::Vector3D(1.2f, 2.0f, 1.2f))
      << index;
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
  EXPECT_EQ(TestSupport::ReadFile(RoomPath("Entrance")), saved);
}
}
