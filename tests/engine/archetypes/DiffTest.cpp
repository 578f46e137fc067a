// Objects as differences from their archetypes: what is written, the
// differences themselves, archetype edits carried over to placed objects,
// the panel's restore and graphics copies.
#include "ArchetypeTestSupport.h"

#include "engine/ComponentPanel.h"
#include "engine/GameObject.h"
#include "engine/Hierarchy.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "reflection/MemberRecord.h"
#include "reflection/Registrar.h"
#include "reflection/Serializer.h"
#include "support/GuiContext.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

namespace
{
// A component with two plain members that records its start.
class Tracker : public Component
{
public:
  // Sets the flag that the tests read to tell whether the path that gave an object its Tracker
  // also started it.
  void Initialize() override { started = true; }
  // The copy constructor takes `started` along with the values, so a clone of a started Tracker
  // says started before its own Initialize has run.
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Tracker>(*this); }
  const Meta::Data* GetType() const override { return &Meta::TypeOf<Tracker>(); }

  int m_Value = 0;
  float m_Speed = 1.0f;
  // RegisterTracker does not register this one, so it takes no part in the written text or in the
  // changed members of a diff.
  bool started = false;
};

// Gives Tracker its reflection data and makes the type known to Component by name.
void RegisterTracker()
{
  // SetUp calls this before each test, but the type tables belong to the process: the local static
  // runs the registration once and later calls pass over it.
  static const bool registered = [] {
    Meta::Registrar<Tracker> r(Meta::TypeOf<Tracker>(), "Tracker");
    r.Parent<Component>();
    // The name is registered with its prefix, while the written text and GetName give it without:
    // `m_Value` becomes "Value", `m_Speed` becomes "Speed".
    r.AddMember(Meta::MemberD_class<Tracker, int>::Create("m_Value", &Tracker::m_Value))
      .SetSerialize();
    r.AddMember(Meta::MemberD_class<Tracker, float>::Create("m_Speed", &Tracker::m_Speed))
      .SetSerialize();
    // Needed for reading back: a block in the text names its component only as "Tracker".
    Component::RegisterComponentType<Tracker>("Tracker", &Meta::TypeOf<Tracker>());
    return true;
  }();
  (void)registered;
}

// Builds an unstarted object with its components in the order Transform, Hierarchy, Tracker, which
// the expected texts and diffs below rely on. A negative `tracker` means no Tracker; 0 would add
// one with the value 0.
std::unique_ptr<GameObject> MakeObject(Math::Point3D position, bool hierarchy, int tracker = -1)
{
  auto object = std::make_unique<GameObject>();
  auto transform = std::make_unique<Transform>();
  transform->m_Position = position;
  object->AddComponentUninitialized(std::move(transform));
  if (hierarchy)
    object->AddComponentUninitialized(std::make_unique<Hierarchy>());
  if (tracker >= 0)
  {
    auto component = std::make_unique<Tracker>();
    component->m_Value = tracker;
    object->AddComponentUninitialized(std::move(component));
  }
  return object;
}

// Returns the text of the object as differences from the archetype, or in full when the archetype
// is null. Each step of `depth` indents the lines by two spaces.
std::string Written(const GameObject& object, const GameObject* archetype, unsigned depth = 0)
{
  Util::Serializer serializer;
  serializer.OpenWriteText("test");
  serializer.depth = depth;
  object.WriteStream(serializer, archetype);
  return serializer.GetText();
}

// Sorted, so that the expected lists do not depend on the order in which a type registered its
// members.
std::vector<std::string> Names(const std::vector<Meta::Member*>& members)
{
  std::vector<std::string> names;
  for (const Meta::Member* member : members)
    names.push_back(member->GetName());
  std::sort(names.begin(), names.end());
  return names;
}

class ObjectDiff : public ArchetypeTest::DataFolderTest
{
protected:
  void SetUp() override
  {
    ArchetypeTest::DataFolderTest::SetUp();
    RegisterTracker();
  }
};

// Each case changes its own clone, checks the exact text, then reads that text into another clone
// and writes it again. Equal text the second time shows that the reader undoes what the writer
// did, removals included.
TEST_F(ObjectDiff, AnObjectIsWrittenAsWhatDiffersFromItsArchetype)
{
  const auto archetype = MakeObject({1, 2, 3}, true);
  struct Case
  {
    const char* what;
    std::function<void(GameObject&)> change;
    const char* written;
  };
  const std::vector<Case> cases = {
    {"equal to its archetype", [](GameObject&) {}, ""},
    {"lost a component", [](GameObject& o) { o.RemoveComponent(o.GetComponent<Hierarchy>()); },
     "~Hierarchy\n{\n}\n"},
    {"moved",
     [](GameObject& o) {
       // Scale still equals the archetype's, so the expected block holds Position alone.
       o.GetComponent<Transform>()->m_Position = {4, 4, 4};
     },
     "Transform \n{\n  Position { 4 4 4 }\n}\n"},
    {"gained a default component",
     [](GameObject& o) { o.AddComponentUninitialized(std::make_unique<Tracker>()); },
     "Tracker \n{\n}\n"},
    {"gained a changed component and lost one",
     [](GameObject& o) {
       auto tracker = std::make_unique<Tracker>();
       // The archetype has no Tracker to compare with, so the defaults serve: Value 5 is written
       // and Speed, still 1, is not.
       tracker->m_Value = 5;
       o.AddComponentUninitialized(std::move(tracker));
       // The block of a lost component comes after those of the components the object has,
       // although Transform stood first in the archetype.
       o.RemoveComponent(o.GetComponent<Transform>());
     },
     "Tracker \n{\n  Value 5\n}\n"
     "~Transform\n{\n}\n"},
  };
  for (const Case& c : cases)
  {
    std::unique_ptr<GameObject> object = archetype->Clone();
    c.change(*object);
    const std::string text = Written(*object, archetype.get());
    EXPECT_EQ(text, c.written) << c.what;

    // Read back into a clone of the archetype (as rooms do), the object comes back.
    Util::Serializer reader;
    reader.OpenReadText(text, "back");
    // The text holds differences only, so reading must start from the archetype's components; a
    // block with "~" then takes one away.
    std::unique_ptr<GameObject> back = archetype->Clone();
    Engine::ArchetypeManager::AddComponentsFromStream(*back, reader);
    EXPECT_EQ(Written(*back, archetype.get()), text) << c.what;
  }

  // Without an archetype every component is written with its own values.
  EXPECT_EQ(Written(*archetype, nullptr),
            "Transform \n{\n  Position { 1 2 3 }\n}\nHierarchy \n{\n}\n");
  // Inside a room block the lines are indented by the depth.
  std::unique_ptr<GameObject> lost = archetype->Clone();
  lost->RemoveComponent(lost->GetComponent<Hierarchy>());
  EXPECT_EQ(Written(*lost, archetype.get(), 1), "  ~Hierarchy\n  {\n  }\n");
}

TEST_F(ObjectDiff, DiffListsChangedMembersAndMissingAndAddedTypes)
{
  const auto archetype = MakeObject({1, 2, 3}, true, 1);
  std::unique_ptr<GameObject> object = archetype->Clone();
  // Compared with the archetype's (1,2,3), not with a new Transform, so even a position at the
  // origin counts as changed.
  object->GetComponent<Transform>()->m_Position = {0, 0, 0};
  object->GetComponent<Transform>()->m_Scale = {2, 2, 2};
  object->RemoveComponent(object->GetComponent<Hierarchy>());
  object->GetComponent<Tracker>()->m_Speed = 3.0f;

  // The object's own components come first, in their order, and the missing ones last: Transform,
  // Tracker, then Hierarchy, although Hierarchy was second in the archetype.
  const std::vector<GameObject::ComponentDiff> diffs = object->Diff(*archetype);
  ASSERT_EQ(diffs.size(), 3u);
  EXPECT_EQ(diffs[0].typeId, Meta::TypeOf<Transform>().GetId());
  EXPECT_FALSE(diffs[0].added || diffs[0].missing);
  EXPECT_EQ(Names(diffs[0].changedMembers), (std::vector<std::string>{"Position", "Scale"}));
  EXPECT_EQ(diffs[1].typeId, Meta::TypeOf<Tracker>().GetId());
  EXPECT_EQ(Names(diffs[1].changedMembers), std::vector<std::string>{"Speed"});
  EXPECT_EQ(diffs[2].typeId, Meta::TypeOf<Hierarchy>().GetId());
  EXPECT_TRUE(diffs[2].missing);

  // With nothing to compare against, the diff is only marked as added; its changed members stay
  // empty even though Speed is 3 here.
  const GameObject::ComponentDiff added =
    GameObject::MakeComponentDiff(*object->GetComponent<Tracker>(), nullptr);
  EXPECT_TRUE(added.added);
  EXPECT_TRUE(added.changedMembers.empty());
  // A component equal to its archetype's still has an entry, with no changed members; indexing [0]
  // relies on that.
  EXPECT_TRUE(archetype->Clone()->Diff(*archetype)[0].changedMembers.empty());
}

TEST_F(ObjectDiff, ArchetypeEditsReachPlacedObjectsWhereTheyStillAgreeWithTheOldArchetype)
{
  // Before: Transform at (1,2,3) and a Hierarchy.  After: moved and scaled,
  // the Hierarchy gone and a Tracker added.
  auto before = MakeObject({1, 2, 3}, true);
  auto after = MakeObject({5, 5, 5}, false, 4);
  after->GetComponent<Transform>()->m_Scale = {2, 2, 2};
  // The manager takes ownership of what it is given, so it gets a clone and `after` stays usable
  // for the diff and the edits.
  const unsigned id = Manager().AddArchetype(after->Clone());
  // Set before the clones are made, because objects placed from `before` must carry this id for
  // the change to reach them.
  before->SetArchetype(id);
  after->SetArchetype(id);
  // Taken from new to old: Transform has changed members, Tracker is added and Hierarchy is
  // missing.
  const std::vector<GameObject::ComponentDiff> diffs = after->Diff(*before);

  Engine::Space space(0);
  // Unchanged since it was placed, and started.
  GameObject* plain = space.AddObject(before->Clone(), true);
  // With its own position and its own Hierarchy children.
  GameObject* own = space.AddObject(before->Clone(), false);
  own->GetComponent<Transform>()->m_Position = {9, 9, 9};
  own->GetComponent<Hierarchy>()->m_Children = {"Arm"};
  // Already carrying a Tracker of its own.
  GameObject* tracked = space.AddObject(before->Clone(), false);
  auto ownTracker = std::make_unique<Tracker>();
  ownTracker->m_Value = 8;
  tracked->AddComponentUninitialized(std::move(ownTracker));
  // Made from another archetype.
  GameObject* other = space.AddObject(before->Clone(), false);
  // Any id other than the changed archetype's makes ApplyArchetypeChange leave the object alone.
  other->SetArchetype(id + 100);

  for (GameObject* object : {plain, own, tracked, other})
    object->ApplyArchetypeChange(diffs, *before, *after);

  EXPECT_EQ(plain->GetComponent<Transform>()->m_Position, Math::Point3D(5, 5, 5));
  EXPECT_EQ(plain->GetComponent<Transform>()->m_Scale, Math::Vector3D(2, 2, 2));
  EXPECT_EQ(plain->GetComponent<Hierarchy>(), nullptr);
  ASSERT_NE(plain->GetComponent<Tracker>(), nullptr);
  EXPECT_EQ(plain->GetComponent<Tracker>()->m_Value, 4);
  // The object was already started, so a component that arrives later must be started too, and
  // owned by the object rather than by `after`.
  EXPECT_TRUE(plain->GetComponent<Tracker>()->started);
  EXPECT_EQ(plain->GetComponent<Tracker>()->GetOwner(), plain);

  // Agreement is judged member by member: (9,9,9) differs from the old (1,2,3) and stays, while
  // Scale still matched the old archetype and becomes (2,2,2). The Hierarchy stays because its
  // children were changed.
  EXPECT_EQ(own->GetComponent<Transform>()->m_Position, Math::Point3D(9, 9, 9));
  EXPECT_EQ(own->GetComponent<Transform>()->m_Scale, Math::Vector3D(2, 2, 2));
  EXPECT_NE(own->GetComponent<Hierarchy>(), nullptr);
  EXPECT_FALSE(own->GetComponent<Tracker>()->started);

  // Counted over the whole list, since GetComponent returns a single component and would not
  // reveal a second Tracker.
  EXPECT_EQ(std::count_if(tracked->GetComponents().begin(), tracked->GetComponents().end(),
                          [](const Component* c) { return c->GetTypeName() == "Tracker"; }),
            1);
  EXPECT_EQ(tracked->GetComponent<Tracker>()->m_Value, 8);

  EXPECT_EQ(other->GetComponent<Transform>()->m_Position, Math::Point3D(1, 2, 3));
  EXPECT_NE(other->GetComponent<Hierarchy>(), nullptr);
  EXPECT_EQ(other->GetComponent<Tracker>(), nullptr);
}

TEST_F(ObjectDiff, RestoreReplacesAComponentAndStartsItAsAddComponentDoes)
{
  auto archetype = MakeObject({1, 2, 3}, false, 6);
  const unsigned id = Manager().AddArchetype(std::move(archetype));
  Engine::Space space(0);
  GameObject* object = space.CreateObject(id);
  ASSERT_NE(object, nullptr);
  object->GetComponent<Tracker>()->m_Value = 40;
  object->GetComponent<Transform>()->m_Position = {0, 0, 0};
  object->AddComponent(std::make_unique<Hierarchy>());
  object->GetComponent<Hierarchy>()->m_Children = {"Somebody"};

  // The component passed in is replaced, so pointers to it must not be used afterwards; the
  // returned pointer is the new one.
  Component* restored = object->RestoreComponent(object->GetComponent<Tracker>());
  ASSERT_EQ(restored, object->GetComponent<Tracker>());
  EXPECT_EQ(object->GetComponent<Tracker>()->m_Value, 6);
  EXPECT_TRUE(object->GetComponent<Tracker>()->started);
  EXPECT_EQ(restored->GetOwner(), object);
  // Replacing moves the component to the end: Transform, Tracker, Hierarchy becomes Transform,
  // Hierarchy, Tracker.
  EXPECT_EQ(object->GetComponents().back(), restored);

  object->RestoreComponent(object->GetComponent<Transform>());
  EXPECT_EQ(object->GetComponent<Transform>()->m_Position, Math::Point3D(1, 2, 3));
  // A component the archetype lacks goes back to the defaults.
  object->RestoreComponent(object->GetComponent<Hierarchy>());
  EXPECT_TRUE(object->GetComponent<Hierarchy>()->m_Children.empty());
  EXPECT_EQ(object->GetComponents().size(), 3u);
  EXPECT_EQ(object->RestoreComponent(nullptr), nullptr);
}

TEST_F(ObjectDiff, GraphicsCopiesMakeThePreviewEqualAndLeaveTheSourceAlone)
{
  auto source = MakeObject({1, 2, 3}, true);
  source->GetComponent<Transform>()->m_Scale = {3, 3, 3};
  GameObject preview;
  preview.InitializeGraphics();

  source->CopyGraphicsComponents(preview);
  ASSERT_NE(preview.GetComponent<Transform>(), nullptr);
  EXPECT_EQ(preview.GetComponent<Transform>()->m_Scale, Math::Vector3D(3, 3, 3));
  EXPECT_EQ(preview.GetComponent<Transform>()->GetOwner(), &preview);
  EXPECT_EQ(preview.GetComponent<Hierarchy>(), nullptr);

  source->GetComponent<Transform>()->m_Position = {7, 7, 7};
  Transform* kept = preview.GetComponent<Transform>();
  source->CopyGraphicsComponents(preview);
  // A component the preview already has is updated in place, so a pointer to it survives a second
  // copy.
  EXPECT_EQ(preview.GetComponent<Transform>(), kept);
  EXPECT_EQ(kept->m_Position, Math::Point3D(7, 7, 7));

  // Copying also removes: the source has no Transform, so the preview loses its own and `kept` no
  // longer points to anything.
  GameObject bare;
  bare.CopyGraphicsComponents(preview);
  EXPECT_EQ(preview.GetComponent<Transform>(), nullptr);
  EXPECT_EQ(source->GetComponent<Transform>()->m_Position, Math::Point3D(7, 7, 7));
}
}

namespace
{
// Draws the component panel of an object in a GUI frame of its own, with the
// headers of the named components open.
bool DrawPanel(GameObject& object, const std::vector<std::string>& open)
{
  ImGui::NewFrame();
  ImGui::Begin("Object");
  // ImGui keeps the open state of a header in the current window's storage under an id made from
  // its label. This must therefore come after Begin and before the panel is drawn, with names
  // equal to the header labels.
  for (const std::string& name : open)
    ImGui::GetStateStorage()->SetInt(ImGui::GetID(name.c_str()), 1);
  object.DisplayToEditor();
  ImGui::End();
  ImGui::Render();
  return true;
}

TEST_F(ObjectDiff, TheComponentPanelDrawsEveryOpenComponentWithoutRaisingEventsUntouched)
{
  const TestSupport::GuiContext gui;
  int events = 0;
  Engine::ComponentPanelHooks hooks;
  hooks.objectType = [] { return Engine::ComponentPanelHooks::ObjectType::ObjectInstance; };
  // Both hooks only count. The action handed to `confirm` is not run, so a stray request could not
  // change the object unnoticed.
  hooks.instanceEdited = [&events](GameObject&, const GameObject::ComponentDiff&, Component&,
                                   const Component&) { ++events; };
  hooks.confirm = [&events](const std::string&, std::function<void()>) { ++events; };
  Engine::SetComponentPanelHooks(hooks);

  auto object = MakeObject({1, 2, 3}, true, 2);
  object->GetComponent<Hierarchy>()->m_Children = {"Arm", "Leg"};
  // Drawn over several frames because ImGui carries state from one to the next, so an edit raised
  // only after the first frame would be counted as well.
  for (int frame = 0; frame < 3; ++frame)
    DrawPanel(*object, {"Transform", "Hierarchy", "Tracker"});
  EXPECT_EQ(events, 0);
  EXPECT_EQ(object->GetComponents().size(), 3u);
  EXPECT_EQ(object->GetComponent<Transform>()->m_Position, Math::Point3D(1, 2, 3));
  EXPECT_EQ(object->GetComponent<Hierarchy>()->m_Children,
            (std::vector<std::string>{"Arm", "Leg"}));

  // The hooks outlive this test unless cleared, and they hold a reference to the local `events`.
  Engine::SetComponentPanelHooks({});
}
}
