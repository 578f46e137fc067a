// The editor's Saves where another program (a text editor, a version-control
// checkout, another game) saved the file since the editor read it, over a
// copy of the room tests' catalogue: a room, an archetype and the random
// presets each kept only a form of what they read, or nothing, so that a
// Save wrote over the other program's text without a word; an archetype's
// unsaved edit was thrown away when its file changed, and the presets were
// never read again.  Each keeps what its file held when it was read or
// written: a Save of a file saved since is refused at every press, said
// under its button, and the editor offers to load the file; a thing with
// an unsaved edit whose file changes asks before it loses anything, and
// "Keep Changes" (or the close box) lets the next Save write over the newer
// text, saying so, its backup keeping that text.
#include "EditorTestSupport.h"

#include "editor/ArchetypeEditor.h"
#include "editor/RandomWindow.h"
#include "editor/ReloadQuestion.h"
#include "engine/ArchetypeManager.h"
#include "engine/FileWatcher.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "rooms/Room.h"
#include "support/EngineHelpers.h"
#include "support/GuiItems.h"
#include "support/TestFiles.h"

#include <imgui_internal.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace EditorTest
{
namespace
{
using TestSupport::GuiItem;
using TestSupport::ReadFile;

class NewerFile : public CatalogueFixture
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(CatalogueFixture::SetUp());
    ImGui::GetIO().DisplaySize = ImVec2(1280.0f, 800.0f);
    WriteAsOwn(PresetsPath(), "Stones\n{\n}\n");
    Presets().LoadPresets();
    for (EditorWindow* window :
         {static_cast<EditorWindow*>(EditorSystem::Get().GetRoomEditor()),
          static_cast<EditorWindow*>(&Archetypes()), static_cast<EditorWindow*>(&Presets())})
      window->Set(true);
    Draw();
    ASSERT_NO_FATAL_FAILURE(PickArchetype(Archetypes(), "Crate"));
    Draw();
  }
  void TearDown() override
  {
    while (Question().IsOpen())
      Question().AnswerKeep();
    CatalogueFixture::TearDown();
  }

  // One frame of the editor with the windows that are open.
  static void Draw()
  {
    EditorSystem::Get().Update(1.0f / 60.0f);
    ImGui::Render();
  }
  // Another program writes the file, a moment after the last write, so
  // that the watcher tells the two apart.
  static void WriteOutside(const std::string& path, const std::string& text)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    TestSupport::WriteFile(path, text);
  }
  // The file written as the game's own write: no reload follows.
  static void WriteAsOwn(const std::string& path, const std::string& text)
  {
    FileWatcher& watcher = FileWatcher::Get();
    std::lock_guard<std::recursive_mutex> lock(watcher.GetMutex());
    TestSupport::WriteFile(path, text);
    watcher.ResetFileTime(path);
  }
  std::string PresetsPath() const { return Data() + "RandomPresets.txt"; }
  static ArchetypeEditor& Archetypes() { return *EditorSystem::Get().GetArchetypeEditor(); }
  static RandomWindow& Presets() { return *EditorSystem::Get().GetRandomWindow(); }
  static RoomEditor& RoomWindow() { return *EditorSystem::Get().GetRoomEditor(); }
  static ReloadQuestion& Question() { return EditorSystem::Get().GetReloadQuestion(); }
  static Engine::ArchetypeManager& Manager() { return Engine::ArchetypeManager::Get(); }
  // The Crate's height, as the editor holds it.
  static float CrateHeight()
  {
    return Manager()
      .GetArchetype(Manager().GetIdByName("Crate"))
      ->GetComponent<Transform>()
      ->m_Scale.y;
  }
  static void SetCrateHeight(float height)
  {
    Manager()
      .GetArchetypeForEdit(Manager().GetIdByName("Crate"))
      ->GetComponent<Transform>()
      ->m_Scale.y = height;
  }
  // What a Save refused for a file saved since says under its button.
  static std::string Refused(const std::string& path)
  {
    return "It was changed since it was read (another program or game saved it): could not "
           "write the file " +
           path + "; it was left as it is.";
  }
  // What a Save that wrote over a newer text says under its button holds
  // that text in the backup it names: true when it does.
  static ::testing::AssertionResult WroteOver(const std::string& said, const std::string& path,
                                              const std::string& newer)
  {
    const std::string lead = "The save wrote over newer text of the file " + path +
                             ", which another program or game saved there after the editor "
                             "read it (\"Keep Changes\" kept the editor's changes); the backup ";
    const std::string end = " keeps that text.";
    if (said.rfind(lead, 0) != 0 || said.size() < lead.size() + end.size() ||
        said.compare(said.size() - end.size(), end.size(), end) != 0)
      return ::testing::AssertionFailure() << "said: " << said;
    const std::string backup = said.substr(lead.size(), said.size() - lead.size() - end.size());
    if (ReadFile(backup) != newer)
      return ::testing::AssertionFailure()
             << "the backup " << backup << " holds " << ReadFile(backup);
    return ::testing::AssertionSuccess();
  }
};
}

// Each thing edited, its file saved by another program, Save pressed twice
// before the watcher has looked: the file keeps the other program's text,
// each press says why under its button, and the question offers to load
// the file; "Load File" shows the file's text, with nothing left to save.
TEST_F(NewerFile, ASaveOfAFileSavedSinceIsRefusedAtEveryPressAndOffersToLoadIt)
{
  const EditorQuestion::CanAskScope canAsk(true);
  const struct
  {
    const char* what;
    std::string path;
    std::string newer;
    const char* title;
    std::function<void()> edit;
    std::function<void()> save;
    std::function<std::string()> fault;
    // Whether it holds changes its file does not.
    std::function<bool()> unsaved;
    // Whether it shows what the file holds now.
    std::function<bool()> showsTheFile;
  } things[] = {
    {"a room", RoomPath("Alpha"),
     [this] {
       std::string text = ReadFile(RoomPath("Alpha"));
       return text.replace(text.find("Difficulty 1"), 12, "Difficulty 9");
     }(),
     ReloadQuestion::kTitle, [] { ASSERT_TRUE(Rooms().GetRoom("Alpha")->SetTile(0, 0, 1)); },
     [] { RoomWindow().SaveRoom(); }, [] { return RoomWindow().GetSaveFault(); },
     [] { return !Rooms().GetUnsavedRooms().empty(); },
     [] { return Rooms().GetRoom("Alpha")->m_Difficulty == 9.0f; }},
    {"an archetype", ArchetypePath("Crate"), "Transform\n{\n  Scale { 1 4 1 }\n}\n",
     ReloadQuestion::kArchetypeTitle, [] { SetCrateHeight(3.0f); },
     [] { Archetypes().SaveSelected(); }, [] { return Archetypes().GetFileFault(); },
     [] { return Manager().HasUnsavedEdits("Crate"); }, [] { return CrateHeight() == 4.0f; }},
    {"the presets", PresetsPath(), "Stones\n{\n}\nPebbles\n{\n}\n", ReloadQuestion::kPresetsTitle,
     [] { Presets().GetCurrentPreset().m_Scale.mode = kRandomRange; },
     [] { ASSERT_TRUE(GuiItem("Random", {"Save"}).Click(Draw)); },
     [] { return Presets().GetSaveFault(); }, [] { return Presets().HasUnsavedChanges(); },
     [] {
       return Presets().GetListedNames() == std::vector<std::string>{"Stones", "Pebbles"};
     }},
  };
  for (const auto& thing : things)
  {
    SCOPED_TRACE(thing.what);
    ASSERT_NO_FATAL_FAILURE(thing.edit());
    WriteOutside(thing.path, thing.newer);
    for (int press = 0; press < 2; ++press)
    {
      ASSERT_NO_FATAL_FAILURE(thing.save());
      EXPECT_EQ(ReadFile(thing.path), thing.newer);
      // Why first (an archetype's Save adds that the rooms following it
      // are not saved either).
      EXPECT_EQ(thing.fault().rfind(Refused(thing.path), 0), 0u) << thing.fault();
      EXPECT_TRUE(thing.unsaved());
      EXPECT_TRUE(Question().IsOpen());
    }
    Draw();
    ASSERT_NE(ImGui::FindWindowByName(thing.title), nullptr);
    EXPECT_TRUE(ImGui::FindWindowByName(thing.title)->Active);
    EXPECT_NE(Question().GetMessage().find(thing.path), std::string::npos)
      << Question().GetMessage();
    ASSERT_TRUE(GuiItem(thing.title, {"ReloadQuestion", "Load File"}).Click(Draw));
    EXPECT_FALSE(Question().IsOpen());
    EXPECT_TRUE(thing.showsTheFile());
    EXPECT_FALSE(thing.unsaved());
    EXPECT_EQ(ReadFile(thing.path), thing.newer);
  }
}

// The Crate edited and not saved, its file saved by another program: the
// edit stays until the person chooses.  "Keep Changes" and the close box
// let the next Save write the edit over the file, saying so (the backup
// keeps the other program's text); "Load File" takes the file's text; with
// no one to ask the edit stays, the log says so, and a Save stays refused.
TEST_F(NewerFile, AnArchetypesUnsavedEditIsKeptWhenItsFileChangesUntilThePersonChooses)
{
  const std::string path = ArchetypePath("Crate");
  const std::string newer = "Transform\n{\n  Scale { 1 4 1 }\n}\n";
  const struct
  {
    const char* answer;
    // The answer's button in the question; none for the close box.
    std::vector<GuiItem::Part> button;
    bool canAsk;
  } cases[] = {
    {"Keep Changes", {"ReloadQuestion", "Keep Changes"}, true},
    {"the close box", {"#CLOSE"}, true},
    {"Load File", {"ReloadQuestion", "Load File"}, true},
    {"no one to ask", {}, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.answer);
    WriteAsOwn(path, "Transform\n{\n}\n");
    Manager().ReloadArchetype(path);
    SetCrateHeight(3.0f);
    const EditorQuestion::CanAskScope canAsk(c.canAsk);
    const std::string log = TestSupport::CaptureLog([&] {
      WriteOutside(path, newer);
      if (c.canAsk)
        EXPECT_TRUE(TestSupport::UpdateWatcherUntil([] { return Question().IsOpen(); }));
      else
        EXPECT_TRUE(TestSupport::UpdateWatcherUntilCaughtUp());
    });
    // Nothing is lost, whatever the answer is to be.
    EXPECT_EQ(CrateHeight(), 3.0f);
    EXPECT_TRUE(Manager().HasUnsavedEdits("Crate"));
    if (!c.canAsk)
    {
      EXPECT_NE(log.find("[WARNING] The file of the archetype Crate changed on disk while the "
                         "archetype holds changes that were not saved"),
                std::string::npos)
        << log;
      Archetypes().SaveSelected();
      EXPECT_EQ(Archetypes().GetFileFault(), Refused(path));
      EXPECT_EQ(ReadFile(path), newer);
      EXPECT_EQ(CrateHeight(), 3.0f);
      continue;
    }
    Draw();
    EXPECT_EQ(Question().GetMessage(),
              "The file of the archetype Crate changed on disk, and the archetype has changes "
              "that were not saved.\n" +
                path + "\nKeep your changes, or load the file (your changes are lost)?");
    ASSERT_TRUE(GuiItem(ReloadQuestion::kArchetypeTitle, c.button).Click(Draw));
    EXPECT_FALSE(Question().IsOpen());
    const std::size_t backups = TestSupport::BackupsOf(path).size();
    Archetypes().SaveSelected();
    if (c.answer == std::string("Load File"))
    {
      EXPECT_EQ(CrateHeight(), 4.0f);
      EXPECT_FALSE(Manager().HasUnsavedEdits("Crate"));
      EXPECT_EQ(ReadFile(path), newer);
      EXPECT_EQ(TestSupport::BackupsOf(path).size(), backups);
      continue;
    }
    EXPECT_EQ(CrateHeight(), 3.0f);
    EXPECT_FALSE(Manager().HasUnsavedEdits("Crate"));
    EXPECT_NE(ReadFile(path).find("Scale { 1 3 1 }"), std::string::npos) << ReadFile(path);
    EXPECT_EQ(TestSupport::BackupsOf(path).size(), backups + 1);
    EXPECT_TRUE(WroteOver(Archetypes().GetFileFault(), path, newer));
  }
}

// The presets file saved by another program while the presets hold no
// change is read again: the Random window lists what it holds, the preset
// shown still selected.  With a change, the editor asks; "Keep Changes"
// then "Save" writes the presets over the other program's text, saying so.
TEST_F(NewerFile, ThePresetsAreReadAgainWhenTheirFileChangesAndNeverWrittenOverUnasked)
{
  const EditorQuestion::CanAskScope canAsk(true);
  const std::string path = PresetsPath();
  Presets().NewPreset("Gravel");
  ASSERT_TRUE(GuiItem("Random", {"Save"}).Click(Draw));
  ASSERT_FALSE(Presets().HasUnsavedChanges());
  const std::string read = "Gravel\n{\n}\nPebbles\n{\n}\nStones\n{\n}\n";
  WriteOutside(path, read);
  ASSERT_TRUE(TestSupport::UpdateWatcherUntil([] {
    return Presets().GetListedNames() == std::vector<std::string>{"Gravel", "Pebbles", "Stones"};
  }));
  EXPECT_FALSE(Question().IsOpen());
  EXPECT_EQ(Presets().GetPresetName(), "Gravel");
  EXPECT_FALSE(Presets().HasUnsavedChanges());

  Presets().GetCurrentPreset().m_Scale.mode = kRandomRange;
  const std::string newer = read + "Sand\n{\n}\n";
  WriteOutside(path, newer);
  ASSERT_TRUE(TestSupport::UpdateWatcherUntil([] { return Question().IsOpen(); }));
  Draw();
  EXPECT_EQ(Question().GetMessage(),
            "The random presets file changed on disk, and the presets have changes that were not "
            "saved.\n" +
              path + "\nKeep your changes, or load the file (your changes are lost)?");
  EXPECT_EQ(Presets().GetCurrentPreset().m_Scale.mode, kRandomRange);
  ASSERT_TRUE(GuiItem("Random", {"Save"}).Click(Draw));
  EXPECT_EQ(ReadFile(path), newer);
  EXPECT_EQ(Presets().GetSaveFault(), Refused(path));

  ASSERT_TRUE(
    GuiItem(ReloadQuestion::kPresetsTitle, {"ReloadQuestion", "Keep Changes"}).Click(Draw));
  EXPECT_FALSE(Question().IsOpen());
  const std::size_t backups = TestSupport::BackupsOf(path).size();
  ASSERT_TRUE(GuiItem("Random", {"Save"}).Click(Draw));
  EXPECT_FALSE(Presets().HasUnsavedChanges());
  EXPECT_NE(ReadFile(path), newer);
  EXPECT_EQ(TestSupport::BackupsOf(path).size(), backups + 1);
  EXPECT_TRUE(WroteOver(Presets().GetSaveFault(), path, newer));
}
}
