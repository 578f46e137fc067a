// Ctrl+Z and Ctrl+Y through the window's own messages after a component was
// removed with the mouse (Remove, then Yes): the keys of each press come as
// quick hands and typing tools send them, a frame boundary anywhere between
// them and Ctrl let go before or after the letter, and every press undoes or
// redoes the removal.  A component restored with the mouse (Restore, then
// Yes) is one step that Ctrl+Z and Ctrl+Y undo and redo, on a room object
// and on an archetype; a field's own value typed again is no step at all.
#include "EditorTestSupport.h"

#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "input/GuiInput.h"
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

  static void Frame() { WindowEditorFrame(); }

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

// The component panel of the Object Editor worked with the mouse and the
// keyboard through the window.
class PanelByWindow : public QuickUndoKeys
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(QuickUndoKeys::SetUp());
    // The fields' keys (Return, the arrows) in the test's fresh GUI.
    GuiInput::SetKeyMap();
  }

  const std::string m_Panel = GuiItem::ChildWindow("Object Editor", "Object Viewer Sub");

  // Frames enough for the messages held back to arrive.
  static void Settle()
  {
    for (int frame = 0; frame < 4; ++frame)
      Frame();
  }
  // Ctrl and the letter pressed and let go as a hand does.
  void CtrlPress(int letter)
  {
    m_Inject->KeyDown(Platform::VK_CONTROL);
    Frame();
    m_Inject->KeyDown(letter);
    Frame();
    m_Inject->KeyUp(letter);
    m_Inject->KeyUp(Platform::VK_CONTROL);
    Settle();
  }
  // A click on the item whose press and release fall within one frame.
  void QuickClick(const GuiItem& item)
  {
    ImRect rect;
    ASSERT_TRUE(item.Find(Frame, rect));
    m_Inject->MouseMove(static_cast<int>(std::lround(rect.GetCenter().x)),
                        static_cast<int>(std::lround(rect.GetCenter().y)));
    Frame();
    m_Inject->MouseButtonDown(Platform::InputInjector::MouseButton::Left);
    m_Inject->MouseButtonUp(Platform::InputInjector::MouseButton::Left);
    Settle();
  }
  // A click into the number field (at its left end), its whole text
  // selected (Ctrl+A), the text typed key by key and Return.
  void TypeInto(const GuiItem& field, const std::string& text)
  {
    ImRect rect;
    ASSERT_TRUE(field.Find(Frame, rect));
    m_Inject->MouseMove(static_cast<int>(std::lround(rect.Min.x + 4.0f)),
                        static_cast<int>(std::lround(rect.GetCenter().y)));
    Frame();
    m_Inject->MouseButtonDown(Platform::InputInjector::MouseButton::Left);
    Frame();
    m_Inject->MouseButtonUp(Platform::InputInjector::MouseButton::Left);
    Frame();
    m_Inject->KeyDown(Platform::VK_CONTROL);
    m_Inject->KeyPress('A');
    m_Inject->KeyUp(Platform::VK_CONTROL);
    Frame();
    for (const char character : text)
    {
      const int key = character == '.' ? Platform::VK_OEM_PERIOD : character;
      m_Inject->KeyDown(key);
      m_Inject->Text(std::string(1, character));
      m_Inject->KeyUp(key);
      Frame();
    }
    m_Inject->KeyPress(Platform::VK_RETURN);
    Settle();
  }
  // "Restore" of the component's panel, with a quick click, answered Yes.
  void Restore(const char* component)
  {
    ASSERT_NO_FATAL_FAILURE(QuickClick(GuiItem(m_Panel, {component, "Restore"})));
    ASSERT_TRUE(Dialog().IsOpen());
    ASSERT_NO_FATAL_FAILURE(
      Click(GuiItem(ConfirmationDialog::kTitle, {"DestructiveAction", "Yes"})));
  }

  // A Transform's values, the entries it states and its place in its
  // object's list.
  struct Shape
  {
    Math::Point3D position;
    Math::Vector3D scale;
    std::vector<std::string> stated;
    std::size_t place = 0;
  };
  static Shape ShapeOf(const GameObject& object)
  {
    const std::vector<Component*> list = object.GetComponents().ToVector();
    const Transform* transform = object.GetComponent<Transform>();
    EXPECT_NE(transform, nullptr);
    if (!transform)
      return {};
    return {
      transform->m_Position, transform->m_Scale, transform->GetStatedEntries(),
      static_cast<std::size_t>(std::find(list.begin(), list.end(), transform) - list.begin())};
  }
  static void ExpectShape(const GameObject& object, const Shape& expected, const char* when)
  {
    const Shape shape = ShapeOf(object);
    EXPECT_EQ(shape.position, expected.position) << when;
    EXPECT_EQ(shape.scale, expected.scale) << when;
    EXPECT_EQ(shape.stated, expected.stated) << when;
    EXPECT_EQ(shape.place, expected.place) << when;
  }

  // The Transform of the object shown, given the width typed, then
  // restored: one step each.  Ctrl+Z gives back the Transform as it was
  // before the restore (values, stated entries, place), Ctrl+Y restores it
  // again (`restored`); undone both, the object is as at the start.
  void RestoreUndoneAndRedone(const GameObject& shown, const Shape& restored)
  {
    EditorHistory& history = EditorSystem::Get().GetHistory();
    history.Clear();
    const Shape start = ShapeOf(shown);
    ASSERT_NO_FATAL_FAILURE(Click(GuiItem(m_Panel, {"Transform"})));
    ASSERT_NO_FATAL_FAILURE(
      TypeInto(GuiItem(m_Panel, {"Transform", "Transform", "Scale", 0}), "1.5"));
    ASSERT_EQ(history.GetSize(), 1u);
    const Shape edited = ShapeOf(shown);
    ASSERT_FLOAT_EQ(edited.scale.x, 1.5f);

    ASSERT_NO_FATAL_FAILURE(Restore("Transform"));
    ExpectShape(shown, restored, "restored");
    EXPECT_EQ(history.GetSize(), 2u);

    CtrlPress('Z');
    ExpectShape(shown, edited, "the restore undone");
    EXPECT_EQ(history.GetCursor(), 0);
    CtrlPress('Z');
    ExpectShape(shown, start, "both undone");
    CtrlPress('Y');
    ExpectShape(shown, edited, "the edit redone");
    CtrlPress('Y');
    ExpectShape(shown, restored, "the restore redone");
    EXPECT_EQ(history.GetCursor(), 1);
  }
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

// The Guard's Transform states its place (the room file gives it); restored,
// it takes the Transform of the Guard's archetype file, states nothing and
// comes last, and the undos leave the room with nothing to save.
TEST_F(PanelByWindow, RestoreOfARoomObjectsComponentIsOneStepUndoneAndRedone)
{
  GameObject* guard = Rooms().GetCurrentRoom()->GetGameObject(0);
  EditorSystem::Get().GetRoomEditor()->SetObjectIndex(0);
  Frame();
  ASSERT_EQ(EditorSystem::Get().GetObjectEditor()->GetCurrentObject(), guard);
  const Transform& file = *Engine::ArchetypeManager::Get()
                             .GetFileArchetype(guard->GetArchetype())
                             ->GetComponent<Transform>();
  const Shape restored{file.m_Position, file.m_Scale, {}, guard->GetComponents().size() - 1};
  ASSERT_NO_FATAL_FAILURE(RestoreUndoneAndRedone(*guard, restored));
  CtrlPress('Z');
  CtrlPress('Z');
  EXPECT_EQ(ShapeOf(*guard).stated, std::vector<std::string>{"Position"});
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
}

// Shown through "Go to Archetype", the Guard archetype's Transform restored
// takes the defaults.
TEST_F(PanelByWindow, RestoreOfAnArchetypesComponentIsOneStepUndoneAndRedone)
{
  EditorSystem::Get().GetRoomEditor()->SetObjectIndex(0);
  Frame();
  ASSERT_NO_FATAL_FAILURE(Click(GuiItem("Object Editor", {"Go to Archetype"})));
  const GameObject* archetype = EditorSystem::Get().GetObjectEditor()->GetCurrentObject();
  ASSERT_NE(archetype, nullptr);
  ASSERT_EQ(archetype, Engine::ArchetypeManager::Get().GetArchetype(archetype->GetArchetype()));
  const Transform defaults;
  const Shape restored{
    defaults.m_Position, defaults.m_Scale, {}, archetype->GetComponents().size() - 1};
  ASSERT_NO_FATAL_FAILURE(RestoreUndoneAndRedone(*archetype, restored));
}

// Select all, the same "1.2" typed again, Return: nothing changed, so the
// Guard states no more than before, no step is recorded and the room has
// nothing to save.
TEST_F(PanelByWindow, TypingAFieldsOwnValueAgainChangesNothing)
{
  GameObject* guard = Rooms().GetCurrentRoom()->GetGameObject(0);
  EditorSystem::Get().GetRoomEditor()->SetObjectIndex(0);
  Frame();
  EditorSystem::Get().GetHistory().Clear();
  ASSERT_NO_FATAL_FAILURE(Click(GuiItem(m_Panel, {"Transform"})));
  ASSERT_FLOAT_EQ(guard->GetComponent<Transform>()->m_Scale.x, 1.2f);
  ASSERT_NO_FATAL_FAILURE(
    TypeInto(GuiItem(m_Panel, {"Transform", "Transform", "Scale", 0}), "1.2"));
  EXPECT_FLOAT_EQ(guard->GetComponent<Transform>()->m_Scale.x, 1.2f);
  EXPECT_EQ(guard->GetComponent<Transform>()->GetStatedEntries(),
            std::vector<std::string>{"Position"});
  EXPECT_EQ(EditorSystem::Get().GetHistory().GetSize(), 0u);
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
}
}
