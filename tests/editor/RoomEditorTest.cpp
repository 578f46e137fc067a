// The Room Editor window on a copy of the room tests' catalogue: deleting
// rooms (down to none), saving without a reload, the questions it asks and
// the names it refuses, actions that find their room gone when answered,
// the selection of a room object for the Object Editor, what typing into
// the settings fields stores, and the side buttons held to the largest grid.
#include "EditorTestSupport.h"

#include "core/NameRule.h"
#include "core/Utf8.h"
#include "editor/EditorLayout.h"
#include "editor/NoticeWindow.h"
#include "editor/RoomEditing.h"
#include "engine/ArchetypeManager.h"
#include "engine/ComponentPanel.h"
#include "engine/GameObject.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"
#include "support/EngineHelpers.h"
#include "support/GuiItems.h"
#include "support/ShapedWords.h"
#include "support/TestFiles.h"

#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

namespace EditorTest
{
namespace
{
using TestSupport::BackupsOf;

class RoomEditorWindow : public CatalogueFixture
{
protected:
  static RoomEditor& Window() { return *EditorSystem::Get().GetRoomEditor(); }
  static RoomEditorSettings& Settings() { return EditorSystem::Get().GetRoomEditing().Settings(); }
  // One frame with the Room Editor open.
  static void Draw() { DrawOpen(Window()); }
  std::vector<std::string> Names()
  {
    std::vector<const char*> names;
    Rooms().GetRoomNames(names);
    return std::vector<std::string>(names.begin(), names.end());
  }
  // The window placed and made large enough for its fields, as a user would.
  static void PlaceWindow()
  {
    ImGui::SetWindowPos("Room Editor", ImVec2(0, 0));
    ImGui::SetWindowSize("Room Editor", ImVec2(600, 590));
    Draw();
  }
  std::string Current()
  {
    return Rooms().GetCurrentRoom() ? Rooms().GetCurrentRoom()->GetName() : "(none)";
  }
  // Where the name field and the controls around it stand (the top of each).
  static std::vector<float> ControlRows()
  {
    std::vector<float> rows;
    for (const char* control : {"Rooms", "Name", "Load Room", "Rename", "New", "Play Level",
                                "Biomes", "Show Lines", "Translate", "Select"})
    {
      ImRect rect;
      EXPECT_TRUE(TestSupport::GuiItem("Room Editor", {control}).Find(Draw, rect)) << control;
      rows.push_back(rect.Min.y);
    }
    return rows;
  }
};
}

TEST_F(RoomEditorWindow, DeletingTheFirstRoomMakesTheSecondCurrentAndKeepsABackupOfTheFile)
{
  Draw();
  EXPECT_EQ(Window().GetRoomNameField(), "Alpha");
  Window().DeleteRoom();
  EXPECT_EQ(Dialog().GetMessage(), "Are you sure you want to delete the room Alpha?");
  EXPECT_TRUE(std::filesystem::exists(RoomPath("Alpha")));
  Dialog().AnswerYes();

  EXPECT_EQ(Current(), "Beta");
  EXPECT_EQ(Window().GetRoomNameField(), "Beta");
  EXPECT_EQ(Window().GetRoomIndex(), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Beta", "Gamma"}));
  EXPECT_FALSE(std::filesystem::exists(RoomPath("Alpha")));
  EXPECT_EQ(BackupsOf(RoomPath("Alpha")).size(), 1u);
  Draw();
}

TEST_F(RoomEditorWindow, WithTheLastRoomDeletedTheListIsEmptyAndNoRoomIsCurrent)
{
  for (int i = 0; i < 3; ++i)
  {
    Draw();
    Window().DeleteRoom();
    Dialog().AnswerYes();
    Draw();
  }
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(Rooms().GetCurrentRoom(), nullptr);
  EXPECT_EQ(Window().GetRoomNameField(), "");
  // Nothing is asked about a room that is not there.
  Window().DeleteRoom();
  Window().ReloadRoom();
  Window().SaveRoom();
  EXPECT_FALSE(Dialog().IsRequested());
  Draw();
}

TEST_F(RoomEditorWindow, AnAnswerForARoomThatWentMeanwhileChangesNothing)
{
  Window().ShowRoom("Delta", 0);
  Window().RenameRoom();
  ASSERT_TRUE(Dialog().IsOpen());
  Rooms().DeleteRoom("Alpha", true);
  Dialog().AnswerYes();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Beta", "Gamma"}));
  EXPECT_FALSE(std::filesystem::exists(Data() + "Rooms/Delta.txt"));
  Draw();

  Rooms().SetCurrentRoom("Beta");
  Window().DeleteRoom();
  Rooms().DeleteRoom("Beta", true);
  Dialog().AnswerYes();
  EXPECT_EQ(Names(), std::vector<std::string>{"Gamma"});
}

TEST_F(RoomEditorWindow, SavingWritesTheRoomAfterABackupAndCausesNoReload)
{
  // The room as the editor changes it.
  Room* room = RoomEditing::CurrentRoom();
  ASSERT_NE(room, nullptr);
  room->m_Difficulty = 7.25f;
  Window().SaveRoom();
  EXPECT_FALSE(Dialog().IsRequested());
  EXPECT_NE(TestSupport::ReadFile(RoomPath("Alpha")).find("7.25"), std::string::npos);
  EXPECT_EQ(BackupsOf(RoomPath("Alpha")).size(), 1u);

  // The watcher looks once a second: a reload would replace the room.
  ASSERT_TRUE(TestSupport::UpdateWatcherUntilCaughtUp());
  EXPECT_EQ(Rooms().GetCurrentRoom(), room);
}

TEST_F(RoomEditorWindow, SavingWithoutAChangeWritesNothingAndKeepsNoBackup)
{
  namespace fs = std::filesystem;
  const std::string path = RoomPath("Alpha");
  const std::string stored = TestSupport::ReadFile(path);
  const fs::file_time_type written = fs::last_write_time(path);
  Room* room = RoomEditing::CurrentRoom();
  ASSERT_NE(room, nullptr);
  Draw();
  Window().SaveRoom();
  // A change undone is no change either.
  room->m_Difficulty += 1.0f;
  room->m_Difficulty -= 1.0f;
  Window().SaveRoom();
  EXPECT_TRUE(BackupsOf(path).empty());
  EXPECT_EQ(fs::last_write_time(path), written);
  EXPECT_EQ(TestSupport::ReadFile(path), stored);

  // A file gone is written again.
  fs::remove(path);
  Window().SaveRoom();
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(RoomEditorWindow, TheQuestionsNameTheRoomsAndTheReloadOneHasNoQuestionMark)
{
  const struct
  {
    const char* field;
    void (RoomEditor::*press)();
    const char* asked; // empty: refused without a question
  } cases[] = {
    {"Alpha", &RoomEditor::ReloadRoom, "Are you sure you want to reload the room: Alpha"},
    {"Delta", &RoomEditor::RenameRoom, "Are you sure you want to rename the room Alpha to Delta?"},
    {"De lta", &RoomEditor::RenameRoom, ""},
    {"Delta", &RoomEditor::CopyRoom, "Are you sure you want to copy room Alpha and call it Delta?"},
    {"Alpha", &RoomEditor::CopyRoom, ""},
    {"De lta", &RoomEditor::CopyRoom, ""},
    {"De lta", &RoomEditor::NewRoom, ""},
    {"Beta", &RoomEditor::NewRoom, ""},
  };
  for (const auto& entry : cases)
  {
    Window().ShowRoom(entry.field, 0);
    (Window().*entry.press)();
    EXPECT_EQ(Dialog().IsRequested() ? Dialog().GetMessage() : "", entry.asked) << entry.field;
    Dialog().AnswerNo();
  }
}

// Reproducer: a new room's name was refused only when taken, and then
// without a word; a blank, a brace or a quote in it was written into a
// file.  Every refused name is now said in the window by New, Copy and
// Rename (under their buttons, which stay where they were), without a
// question, and nothing is written.
TEST_F(RoomEditorWindow, EveryRefusedRoomNameIsSaidInTheWindowWithoutAQuestion)
{
  PlaceWindow();
  std::vector<std::string> names = {" Delta", "Delta ", "De lta", "Ro}om", "{",
                                    "Ro\"om", "a/b",    "a\\b",   "x.y",   std::string(260, 'r'),
                                    "Beta"};
  for (const std::string& unshaped : TestSupport::UnshapedJoinersAndSelectors())
    names.push_back(unshaped);
  const auto files = [this] {
    std::vector<std::pair<std::string, std::string>> all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Data()))
      if (entry.is_regular_file())
        all.emplace_back(entry.path().string(), TestSupport::ReadFile(entry.path().string()));
    return all;
  };
  const auto before = files();
  const std::string log = TestSupport::CaptureLog([&] {
    for (const std::string& name : names)
    {
      SCOPED_TRACE(name);
      const std::string reason =
        name == "Beta" ? "A room of the name Beta already exists." : Util::NameRefusal(name);
      for (const char* button : {"Rename", "Copy", "New"})
      {
        SCOPED_TRACE(button);
        ASSERT_TRUE(TestSupport::GuiItem("Room Editor", {"Name"}).Type(name, Draw));
        ASSERT_EQ(Window().GetRoomNameField(), name);
        const std::vector<float> before = ControlRows();
        ASSERT_TRUE(TestSupport::GuiItem("Room Editor", {button}).Click(Draw));
        EXPECT_FALSE(Dialog().IsRequested());
        EXPECT_EQ(Window().GetNameFault(), reason);
        // The reason moves no control above it: "Play Level" and the tool
        // buttons moved down for a short one, and a click at Translate hit
        // "Show Lines".  Only a reason longer than its room's three lines
        // (one that quotes a long name, or names an invisible character and
        // why it is refused) grows the room, and the controls under it move
        // down together, by that growth.
        const std::vector<float> after = ControlRows();
        const std::size_t firstBelow = 5; // "Play Level"
        ASSERT_EQ(after.size(), before.size());
        const float growth = after[firstBelow] - before[firstBelow];
        for (std::size_t row = 0; row < after.size(); ++row)
          EXPECT_EQ(after[row], before[row] + (row < firstBelow ? 0.0f : growth)) << row;
        // (The reason of the button before stays while the field holds the
        // same name.)
        if (reason.size() < 90)
          EXPECT_EQ(growth, 0.0f);
        else
          EXPECT_GE(growth, 0.0f);
      }
    }
  });
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
  EXPECT_EQ(files(), before);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
}

// Reproducer: no room could be named by a word that a joiner or a variation
// selector shapes (the Persian word for a library, Devanagari and Sinhala
// conjuncts, a Japanese place name with an ideographic selector): New said
// it held an invisible character that would look like a name without it.
// Pasted into the Name field, each makes its room, which is written, listed
// and made current.
TEST_F(RoomEditorWindow, WordsShapedByAJoinerOrASelectorMakeTheirRooms)
{
  PlaceWindow();
  std::vector<std::string> expected = Names();
  // (The catalogue's rooms lack the archetypes of their walls, which each
  // new room reports.)
  TestSupport::CaptureLog([&] {
    for (const std::string& word : TestSupport::ShapedWords())
    {
      SCOPED_TRACE(Util::ShownText(word));
      ASSERT_TRUE(TestSupport::GuiItem("Room Editor", {"Name"}).PasteText(word, Draw));
      ASSERT_EQ(Window().GetRoomNameField(), word);
      ASSERT_TRUE(TestSupport::GuiItem("Room Editor", {"New"}).Click(Draw));
      ASSERT_TRUE(Dialog().IsRequested()) << Window().GetNameFault();
      EXPECT_EQ(Dialog().GetMessage(),
                "Are you sure you want to create a new room with the name " + word + "?");
      Dialog().AnswerYes();
      Draw();
      EXPECT_EQ(Window().GetNameFault(), "");
      EXPECT_EQ(Current(), word);
      EXPECT_TRUE(std::filesystem::exists(RoomPath(word)));
      expected.push_back(word);
    }
  });
  std::vector<std::string> listed = Names();
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
}

// Reproducer: a room "Arena##2" showed as "Arena" in the Room Editor's
// list, and a room "##" as an empty row that the editor opened on (the GUI
// takes what follows "##" for a hidden id).  Each shows as its whole text,
// in the list and closed on it: as many characters as a name of as many
// plain ones.
TEST_F(RoomEditorWindow, ARoomsNameShowsAsItsWholeTextInTheListAndClosedOnIt)
{
  PlaceWindow();
  ASSERT_TRUE(Rooms().NewRoom("##"));
  ASSERT_TRUE(Rooms().NewRoom("Arena##2"));
  const auto drawn = [this](const std::string& shown) {
    Window().ShowRoom(shown, static_cast<int>(Rooms().GetRoomIndex(shown)) - 1);
    Draw();
    Draw();
    return std::vector<int>{TestSupport::GuiItem::DrawnVertices("Room Editor"),
                            TestSupport::GuiItem("Room Editor", {"Rooms"}).OpenListVertices(Draw)};
  };
  const std::vector<int> odd = drawn("##");
  ASSERT_TRUE(Rooms().RenameRoom("##", "XX"));
  ASSERT_TRUE(Rooms().RenameRoom("Arena##2", "ArenaXX2"));
  EXPECT_EQ(drawn("XX"), odd);
}

TEST_F(RoomEditorWindow, ANewRoomBecomesCurrentAndTheReloadReadsTheFileAgain)
{
  Window().ShowRoom("Delta", 0);
  Window().NewRoom();
  Dialog().AnswerYes();
  EXPECT_EQ(Current(), "Delta");
  EXPECT_TRUE(std::filesystem::exists(RoomPath("Delta")));
  EXPECT_EQ(Window().GetRoomIndex(), 3);
  Draw();

  Room* before = Rooms().GetCurrentRoom();
  Window().ReloadRoom();
  Dialog().AnswerYes();
  EXPECT_NE(Rooms().GetCurrentRoom(), before);
  EXPECT_EQ(Current(), "Delta");
}

TEST_F(RoomEditorWindow, SelectingAnObjectShowsItAndAnIndexWithoutOneShowsNothing)
{
  ObjectEditor& objects = *EditorSystem::Get().GetObjectEditor();
  ComponentWindow& add = *EditorSystem::Get().GetComponentWindow();
  const Room* room = Rooms().GetCurrentRoom();
  ASSERT_NE(room, nullptr);
  ASSERT_FALSE(room->GetPrototypes().empty());

  add.Set(true);
  Window().SetObjectIndex(0);
  EXPECT_EQ(objects.GetCurrentObject(), room->GetPrototypes()[0]);
  EXPECT_EQ(objects.GetObjectType(), ObjectType::ObjectInstance);
  EXPECT_FALSE(add.IsOpen());

  Window().SetObjectIndex(static_cast<unsigned>(-1));
  EXPECT_EQ(Window().GetObjectIndex(), -1);
  EXPECT_EQ(objects.GetCurrentObject(), nullptr);
  EXPECT_EQ(objects.GetObjectType(), ObjectType::None);

  // Another room made current drops the shown object of the old one.
  Window().SetObjectIndex(0);
  Rooms().SetCurrentRoom("Beta");
  EXPECT_EQ(objects.GetCurrentObject(), nullptr);
}

TEST_F(RoomEditorWindow, TypedSettingsAreTruncatedAndKeptWithinTheirLimits)
{
  Room* room = Rooms().GetCurrentRoom();
  ASSERT_NE(room, nullptr);
  Draw();
  PlaceWindow();
  const struct
  {
    std::vector<TestSupport::GuiItem::Part> field;
    const char* typed;
    std::function<float()> stored;
    float expected;
  } cases[] = {
    {{"Pit Depth"}, "0", [room] { return room->m_PitDepth; }, 0.05f},
    {{"Pit Depth"}, "2.5", [room] { return room->m_PitDepth; }, 2.5f},
    {{"Add to Size"}, "-5", [] { return float(Settings().addToSize); }, 0.0f},
    {{"Add to Size"}, "2.9", [] { return float(Settings().addToSize); }, 2.0f},
    {{"BrushSize", "X"}, "0", [] { return float(Settings().brushSize.first); }, 1.0f},
    {{"BrushSize", "Y"}, "3.7", [] { return float(Settings().brushSize.second); }, 3.0f},
  };
  for (const auto& entry : cases)
  {
    const TestSupport::GuiItem field("Room Editor", entry.field);
    ASSERT_TRUE(field.Type(entry.typed, Draw)) << entry.typed;
    EXPECT_FLOAT_EQ(entry.stored(), entry.expected) << entry.typed;
  }
}

TEST_F(RoomEditorWindow, ASideButtonGrowsTheRoomByTheTypedAmountAsOneUndoableEdit)
{
  Room* room = Rooms().GetCurrentRoom();
  ASSERT_NE(room, nullptr);
  const auto floor = room->GetRoomFloor().m_RoomVec;
  EditorHistory& history = EditorSystem::Get().GetHistory();
  history.Clear();
  Draw();
  PlaceWindow();
  ASSERT_TRUE(TestSupport::GuiItem("Room Editor", {"Add to Size"}).Type("2", Draw));
  ASSERT_TRUE(TestSupport::GuiItem("Room Editor", {"Top"}).Click(Draw));
  ASSERT_EQ(room->GetRoomFloor().m_RoomVec.size(), floor.size() + 2);
  EXPECT_EQ(room->GetRoomFloor().m_RoomVec[0], std::vector<int>(floor[0].size(), 0));
  ASSERT_EQ(history.GetSize(), 1u);
  history.Undo();
  EXPECT_EQ(room->GetRoomFloor().m_RoomVec, floor);
}
}

namespace EditorTest
{
TEST_F(RoomEditorWindow, ASideButtonThatWouldPassTheLargestGridGrowsNothingAndSaysWhy)
{
  Room* room = Rooms().GetCurrentRoom();
  ASSERT_NE(room, nullptr);
  const int limit = static_cast<int>(RoomData::kMaxSide);
  const std::pair<int, int> size = room->GetFloorSize();
  EditorHistory& history = EditorSystem::Get().GetHistory();
  history.Clear();
  Draw();
  PlaceWindow();
  // One row more than the grid can take: nothing grows, nothing is recorded.
  const std::string tooMany = std::to_string(limit - size.second + 1);
  ASSERT_TRUE(TestSupport::GuiItem("Room Editor", {"Add to Size"}).Type(tooMany, Draw));
  std::string log = TestSupport::CaptureLog(
    [] { ASSERT_TRUE(TestSupport::GuiItem("Room Editor", {"Top"}).Click(Draw)); });
  EXPECT_EQ(room->GetFloorSize(), size);
  EXPECT_EQ(history.GetSize(), 0u);
  EXPECT_NE(log.find("[WARNING] Add to Size: the room \"Alpha\" is not grown by " + tooMany +
                     " rows: a room's grid holds at most " + std::to_string(limit) + " x " +
                     std::to_string(limit) + " cells, so it can take " +
                     std::to_string(limit - size.second) + " more rows."),
            std::string::npos)
    << log;

  // Exactly as many as it can take: the grid reaches the limit.
  ASSERT_TRUE(TestSupport::GuiItem("Room Editor", {"Add to Size"})
                .Type(std::to_string(limit - size.second), Draw));
  ASSERT_TRUE(TestSupport::GuiItem("Room Editor", {"Bottom"}).Click(Draw));
  EXPECT_EQ(room->GetFloorSize(), std::make_pair(size.first, limit));
  EXPECT_EQ(history.GetSize(), 1u);

  // From there a row is refused and a column still taken.
  ASSERT_TRUE(TestSupport::GuiItem("Room Editor", {"Add to Size"}).Type("1", Draw));
  log = TestSupport::CaptureLog([] {
    ASSERT_TRUE(TestSupport::GuiItem("Room Editor", {"Bottom"}).Click(Draw));
    ASSERT_TRUE(TestSupport::GuiItem("Room Editor", {"Left"}).Click(Draw));
  });
  EXPECT_EQ(room->GetFloorSize(), std::make_pair(size.first + 1, limit));
  EXPECT_EQ(history.GetSize(), 2u);
  EXPECT_NE(log.find("so it can take 0 more rows."), std::string::npos) << log;
}
}

namespace EditorTest
{
using TestSupport::GuiItem;

// Reproducer: the reasons under the Room Editor's buttons stood in a room
// of three lines: a read-only Save in the window as a person sizes it
// showed "Could not write the file <path>:" and not why.  The reason is
// drawn whole, wrapped to the window's width, in a room that grows with
// it, the why first and the file after.
TEST_F(RoomEditorWindow, AReasonUnderTheButtonsIsDrawnWhole)
{
  ImGuiIO& io = ImGui::GetIO();
  const ImVec2 display = io.DisplaySize;
  io.DisplaySize = ImVec2(1024.0f, 576.0f);
  Draw();
  ImGui::SetWindowPos("Room Editor", ImVec2(20, 6));
  ImGui::SetWindowSize("Room Editor", ImVec2(300, 564));
  Draw();
  const std::string room = GuiItem::ChildWindow("Room Editor", "##NameFault");
  const std::string path = RoomPath("Alpha");
  ::chmod(path.c_str(), 0444);
  Rooms().GetRoom("Alpha")->File().ChangedUnread();
  TestSupport::CaptureLog([] { Window().SaveRoom(); });
  ::chmod(path.c_str(), 0644);
  // The why first, the file after.
  const std::string said =
    "The file is read-only: could not write the file " + path + "; it was left as it was before.";
  EXPECT_EQ(Window().GetSaveFault(), said);
  Draw();
  Draw();
  const ImGuiWindow* child = ImGui::FindWindowByName(room.c_str());
  ASSERT_NE(child, nullptr);
  // Every character of the reason drawn, nothing cut.
  EXPECT_EQ(GuiItem::DrawnVertices(room), GuiItem::VerticesOfText(said)) << said;
  EXPECT_EQ(child->ScrollMax.y, 0.0f);
  io.DisplaySize = display;
}

// Reproducer: what the editor said about the current room (a file read
// again, an undo history that ended, what the start did to files cut
// short) stood under the Room Editor's buttons, in a room that grew with
// it: in the window's first place in a game's window of 1024 x 576 it
// pushed "Play Level", "Biomes" and the mode controls out of view, and
// it stayed there for as long as the room was current.  It is said in a
// notice window of its own beside the Room Editor, whole, wrapped to the
// notice's width (a notice taller than the display scrolls in it), and no
// control of the Room Editor moves.
TEST_F(RoomEditorWindow, ANoticeIsSaidWholeBesideTheWindowAndMovesNoControl)
{
  ImGuiIO& io = ImGui::GetIO();
  const ImVec2 display = io.DisplaySize;
  io.DisplaySize = ImVec2(1024.0f, 576.0f);
  Draw();
  const EditorLayout::Place first = EditorLayout::RoomEditor(1024.0f, 576.0f);
  ImGui::SetWindowPos("Room Editor", ImVec2(first.x, first.y));
  ImGui::SetWindowSize("Room Editor", ImVec2(first.width, first.height));
  Draw();
  const std::vector<float> rows = ControlRows();
  const ImGuiWindow* editor = ImGui::FindWindowByName("Room Editor");
  ASSERT_NE(editor, nullptr);
  // Where the window shows them before anything is said.
  ASSERT_LT(rows.back(), editor->InnerRect.Max.y);
  const std::string longPath =
    Data() + "Rooms/" + std::string(120, 'd') + "/" + std::string(120, 'e') + "/Alpha.txt";
  std::string forty;
  for (int line = 0; line < 40; ++line)
    forty += "Line " + std::to_string(line) + " of a notice that wraps in the window.\n";

  const struct
  {
    const char* what;
    std::string said;
    bool scrolls;
  } cases[] = {
    {"file read again",
     "An object of the room has a name that no archetype can have; it is kept as its file "
     "gives it.\nGu}ard (1 object, the first at line 5): The name holds \"}\", which a "
     "name may not hold.\n(The file " +
       longPath + " was read again.)",
     false},
    {"undo history",
     "The undo history of the room Alpha ended: its objects of Lantern, kept aside while "
     "that archetype was gone, entered its object list, where the history finds objects by "
     "their places.",
     false},
    {"longer than the display", forty + "Its last line.", true},
  };
  const EditorLayout::Place place = EditorLayout::Notice(1024.0f, 576.0f);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    Window().SayNotice(c.said);
    EXPECT_EQ(Window().GetNotice(), c.said);
    Draw();
    Draw();
    const ImGuiWindow* notice = ImGui::FindWindowByName(NoticeWindow::kTitle);
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(notice->Active);
    // In its place beside the Room Editor, as wide as the place, within
    // the display.
    EXPECT_NEAR(notice->Pos.x, place.x, 1.0f);
    EXPECT_NEAR(notice->Pos.y, place.y, 1.0f);
    EXPECT_NEAR(notice->Size.x, place.width, 1.0f);
    EXPECT_LE(notice->Pos.y + notice->Size.y, place.y + place.height);
    if (c.scrolls)
    {
      EXPECT_GT(notice->ScrollMax.y, 0.0f);
    }
    else
    {
      // Every line of it in view, nothing cut.
      EXPECT_EQ(notice->ScrollMax.y, 0.0f);
      EXPECT_GT(notice->Size.y, ImGui::GetTextLineHeight() * 3.0f);
    }
    EXPECT_EQ(ControlRows(), rows);
    // Closed, it is gone.
    Window().GetNoticeWindow().Close();
    Draw();
    EXPECT_EQ(Window().GetNotice(), "");
    EXPECT_FALSE(ImGui::FindWindowByName(NoticeWindow::kTitle)->Active);
  }
  io.DisplaySize = display;
}

// Reproducer: the notice of what the start did to files stayed after the
// editor was closed and opened again.  A notice is closed by its button
// and is gone for good once read: after it was shown, the Room Editor
// closed (its close box, the editor left) takes it away.  One not yet
// shown waits; a text said afterwards opens it again with that text
// alone.
TEST_F(RoomEditorWindow, ANoticeClosesForGoodOnceReadAndOpensAgainForWhatIsNew)
{
  const auto noticeShown = [] {
    const ImGuiWindow* notice = ImGui::FindWindowByName(NoticeWindow::kTitle);
    return notice && notice->Active && !notice->Hidden;
  };
  // The Room Editor closed before the notice was shown: it waits, unseen
  // while the window is closed, and shows once the window is open.
  Draw();
  Window().SayNotice("First.");
  EditorSystem::SetRoomEditorWindow(false);
  DrawOpen(*EditorSystem::Get().GetObjectEditor());
  EXPECT_FALSE(noticeShown());
  EXPECT_EQ(Window().GetNotice(), "First.");
  Draw();
  Draw();
  EXPECT_TRUE(noticeShown());

  // Read, then the editor left and entered again: gone.
  EditorSystem::Get().LeaveEditorState();
  EditorSystem::Get().ShowHiddenWindows();
  EXPECT_EQ(Window().GetNotice(), "");
  Draw();
  EXPECT_FALSE(noticeShown());

  // Something new: only that is said; its "Close" button ends it.
  Window().SayNotice("Second.");
  Draw();
  Draw();
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(Window().GetNotice(), "Second.");
  Window().SayNotice("Third.");
  EXPECT_EQ(Window().GetNotice(), "Second.\nThird.");
  EXPECT_TRUE(GuiItem(NoticeWindow::kTitle, {"Close"}).Click(Draw));
  EXPECT_EQ(Window().GetNotice(), "");
  Draw();
  EXPECT_FALSE(noticeShown());
}
}
