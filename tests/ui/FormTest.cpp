// Forms creating their children from archetypes: placement inside the
// form's rectangle (truncated size), placing again when the rectangle
// changes, search, disabling, unknown archetype names and copies.
#include "UiTestSupport.h"

#include "engine/ArchetypeManager.h"
#include "engine/SpaceManager.h"
#include "graphics/GraphicsSpace.h"
#include "ui/Form.h"
#include "ui/Panel.h"
#include "ui/PivotTransform.h"
#include "ui/Sprite.h"
#include "ui/Text.h"

#include <string>
#include <vector>

namespace
{
using namespace UiTest;

// An archetype of the name with a PivotTransform, a Sprite, a Text and,
// when `panelChild` is not empty, a Panel creating that child.
void EnsureArchetype(const std::string& name, const std::string& panelChild = "")
{
  // Find gives 0 for a name not filed yet. SetUp runs this before each test, so a name that is
  // already filed keeps its first content, even when panelChild differs.
  if (Engine::ArchetypeManager::Find(name) != 0)
    return;
  auto archetype = std::make_unique<GameObject>();
  archetype->SetName(name);
  auto transform = std::make_unique<PivotTransform>();
  transform->m_scale = Math::Vector2D(50, 20);
  archetype->AddComponentUninitialized(std::move(transform));
  archetype->AddComponentUninitialized(std::make_unique<Sprite>());
  archetype->AddComponentUninitialized(std::make_unique<Text>());
  // An empty name leaves the Panel out altogether instead of adding one without children. The
  // search test needs this: GetPanel("FormLabel") is null because the label has no Panel.
  if (!panelChild.empty())
  {
    auto panel = std::make_unique<Panel>();
    panel->m_Objects = {panelChild};
    archetype->AddComponentUninitialized(std::move(panel));
  }
  Engine::ArchetypeManager::Get().AddArchetype(std::move(archetype));
}

class Forms : public TestSupport::HudTest
{
protected:
  void SetUp() override
  {
    HudTest::SetUp();
    // Both archetypes have to be filed before a test makes a form, because the names in an object
    // list are looked up while the children are created.
    EnsureArchetype("FormLabel");
    EnsureArchetype("FormOptions", "FormLabel");
  }

  // Puts the object together uninitialized and lets AddToHud bring it to life, so the children
  // already exist when this returns. What is logged meanwhile goes to `reports` when it is given.
  // The hud owns the object, and the returned pointer ends with it.
  Form* MakeForm(const std::vector<std::string>& names, Math::Vector2D size,
                 std::string* reports = nullptr)
  {
    auto object = std::make_unique<GameObject>();
    object->SetName("Screen");
    auto transform = std::make_unique<PivotTransform>();
    transform->m_position = Math::Point2D(40, 30);
    transform->m_scale = size;
    object->AddComponentUninitialized(std::move(transform));
    object->AddComponentUninitialized(std::make_unique<Sprite>());
    auto form = std::make_unique<Form>();
    // The list must be filled before AddToHud, which creates the children from it.
    form->m_objects = names;
    object->AddComponentUninitialized(std::move(form));
    return AddToHud(std::move(object), reports)->GetComponent<Form>();
  }

  GameObject* ChildAt(const Form& form, size_t index) const
  {
    // The form keeps ids, and the hud turns them into objects. at() throws for an index beyond the
    // children made, so a missing child fails the test instead of reading past the list.
    return hud->GetGameObject(form.GetChildIds().at(index));
  }

  void UpdateForms() { UpdateWidgets(Graphics::WidgetList::Forms); }
};

TEST_F(Forms, ChildrenTakeTheTruncatedRectangleAndFollowItsChanges)
{
  // The fractions tell truncation from rounding: 300.9 becomes 300 here, where rounding would give
  // 301. Both children get the same rectangle at (40, 30); the form does not lay them out side by
  // side.
  Form* form = MakeForm({"FormLabel", "FormLabel"}, Math::Vector2D(300.9f, 200.7f));
  for (size_t i = 0; i < 2; ++i)
  {
    const PivotTransform* child = ChildAt(*form, i)->GetComponent<PivotTransform>();
    EXPECT_EQ(child->GetReferenceWidth(), 300);
    EXPECT_EQ(child->GetOffset(), Math::Point2D(40, 30));
  }
  // The rectangle moves: the next update places the children again.
  form->GetOwner()->GetComponent<PivotTransform>()->m_position = Math::Point2D(70, 30);
  form->GetOwner()->GetComponent<PivotTransform>()->m_scale = Math::Vector2D(120.5f, 80);
  // Position and size were written straight into the fields, with no setter to tell the form, so
  // the update itself has to notice the change. The width 120.5 is truncated to 120 again.
  UpdateForms();
  const PivotTransform* child = ChildAt(*form, 1)->GetComponent<PivotTransform>();
  EXPECT_EQ(child->GetOffset(), Math::Point2D(70, 30));
  EXPECT_EQ(child->GetReferenceWidth(), 120);
}

TEST_F(Forms, SearchPrefersDirectChildrenAndFindsPanelsByObjectName)
{
  // The options come first and hold a FormLabel of their own. A search that entered each child in
  // turn would meet that nested label first; the expected result is child 1, the first direct
  // child of the name.
  Form* form = MakeForm({"FormOptions", "FormLabel", "FormLabel"}, Math::Vector2D(300, 200));
  GameObject* options = ChildAt(*form, 0);
  EXPECT_EQ(form->GetGameObject("FormLabel"), ChildAt(*form, 1));
  EXPECT_EQ(form->GetPanel("FormOptions"), options);
  EXPECT_EQ(form->GetPanel("FormLabel"), nullptr);
  EXPECT_EQ(form->GetGameObject("Nothing"), nullptr);
  // Inside the panel when no direct child has the name.
  GameObject* nested = hud->GetGameObject(options->GetComponent<Panel>()->GetChildIds().at(0));
  // The search goes by the object's present name, not its archetype's. After the renaming no
  // direct child matches, so only the step into the panel can find it.
  nested->SetName("Deep");
  EXPECT_EQ(form->GetGameObject("Deep"), nested);
}

TEST_F(Forms, DisablingHidesTheBackgroundChildrenAndPanelChildrenAndEnablingShowsThem)
{
  Form* form = MakeForm({"FormOptions", "FormLabel"}, Math::Vector2D(300, 200));
  GameObject* options = ChildAt(*form, 0);
  GameObject* nested = hud->GetGameObject(options->GetComponent<Panel>()->GetChildIds().at(0));
  // Disabling comes first, so the second pass proves that everything hidden by the first is shown
  // again.
  for (bool disabled : {true, false})
  {
    form->SetDisabled(disabled);
    EXPECT_EQ(form->GetOwner()->GetComponent<Sprite>()->IsVisible(), !disabled);
    EXPECT_EQ(ChildAt(*form, 1)->GetComponent<Sprite>()->IsVisible(), !disabled);
    EXPECT_EQ(ChildAt(*form, 1)->GetComponent<Text>()->IsVisible(), !disabled);
    EXPECT_EQ(options->GetComponent<Panel>()->IsDisabled(), disabled);
    // This label is two levels down: the form disables the panel, and the panel hides its own
    // child.
    EXPECT_EQ(nested->GetComponent<Sprite>()->IsVisible(), !disabled);
  }
}

TEST_F(Forms, AnUnknownArchetypeIsReportedAndSkippedAndCopiesHoldNoChildren)
{
  std::string output;
  Form* form = MakeForm({"NoSuchScreenPart", "FormLabel"}, Math::Vector2D(300, 200), &output);
  EXPECT_NE(output.find("NoSuchScreenPart"), std::string::npos);
  // The skipped name leaves no gap in the ids: FormLabel is second in the list but becomes child
  // 0.
  ASSERT_EQ(form->GetChildIds().size(), 1u);
  EXPECT_EQ(ChildAt(*form, 0)->GetName(), "FormLabel");

  std::unique_ptr<Component> copy = form->Clone();
  // A copy takes the names but not the ids, which belong to the children of the source form.
  EXPECT_TRUE(static_cast<Form*>(copy.get())->GetChildIds().empty());
  EXPECT_EQ(static_cast<Form*>(copy.get())->m_objects, form->m_objects);

  // The id is read now because the form is gone after the collection below.
  const unsigned child = form->GetChildIds().at(0);
  hud->DestroyObject(form->GetOwner());
  CaptureLog([&] { hud->GarbageCollectObjects(); });
  EXPECT_EQ(hud->GetGameObject(child), nullptr);
  // The copy is still alive at this point, so the empty list also shows that a clone outside any
  // space is not registered.
  EXPECT_TRUE(graphics->GetWidgets(Graphics::WidgetList::Forms).empty());
}
}

namespace
{
// An archetype with a PivotTransform, a Sprite and a Form (or a Panel)
// listing the given children.
void EnsureContainer(const std::string& name, bool form, const std::vector<std::string>& children)
{
  if (Engine::ArchetypeManager::Find(name) != 0)
    return;
  auto archetype = std::make_unique<GameObject>();
  archetype->SetName(name);
  auto transform = std::make_unique<PivotTransform>();
  transform->m_scale = Math::Vector2D(100, 60);
  archetype->AddComponentUninitialized(std::move(transform));
  archetype->AddComponentUninitialized(std::make_unique<Sprite>());
  // The two components spell their lists differently, m_objects and m_Objects, so each needs its
  // own branch.
  if (form)
  {
    auto container = std::make_unique<Form>();
    container->m_objects = children;
    archetype->AddComponentUninitialized(std::move(container));
  }
  else
  {
    auto container = std::make_unique<Panel>();
    container->m_Objects = children;
    archetype->AddComponentUninitialized(std::move(container));
  }
  Engine::ArchetypeManager::Get().AddArchetype(std::move(archetype));
}
}

TEST_F(Forms, ObjectListsThatLoopAreReportedAndTheRestIsBuilt)
{
  // A form that contains itself, and panels A -> B -> A.
  EnsureContainer("SelfForm", true, {"FormLabel", "SelfForm", "FormOptions"});
  // LoopPanelA names LoopPanelB before that is filed. This works because filing does not resolve
  // names; otherwise no order could set up a loop of two.
  EnsureContainer("LoopPanelA", false, {"LoopPanelB", "FormLabel"});
  EnsureContainer("LoopPanelB", false, {"LoopPanelA"});
  const struct
  {
    const char* archetype;
    const char* loop;
    std::size_t objects; // made from the archetype's list, the container included
  } cases[] = {
    {"SelfForm", "(\"SelfForm\" -> \"SelfForm\")", 4},
    {"LoopPanelA", "(\"LoopPanelA\" -> \"LoopPanelB\" -> \"LoopPanelA\")", 3},
  };
  for (const auto& c : cases)
  {
    // The hud may already hold objects, such as those of the case before, so only the difference
    // is compared.
    const std::size_t before = hud->GetObjects().size();
    GameObject* made = nullptr;
    const std::string reports =
      CaptureLog([&] { made = hud->CreateObject(Engine::ArchetypeManager::Find(c.archetype)); });
    ASSERT_NE(made, nullptr) << c.archetype;
    EXPECT_NE(reports.find(std::string("the objects list forms a loop ") + c.loop),
              std::string::npos)
      << reports;
    std::size_t loops = 0;
    // Searching on from at + 1 keeps the same match from being counted twice. One loop must give
    // exactly one report.
    for (std::size_t at = reports.find("forms a loop"); at != std::string::npos;
         at = reports.find("forms a loop", at + 1))
      ++loops;
    EXPECT_EQ(loops, 1u) << reports;
    // SelfForm: itself, the label, the options and the options' label;
    // LoopPanelA: itself, B and the label.
    EXPECT_EQ(hud->GetObjects().size() - before, c.objects) << c.archetype;
  }
}
