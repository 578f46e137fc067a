#pragma once
// Shared by the editor tests: a GUI context without a renderer, the editor's
// windows made afresh (all closed), the confirmation dialog idle and the
// keyboard up; frames that age the raw input, press keys, draw the editor
// and end the GUI frame as the renderer would.  The same over a copy of the
// room tests' catalogue for the windows that change files.
#include "core/ReportDialog.h"
#include "editor/ArchetypeEditor.h"
#include "editor/ComponentWindow.h"
#include "editor/ConfirmationDialog.h"
#include "editor/EditorSystem.h"
#include "editor/ObjectEditor.h"
#include "editor/QuitQuestion.h"
#include "editor/RoomEditor.h"
#include "engine/ComponentPanel.h"
#include "rooms/RoomManager.h"
#include "support/FixtureFolderTest.h"
#include "support/GuiContext.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <initializer_list>
#include <memory>
#include <string>

struct ImGuiWindow;
namespace Platform
{
class InputInjector;
}

namespace EditorTest
{
// Virtual-key codes the tests press.
constexpr int kEnter = 0x0D;
constexpr int kEscape = 0x1B;
constexpr int kUp = 0x26;
constexpr int kDown = 0x28;
constexpr int kMouseLeft = 256;

// The game's window (made the first time) as a test's input: what earlier
// tests left in its queue goes, and the injector returned feeds it as the
// platform does.  EndWindowInput lets go of what the test left.
std::unique_ptr<Platform::InputInjector> StartWindowInput();
void EndWindowInput();
// One frame of the editor's state through the game's window: the window's
// input step and messages, the editor's windows, the editing of the room (as
// the editor's state script calls it) and the end of the GUI frame; `dt`
// long.
void WindowEditorFrame(float dt = 1.0f / 60.0f);

// While one lives, every Abort / Retry / Ignore box that would be shown is
// counted (and answered as if none could be shown).
class CountedBoxes
{
public:
  CountedBoxes() { Core::SetReportDialog(&Count); }
  ~CountedBoxes() { Core::SetReportDialog(nullptr); }
  CountedBoxes(const CountedBoxes&) = delete;
  CountedBoxes& operator=(const CountedBoxes&) = delete;
  static int Asked() { return s_Asked; }

private:
  static Core::ReportAnswer Count(const std::string&, const std::string&,
                                  Core::ReportAnswer fallback)
  {
    ++s_Asked;
    return fallback;
  }
  static inline int s_Asked = 0;
};

// The editor over a fresh GUI context, its undo history empty.
class EditorFixture : public ::testing::Test
{
protected:
  void SetUp() override;
  void TearDown() override;

  // One engine frame: the keys age, `press` go down and `release` go up (as
  // the window's messages do), the editor draws and the GUI frame ends.
  static void Frame(std::initializer_list<int> press = {}, std::initializer_list<int> release = {});
  // A frame with the key down, then one with it up again.
  static void Tap(int key);
  // The GUI window of the title after the last frame; null when none.
  static ImGuiWindow* FindWindow(const std::string& title);
  // Whether the GUI window of the title was drawn in the last frame.
  static bool WasDrawn(const std::string& title);
  // A click, over three frames, on the close box of a window standing at
  // `pos` with the width `width`: the box sits at the right end of the title bar.
  static void ClickCloseBox(const ImVec2& pos, float width);

  static EditorSystem& Editor() { return EditorSystem::Get(); }
  static ComponentWindow& AddComponent() { return *Editor().GetComponentWindow(); }
  static ObjectEditor& Objects() { return *Editor().GetObjectEditor(); }
  static RoomEditor& Rooms() { return *Editor().GetRoomEditor(); }

private:
  std::unique_ptr<TestSupport::GuiContext> m_Gui;
  // The component panel's hooks as they were before the test.
  Engine::ComponentPanelHooks m_PanelHooks;
};

// The catalogue of the room tests (rooms Alpha, Beta, Gamma; archetypes
// Barrel, Crate, Torch; Alpha holds a Crate, Beta a Torch) in a fresh folder,
// its archetypes loaded and read by a fresh room manager, with the editor and
// its hooks over a fresh GUI context.  The level's objects go after a test.
class CatalogueFixture : public TestSupport::FixtureFolderTest
{
protected:
  // The fixture folder, the room tests' catalogue when none is named.
  explicit CatalogueFixture(const std::string& fixture = std::string());
  void SetUp() override;
  void TearDown() override;

  std::string RoomPath(const std::string& name) const { return Data() + "Rooms/" + name + ".txt"; }
  std::string ArchetypePath(const std::string& name) const
  {
    return Data() + "Archetypes/" + name + ".txt";
  }
  static RoomManager& Rooms() { return RoomManager::Get(); }
  static ConfirmationDialog& Dialog() { return ConfirmationDialog::Get(); }
  // Alpha's Crate states the place its archetype gives it (0 0 0), so that
  // a new place in the archetype changes Alpha's file; Alpha is read again.
  // The file's new text.
  std::string StateAlphasCratePlace() const;
  // Picks the archetype in the Archetype window's tree, as a person does.
  static void PickArchetype(ArchetypeEditor& window, const std::string& name);
  // One frame of the editor with the window open.
  static void DrawOpen(EditorWindow& window);

private:
  std::unique_ptr<TestSupport::GuiContext> m_Gui;
  Engine::ComponentPanelHooks m_PanelHooks;
};
}
