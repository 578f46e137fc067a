// The editor's windows where a layout from another display puts them: a
// layout left by a larger monitor opens with every title bar inside the
// game's window (each window the editor places where it first appears), a
// change of the window's size (full screen entered and left) takes the
// windows with it and brings back any it left outside, and what is saved
// is what is shown.
#include "EditorTestSupport.h"

#include "core/Files.h"
#include "editor/DebugWindow.h"
#include "editor/EditorGui.h"
#include "editor/EditorLayout.h"
#include "input/Window.h"
#include "platform/WindowMessages.h"
#include "rooms/Room.h"
#include "support/TestFiles.h"

#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace EditorTest
{
namespace
{
// The editor's windows, each with the place a 2560 x 1440 monitor left it
// at in the layout file.
const std::vector<std::string> kEditorWindows = {
  "Debug Info", "Archetype",       "Room Editor",        "Object Editor", "Add Component",
  "Random",     "Particle Editor", "Active Object List", "Are you sure?"};

class LayoutFromAnotherDisplay : public CatalogueFixture
{
protected:
  LayoutFromAnotherDisplay() : CatalogueFixture(std::string(EMBERHOLLOW_TEST_DIR) + "/Workshop") {}

  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(CatalogueFixture::SetUp());
    std::string layout;
    for (const std::string& title : kEditorWindows)
      layout += "[Window][" + title + "]\nPos=2400,1300\nSize=420,380\nCollapsed=0\n\n";
    TestSupport::WriteFile(LayoutFile(), layout);
    // The program's own GUI, in place of the fixture's, with the game's
    // window of 1024 x 576.
    m_FixtureGui = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(nullptr);
    m_WindowWidth = ::Window::Get().GetWidth();
    m_WindowHeight = ::Window::Get().GetHeight();
    Resize(1024, 576);
    EditorGui::InitImGui(1024, 576, 1.0f / 60.0f, 0.0f);
    Rooms().SetCurrentRoom("Entrance");
  }
  void TearDown() override
  {
    EditorGui::Shutdown();
    ImGui::SetCurrentContext(m_FixtureGui);
    if (m_WindowWidth > 0 && m_WindowHeight > 0)
      Resize(m_WindowWidth, m_WindowHeight);
    if (EditorSystem::Get().IsActiveObjectListShown())
      EditorSystem::ToggleActiveObjectList();
    EditorSystem::Get().GetObjectEditor()->SetCurrentObject(nullptr, ObjectType::None);
    std::filesystem::remove(LayoutFile());
    CatalogueFixture::TearDown();
  }

  static std::string LayoutFile() { return Util::GetAppDataDirectory() + "imgui.ini"; }
  // The game's window takes the size, as its window message tells it.
  static void Resize(int width, int height)
  {
    ::Window::Get().MessageHandler(Platform::WM_SIZE, Platform::SIZE_RESTORED,
                                   Platform::MakePointParam(width, height));
  }
  static void Draw()
  {
    EditorSystem::Get().Update(1.0f / 60.0f);
    ImGui::Render();
  }
  // Every editor window open, as the editor's own operations open them.
  static void OpenAll()
  {
    EditorSystem& editor = EditorSystem::Get();
    editor.RestoreEditorWindows();
    editor.GetDebugWindow()->Set(true);
    EditorSystem::SetParticleEditor(true);
    if (!editor.IsActiveObjectListShown())
      EditorSystem::ToggleActiveObjectList();
    editor.GetComponentWindow()->Set(true);
    ConfirmationDialog::Get().Request("Remove it?", [] {});
    for (int frame = 0; frame < 3; ++frame)
      Draw();
  }
  // The windows drawn in the last frame whose title bars are not wholly
  // inside the display.
  static std::vector<std::string> TitleBarsOutside()
  {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    std::vector<std::string> outside;
    for (const std::string& title : kEditorWindows)
    {
      const ImGuiWindow* window = ImGui::FindWindowByName(title.c_str());
      if (!window || !window->Active)
        outside.push_back(title + " (not shown)");
      else if (!ImRect(ImVec2(0.0f, 0.0f), display).Contains(window->TitleBarRect()))
        outside.push_back(title + " at " + std::to_string(window->Pos.x) + "," +
                          std::to_string(window->Pos.y));
    }
    return outside;
  }
  // The editor's windows (not the question) whose title bars a window in
  // front of them covers.
  static std::vector<std::string> TitleBarsCovered()
  {
    std::vector<const ImGuiWindow*> shown;
    for (const ImGuiWindow* window : GImGui->Windows)
      if (window->Active && !(window->Flags & ImGuiWindowFlags_ChildWindow) &&
          std::string(window->Name) != "Are you sure?")
        shown.push_back(window);
    std::vector<std::string> covered;
    for (std::size_t i = 0; i < shown.size(); ++i)
      for (std::size_t j = i + 1; j < shown.size(); ++j)
        if (shown[j]->Rect().Overlaps(shown[i]->TitleBarRect()))
          covered.push_back(std::string(shown[i]->Name) + " by " + shown[j]->Name);
    return covered;
  }
  // Each window's rectangle as the layout file keeps it.
  static std::map<std::string, ImRect> SavedPlaces(const std::string& layout)
  {
    std::map<std::string, ImRect> places;
    std::istringstream lines(layout);
    std::string line;
    std::string title;
    while (std::getline(lines, line))
    {
      if (line.rfind("[Window][", 0) == 0)
        title = line.substr(9, line.size() - 10);
      float x = 0.0f;
      float y = 0.0f;
      if (std::sscanf(line.c_str(), "Pos=%f,%f", &x, &y) == 2)
        places[title].Min = ImVec2(x, y);
      if (std::sscanf(line.c_str(), "Size=%f,%f", &x, &y) == 2)
        places[title].Max = ImVec2(places[title].Min.x + x, places[title].Min.y + y);
    }
    return places;
  }

private:
  ImGuiContext* m_FixtureGui = nullptr;
  int m_WindowWidth = 0;
  int m_WindowHeight = 0;
};
}

TEST_F(LayoutFromAnotherDisplay, ALargerMonitorsLayoutOpensWithEveryTitleBarInTheGamesWindow)
{
  // Before a window is shown, the layout already keeps them all inside.
  Draw();
  const float titleHeight = ImGui::GetFrameHeight();
  EditorGui::Shutdown();
  const std::map<std::string, ImRect> before = SavedPlaces(TestSupport::ReadFile(LayoutFile()));
  for (const std::string& title : kEditorWindows)
  {
    ASSERT_EQ(before.count(title), 1u) << title;
    const ImRect& place = before.at(title);
    EXPECT_GE(place.Min.x, 0.0f) << title;
    EXPECT_GE(place.Min.y, 0.0f) << title;
    EXPECT_LE(place.Max.x, 1024.0f) << title;
    EXPECT_LE(place.Min.y, 576.0f - titleHeight) << title;
  }
  EditorGui::InitImGui(1024, 576, 1.0f / 60.0f, 0.0f);

  // Each window the editor places opens where it first appears, so no
  // title bar lies under another window.
  OpenAll();
  EXPECT_EQ(TitleBarsOutside(), std::vector<std::string>());
  EXPECT_EQ(TitleBarsCovered(), std::vector<std::string>());

  // What is shown is what the next run finds, on any display.
  std::map<std::string, ImVec2> shown;
  for (const std::string& title : kEditorWindows)
    shown[title] = ImGui::FindWindowByName(title.c_str())->Pos;
  EditorGui::Shutdown();
  const std::map<std::string, ImRect> saved = SavedPlaces(TestSupport::ReadFile(LayoutFile()));
  for (const std::string& title : kEditorWindows)
  {
    ASSERT_EQ(saved.count(title), 1u) << title;
    EXPECT_EQ(saved.at(title).Min.x, shown[title].x) << title;
    EXPECT_EQ(saved.at(title).Min.y, shown[title].y) << title;
  }
  Resize(2560, 1440);
  EditorGui::InitImGui(2560, 1440, 1.0f / 60.0f, 0.0f);
  OpenAll();
  for (const std::string& title : kEditorWindows)
  {
    EXPECT_EQ(ImGui::FindWindowByName(title.c_str())->Pos.x, shown[title].x) << title;
    EXPECT_EQ(ImGui::FindWindowByName(title.c_str())->Pos.y, shown[title].y) << title;
  }
}

// Reproducer: in full screen (Alt+Enter) the editor's windows kept their
// places of the 1024 x 576 window, with empty bands right and below.  A
// change of the window's size takes them with it: each window where the
// editor first placed it goes to its first place for the new size, one a
// person moved keeps its place in proportion, and leaving full screen
// brings every one back; a window closed meanwhile follows too.
TEST_F(LayoutFromAnotherDisplay, AChangeOfTheWindowsSizeTakesTheWindowsWithIt)
{
  const std::map<std::string, EditorLayout::Placement> placed = {
    {"Debug Info", &EditorLayout::DebugInfo},
    {"Archetype", &EditorLayout::Archetype},
    {"Room Editor", &EditorLayout::RoomEditor},
    {"Object Editor", &EditorLayout::ObjectEditor},
    {"Random", &EditorLayout::Random},
    {"Particle Editor", &EditorLayout::ParticleEditor},
    {"Active Object List", &EditorLayout::ActiveObjectList}};
  const auto rectOf = [](const std::string& title) {
    const ImGuiWindow* window = ImGui::FindWindowByName(title.c_str());
    return window ? ImRect(window->Pos.x, window->Pos.y, window->Pos.x + window->SizeFull.x,
                           window->Pos.y + window->SizeFull.y)
                  : ImRect();
  };
  // The windows the editor placed stand at their first places for the
  // size, each with its size.
  const auto expectFirstPlaces = [&](float width, float height) {
    for (const auto& [title, placement] : placed)
    {
      const EditorLayout::Place first = placement(width, height);
      const ImRect rect = rectOf(title);
      EXPECT_NEAR(rect.Min.x, first.x, 1.0f) << title << " in " << width;
      EXPECT_NEAR(rect.Min.y, first.y, 1.0f) << title << " in " << width;
      EXPECT_NEAR(rect.GetWidth(), first.width, 1.0f) << title << " in " << width;
      EXPECT_NEAR(rect.GetHeight(), first.height, 1.0f) << title << " in " << width;
    }
  };
  OpenAll();
  expectFirstPlaces(1024.0f, 576.0f);
  // A person moves the Archetype window (it keeps its size).
  ImGui::SetWindowPos("Archetype", ImVec2(300.0f, 200.0f));
  Draw();
  const ImRect moved = rectOf("Archetype");
  std::map<std::string, EditorLayout::Placement> others = placed;
  others.erase("Archetype");

  // Full screen: the windows fill it as they filled the window.
  Resize(1920, 1080);
  Draw();
  Draw();
  for (const auto& [title, placement] : others)
  {
    const EditorLayout::Place first = placement(1920.0f, 1080.0f);
    const ImRect rect = rectOf(title);
    EXPECT_NEAR(rect.Min.x, first.x, 1.0f) << title;
    EXPECT_NEAR(rect.Max.y, first.y + first.height, 1.0f) << title;
  }
  const ImRect scaled = rectOf("Archetype");
  EXPECT_NEAR(scaled.Min.x, moved.Min.x * 1920.0f / 1024.0f, 1.0f);
  EXPECT_NEAR(scaled.Min.y, moved.Min.y * 1080.0f / 576.0f, 1.0f);
  EXPECT_NEAR(scaled.GetWidth(), moved.GetWidth() * 1920.0f / 1024.0f, 1.0f);
  EXPECT_NEAR(scaled.GetHeight(), moved.GetHeight() * 1080.0f / 576.0f, 1.0f);
  EXPECT_EQ(TitleBarsOutside(), std::vector<std::string>());

  // The Room Editor closed in full screen, then full screen left: every
  // window is back where it was, the closed one too when it opens again.
  EditorSystem::SetRoomEditorWindow(false);
  Draw();
  Resize(1024, 576);
  Draw();
  EditorSystem::SetRoomEditorWindow(true);
  Draw();
  Draw();
  for (const auto& [title, placement] : others)
  {
    const EditorLayout::Place first = placement(1024.0f, 576.0f);
    const ImRect rect = rectOf(title);
    EXPECT_NEAR(rect.Min.x, first.x, 1.0f) << title;
    EXPECT_NEAR(rect.Min.y, first.y, 1.0f) << title;
    EXPECT_NEAR(rect.GetWidth(), first.width, 1.0f) << title;
    EXPECT_NEAR(rect.GetHeight(), first.height, 1.0f) << title;
  }
  const ImRect back = rectOf("Archetype");
  EXPECT_NEAR(back.Min.x, moved.Min.x, 1.0f);
  EXPECT_NEAR(back.Min.y, moved.Min.y, 1.0f);
  EXPECT_NEAR(back.GetWidth(), moved.GetWidth(), 1.0f);
  EXPECT_NEAR(back.GetHeight(), moved.GetHeight(), 1.0f);
  EXPECT_EQ(TitleBarsOutside(), std::vector<std::string>());
}

// Kept in proportion, a title bar at the bottom edge of the full screen
// would stand partly below a smaller window (the bar keeps its height):
// it is moved into view.
TEST_F(LayoutFromAnotherDisplay, ATitleBarAtTheBottomEdgeStaysInViewWhenTheWindowShrinks)
{
  Resize(1920, 1080);
  OpenAll();
  ImGui::SetWindowPos("Room Editor", ImVec2(1400.0f, 1080.0f - ImGui::GetFrameHeight()));
  Draw();
  ASSERT_EQ(TitleBarsOutside(), std::vector<std::string>());
  Resize(1024, 576);
  Draw();
  EXPECT_EQ(TitleBarsOutside(), std::vector<std::string>());
}
}
