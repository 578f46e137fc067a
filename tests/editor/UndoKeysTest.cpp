// Ctrl+Z and Ctrl+Y through the window's own messages after a component was
// removed with the mouse (Remove, then Yes): the keys of each press come as
// quick hands and typing tools send them, a frame boundary anywhere between
// them and Ctrl let go before or after the letter, and every press undoes or
// redoes the removal.
#include "EditorTestSupport.h"

#include "engine/GameObject.h"
#include "input/RawInput.h"
#include "input/Window.h"
#include "platform/InputInjection.h"
#include "platform/WindowMessages.h"
#include "rooms/Room.h"
#include "support/GuiItems.h"

#include <imgui_internal.h>

#include <cmath>
#include <string>
#include <vector>

namespace EditorTest
{
namespace
{
using TestSupport::GuiItem;

class QuickUndoKeys : public CatalogueFixture
{
protected:
  QuickUndoKeys() : CatalogueFixture(std::string(EMBERHOLLOW_TEST_DIR) + "/Workshop") {}

  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(CatalogueFixture::SetUp());
    m_Inject = StartWindowInput();
    ::Window::Get().MessageHandler(Platform::WM_ACTIVATE, Platform::WA_ACTIVE, 0);
    RawInput::Get().Reset();
    ImGui::GetIO().DisplaySize = ImVec2(1280.0f, 800.0f);
    Rooms().SetCurrentRoom("Entrance");
    EditorSystem::Get().RestoreEditorWindows();
    Frame();
  }
  void TearDown() override
  {
    EndWindowInput();
    RawInput::Get().ClearKeyStates();
    m_Inject.reset();
    EditorSystem::Get().GetObjectEditor()->SetCurrentObject(nullptr, ObjectType::None);
    CatalogueFixture::TearDown();
  }

  // One frame of the editor's state: the window's input step and messages,
  // the editor's windows, the editing of the room (as the editor's state
  // script calls it) and the end of the GUI frame.
  static void Frame()
  {
    ::Window::Get().Update(1.0f / 60.0f);
    EditorSystem::Get().Update(1.0f / 60.0f);
    RoomManager::UpdateCurrentRoom();
    ImGui::Render();
  }

  // A click at the middle of the item, through the window: the pointer
  // comes, then the button goes down and up.
  void Click(const GuiItem& item)
  {
    ImRect rect;
    ASSERT_TRUE(item.Find(Frame, rect));
    m_Inject->MouseMove(static_cast<int>(std::lround(rect.GetCenter().x)),
                        static_cast<int>(std::lround(rect.GetCenter().y)));
    Frame();
    m_Inject->MouseButtonDown(Platform::InputInjector::MouseButton::Left);
    Frame();
    m_Inject->MouseButtonUp(Platform::InputInjector::MouseButton::Left);
    Frame();
  }

  std::unique_ptr<Platform::InputInjector> m_Inject;
};

// The messages of one press of Ctrl and a letter, in their order; a frame
// ends at each "|".
struct Timing
{
  const char* name;
  const char* steps;
};
const Timing kTimings[] = {
  {"all in one frame", "CKkc"},
  {"all in one frame, Ctrl let go first", "CKck"},
  {"Ctrl a frame ahead", "C|Kkc"},
  {"Ctrl a frame ahead, let go first", "C|Kck"},
  {"Ctrl a frame ahead, let go with the letter's press", "C|Kc|k"},
  {"each in its own frame", "C|K|k|c"},
  {"each in its own frame, Ctrl let go first", "C|K|c|k"},
  {"both down together, up together a frame later", "CK|kc"},
  {"both down together, Ctrl up first a frame later", "CK|ck"},
};
}

TEST_F(QuickUndoKeys, EveryQuickCtrlZAndCtrlYAfterAComponentRemovalActs)
{
  GameObject* guard = Rooms().GetCurrentRoom()->GetGameObject(0);
  EditorSystem::Get().GetRoomEditor()->SetObjectIndex(0);
  Frame();
  const std::string panel = GuiItem::ChildWindow("Object Editor", "Object Viewer Sub");
  ASSERT_NO_FATAL_FAILURE(Click(GuiItem(panel, {"Mesh"})));
  ASSERT_NO_FATAL_FAILURE(Click(GuiItem(panel, {"Mesh", "Remove"})));
  ASSERT_TRUE(Dialog().IsOpen());
  ASSERT_NO_FATAL_FAILURE(Click(GuiItem(ConfirmationDialog::kTitle, {"DestructiveAction", "Yes"})));
  ASSERT_EQ(guard->FindComponentByName("Mesh"), nullptr);
  Frame();

  // Forty presses, Ctrl+Z and Ctrl+Y by turns, each timing in turn.
  const std::size_t timings = sizeof(kTimings) / sizeof(kTimings[0]);
  for (int press = 0; press < 40; ++press)
  {
    const bool undo = press % 2 == 0;
    const int letter = undo ? 'Z' : 'Y';
    const Timing& timing = kTimings[static_cast<std::size_t>(press / 2) % timings];
    for (const char* step = timing.steps; *step; ++step)
      switch (*step)
      {
      case 'C': m_Inject->KeyDown(Platform::VK_CONTROL); break;
      case 'c': m_Inject->KeyUp(Platform::VK_CONTROL); break;
      case 'K': m_Inject->KeyDown(letter); break;
      case 'k': m_Inject->KeyUp(letter); break;
      default: Frame(); break;
      }
    // Messages held back for later frames arrive; then a pause.
    for (int frame = 0; frame < 4; ++frame)
      Frame();
    EXPECT_EQ(guard->FindComponentByName("Mesh") != nullptr, undo)
      << "press " << press + 1 << ": Ctrl+" << static_cast<char>(letter) << ", " << timing.name;
    EXPECT_EQ(EditorSystem::Get().GetHistory().GetCursor(), undo ? -1 : 0) << "press " << press + 1;
  }
}
}
