// The editor's file actions where a file cannot be kept safe, over a copy of
// the room tests' catalogue: the Room Editor's "Delete Level" (and its
// "Rename"), the Random window's "Save" and the Archetype window's "Rename"
// and "Save", each with backups
// impossible (a file named "Backup" where the backup folder should be) and
// in a read-only data folder (the "Save" also past the file-size limit).
// Every file stays as it was, the editor keeps
// what it showed, and an ERROR says why; once the obstacle is gone the same
// action goes through.  And the Saves keep what protects a file: its
// read-only mode, its other names, its owner and its attributes.
#include "EditorTestSupport.h"

#include "core/Files.h"
#include "core/JournalRecord.h"
#include "editor/ArchetypeEditor.h"
#include "editor/EditorLayout.h"
#include "editor/QuitQuestion.h"
#include "editor/RandomWindow.h"
#include "engine/ArchetypeManager.h"
#include "engine/FileWatcher.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "rooms/Room.h"
#include "support/EngineHelpers.h"
#include "support/FileStatus.h"
#include "support/GuiItems.h"
#include "support/ReadOnlyFolder.h"
#include "support/SpecialFile.h"
#include "support/TestFiles.h"

#include <imgui_internal.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace EditorTest
{
namespace
{
namespace fs = std::filesystem;
using TestSupport::BackupsOf;
using TestSupport::ReadFile;

// Something in the way of a safe file action, in place while it lives.
using Obstacle = std::shared_ptr<void>;

// A file named "Backup" where the backup folder (or the one below it that
// mirrors `under`, when given) should be.
Obstacle BlockBackups(const std::string& under = std::string())
{
  std::string folder = Util::GetAppDataDirectory() + "Backup";
  if (!under.empty())
  {
    folder = Util::GetDirectory(Util::BackupFileName(under, ""));
    folder.pop_back();
  }
  fs::remove_all(folder);
  TestSupport::WriteFile(folder, "a file where the backup folder should be");
  return Obstacle(nullptr, [folder](void*) { fs::remove(folder); });
}

Obstacle ReadOnly(const std::string& folder)
{
  return std::make_shared<TestSupport::ReadOnlyFolder>(folder);
}

// Files may grow to `bytes` only, as under "ulimit -f": a write past that
// fails with "File too large" (the limit's signal ignored, as the game
// does).
Obstacle FileSizeLimit(rlim_t bytes)
{
  return std::make_shared<TestSupport::FileSizeLimit>(bytes);
}

class EditorFileSafety : public CatalogueFixture
{
protected:
  struct Case
  {
    const char* what;
    std::function<Obstacle()> obstacle;
    // What the log must say (the data folder's path replaces "<data>").
    std::string report;
    // What the window where the action was taken says, for the cases that
    // check it.
    std::string said = std::string();
  };

  std::string Expand(std::string text) const
  {
    const std::string data = "<data>";
    for (std::size_t at; (at = text.find(data)) != std::string::npos;)
      text.replace(at, data.size(), Data());
    return text;
  }
  // A report of the log within another, which says what was not done.
  static std::string Within(const std::string& lead, const std::string& report)
  {
    const std::string tag = "[ERROR] ";
    return tag + lead + report.substr(tag.size());
  }
  static std::string BackupReport(const std::string& file,
                                  const std::string& reason = "Not a directory")
  {
    return "[ERROR] The file <data>" + file + " could not be backed up to " +
           Util::GetAppDataDirectory() + "Backup/: " + reason + "; it is left as it is.";
  }
  // The same as a window says it: why first.
  static std::string BackupSaid(const std::string& file)
  {
    return "Not a directory: the file <data>" + file + " could not be backed up to " +
           Util::GetAppDataDirectory() + "Backup/; it is left as it is.";
  }
  // Runs the action with the obstacle in place; every file of the data
  // folder is as it was afterwards, and the log says what the case expects.
  void ExpectRefused(const Case& c, const std::function<void()>& action)
  {
    SCOPED_TRACE(c.what);
    const auto before = TestSupport::FilesBelow(Data());
    std::string log;
    {
      const Obstacle obstacle = c.obstacle();
      log = TestSupport::CaptureLog(action);
    }
    EXPECT_EQ(TestSupport::FilesBelow(Data()), before);
    EXPECT_NE(log.find(Expand(c.report)), std::string::npos) << log;
  }

  std::vector<std::string> RoomNames() const
  {
    std::vector<const char*> names;
    Rooms().GetRoomNames(names);
    return std::vector<std::string>(names.begin(), names.end());
  }

  // The Archetype window open on Crate and the Random window on a presets
  // file of one preset, each drawn at the top left, for tests that press
  // their Save.
  void OpenSaveWindows()
  {
    drawArchetypes();
    ImGui::SetWindowPos("Archetype", ImVec2(0, 0));
    ImGui::SetWindowSize("Archetype", ImVec2(500, 560));
    drawArchetypes();
    ASSERT_NO_FATAL_FAILURE(PickArchetype(Archetypes(), "Crate"));
    TestSupport::WriteFile(PresetsPath(), "Stones\n{\n}\n");
    Presets().LoadPresets();
    drawPresets();
    ImGui::SetWindowPos("Random", ImVec2(0, 0));
    drawPresets();
  }
  std::string PresetsPath() const { return Data() + "RandomPresets.txt"; }
  static ArchetypeEditor& Archetypes() { return *EditorSystem::Get().GetArchetypeEditor(); }
  static RandomWindow& Presets() { return *EditorSystem::Get().GetRandomWindow(); }

  const std::function<void()> drawArchetypes = [] { DrawOpen(Archetypes()); };
  const std::function<void()> drawPresets = [] { DrawOpen(Presets()); };
};
}

TEST_F(EditorFileSafety, DeleteLevelKeepsTheRoomWithoutABackupOrWhenTheFileCannotGo)
{
  RoomEditor& window = *EditorSystem::Get().GetRoomEditor();
  DrawOpen(window);
  Room* alpha = Rooms().GetRoom("Alpha");
  ASSERT_EQ(Rooms().GetCurrentRoom(), alpha);
  const Case cases[] = {
    {"backups impossible", [] { return BlockBackups(); },
     Within("The room Alpha is not deleted: ", BackupReport("Rooms/Alpha.txt"))},
    {"read-only data folder", [this] { return ReadOnly(Data()); },
     "[ERROR] The room Alpha is not deleted: Could not remove the file <data>Rooms/Alpha.txt: "
     "Permission denied (in its folder <data>Rooms); it was left as it was before.",
     "Permission denied (in its folder <data>Rooms): could not remove the file "
     "<data>Rooms/Alpha.txt; it was left as it was before."},
    {"read-only room file",
     [this] {
       const std::string path = RoomPath("Alpha");
       ::chmod(path.c_str(), 0444);
       return Obstacle(nullptr, [path](void*) { ::chmod(path.c_str(), 0644); });
     },
     "[ERROR] The room Alpha is not deleted: Could not remove the file <data>Rooms/Alpha.txt: The "
     "file is read-only; it was left as it was before.",
     "The file is read-only: could not remove the file <data>Rooms/Alpha.txt; it was left as it "
     "was before."},
  };
  for (const Case& c : cases)
  {
    // Said under the buttons, not asked in a box whose Abort would end the
    // game.
    const CountedBoxes boxes;
    const int asked = CountedBoxes::Asked();
    ExpectRefused(c, [&] {
      window.DeleteRoom();
      EXPECT_EQ(Dialog().GetMessage(), "Are you sure you want to delete the room Alpha?");
      Dialog().AnswerYes();
    });
    EXPECT_EQ(CountedBoxes::Asked(), asked);
    if (!c.said.empty())
    {
      EXPECT_EQ(window.GetSaveFault(), Expand(c.said));
    }
    EXPECT_EQ(RoomNames(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(Rooms().GetCurrentRoom(), alpha);
    EXPECT_EQ(Rooms().GetRoomPath("Alpha"), RoomPath("Alpha"));
    DrawOpen(window);
  }

  window.DeleteRoom();
  Dialog().AnswerYes();
  EXPECT_FALSE(fs::exists(RoomPath("Alpha")));
  EXPECT_FALSE(BackupsOf(RoomPath("Alpha")).empty());
  EXPECT_EQ(RoomNames(), (std::vector<std::string>{"Beta", "Gamma"}));
}

// The Room Editor's "Rename" is held to the same rule: no backup, no rename,
// and a read-only room file is not renamed either.
TEST_F(EditorFileSafety, RenameRoomWithoutABackupRenamesNothing)
{
  RoomEditor& window = *EditorSystem::Get().GetRoomEditor();
  DrawOpen(window);
  const Case cases[] = {
    {"backups impossible", [] { return BlockBackups(); },
     Within("The room Alpha is not renamed to Delta: ", BackupReport("Rooms/Alpha.txt"))},
    {"read-only room file",
     [this] {
       const std::string path = RoomPath("Alpha");
       ::chmod(path.c_str(), 0444);
       return Obstacle(nullptr, [path](void*) { ::chmod(path.c_str(), 0644); });
     },
     "[ERROR] The room Alpha is not renamed to Delta: Could not move the file "
     "<data>Rooms/Alpha.txt to <data>Rooms/Delta.txt: The file is read-only; it was left as it "
     "was before.",
     "The file is read-only: could not move the file <data>Rooms/Alpha.txt to "
     "<data>Rooms/Delta.txt; it was left as it was before."},
  };
  for (const Case& c : cases)
  {
    const CountedBoxes boxes;
    const int asked = CountedBoxes::Asked();
    ExpectRefused(c, [&] {
      window.ShowRoom("Delta", 0);
      window.RenameRoom();
      Dialog().AnswerYes();
    });
    EXPECT_EQ(CountedBoxes::Asked(), asked);
    if (!c.said.empty())
    {
      EXPECT_EQ(window.GetSaveFault(), Expand(c.said));
    }
    EXPECT_EQ(RoomNames(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(Rooms().GetRoomPath("Alpha"), RoomPath("Alpha"));
    EXPECT_EQ(Rooms().GetRoomIndex("Delta"), 0u);
    DrawOpen(window);
  }

  DrawOpen(window);
  window.ShowRoom("Delta", 0);
  window.RenameRoom();
  Dialog().AnswerYes();
  EXPECT_TRUE(fs::exists(RoomPath("Delta")));
  EXPECT_EQ(Rooms().GetRoomIndex("Delta"), 1u);
}

// The presets file is larger than a file may grow under the file-size
// limit of the third case (its comment), so that its backup is cut short.
TEST_F(EditorFileSafety, RandomSaveWritesNothingWithoutABackupOrIntoAReadOnlyFolderAndSaysSo)
{
  const std::string path = Data() + "RandomPresets.txt";
  const std::string wide = "// " + std::string(128 << 10, '-') + "\n";
  TestSupport::WriteFile(path, "// kept\nStones\n{\n}\n" + wide);
  RandomWindow& window = *EditorSystem::Get().GetRandomWindow();
  window.LoadPresets();
  ASSERT_EQ(window.GetPresetsPath(), path);
  const auto draw = [&window] { DrawOpen(window); };
  draw();
  ImGui::SetWindowPos("Random", ImVec2(0, 0));
  draw();
  // A preset edited since the start, which must not vanish.
  window.NewPreset("Pebbles");
  window.GetCurrentPreset().m_Scale.mode = kRandomRange;
  const Case cases[] = {
    {"backups impossible", [] { return BlockBackups(); }, BackupReport("RandomPresets.txt")},
    {"read-only data folder", [this] { return ReadOnly(Data()); },
     "[ERROR] Could not write the file <data>RandomPresets.txt: Permission denied (in its folder " +
       Data().substr(0, Data().size() - 1) + "); it was left as it was before."},
    {"past the file-size limit", [] { return FileSizeLimit(64 << 10); },
     BackupReport("RandomPresets.txt", "File too large")},
  };
  for (const Case& c : cases)
  {
    ExpectRefused(c, [&] { EXPECT_TRUE(TestSupport::GuiItem("Random", {"Save"}).Click(draw)); });
    EXPECT_EQ(window.GetListedNames(), (std::vector<std::string>{"Stones", "Pebbles"}));
    EXPECT_EQ(window.GetPresets().at("Pebbles").m_Scale.mode, kRandomRange);
  }

  ASSERT_TRUE(TestSupport::GuiItem("Random", {"Save"}).Click(draw));
  EXPECT_FALSE(BackupsOf(path).empty());
  RandomWindow again;
  again.LoadPresets(path);
  EXPECT_EQ(again.GetListedNames(), (std::vector<std::string>{"Pebbles", "Stones"}));
  // The file's leading comment stays at its top, the new preset below it,
  // and the preset read keeps its block as the file wrote it.
  const std::string saved = ReadFile(path);
  EXPECT_EQ(saved.rfind("// kept\nPebbles \n{\n", 0), 0u) << saved;
  EXPECT_NE(saved.find("}\nStones\n{\n}\n"), std::string::npos) << saved;
}

TEST_F(EditorFileSafety, ARenameThatNotEveryRoomCanFollowRenamesNothing)
{
  ArchetypeEditor& window = *EditorSystem::Get().GetArchetypeEditor();
  const auto draw = [&window] { DrawOpen(window); };
  draw();
  ImGui::SetWindowPos("Archetype", ImVec2(0, 0));
  draw();
  const unsigned crate = Engine::ArchetypeManager::Get().GetIdByName("Crate");
  ASSERT_NO_FATAL_FAILURE(PickArchetype(window, "Crate"));
  ASSERT_TRUE(TestSupport::GuiItem("Archetype", {"Name"}).Type("Box", draw));

  // Alpha holds a Crate.  The archetype's file moves first, then Alpha's
  // is rewritten: what is found before any write refuses the rename with no
  // file written; what fails on the way has the archetype's file moved back
  // before the ERROR is made.
  const std::string notRenamed = "[ERROR] The archetype Crate is not renamed to Box: ";
  const std::string putBack = " Every file changed before it was put back as it was.";
  const std::string noFile = " No file was changed.";
  const std::string moveRefused =
    "Could not move the file <data>Archetypes/Crate.txt to <data>Archetypes/Box.txt: "
    "Permission denied (in its folder <data>Archetypes); it was left as it was before." +
    noFile;
  const std::string folderRefused = "Could not write the file <data>Rooms/Alpha.txt: Permission "
                                    "denied (in its folder <data>Rooms); it was left as it was "
                                    "before." +
                                    noFile;
  const std::string moveSaid =
    "Permission denied (in its folder <data>Archetypes): could not move the file "
    "<data>Archetypes/Crate.txt to <data>Archetypes/Box.txt; it was left as it was before." +
    noFile;
  const std::string folderSaid = "Permission denied (in its folder <data>Rooms): could not write "
                                 "the file <data>Rooms/Alpha.txt; it was left as it was before." +
                                 noFile;
  const Case cases[] = {
    {"backups impossible", [] { return BlockBackups(); },
     notRenamed + BackupReport("Archetypes/Crate.txt").substr(8),
     BackupSaid("Archetypes/Crate.txt")},
    {"read-only data folder", [this] { return ReadOnly(Data()); }, notRenamed + moveRefused,
     moveSaid},
    {"room backups impossible", [this] { return BlockBackups(RoomPath("Alpha")); },
     notRenamed + BackupReport("Rooms/Alpha.txt").substr(8) + putBack,
     BackupSaid("Rooms/Alpha.txt") + putBack},
    {"read-only room folder", [this] { return ReadOnly(Data() + "Rooms"); },
     notRenamed + folderRefused, folderSaid},
    {"read-only room file",
     [this] {
       ::chmod(RoomPath("Alpha").c_str(), 0444);
       return Obstacle(nullptr, [this](void*) { ::chmod(RoomPath("Alpha").c_str(), 0644); });
     },
     notRenamed +
       "Could not write the file <data>Rooms/Alpha.txt: The file is read-only; it was left as it "
       "was before." +
       noFile,
     "The file is read-only: could not write the file <data>Rooms/Alpha.txt; it was left as it "
     "was before." +
       noFile},
  };
  // What the last case refused is said whole over the "Name" field, and a
  // long reason moves the buttons below the window's view: the window is
  // scrolled to its end, where "Rename" is seen, as a person scrolls to it.
  const auto scrollToEnd = [&draw] {
    ImGuiWindow* shown = ImGui::FindWindowByName("Archetype");
    ImGui::SetScrollY(shown, shown->ScrollMax.y);
    draw();
  };
  for (const Case& c : cases)
  {
    const CountedBoxes boxes;
    const int asked = CountedBoxes::Asked();
    scrollToEnd();
    ExpectRefused(c, [&] {
      ASSERT_TRUE(TestSupport::GuiItem("Archetype", {"Rename"}).Click(draw));
      EXPECT_EQ(Dialog().GetMessage(),
                "Are you sure you want to rename archetype Crate to Box? The room file of Alpha "
                "names it and is rewritten with the new name (after a backup).");
      Dialog().AnswerYes();
    });
    // Said in the window, not asked in a box whose Abort would end the
    // game.
    EXPECT_EQ(CountedBoxes::Asked(), asked);
    EXPECT_EQ(window.GetFileFault(), Expand(c.said));
    EXPECT_EQ(Engine::ArchetypeManager::Get().GetIdByName("Crate"), crate);
    EXPECT_EQ(Engine::ArchetypeManager::Get().GetIdByName("Box"), 0u);
    EXPECT_EQ(Rooms().GetRoom("Alpha")->GetGameObject(0)->GetName(), "Crate");
    EXPECT_EQ(Engine::ArchetypeManager::Get().GetArchetypePath("Crate"), ArchetypePath("Crate"));
    draw();
  }

  scrollToEnd();
  ASSERT_TRUE(TestSupport::GuiItem("Archetype", {"Rename"}).Click(draw));
  Dialog().AnswerYes();
  EXPECT_EQ(window.GetFileFault(), "");
  EXPECT_TRUE(fs::exists(ArchetypePath("Box")));
  EXPECT_EQ(Rooms().GetRoom("Alpha")->GetGameObject(0)->GetName(), "Box");
  EXPECT_NE(ReadFile(RoomPath("Alpha")).find("Box"), std::string::npos);
}

// Reproducer: "Delete" of an archetype whose file could not go (no backup)
// forgot the archetype while its file stayed, so that the next start
// brought it back; a read-only file went without a word.  A file that may
// not be removed keeps the archetype whole, and why is said under the
// buttons, asked in no box; once the obstacle is gone the Delete goes
// through.
TEST_F(EditorFileSafety, ADeleteWhoseFileCannotGoKeepsTheArchetypeAndSaysWhy)
{
  ArchetypeEditor& window = *EditorSystem::Get().GetArchetypeEditor();
  const auto draw = [&window] { DrawOpen(window); };
  draw();
  ImGui::SetWindowPos("Archetype", ImVec2(0, 0));
  ImGui::SetWindowSize("Archetype", ImVec2(500, 560));
  draw();
  const unsigned crate = Engine::ArchetypeManager::Get().GetIdByName("Crate");
  ASSERT_NO_FATAL_FAILURE(PickArchetype(window, "Crate"));

  const std::string notDeleted = "[ERROR] The archetype Crate is not deleted: ";
  const std::string readOnlyFile = "Could not remove the file <data>Archetypes/Crate.txt: The "
                                   "file is read-only; it was left as it was before.";
  const std::string readOnlyFolder = "Could not remove the file <data>Archetypes/Crate.txt: "
                                     "Permission denied (in its folder <data>Archetypes); it "
                                     "was left as it was before.";
  const Case cases[] = {
    {"backups impossible", [] { return BlockBackups(); },
     notDeleted + BackupReport("Archetypes/Crate.txt").substr(8),
     BackupSaid("Archetypes/Crate.txt")},
    {"read-only file",
     [this] {
       ::chmod(ArchetypePath("Crate").c_str(), 0444);
       return Obstacle(nullptr, [this](void*) { ::chmod(ArchetypePath("Crate").c_str(), 0644); });
     },
     notDeleted + readOnlyFile,
     "The file is read-only: could not remove the file <data>Archetypes/Crate.txt; it was left "
     "as it was before."},
    {"read-only archetype folder", [this] { return ReadOnly(Data() + "Archetypes"); },
     notDeleted + readOnlyFolder,
     "Permission denied (in its folder <data>Archetypes): could not remove the file "
     "<data>Archetypes/Crate.txt; it was left as it was before."},
  };
  for (const Case& c : cases)
  {
    const CountedBoxes boxes;
    const int asked = CountedBoxes::Asked();
    ExpectRefused(c, [&] {
      ASSERT_TRUE(TestSupport::GuiItem("Archetype", {"Delete"}).Click(draw));
      Dialog().AnswerYes();
    });
    EXPECT_EQ(CountedBoxes::Asked(), asked);
    EXPECT_EQ(window.GetFileFault(), Expand(c.said));
    EXPECT_EQ(Engine::ArchetypeManager::Get().GetIdByName("Crate"), crate);
    EXPECT_NE(Engine::ArchetypeManager::Get().GetArchetype(crate), nullptr);
    EXPECT_EQ(Engine::ArchetypeManager::Get().GetArchetypePath("Crate"), ArchetypePath("Crate"));
    draw();
  }

  ASSERT_TRUE(TestSupport::GuiItem("Archetype", {"Delete"}).Click(draw));
  Dialog().AnswerYes();
  EXPECT_EQ(window.GetFileFault(), "");
  EXPECT_FALSE(fs::exists(ArchetypePath("Crate")));
  EXPECT_EQ(Engine::ArchetypeManager::Get().GetIdByName("Crate"), 0u);
}

TEST_F(EditorFileSafety, AnArchetypeSaveWhoseFileCannotBeWrittenWritesNoRoom)
{
  // The Crate's Transform has a scale of its own, and Alpha's Crate states
  // its place: a save of the Crate without its Transform rewrites Alpha, so
  // that its Crate keeps the whole Transform it showed.
  TestSupport::WriteFile(ArchetypePath("Crate"), "Transform\n{\n  Scale { 1 2 1 }\n}\n");
  Engine::ArchetypeManager::Get().ReloadArchetype(ArchetypePath("Crate"));
  StateAlphasCratePlace();
  ArchetypeEditor& window = *EditorSystem::Get().GetArchetypeEditor();
  const auto draw = [&window] { DrawOpen(window); };
  draw();
  // Placed and made large enough for every button, as a user would.
  ImGui::SetWindowPos("Archetype", ImVec2(0, 0));
  ImGui::SetWindowSize("Archetype", ImVec2(500, 560));
  draw();
  const unsigned crate = Engine::ArchetypeManager::Get().GetIdByName("Crate");
  ASSERT_NO_FATAL_FAILURE(PickArchetype(window, "Crate"));
  GameObject* archetype = Engine::ArchetypeManager::Get().GetArchetypeForEdit(crate);
  archetype->RemoveComponent(archetype->GetComponent<Transform>());
  const auto alphasCrate = [this] {
    return Rooms().GetRoom("Alpha")->GetGameObject(0)->GetComponent<Transform>();
  };

  // The archetype's file is written first: when it cannot be, no room file
  // is written against the archetype that is not on disk.
  const Case cases[] = {
    {"backups impossible", [] { return BlockBackups(); }, BackupReport("Archetypes/Crate.txt")},
    {"read-only archetype folder", [this] { return ReadOnly(Data() + "Archetypes"); },
     "[ERROR] Could not write the file <data>Archetypes/Crate.txt: Permission denied (in its "
     "folder <data>Archetypes); it was left as it was before."},
  };
  for (const Case& c : cases)
  {
    ExpectRefused(c, [&] { ASSERT_TRUE(TestSupport::GuiItem("Archetype", {"Save"}).Click(draw)); });
    ASSERT_NE(alphasCrate(), nullptr);
    EXPECT_EQ(alphasCrate()->m_Scale, Math::Vector3D(1, 2, 1));
    EXPECT_TRUE(BackupsOf(RoomPath("Alpha")).empty());
  }

  ASSERT_TRUE(TestSupport::GuiItem("Archetype", {"Save"}).Click(draw));
  EXPECT_EQ(ReadFile(ArchetypePath("Crate")).find("Transform"), std::string::npos);
  ASSERT_NE(alphasCrate(), nullptr);
  EXPECT_EQ(alphasCrate()->m_Scale, Math::Vector3D(1, 2, 1));
  EXPECT_NE(ReadFile(RoomPath("Alpha")).find("Scale { 1 2 1 }"), std::string::npos);
  EXPECT_FALSE(BackupsOf(RoomPath("Alpha")).empty());
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
}
}

namespace EditorTest
{
// Reproducer: a "Save" of an archetype whose change a room file must follow
// wrote the archetype's file, then the room's refused (read-only) or failed
// on the way, leaving the room written against an archetype its file did
// not hold (or the archetype saved while the room was not).  The archetype's
// file and the rooms' are one change: a room file that may not be written
// saves nothing, one that fails on the way has the archetype's file put
// back; either way no box is asked, why is said under the buttons, and the
// archetype stays unsaved.  Once the room file may be written, the Save
// writes both.
TEST_F(EditorFileSafety, AnArchetypeSaveThatARoomCannotFollowWritesNoFile)
{
  TestSupport::WriteFile(ArchetypePath("Crate"), "Transform\n{\n  Scale { 1 2 1 }\n}\n");
  Engine::ArchetypeManager::Get().ReloadArchetype(ArchetypePath("Crate"));
  StateAlphasCratePlace();
  ArchetypeEditor& window = *EditorSystem::Get().GetArchetypeEditor();
  const auto draw = [&window] { DrawOpen(window); };
  draw();
  ImGui::SetWindowPos("Archetype", ImVec2(0, 0));
  ImGui::SetWindowSize("Archetype", ImVec2(500, 560));
  draw();
  const unsigned crate = Engine::ArchetypeManager::Get().GetIdByName("Crate");
  ASSERT_NO_FATAL_FAILURE(PickArchetype(window, "Crate"));
  GameObject* archetype = Engine::ArchetypeManager::Get().GetArchetypeForEdit(crate);
  archetype->RemoveComponent(archetype->GetComponent<Transform>());
  const std::string notSaved = " The archetype Crate is not saved, nor any room that follows it.";
  const std::string putBack = " Every file changed before it was put back as it was.";

  const Case cases[] = {
    {"read-only room file",
     [this] {
       ::chmod(RoomPath("Alpha").c_str(), 0444);
       return Obstacle(nullptr, [this](void*) { ::chmod(RoomPath("Alpha").c_str(), 0644); });
     },
     "[ERROR] Could not write the file <data>Rooms/Alpha.txt: The file is read-only; it was left "
     "as it was before." +
       notSaved,
     "The file is read-only: could not write the file <data>Rooms/Alpha.txt; it was left as it "
     "was before." +
       notSaved},
    {"room backups impossible", [this] { return BlockBackups(RoomPath("Alpha")); },
     BackupReport("Rooms/Alpha.txt") + putBack + notSaved,
     BackupSaid("Rooms/Alpha.txt") + putBack + notSaved},
  };
  for (const Case& c : cases)
  {
    const CountedBoxes boxes;
    const int asked = CountedBoxes::Asked();
    ExpectRefused(c, [&] { ASSERT_TRUE(TestSupport::GuiItem("Archetype", {"Save"}).Click(draw)); });
    EXPECT_EQ(CountedBoxes::Asked(), asked);
    EXPECT_EQ(window.GetFileFault(), Expand(c.said));
    EXPECT_EQ(Engine::ArchetypeManager::Get().GetUnsavedArchetypes(),
              std::vector<std::string>{"Crate"});
    draw();
  }

  ASSERT_TRUE(TestSupport::GuiItem("Archetype", {"Save"}).Click(draw));
  EXPECT_EQ(window.GetFileFault(), "");
  EXPECT_EQ(ReadFile(ArchetypePath("Crate")).find("Transform"), std::string::npos);
  EXPECT_NE(ReadFile(RoomPath("Alpha")).find("Scale { 1 2 1 }"), std::string::npos);
  EXPECT_TRUE(Engine::ArchetypeManager::Get().GetUnsavedArchetypes().empty());
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
}

// A named pipe, a socket, a folder or a link to a device in the place of a
// room, archetype or presets file that the editor saves: the save (its
// backup, its rewrite) waited at the pipe for ever, holding the frame,
// copied the device a link led to until the disk was full, or replaced that
// device by a regular file.  Each is refused with one ERROR naming the file
// and its kind, left as it was, and nothing is backed up.  (The file-size
// limit keeps a copy of a device from filling the disk should the fault
// come back; the pipe's guard lets a waiting save go after a while.)
TEST_F(EditorFileSafety, ASaveOverAnythingButARegularFileIsRefusedWithItsKind)
{
  ASSERT_NO_FATAL_FAILURE(OpenSaveWindows());
  // A change, so that "Save" has something to write (without one it leaves
  // the file alone).
  Presets().GetCurrentPreset().m_Scale.mode = kRandomRange;

  const struct
  {
    const char* what;
    std::string path;
    std::function<void()> save;
  } saves[] = {
    {"room Save", RoomPath("Alpha"),
     [] {
       // The room's file changed on disk unread: its Save writes it.
       Rooms().GetRoom("Alpha")->File().ChangedUnread();
       EditorSystem::Get().GetRoomEditor()->SaveRoom();
     }},
    {"archetype Save", ArchetypePath("Crate"),
     [&] { EXPECT_TRUE(TestSupport::GuiItem("Archetype", {"Save"}).Click(drawArchetypes)); }},
    {"presets Save", PresetsPath(),
     [&] { EXPECT_TRUE(TestSupport::GuiItem("Random", {"Save"}).Click(drawPresets)); }},
  };
  for (const TestSupport::SpecialKind kind : TestSupport::kSpecialKinds)
    for (const auto& save : saves)
    {
      const std::string kept = ReadFile(save.path);
      std::string log;
      std::string description;
      {
        TestSupport::SpecialFile special(save.path, kind);
        ASSERT_TRUE(special.Made()) << special.Description();
        description = special.Description();
        SCOPED_TRACE(description + ", " + save.what);
        {
          const Obstacle limit = FileSizeLimit(1 << 20);
          log = TestSupport::CaptureLog(save.save);
        }
        const std::string report = "[ERROR] The file " + save.path +
                                   " is not written: " + special.Reason() +
                                   "; it is left as it is.";
        EXPECT_EQ(TestSupport::Occurrences(log, report), 1u) << log;
        EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), 1u) << log;
        std::string changed;
        EXPECT_TRUE(special.Untouched(&changed)) << changed;
        EXPECT_TRUE(BackupsOf(save.path).empty());
      }
      // The file comes back for the next case.
      TestSupport::WriteFile(save.path, kept);
    }
}
}

namespace EditorTest
{
namespace
{
// What protects a file beside its text, put on the file while it lives.
struct Protection
{
  const char* what;
  // Puts the protection on the file; false when this account cannot (the
  // case is then passed over).
  std::function<bool(const std::string& path)> put;
};
using TestSupport::Attribute;
using TestSupport::kOtherGroup;
using TestSupport::kOtherUser;
using TestSupport::SetAttribute;
using TestSupport::StatusOf;
}

// The room, archetype and presets Save replaced their file by a new one
// that kept only its permission bits: a read-only file was replaced
// without a word, a file of two names was cut in two (the other name kept
// the old text), and a file of another owner became root's, without its
// extended attributes.  Now a read-only file is one ERROR naming it, left
// byte for byte and not backed up, said under the button that saved and
// asked in no box (whose Abort lost every other unsaved edit); a file of
// two names is written through
// itself after its backup, so that both names lead to the new text; and a
// file of another owner keeps its owner, group and attributes.
TEST_F(EditorFileSafety, ASaveKeepsWhatProtectsItsFile)
{
  ASSERT_NO_FATAL_FAILURE(OpenSaveWindows());

  // Each file holds a text that its Save replaces, read by the editor
  // before (a Save writes over nothing it did not read).
  const struct
  {
    const char* what;
    std::string path;
    std::string old;
    std::function<void()> read;
    std::function<void()> save;
    // What the window that saved says under its button.
    std::function<std::string()> fault;
  } saves[] = {
    {"room Save", RoomPath("Alpha"), ReadFile(RoomPath("Alpha")) + "// an older Alpha\n",
     [this] { Rooms().LoadRoom(RoomPath("Alpha")); },
     [] {
       Rooms().GetRoom("Alpha")->File().ChangedUnread();
       EditorSystem::Get().GetRoomEditor()->SaveRoom();
     },
     [] { return EditorSystem::Get().GetRoomEditor()->GetSaveFault(); }},
    {"archetype Save", ArchetypePath("Crate"), "Transform\n{\n  Scale { 1 2 1 }\n}\n",
     [this] { Engine::ArchetypeManager::Get().ReloadArchetype(ArchetypePath("Crate")); },
     [&] {
       GameObject* crate = Engine::ArchetypeManager::Get().GetArchetypeForEdit(
         Engine::ArchetypeManager::Find("Crate"));
       crate->GetComponent<Transform>()->m_Scale.y = 3.0f;
       EXPECT_TRUE(TestSupport::GuiItem("Archetype", {"Save"}).Click(drawArchetypes));
     },
     [] { return Archetypes().GetFileFault(); }},
    // The presets are read again and changed, since a Save without a change
    // writes nothing.
    {"presets Save", PresetsPath(), "// an older list\nStones\n{\n}\n", [] {},
     [&] {
       Presets().LoadPresets();
       Presets().GetCurrentPreset().m_Scale.mode = kRandomRange;
       EXPECT_TRUE(TestSupport::GuiItem("Random", {"Save"}).Click(drawPresets));
     },
     [] { return Presets().GetSaveFault(); }},
  };
  const TestSupport::TemporaryFolder elsewhere{"emberhollow-editor-names"};
  const auto otherName = [&elsewhere](const std::string& path) {
    return elsewhere / fs::path(path).filename().string();
  };
  const Protection protections[] = {
    {"read-only", [](const std::string& path) { return ::chmod(path.c_str(), 0444) == 0; }},
    {"two names",
     [&](const std::string& path) { return ::link(path.c_str(), otherName(path).c_str()) == 0; }},
    {"another owner with an attribute",
     [](const std::string& path) {
       return ::geteuid() == 0 && ::chown(path.c_str(), kOtherUser, kOtherGroup) == 0 &&
              ::chmod(path.c_str(), 0664) == 0 && SetAttribute(path, "user.origin", "shared") == 0;
     }},
  };
  for (const Protection& protection : protections)
    for (const auto& save : saves)
    {
      SCOPED_TRACE(std::string(protection.what) + ", " + save.what);
      {
        // Written as the game's own write: no reload follows.
        FileWatcher& watcher = FileWatcher::Get();
        std::lock_guard<std::recursive_mutex> lock(watcher.GetMutex());
        TestSupport::WriteFile(save.path, save.old);
        watcher.ResetFileTime(save.path);
      }
      save.read();
      if (!protection.put(save.path))
      {
        std::cout << "Not tried (this account cannot): " << protection.what << "\n";
        continue;
      }
      const struct stat before = StatusOf(save.path);
      const std::size_t backups = BackupsOf(save.path).size();
      const CountedBoxes boxes;
      const int asked = CountedBoxes::Asked();
      const std::string log = TestSupport::CaptureLog(save.save);
      const struct stat after = StatusOf(save.path);
      const std::string text = ReadFile(save.path);
      const std::string otherText = ReadFile(otherName(save.path));
      ::chmod(save.path.c_str(), 0644);
      std::remove(otherName(save.path).c_str());

      if (protection.what == std::string("read-only"))
      {
        EXPECT_EQ(text, save.old);
        EXPECT_EQ(after.st_mode & 07777, 0444u);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR] Could not write the file " + save.path +
                                                  ": The file is read-only; it was left as it "
                                                  "was before."),
                  1u)
          << log;
        EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), 1u) << log;
        EXPECT_EQ(BackupsOf(save.path).size(), backups);
        // Said under the button that saved, not asked in a box whose
        // Abort would end the game.
        EXPECT_EQ(CountedBoxes::Asked(), asked);
        // Why first, the file after (the log names the file first).
        EXPECT_EQ(save.fault(), "The file is read-only: could not write the file " + save.path +
                                  "; it was left as it was before.");
        continue;
      }
      // A Save that goes through says nothing (and takes back what an
      // earlier one said).
      EXPECT_EQ(save.fault(), "");
      EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
      EXPECT_EQ(log.find("[WARNING]"), std::string::npos) << log;
      EXPECT_NE(text, save.old);
      ASSERT_EQ(BackupsOf(save.path).size(), backups + 1);
      EXPECT_EQ(ReadFile(BackupsOf(save.path).back()), save.old);
      if (protection.what == std::string("two names"))
      {
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, 2u);
        EXPECT_EQ(otherText, text);
        continue;
      }
      EXPECT_EQ(after.st_uid, kOtherUser);
      EXPECT_EQ(after.st_gid, kOtherGroup);
      EXPECT_EQ(after.st_mode & 07777, 0664u);
      EXPECT_EQ(Attribute(save.path, "user.origin"), "shared");
    }
}
}

namespace EditorTest
{
// A save of a room whose file a killed game left in the middle of a change
// of several files (here Alpha written, Beta not yet) makes that change
// whole first.  Alpha, which the editor read before that game wrote it,
// keeps what the change gave it: the save is refused for it, at every
// press, and said under the Room Editor's buttons first, what the settling
// did after it (it was said first, and the save wrote the editor's Alpha
// over the change at the second press).  Beta, which holds no change of
// the editor's, is read again as the change left it.
TEST_F(EditorFileSafety, ASaveThatSettlesAnUnfinishedChangeSaysSoUnderTheButton)
{
  RoomEditor& window = *EditorSystem::Get().GetRoomEditor();
  DrawOpen(window);
  const std::string alpha = ReadFile(RoomPath("Alpha"));
  const std::string beta = ReadFile(RoomPath("Beta"));
  const auto followed = [](std::string text) {
    text.replace(text.find("Difficulty"), 12, "Difficulty 7");
    return text;
  };
  Util::JournalRecord record;
  record.what = "the save of the archetype Crate";
  record.made = 1;
  for (const auto& [path, before] :
       {std::pair<std::string, std::string>{RoomPath("Alpha"), alpha}, {RoomPath("Beta"), beta}})
  {
    Util::JournalStep step;
    step.path = path;
    step.before = before;
    step.after = followed(before);
    record.steps.push_back(step);
  }
  const std::string notes = Util::GetAppDataDirectory() + "Rewrites/";
  fs::create_directories(notes);
  TestSupport::WriteFile(notes + "Change-999999-0.txt", Util::JournalBytes(record));
  TestSupport::WriteFile(RoomPath("Alpha"), followed(alpha));

  ASSERT_TRUE(Rooms().GetRoom("Alpha")->SetTile(0, 0, 1));
  const CountedBoxes boxes;
  const int asked = CountedBoxes::Asked();
  ASSERT_EQ(Rooms().GetCurrentRoom(), Rooms().GetRoom("Alpha"));
  const std::string refused =
    "It was changed since it was read (another program or game saved it): could not write the "
    "file " +
    RoomPath("Alpha") + "; it was left as it is.";
  window.SaveRoom();
  EXPECT_EQ(CountedBoxes::Asked(), asked);
  EXPECT_EQ(ReadFile(RoomPath("Beta")), followed(beta));
  EXPECT_EQ(ReadFile(RoomPath("Alpha")), followed(alpha));
  EXPECT_FALSE(fs::exists(notes + "Change-999999-0.txt"));
  EXPECT_EQ(window.GetSaveFault().rfind(refused + "\nA change of data files did not finish (the "
                                                  "save of the archetype Crate; its process ended "
                                                  "part of the way): it is completed",
                                        0),
            0u)
    << window.GetSaveFault();

  window.SaveRoom();
  EXPECT_EQ(window.GetSaveFault(), refused);
  EXPECT_EQ(ReadFile(RoomPath("Alpha")), followed(alpha));
  EXPECT_EQ(Rooms().GetUnsavedRooms(), std::vector<const Room*>{Rooms().GetRoom("Alpha")});
  EXPECT_TRUE(
    TestSupport::UpdateWatcherUntil([] { return Rooms().GetRoom("Beta")->m_Difficulty == 7.0f; }));
  EXPECT_EQ(Rooms().GetRoom("Alpha")->GetRoomFloor().m_RoomVec[0][0], 1);
}

// Reproducer: the quit question's Save onto a read-only room file raised a
// box, whose Abort ended the game and lost every other unsaved edit.  The
// question says why the room could not be saved and stays open, asking
// nothing in a box; the other room is saved.
TEST_F(EditorFileSafety, TheQuitQuestionSaysWhyARoomCouldNotBeSaved)
{
  const EditorQuestion::CanAskScope canAsk(true);
  QuitQuestion& question = EditorSystem::Get().GetQuitQuestion();
  for (const char* name : {"Alpha", "Beta"})
    Rooms().GetRoom(name)->File().ChangedUnread();
  ::chmod(RoomPath("Alpha").c_str(), 0444);
  const std::string alpha = ReadFile(RoomPath("Alpha"));
  EXPECT_FALSE(question.MayQuit(true));
  const CountedBoxes boxes;
  const int asked = CountedBoxes::Asked();
  const std::string log = TestSupport::CaptureLog([&] { question.AnswerSave(); });
  ::chmod(RoomPath("Alpha").c_str(), 0644);

  EXPECT_EQ(CountedBoxes::Asked(), asked);
  EXPECT_TRUE(question.IsOpen());
  EXPECT_EQ(question.GetMessage(),
            "The room Alpha could not be saved.\nThe file is read-only: could not write the file " +
              RoomPath("Alpha") +
              "; it was left as it was before.\n"
              "Quit without saving them?");
  EXPECT_NE(log.find("[ERROR] Could not write the file " + RoomPath("Alpha")), std::string::npos)
    << log;
  EXPECT_EQ(ReadFile(RoomPath("Alpha")), alpha);
  EXPECT_EQ(Rooms().GetUnsavedRooms(), std::vector<const Room*>{Rooms().GetRoom("Alpha")});
  question.AnswerStay();
}
}

namespace EditorTest
{
// Reproducer: a refused "Rename" or "Delete" of the Archetype window was
// said under its last button ("Save"), below what the window shows where
// it first appears: after "Yes" the window looked as before, and only
// scrolling it down showed why, named in the log's order ("Could not write
// the file <path>: The file is read-only").  What each of its file actions
// refused is said over the "Name" field, in the room the tree lets go of,
// seen whole in the window's default place in a 1024 x 576 game window
// (scrolled to, when the window was scrolled down to reach the button),
// the why first; it stays while the person reads it and goes with the
// next action.
TEST_F(EditorFileSafety,
       EveryRefusalOfTheArchetypeWindowIsSeenWhereItOpensWhyFirstUntilTheNextAction)
{
  ImGuiIO& io = ImGui::GetIO();
  const ImVec2 display = io.DisplaySize;
  io.DisplaySize = ImVec2(1024.0f, 576.0f);
  // The Crate's Transform has a scale of its own, and Alpha's Crate states
  // its place: a save of the Crate without its Transform must rewrite Alpha.
  TestSupport::WriteFile(ArchetypePath("Crate"), "Transform\n{\n  Scale { 1 2 1 }\n}\n");
  Engine::ArchetypeManager::Get().ReloadArchetype(ArchetypePath("Crate"));
  StateAlphasCratePlace();
  ArchetypeEditor& window = Archetypes();
  drawArchetypes();
  const EditorLayout::Place place = EditorLayout::Archetype(1024.0f, 576.0f);
  ImGui::SetWindowPos("Archetype", ImVec2(place.x, place.y));
  ImGui::SetWindowSize("Archetype", ImVec2(place.width, place.height));
  drawArchetypes();
  ImGuiWindow* const shown = ImGui::FindWindowByName("Archetype");
  ASSERT_NE(shown, nullptr);
  const std::string room = TestSupport::GuiItem::ChildWindow("Archetype", "##NameFault");
  // The vertices the room of reasons drew in the last frame; none when it
  // was not drawn.
  const auto drawnInRoom = [&room] {
    const ImGuiWindow* reasons = ImGui::FindWindowByName(room.c_str());
    return reasons && reasons->Active ? TestSupport::GuiItem::DrawnVertices(room) : 0;
  };
  const auto press = [this](const char* button) {
    EXPECT_TRUE(TestSupport::GuiItem("Archetype", {button}).Click(drawArchetypes)) << button;
  };
  const auto pressAndAnswerYes = [&](const char* button) {
    press(button);
    ASSERT_TRUE(Dialog().IsRequested()) << button;
    Dialog().AnswerYes();
  };
  const auto typeName = [this](const char* name) {
    ASSERT_TRUE(TestSupport::GuiItem("Archetype", {"Name"}).Type(name, drawArchetypes));
  };
  const auto readOnlyFile = [](const std::string& path) {
    ::chmod(path.c_str(), 0444);
    return Obstacle(nullptr, [path](void*) { ::chmod(path.c_str(), 0644); });
  };
  const std::string readOnly = "The file is read-only: could not write the file ";
  const std::string leftAsItWas = "; it was left as it was before.";

  const struct
  {
    const char* action;
    std::function<Obstacle()> obstacle;
    std::function<void()> act;
    std::string said;
    // Pressed with the window scrolled to its end, as its button stands
    // below the default place's view.
    bool scrolledDown;
    // The window's height: its default place's, or one a person made
    // smaller.
    float height;
  } cases[] = {
    {"Rename", [&] { return readOnlyFile(RoomPath("Alpha")); },
     [&] {
       typeName("Box");
       pressAndAnswerYes("Rename");
     },
     readOnly + RoomPath("Alpha") + leftAsItWas + " No file was changed.", false, place.height},
    {"Delete", [] { return BlockBackups(); }, [&] { pressAndAnswerYes("Delete"); },
     "Not a directory: the file " + ArchetypePath("Crate") + " could not be backed up to " +
       Util::GetAppDataDirectory() + "Backup/; it is left as it is.",
     false, place.height},
    {"Upload to Archetype", [this] { return ReadOnly(Data() + "Archetypes"); },
     [&] {
       EditorSystem::Get().GetRoomEditor()->SetObjectIndex(0);
       ASSERT_EQ(EditorSystem::Get().GetObjectEditor()->GetObjectType(),
                 ObjectType::ObjectInstance);
       typeName("Stool");
       pressAndAnswerYes("Upload to Archetype");
     },
     "Permission denied (in its folder " + Data() + "Archetypes): could not write the file " +
       ArchetypePath("Stool") + leftAsItWas,
     false, place.height},
    {"Save", [&] { return readOnlyFile(RoomPath("Alpha")); },
     [&] {
       Engine::ArchetypeManager& archetypes = Engine::ArchetypeManager::Get();
       GameObject* crate = archetypes.GetArchetypeForEdit(archetypes.GetIdByName("Crate"));
       crate->RemoveComponent(crate->GetComponent<Transform>());
       press("Save");
     },
     readOnly + RoomPath("Alpha") + leftAsItWas +
       " The archetype Crate is not saved, nor any room that follows it.",
     true, place.height},
    {"New", [this] { return ReadOnly(Data() + "Archetypes"); },
     [&] {
       typeName("Stool");
       pressAndAnswerYes("New");
     },
     "Permission denied (in its folder " + Data() + "Archetypes): could not write the file " +
       ArchetypePath("Stool") + leftAsItWas,
     true, place.height},
    // The Crate still lacks its Transform: the Save writes its file first.
    {"Save, in a window made smaller", [&] { return readOnlyFile(ArchetypePath("Crate")); },
     [&] { press("Save"); },
     readOnly + ArchetypePath("Crate") + leftAsItWas +
       " The archetype Crate is not saved, nor any room that follows it.",
     true, 180.0f},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.action);
    ASSERT_NO_FATAL_FAILURE(PickArchetype(window, "Crate"));
    ImGui::SetWindowSize("Archetype", ImVec2(place.width, c.height));
    drawArchetypes();
    if (c.scrolledDown)
    {
      ImGui::SetScrollY(shown, shown->ScrollMax.y);
      drawArchetypes();
      ASSERT_GT(shown->Scroll.y, 0.0f);
    }
    const CountedBoxes boxes;
    const int asked = CountedBoxes::Asked();
    const auto before = TestSupport::FilesBelow(Data());
    {
      const Obstacle obstacle = c.obstacle();
      TestSupport::CaptureLog(c.act);
    }
    EXPECT_EQ(TestSupport::FilesBelow(Data()), before);
    EXPECT_EQ(CountedBoxes::Asked(), asked);
    // Said why first, and drawn whole over the "Name" field, within what
    // the window shows; it stays while frames go by.
    EXPECT_EQ(window.GetFileFault(), c.said);
    drawArchetypes();
    drawArchetypes();
    ImRect name;
    for (int frame = 0; frame < 5; ++frame)
    {
      ASSERT_TRUE(TestSupport::GuiItem("Archetype", {"Name"}).Find(drawArchetypes, name));
      const ImGuiWindow* reasons = ImGui::FindWindowByName(room.c_str());
      ASSERT_NE(reasons, nullptr);
      const ImRect said = reasons->Rect();
      EXPECT_TRUE(shown->InnerRect.Contains(said))
        << said.Min.y << " to " << said.Max.y << " not within " << shown->InnerRect.Min.y << " to "
        << shown->InnerRect.Max.y;
      EXPECT_LE(said.Max.y, name.Min.y);
      // Whole, in the room the tree lets go of and, for a reason longer
      // than that, the room below it that moves the field down.
      EXPECT_EQ(reasons->ScrollMax.y, 0.0f);
      EXPECT_EQ(drawnInRoom(), TestSupport::GuiItem::VerticesOfText(c.said));
      EXPECT_EQ(window.GetFileFault(), c.said);
    }
    // The next action ends it.
    press("Create Instance");
    drawArchetypes();
    EXPECT_EQ(window.GetFileFault(), "");
    EXPECT_EQ(drawnInRoom(), 0);
    ImGui::SetScrollY(shown, 0.0f);
    drawArchetypes();
  }
  io.DisplaySize = display;
}
}
