// The editor's windows: which are open after start-up and after the open
// operations (toggle, set, restore), what each operation remembers and when
// a window hears that it opens, the close box, forced sizes and the object
// list.
#include "EditorTestSupport.h"

#include "editor/ArchetypeEditor.h"
#include "editor/DebugWindow.h"
#include "editor/ParticleEditor.h"
#include "editor/RandomWindow.h"
#include "support/GuiContext.h"

#include <imgui_internal.h>

#include <vector>

namespace EditorTest
{
namespace
{
// A window that counts how often it was told it opens and it closed.
class CountingWindow : public EditorWindow
{
public:
  CountingWindow() : EditorWindow("Counting") {}
  void Draw() override { ++draws; }
  void OnOpen() override { ++opens; }
  void OnClose() override { ++closes; }
  int opens = 0;
  int closes = 0;
  int draws = 0;
};

class EditorWindows : public EditorFixture
{
protected:
  std::vector<EditorWindow*> All()
  {
    // The expected title lists below follow this order, and the layout test counts on the number
    // of entries. A window added here changes both.
    return {Editor().GetDebugWindow(),   Editor().GetArchetypeEditor(), Editor().GetRoomEditor(),
            Editor().GetObjectEditor(),  Editor().GetComponentWindow(), Editor().GetRandomWindow(),
            Editor().GetParticleEditor()};
  }
  std::vector<std::string> OpenTitles()
  {
    std::vector<std::string> open;
    for (EditorWindow* window : All())
      if (window->IsOpen())
        open.push_back(window->GetTitle());
    return open;
  }
};
}

TEST_F(EditorWindows, AfterStartUpNoneIsOpenAndRestoreBringsBackObjectRoomArchetypeAndRandom)
{
  EXPECT_TRUE(OpenTitles().empty());
  std::vector<std::string> titles;
  for (EditorWindow* window : All())
    titles.push_back(window->GetTitle());
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Debug Info", "Archetype", "Room Editor", "Object Editor",
                                      "Add Component", "Random", "Particle Editor"}));

  // No window was opened before this, so the four that appear are those whose remembered state is
  // "open" from the start.
  Editor().RestoreEditorWindows();
  EXPECT_EQ(OpenTitles(),
            (std::vector<std::string>{"Archetype", "Room Editor", "Object Editor", "Random"}));
  Frame();
  EXPECT_TRUE(WasDrawn("Room Editor"));
  EXPECT_TRUE(WasDrawn("Object Editor"));
  EXPECT_FALSE(WasDrawn("Debug Info"));

  // Hidden with the setters, which remember; restored again.
  EditorSystem::SetRoomEditorWindow(false);
  EditorSystem::SetObjectEditorWindow(false);
  // Each setter remembered the state before it, which was "open", so the restore that follows
  // brings both windows back.
  EXPECT_EQ(OpenTitles(), (std::vector<std::string>{"Archetype", "Random"}));
  Editor().RestoreEditorWindows();
  EXPECT_EQ(OpenTitles(),
            (std::vector<std::string>{"Archetype", "Room Editor", "Object Editor", "Random"}));
}

TEST_F(EditorWindows, OnlyAnOperationThatOpensAClosedWindowTellsItAndEachRemembersTheStateBefore)
{
  CountingWindow window;
  // The window starts closed, so this call opens it and remembers "closed". The repeated call
  // below replaces that with "open", although nothing else changes.
  window.Set(true);
  EXPECT_EQ(window.opens, 1);
  window.Set(true); // already open: not told again, remembers "open"
  EXPECT_EQ(window.opens, 1);
  EXPECT_TRUE(window.IsOpen());
  EXPECT_TRUE(window.IsRememberedOpen());

  window.Set(false);
  EXPECT_FALSE(window.IsOpen());
  EXPECT_TRUE(window.IsRememberedOpen());
  // The window is closed but remembers "open", so this counts as an opening and raises the count
  // to 2.
  window.Restore();
  EXPECT_TRUE(window.IsOpen());
  EXPECT_EQ(window.opens, 2);
  window.Restore(); // open already: nothing
  EXPECT_EQ(window.opens, 2);

  // Two toggles: back where it was, remembering the state between them.
  window.Toggle();
  EXPECT_FALSE(window.IsOpen());
  // The first toggle closed the window and remembered "open"; this one opens it, remembers
  // "closed" and makes the third opening.
  window.Toggle();
  EXPECT_TRUE(window.IsOpen());
  EXPECT_FALSE(window.IsRememberedOpen());
  EXPECT_EQ(window.opens, 3);

  // Restore takes back "closed" without a word to the window.
  window.Restore();
  EXPECT_FALSE(window.IsOpen());
  EXPECT_EQ(window.opens, 3);
}

TEST_F(EditorWindows, EveryWayOfClosingAnOpenWindowTellsItOnceAndAClosedOneIsNotTold)
{
  CountingWindow window;
  window.Set(false);
  window.Hide();
  // Setting a closed window to closed remembers "closed", so the restore has nothing to change and
  // the count stays at 0.
  window.Restore();
  EXPECT_EQ(window.closes, 0);

  const struct
  {
    const char* way;
    // The lambdas capture nothing and therefore convert to plain function pointers.
    void (*close)(CountingWindow&);
  } ways[] = {
    {"Set", [](CountingWindow& w) { w.Set(false); }},
    {"Toggle", [](CountingWindow& w) { w.Toggle(); }},
    {"Close", [](CountingWindow& w) { w.Close(); }},
    {"Hide", [](CountingWindow& w) { w.Hide(); }},
    {"Restore",
     [](CountingWindow& w) {
       // Stated outright, so that Restore closes the window whatever the opening before it left as
       // the remembered state.
       w.SetRememberedOpen(false);
       w.Restore();
     }},
  };
  for (const auto& entry : ways)
  {
    window.Set(true);
    // The counter runs on through all the ways, so each round compares with the count taken just
    // before its own close. After the first way it goes from 1 to 2, and so on.
    const int closes = window.closes;
    entry.close(window);
    EXPECT_FALSE(window.IsOpen()) << entry.way;
    EXPECT_EQ(window.closes, closes + 1) << entry.way;
    // Closed already: not told again.
    window.Set(false);
    window.Hide();
    EXPECT_EQ(window.closes, closes + 1) << entry.way;
  }
}

TEST_F(EditorWindows, TheScriptTogglesReachTheirWindowsAndTheObjectListOnlyFlips)
{
  const struct
  {
    void (*toggle)();
    const char* title;
  } cases[] = {
    {&EditorSystem::ToggleDebugWindow, "Debug Info"},
    {&EditorSystem::ToggleArchetypeWindow, "Archetype"},
    {&EditorSystem::ToggleRoomEditorWindow, "Room Editor"},
    {&EditorSystem::ToggleObjectEditorWindow, "Object Editor"},
    {&EditorSystem::ToggleRandomWindow, "Random"},
    {&EditorSystem::ToggleParticleWindow, "Particle Editor"},
  };
  for (const auto& entry : cases)
  {
    entry.toggle();
    // All windows are closed at the start of each round, so a list of exactly one title shows that
    // the toggle reached its own window and no other.
    EXPECT_EQ(OpenTitles(), std::vector<std::string>{entry.title});
    Frame();
    EXPECT_TRUE(WasDrawn(entry.title)) << entry.title;
    entry.toggle();
    EXPECT_TRUE(OpenTitles().empty()) << entry.title;
  }

  // The object list is not among the windows of All(), so its own flag and what was drawn are the
  // only evidence of it here. OpenTitles() stays empty throughout.
  EXPECT_FALSE(Editor().IsActiveObjectListShown());
  EditorSystem::ToggleActiveObjectList();
  Frame();
  EXPECT_TRUE(WasDrawn("Active Object List"));
  EditorSystem::ToggleActiveObjectList();
  Frame();
  EXPECT_FALSE(WasDrawn("Active Object List"));
  EXPECT_TRUE(OpenTitles().empty());
}

TEST_F(EditorWindows, TheCloseBoxClosesTheWindowFromTheNextFrameAndLeavesWhatItRemembered)
{
  EditorSystem::SetRoomEditorWindow(true);
  // ImGui ignores a position or size set by name for a window it does not know yet, so the window
  // has to be drawn once first.
  Frame();
  ImGui::SetWindowPos("Room Editor", ImVec2(100, 100));
  ImGui::SetWindowSize("Room Editor", ImVec2(300, 200));
  Frame();
  ASSERT_TRUE(WasDrawn("Room Editor"));

  // The close box sits at the right end of the title bar.
  const ImGuiStyle& style = ImGui::GetStyle();
  const float size = ImGui::GetFontSize();
  ImGuiIO& io = ImGui::GetIO();
  // With a padding of 4 by 3 and a font of 13 this is (389.5, 109.5), the middle of the box.
  io.MousePos = ImVec2(100 + 300 - style.FramePadding.x - size * 0.5f,
                       100 + style.FramePadding.y + size * 0.5f);
  Frame();
  io.MouseDown[0] = true;
  Frame();
  io.MouseDown[0] = false;
  Frame();
  EXPECT_FALSE(Rooms().IsOpen());
  // The setter that opened the closed window remembered "closed". Had the box closed it through a
  // setter or a toggle, "open" would be remembered now.
  EXPECT_FALSE(Rooms().IsRememberedOpen());
  // The window may still have been submitted in the frame that took the release, so one more frame
  // must pass before it counts as not drawn.
  Frame();
  EXPECT_FALSE(WasDrawn("Room Editor"));
}

TEST_F(EditorWindows, AddComponentOpensAt230By400WhateverSizeItHadAndFirstUsesIsItsOwn)
{
  // Before it was ever opened it has no size; the first opening forces one.
  AddComponent().Set(true);
  EXPECT_TRUE(AddComponent().HasPendingSize());
  Frame();
  // ImGui keeps the window object as long as its context lives, so this pointer stays good through
  // the closing and reopening below.
  ImGuiWindow* window = FindWindow("Add Component");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Size.x, 230.0f);
  EXPECT_EQ(window->Size.y, 400.0f);
  EXPECT_FALSE(AddComponent().HasPendingSize());

  // Stands for a person's resize while the window is open. The frame after it keeps 500, which
  // shows that the forced size applied once and not in every frame.
  ImGui::SetWindowSize("Add Component", ImVec2(500, 120));
  Frame();
  EXPECT_EQ(window->Size.x, 500.0f);
  AddComponent().Set(false);
  Frame();
  // A real opening, from closed to open, so 230 by 400 is forced again over the 500 by 120 the
  // window had.
  AddComponent().Set(true);
  Frame();
  EXPECT_EQ(window->Size.x, 230.0f);
  EXPECT_EQ(window->Size.y, 400.0f);

  // Opened again while open: nothing is forced.
  ImGui::SetWindowSize("Add Component", ImVec2(500, 120));
  AddComponent().Set(true);
  Frame();
  EXPECT_EQ(window->Size.x, 500.0f);
}

TEST_F(EditorWindows, OnFirstUseEveryWindowLiesInsideTheDisplayAndNoTitleBarIsCovered)
{
  // The contexts made in the loop take the place of the fixture's, which is made current again at
  // the end for the tear-down.
  ImGuiContext* fixtureGui = ImGui::GetCurrentContext();
  for (const ImVec2 display : {ImVec2(1024.0f, 576.0f), ImVec2(1280.0f, 800.0f)})
  {
    // A GUI that knows no layout yet (no "imgui.ini"), every window open.
    TestSupport::GuiContext gui;
    // Set before the first frame, since the first-use positions are worked out against the
    // display.
    ImGui::GetIO().DisplaySize = display;
    Editor().RestoreEditorWindows();
    for (EditorWindow* window : All())
      window->Set(true);
    EditorSystem::ToggleActiveObjectList();
    // ImGui fits a window to the content it measured in the frame before, so one frame is not
    // enough for the layout to settle.
    for (int frame = 0; frame < 3; ++frame)
      Frame();
    // The flag only counts from the next frame on. No frame runs before the checks, so the list
    // still stands among the active windows.
    EditorSystem::ToggleActiveObjectList();

    // The windows from the back to the front.
    std::vector<ImGuiWindow*> shown;
    for (ImGuiWindow* window : GImGui->Windows)
      if (window->Active && !(window->Flags & ImGuiWindowFlags_ChildWindow))
        shown.push_back(window);
    // Seven editor windows and the object list make eight. A widget drawn outside any window would
    // bring up ImGui's fallback window and make nine.
    ASSERT_EQ(shown.size(), All().size() + 1) << display.x;
    for (std::size_t i = 0; i < shown.size(); ++i)
    {
      const ImRect rect = shown[i]->Rect();
      EXPECT_TRUE(ImRect(ImVec2(0, 0), display).Contains(rect))
        << shown[i]->Name << " at " << display.x << " x " << display.y;
      EXPECT_FALSE(shown[i]->Collapsed) << shown[i]->Name;
      const ImRect title = shown[i]->TitleBarRect();
      // Only windows further to the front can cover this one, so the search starts after it.
      // Overlapping bodies are allowed; just the title bar must stay free to be grabbed.
      for (std::size_t j = i + 1; j < shown.size(); ++j)
        EXPECT_FALSE(shown[j]->Rect().Overlaps(title))
          << shown[j]->Name << " covers the title of " << shown[i]->Name << " at " << display.x;
    }
    // The editor is shared by both rounds, so its windows are closed before the next display size
    // gets its own fresh context.
    for (EditorWindow* window : All())
      window->Set(false);
  }
  ImGui::SetCurrentContext(fixtureGui);
}
}
