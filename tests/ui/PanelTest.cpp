// Panels creating their children from archetypes: vertical stacking at
// Initialize and at the first update, hidden children, sorting, search,
// disabling, unknown archetype names and copies of a live panel.
#include "UiTestSupport.h"

#include "engine/ArchetypeManager.h"
#include "engine/SpaceManager.h"
#include "graphics/GraphicsSpace.h"
#include "ui/Panel.h"
#include "ui/PivotTransform.h"
#include "ui/Sprite.h"
#include "ui/Text.h"

#include <string>
#include <vector>

namespace
{
using namespace UiTest;

// An archetype of the name: a PivotTransform of the height at local y, a
// Sprite and a Text.
void EnsureChildArchetype(const std::string& name, float y, float height)
{
  // Every test of the fixture calls this again from SetUp, so a name that is already registered is
  // left alone. A second call with the same name but another y or height therefore changes
  // nothing; a new size needs a new name.
  if (Engine::ArchetypeManager::Find(name) != 0)
    return;
  auto archetype = std::make_unique<GameObject>();
  archetype->SetName(name);
  auto transform = std::make_unique<PivotTransform>();
  transform->m_position = Math::Point2D(10, y);
  // The height is what the stacking tests add up; the width of 100 plays no part in their expected
  // numbers.
  transform->m_scale = Math::Vector2D(100, height);
  archetype->AddComponentUninitialized(std::move(transform));
  archetype->AddComponentUninitialized(std::make_unique<Sprite>());
  archetype->AddComponentUninitialized(std::make_unique<Text>());
  Engine::ArchetypeManager::Get().AddArchetype(std::move(archetype));
}

// Supplies panels whose children are 20, 40 and 30 high and all start at local y 5, so any other y
// read back comes from the panel's layout. The tallest child is meant to stand in the middle:
// there, stacking by the tallest height and packing by each child's own height give different
// numbers.
class Panels : public TestSupport::HudTest
{
protected:
  void SetUp() override
  {
    HudTest::SetUp();
    EnsureChildArchetype("PanelChild20", 5, 20);
    EnsureChildArchetype("PanelChild40", 5, 40);
    EnsureChildArchetype("PanelChild30", 5, 30);
  }

  // A panel at (50, 60) of 300 x 400 with the children of the names.
  // The reports of its Initialize go to `reports` when given.
  Panel* MakePanel(const std::vector<std::string>& names, float offset, bool disabled = false,
                   std::string* reports = nullptr)
  {
    // The object is put together completely before AddToHud, because the panel's Initialize reads
    // the names, the offset and the disabled state that are set here.
    auto object = std::make_unique<GameObject>();
    object->SetName("Menu");
    auto transform = std::make_unique<PivotTransform>();
    transform->m_position = Math::Point2D(50, 60);
    transform->m_scale = Math::Vector2D(300, 400);
    object->AddComponentUninitialized(std::move(transform));
    auto panel = std::make_unique<Panel>();
    panel->m_Objects = names;
    panel->m_offset = offset;
    panel->SetDisabled(disabled);
    object->AddComponentUninitialized(std::move(panel));
    // The object has been moved into the HUD, so the result is a plain pointer that must not be
    // used after the panel's object is destroyed and collected.
    return AddToHud(std::move(object), reports)->GetComponent<Panel>();
  }

  GameObject* ChildAt(const Panel& panel, size_t index) const
  {
    // An index past the last child throws from at(), which fails the test instead of reading past
    // the end of the list.
    return hud->GetGameObject(panel.GetChildIds().at(index));
  }

  std::vector<float> LocalYs(const Panel& panel) const
  {
    // The values come in the order of the child list, not sorted by y, so a test can tell which
    // child got which place. Every child must have a PivotTransform, as the loop uses it
    // unchecked.
    std::vector<float> ys;
    for (unsigned id : panel.GetChildIds())
      ys.push_back(hud->GetGameObject(id)->GetComponent<PivotTransform>()->GetLocalPosition().y);
    return ys;
  }

  // One frame of the graphics space's panel list.
  void UpdatePanels() { UpdateWidgets(Graphics::WidgetList::Panels); }
};

TEST_F(Panels, StackByTheTallestChildAtInitializeAndPackedAfterTheFirstUpdate)
{
  Panel* panel = MakePanel({"PanelChild20", "PanelChild40", "PanelChild30"}, 10.0f);
  EXPECT_TRUE(panel->m_auto); // an offset switches stacking on
  // Initialize steps by the tallest child plus the offset, 40 + 10 = 50, which gives 5, 55 and
  // 105.
  EXPECT_EQ(LocalYs(*panel), (std::vector<float>{5, 55, 105}));
  UpdatePanels();
  // The update steps by each child's own height: 5, then 5 + 20 + 10 = 35, then 35 + 40 + 10 = 85.
  EXPECT_EQ(LocalYs(*panel), (std::vector<float>{5, 35, 85}));

  // Every child takes the panel's rectangle as its reference area.
  PivotTransform* child = ChildAt(*panel, 1)->GetComponent<PivotTransform>();
  // The offset equals the panel's own position, so a child's local coordinates count from the
  // panel's top left corner.
  EXPECT_EQ(child->GetOffset(), Math::Point2D(50, 60));

  // Nothing moved: a second update lays nothing out; a script call does.
  child->SetLocalY(300);
  UpdatePanels();
  EXPECT_FLOAT_EQ(child->GetLocalPosition().y, 300);
  panel->UpdateChildren();
  EXPECT_FLOAT_EQ(child->GetLocalPosition().y, 35);
}

TEST_F(Panels, AHiddenChildKeepsItsPlaceAndLeavesNoGap)
{
  Panel* panel = MakePanel({"PanelChild20", "PanelChild40", "PanelChild30"}, 10.0f);
  ChildAt(*panel, 1)->GetComponent<Sprite>()->SetVisible(false);
  UpdatePanels();
  // The hidden middle child stays at the 55 it got from Initialize. The third follows the first
  // directly, at 5 + 20 + 10 = 35, as if the middle one were not there.
  EXPECT_EQ(LocalYs(*panel), (std::vector<float>{5, 55, 35}));
}

TEST_F(Panels, WithoutOffsetOrAutoTheChildrenKeepTheirPositions)
{
  Panel* panel = MakePanel({"PanelChild20", "PanelChild40"}, -1.0f);
  EXPECT_FALSE(panel->m_auto);
  UpdatePanels();
  // Both children keep the 5 of their archetypes and so lie on top of each other.
  EXPECT_EQ(LocalYs(*panel), (std::vector<float>{5, 5}));
}

TEST_F(Panels, SortingByHeightMovesTheStartToTheNewFirstChild)
{
  Panel* panel = MakePanel({"PanelChild20", "PanelChild40", "PanelChild30"}, 10.0f);
  const std::vector<unsigned> before = panel->GetChildIds();
  // The first child is moved from 5 to 7 so that the start of the stack can be told apart from the
  // archetypes' own y.
  ChildAt(*panel, 0)->GetComponent<PivotTransform>()->SetLocalY(7);
  panel->SortObjectsByHeight(true);
  // True sorts the tallest first: the heights 20, 40, 30 become 40, 30, 20, which are the old
  // indices 1, 2 and 0.
  EXPECT_EQ(panel->GetChildIds(), (std::vector<unsigned>{before[1], before[2], before[0]}));
  EXPECT_FLOAT_EQ(ChildAt(*panel, 0)->GetComponent<PivotTransform>()->GetLocalPosition().y, 7);
  panel->UpdateChildren();
  // The stack now runs from the start it took over: 7, then 7 + 40 + 10 = 57, then 57 + 30 + 10 =
  // 97.
  EXPECT_EQ(LocalYs(*panel), (std::vector<float>{7, 57, 97}));
  panel->SortObjectsByHeight(false);
  EXPECT_EQ(panel->GetChildIds(), (std::vector<unsigned>{before[0], before[2], before[1]}));
}

TEST_F(Panels, SearchLooksInsideChildPanelsFirst)
{
  if (Engine::ArchetypeManager::Find("PanelNested") == 0)
  {
    // This archetype holds a panel itself, so creating it as a child creates a further
    // PanelChild30 one level down.
    auto archetype = std::make_unique<GameObject>();
    archetype->SetName("PanelNested");
    archetype->AddComponentUninitialized(std::make_unique<PivotTransform>());
    auto nested = std::make_unique<Panel>();
    nested->m_Objects = {"PanelChild30"};
    archetype->AddComponentUninitialized(std::move(nested));
    Engine::ArchetypeManager::Get().AddArchetype(std::move(archetype));
  }
  // The name PanelChild30 exists twice here, as the direct child listed first and inside the
  // nested panel. A search that took direct children first would return the other object.
  Panel* outer = MakePanel({"PanelChild30", "PanelNested"}, -1.0f);
  const Panel* nested = ChildAt(*outer, 1)->GetComponent<Panel>();
  ASSERT_NE(nested, nullptr);
  GameObject* deep = hud->GetGameObject(nested->GetChildIds().at(0));
  // Without two distinct objects the next check could not tell which of them the search found.
  EXPECT_NE(deep, ChildAt(*outer, 0));
  EXPECT_EQ(outer->GetGameObject("PanelChild30"), deep);
  EXPECT_EQ(outer->GetGameObject("PanelNested"), ChildAt(*outer, 1));
  EXPECT_EQ(outer->GetGameObject("Nothing"), nullptr);
}

TEST_F(Panels, DisablingFromAFileWaitsForInitializeThenHidesTheChildren)
{
  // The panel is disabled while it has no children yet, so the state has to be applied to them
  // once Initialize has created them.
  Panel* panel = MakePanel({"PanelChild20", "PanelChild40"}, 0.0f, true);
  for (size_t i = 0; i < 2; ++i)
  {
    EXPECT_FALSE(ChildAt(*panel, i)->GetComponent<Sprite>()->IsVisible());
    EXPECT_FALSE(ChildAt(*panel, i)->GetComponent<Text>()->IsVisible());
  }
  panel->SetDisabled(false);
  EXPECT_TRUE(ChildAt(*panel, 0)->GetComponent<Sprite>()->IsVisible());
  EXPECT_TRUE(ChildAt(*panel, 1)->GetComponent<Text>()->IsVisible());
}

TEST_F(Panels, AnUnknownArchetypeIsReportedAndSkipped)
{
  std::string output;
  Panel* panel =
    MakePanel({"PanelChild20", "NoSuchArchetype", "PanelChild30"}, 10.0f, false, &output);
  EXPECT_NE(output.find("NoSuchArchetype"), std::string::npos);
  // The unknown name leaves no empty entry in the list, so PanelChild30 moves up to index 1. The
  // assertion stops the test before that index is used on a shorter list.
  ASSERT_EQ(panel->GetChildIds().size(), 2u);
  EXPECT_EQ(ChildAt(*panel, 1)->GetName(), "PanelChild30");
  // The tallest of the two created children is 30 high, so the second stands at 5 + 30 + 10 = 45.
  EXPECT_EQ(LocalYs(*panel), (std::vector<float>{5, 45}));
}

TEST_F(Panels, ACopyOfALivePanelCreatesItsOwnChildrenAndDestroyingAPanelDestroysThem)
{
  Panel* panel = MakePanel({"PanelChild20", "PanelChild40"}, 10.0f);
  std::unique_ptr<Component> copy = panel->Clone();
  auto* copied = static_cast<Panel*>(copy.get());
  // The copy takes the names but not the ids; with the ids, two panels would lay out and hide the
  // same children.
  EXPECT_TRUE(copied->GetChildIds().empty());
  EXPECT_EQ(copied->m_Objects, panel->m_Objects);
  EXPECT_FLOAT_EQ(copied->m_offset, 10.0f);

  // The ids are copied by value because the panel, and the list inside it, are gone after the
  // collection below.
  const std::vector<unsigned> children = panel->GetChildIds();
  hud->DestroyObject(panel->GetOwner());
  CaptureLog([&] { hud->GarbageCollectObjects(); });
  for (unsigned id : children)
    EXPECT_EQ(hud->GetGameObject(id), nullptr);
  // The panel must also have left the graphics space's list, which would otherwise hold a pointer
  // to a destroyed component.
  EXPECT_TRUE(graphics->GetWidgets(Graphics::WidgetList::Panels).empty());
}
}
