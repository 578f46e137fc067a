// The "Add Component" window over the Object Editor's object: which types it
// lists and why some cannot be added, the filter, the arrow keys, Enter and
// Escape, a click outside every window, and the Object Editor's button.
#include "EditorTestSupport.h"

#include "editor/DebugWindow.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "input/RawInput.h"
#include "support/GuiItems.h"

#include <algorithm>

namespace EditorTest
{
namespace
{
class AddComponentWindow : public EditorFixture
{
protected:
  void SetUp() override
  {
    EditorFixture::SetUp();
    m_Object.SetName("Crate");
    m_Object.AddComponent("Transform");
    Objects().SetCurrentObject(&m_Object, ObjectType::None);
    AddComponent().Set(true);
    // The filter takes the keyboard in the frame after its request.
    Frame();
    Frame();
  }

  const ComponentWindow::Entry* Find(const std::string& name) const
  {
    const auto& entries = AddComponent().GetEntries();
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&name](const auto& entry) { return entry.name == name; });
    return found == entries.end() ? nullptr : &*found;
  }

  // Types the characters into the focused filter, one frame.
  static void Type(const char* text)
  {
    ImGui::GetIO().AddInputCharactersUTF8(text);
    Frame();
  }

  GameObject m_Object;
};
}

TEST_F(AddComponentWindow, ItListsEveryTypeAndTellsWhyTransformAndAnimationCannotBeAdded)
{
  const std::vector<std::string>& names = Component::GetComponentNames();
  ASSERT_EQ(AddComponent().GetEntries().size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(AddComponent().GetEntries()[i].name, names[i]);

  ASSERT_NE(Find("Transform"), nullptr);
  EXPECT_FALSE(Find("Transform")->available);
  EXPECT_EQ(ComponentWindow::WhyNot(&m_Object, "Transform"),
            std::vector<std::string>{"This component has already been added!"});
  ASSERT_NE(Find("Animation"), nullptr);
  EXPECT_FALSE(Find("Animation")->available);
  const std::vector<std::string> why = ComponentWindow::WhyNot(&m_Object, "Animation");
  ASSERT_FALSE(why.empty());
  EXPECT_EQ(why.front(), "This component has dependencies:");
  EXPECT_NE(std::find(why.begin(), why.end(), "SkinnedMesh"), why.end());
  ASSERT_NE(Find("Camera"), nullptr);
  EXPECT_TRUE(Find("Camera")->available);

  // With no object shown every type can be added.
  EXPECT_TRUE(ComponentWindow::CanAdd(nullptr, "Transform"));
}

TEST_F(AddComponentWindow, TypingRebuildsTheListAtTheFirstEntryAndTheArrowsStopAtItsEnds)
{
  Tap(kDown);
  Tap(kDown);
  EXPECT_EQ(AddComponent().GetSelection(), 2);

  // The filter has the keyboard from the start.
  Type("Camera");
  EXPECT_STREQ(AddComponent().GetFilterText(), "Camera");
  EXPECT_EQ(AddComponent().GetSelection(), 0);
  const auto& entries = AddComponent().GetEntries();
  ASSERT_GE(entries.size(), 2u);
  for (const auto& entry : entries)
    EXPECT_NE(entry.name.find("Camera"), std::string::npos) << entry.name;

  const int last = static_cast<int>(entries.size()) - 1;
  for (int i = 0; i < last + 3; ++i)
    Tap(kDown);
  EXPECT_EQ(AddComponent().GetSelection(), last);
  // Down and Up in one frame: down when it can, else up.
  Frame({kDown, kUp});
  Frame({}, {kDown, kUp});
  EXPECT_EQ(AddComponent().GetSelection(), last - 1);
  Frame({kDown, kUp});
  Frame({}, {kDown, kUp});
  EXPECT_EQ(AddComponent().GetSelection(), last);
  for (int i = 0; i < last + 3; ++i)
    Tap(kUp);
  EXPECT_EQ(AddComponent().GetSelection(), 0);
}

TEST_F(AddComponentWindow, EnterAddsTheHighlightedTypeAndClosesButNotAnUnavailableOne)
{
  // The type named exactly is highlighted, though another listed before it
  // holds the name too; the object has one already.
  const std::size_t components = m_Object.GetComponents().size();
  Type("Transform");
  const auto& entries = AddComponent().GetEntries();
  const auto transform = std::find_if(entries.begin(), entries.end(),
                                      [](const auto& entry) { return entry.name == "Transform"; });
  ASSERT_NE(transform, entries.end());
  ASSERT_NE(transform, entries.begin());
  EXPECT_EQ(AddComponent().GetSelection(), transform - entries.begin());
  Tap(kEnter);
  EXPECT_TRUE(AddComponent().IsOpen());
  EXPECT_EQ(m_Object.GetComponents().size(), components);

  // Enter left the filter: opening again gives it the keyboard back.
  AddComponent().Set(false);
  AddComponent().Set(true);
  Frame();
  Frame();
  Type("Camera");
  ASSERT_EQ(AddComponent().GetEntries()[0].name, "Camera");
  Tap(kEnter);
  EXPECT_NE(m_Object.FindComponentByName("Camera"), nullptr);
  EXPECT_FALSE(AddComponent().IsOpen());
  EXPECT_TRUE(AddComponent().IsRememberedOpen());
}

TEST_F(AddComponentWindow, EnterAfterTypingAddsTheTypeOfThatNameElseTheFirstListed)
{
  // Typed into the filter for an object without components: what is
  // highlighted, and added by Enter.  An empty name stands for the first
  // entry of the filtered list.
  struct Case
  {
    const char* typed;
    const char* added;
  };
  const Case cases[] = {
    {"Transform", "Transform"},
    {"transform", "Transform"},
    {" Transform ", "Transform"},
    {"Transf", ""},
    {"ransform", ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.typed);
    GameObject object;
    Objects().SetCurrentObject(&object, ObjectType::None);
    AddComponent().Set(true);
    Frame();
    Frame();
    Type(c.typed);
    const auto& entries = AddComponent().GetEntries();
    ASSERT_GE(entries.size(), 2u);
    const std::string expected = *c.added ? c.added : entries.front().name;
    ASSERT_EQ(entries[static_cast<std::size_t>(AddComponent().GetSelection())].name, expected);
    Tap(kEnter);
    EXPECT_FALSE(AddComponent().IsOpen());
    ASSERT_EQ(object.GetComponents().size(), 1u);
    EXPECT_NE(object.FindComponentByName(expected), nullptr);
  }
  Objects().SetCurrentObject(&m_Object, ObjectType::None);
}

TEST_F(AddComponentWindow, EscapeOrAClickOutsideEveryWindowClosesWithoutAdding)
{
  const std::size_t components = m_Object.GetComponents().size();
  Tap(kEscape);
  EXPECT_FALSE(AddComponent().IsOpen());

  AddComponent().Set(true);
  Frame();
  // A click on the level, as the GUI sees it.
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(790, 590);
  Frame();
  io.MouseDown[0] = true;
  Frame();
  io.MouseDown[0] = false;
  Frame();
  EXPECT_FALSE(AddComponent().IsOpen());
  EXPECT_EQ(m_Object.GetComponents().size(), components);
}

TEST_F(AddComponentWindow, AButtonPressedInAnotherEditorWindowLeavesItOpen)
{
  Editor().GetDebugWindow()->Set(true);
  Frame();
  ImGui::SetWindowPos("Debug Info", ImVec2(0, 0));
  ImGui::SetWindowSize("Debug Info", ImVec2(300, 300));
  ImGui::SetWindowPos("Add Component", ImVec2(400, 0));
  Frame();
  ASSERT_TRUE(TestSupport::GuiItem("Debug Info", {"System Performance"}).Click([] { Frame(); }));
  EXPECT_TRUE(AddComponent().IsOpen());
}

TEST_F(AddComponentWindow, ShowingAnotherObjectClosesItAndReopeningStartsAfresh)
{
  Type("Cam");
  Tap(kDown);
  GameObject other;
  Objects().SetCurrentObject(&other, ObjectType::None);
  EXPECT_FALSE(AddComponent().IsOpen());
  EXPECT_TRUE(AddComponent().IsRememberedOpen());

  AddComponent().Set(true);
  EXPECT_STREQ(AddComponent().GetFilterText(), "");
  EXPECT_EQ(AddComponent().GetSelection(), 0);
  // For an empty object, Transform can be added.
  const auto& entries = AddComponent().GetEntries();
  const auto transform = std::find_if(entries.begin(), entries.end(),
                                      [](const auto& entry) { return entry.name == "Transform"; });
  ASSERT_NE(transform, entries.end());
  EXPECT_TRUE(transform->available);
}

TEST_F(AddComponentWindow, TheObjectEditorShowsTheTypeLineAloneWithoutAnObject)
{
  Objects().SetCurrentObject(nullptr, ObjectType::None);
  Objects().Set(true);
  Frame();
  Frame();
  EXPECT_TRUE(WasDrawn("Object Editor"));
  EXPECT_STREQ(ObjectEditor::TypeName(Objects().GetObjectType()), "None");
  EXPECT_STREQ(ObjectEditor::TypeName(ObjectType::Archetype), "Archetype");
  EXPECT_STREQ(ObjectEditor::TypeName(ObjectType::ObjectInstance), "Object Instance");
}
}
