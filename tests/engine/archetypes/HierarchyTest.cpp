// Hierarchy: children made from archetype names at start, the link methods,
// destruction down the tree, and names that would break the tree.
#include "ArchetypeTestSupport.h"

#include "engine/GameObject.h"
#include "engine/Hierarchy.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "support/GuiContext.h"
#include "support/GuiItems.h"

#include <gtest/gtest.h>
#include <imgui.h>

namespace
{
class HierarchyTest : public ArchetypeTest::DataFolderTest
{
protected:
  // An in-memory archetype with a Hierarchy naming the children (and
  // without one when `linked` is false).
  unsigned AddArchetype(const std::string& name, std::vector<std::string> children,
                        bool linked = true)
  {
    auto archetype = std::make_unique<GameObject>();
    archetype->SetName(name);
    archetype->AddComponentUninitialized(std::make_unique<Transform>());
    if (linked)
    {
      auto hierarchy = std::make_unique<Hierarchy>();
      hierarchy->m_Children = std::move(children);
      archetype->AddComponentUninitialized(std::move(hierarchy));
    }
    return Manager().AddArchetype(std::move(archetype));
  }

  static Hierarchy& Link(GameObject* object) { return *object->GetComponent<Hierarchy>(); }

  Engine::Space m_Space{0};
};

TEST_F(HierarchyTest, ChildrenAreMadeFromArchetypeNamesAndPathsInOrder)
{
  Manager().LoadArchetypes();
  GameObject* body = m_Space.CreateObject(Engine::ArchetypeManager::Find("Body"));
  ASSERT_NE(body, nullptr);
  Hierarchy& links = Link(body);

  ASSERT_EQ(links.GetNumberOfChildren(), 2u);
  GameObject* arm = links.GetChild(0);
  GameObject* leg = links.GetChild(1);
  ASSERT_TRUE(arm && leg);
  EXPECT_EQ(arm->GetArchetype(), Engine::ArchetypeManager::Find("Arm"));
  EXPECT_EQ(leg->GetArchetype(), Engine::ArchetypeManager::Find("Leg"));
  EXPECT_TRUE(arm->IsInitialized() && leg->IsInitialized());
  EXPECT_EQ(arm->GetSpace(), &m_Space);
  EXPECT_EQ(Link(arm).GetParent(), body);
  EXPECT_EQ(Link(leg).GetParent(), body);
  EXPECT_EQ(Link(arm).GetChildIndex(), 0);
  EXPECT_EQ(Link(leg).GetChildIndex(), 1);
  EXPECT_EQ(links.GetChildIndex(), -1);
  EXPECT_EQ(links.GetParent(), nullptr);
  EXPECT_TRUE(links.HasChild(leg->GetId()));
  EXPECT_EQ(links.GetChild(2), nullptr);
  // The links only: the children stay where their own archetypes put them.
  EXPECT_EQ(arm->GetComponent<Transform>()->m_Position, Math::Point3D(1, 2, 3));
}

TEST_F(HierarchyTest, DestroyingAnObjectDestroysItsChildrenAndTheirChildren)
{
  Manager().LoadArchetypes();
  AddArchetype("Top", {"Body"});
  GameObject* top = m_Space.CreateObject(Engine::ArchetypeManager::Find("Top"));
  ASSERT_NE(top, nullptr);
  GameObject* body = Link(top).GetChild(0);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(Link(body).GetNumberOfChildren(), 2u);
  GameObject* keep = m_Space.CreateObject(Engine::ArchetypeManager::Find("Leg"));
  EXPECT_EQ(m_Space.GetObjects().size(), 5u);

  top->Destroy();
  m_Space.GarbageCollectObjects();

  ASSERT_EQ(m_Space.GetObjects().size(), 1u);
  EXPECT_EQ(m_Space.GetGameObject(keep->GetId()), keep);
}

TEST_F(HierarchyTest, LinkMethodsAttachDetachReplaceAndDestroy)
{
  const unsigned plain = AddArchetype("Plain", {}, false);
  const unsigned node = AddArchetype("Node", {});
  GameObject* parent = m_Space.CreateObject(node);
  GameObject* loose = m_Space.CreateObject(plain);
  Hierarchy& links = Link(parent);

  // AddChild gives the object a Hierarchy; a second call lists it twice.
  links.AddChild(loose);
  ASSERT_NE(loose->GetComponent<Hierarchy>(), nullptr);
  EXPECT_EQ(Link(loose).GetParent(), parent);
  links.AddChild(loose);
  EXPECT_EQ(links.GetNumberOfChildren(), 2u);

  // Detach unlinks without destroying.
  links.DetachChild(loose->GetId());
  EXPECT_EQ(links.GetNumberOfChildren(), 1u);
  EXPECT_EQ(Link(loose).GetParent(), nullptr);
  links.DetachChildren();
  EXPECT_EQ(links.GetNumberOfChildren(), 0u);

  // Replace at the end of the list does nothing; inside it destroys the old child.
  GameObject* first = m_Space.CreateObject(node);
  GameObject* second = m_Space.CreateObject(node);
  links.AddChild(first);
  links.ReplaceChild(second, 1);
  EXPECT_EQ(links.GetChild(0), first);
  links.ReplaceChild(second, 0);
  EXPECT_EQ(links.GetChild(0), second);
  EXPECT_TRUE(m_Space.IsQueuedForDestruction(first));

  // DestroyChildren keeps the list; once collected the ids find nothing.
  links.DestroyChildren();
  EXPECT_EQ(links.GetNumberOfChildren(), 1u);
  m_Space.GarbageCollectObjects();
  EXPECT_EQ(links.GetChild(0), nullptr);
  EXPECT_EQ(links.GetNumberOfChildren(), 1u);

  // DestroyParent: the parent goes, its former children survive unlinked.
  GameObject* grandparent = m_Space.CreateObject(node);
  GameObject* a = m_Space.CreateObject(node);
  GameObject* b = m_Space.CreateObject(node);
  Link(grandparent).AddChild(a);
  Link(grandparent).AddChild(b);
  const unsigned grandparentId = grandparent->GetId();
  Link(a).DestroyParent();
  m_Space.GarbageCollectObjects();
  EXPECT_EQ(m_Space.GetGameObject(grandparentId), nullptr);
  EXPECT_EQ(m_Space.GetGameObject(a->GetId()), a);
  EXPECT_EQ(m_Space.GetGameObject(b->GetId()), b);
  EXPECT_EQ(Link(b).GetParent(), nullptr);
  EXPECT_EQ(Link(b).GetChildIndex(), -1);
}

TEST_F(HierarchyTest, NamesThatWouldBreakTheTreeAreReportedAndSkipped)
{
  const unsigned plain = AddArchetype("Plain", {}, false);
  (void)plain;
  AddArchetype("Leaf", {});
  AddArchetype("Loop", {"Loop"});
  AddArchetype("Ping", {"Pong"});
  AddArchetype("Pong", {"Leaf", "Ping"});
  AddArchetype("Mixed", {"Nowhere", "Plain", "Leaf"});

  struct Case
  {
    const char* archetype;
    const char* report;
    unsigned children;
    unsigned objects;
  };
  const std::vector<Case> cases = {
    {"Loop", "names the child archetype Loop, which is the object's own archetype", 0, 1},
    {"Ping",
     "names the child archetype Ping, which is the object's own archetype or one of its "
     "parents'",
     1, 3},
    {"Mixed", "names a child archetype that does not exist: Nowhere", 2, 3},
    {"Mixed", "You need to attach a hierarchy component to each child!", 2, 3},
  };
  for (const Case& c : cases)
  {
    GameObject* object = nullptr;
    const std::string log = CaptureLog(
      [&] { object = m_Space.CreateObject(Engine::ArchetypeManager::Find(c.archetype)); });
    ASSERT_NE(object, nullptr) << c.archetype;
    EXPECT_NE(log.find(std::string("[ERROR] ")), std::string::npos) << c.archetype;
    EXPECT_NE(log.find(c.report), std::string::npos) << log;
    EXPECT_EQ(Link(object).GetNumberOfChildren(), c.children) << c.archetype;
    EXPECT_EQ(m_Space.GetObjects().size(), c.objects) << c.archetype;
    m_Space.DestroyAllGameObjects();
    m_Space.GarbageCollectObjects();
  }

  // The child made from an archetype without a Hierarchy is given one.
  GameObject* mixed = nullptr;
  CaptureLog([&] { mixed = m_Space.CreateObject(Engine::ArchetypeManager::Find("Mixed")); });
  GameObject* plainChild = Link(mixed).GetChild(0);
  ASSERT_NE(plainChild, nullptr);
  EXPECT_EQ(Link(plainChild).GetParent(), mixed);

  // No object at all.
  const std::string log = CaptureLog([&] {
    Link(mixed).AddChild(nullptr);
    Link(mixed).ReplaceChild(nullptr, 0);
  });
  EXPECT_NE(log.find("[ERROR] AddChild was given no object"), std::string::npos) << log;
  EXPECT_NE(log.find("[ERROR] ReplaceChild was given no object"), std::string::npos) << log;
  EXPECT_EQ(Link(mixed).GetNumberOfChildren(), 2u);
}
}

namespace
{
// Reproducer: typing "2" after a child's name that began with an emoji
// turned the emoji into U+FFFD and left a zero byte after the name, which a
// save wrote into the file ("\uFFFDCrate2\0").  The Child field is the
// editor's text field: what was not typed stays, and no zero byte comes.
TEST(HierarchyPanel, TheChildFieldKeepsWhatWasNotTypedAndGivesNoZeroByte)
{
  const TestSupport::GuiContext gui;
  ImGuiIO& io = ImGui::GetIO();
  io.KeyMap[ImGuiKey_End] = 35;
  Hierarchy hierarchy;
  hierarchy.m_Children = {"Arm", "\xF0\x9F\x93\xA6"
                                 "Crate"};
  bool changed = false;
  const auto frame = [&] {
    TestSupport::GuiContext::WindowFrame("Panel", 0, [&] {
      changed |= hierarchy.DisplayToEditor();
      return false;
    });
  };
  frame();
  // Into the second child's field, to its end, and "2" typed.
  ASSERT_TRUE(TestSupport::GuiItem("Panel", {1, "Child"}).Click(frame));
  io.KeysDown[35] = true;
  frame();
  io.KeysDown[35] = false;
  io.AddInputCharacter('2');
  frame();
  EXPECT_TRUE(changed);
  EXPECT_EQ(hierarchy.m_Children, (std::vector<std::string>{"Arm", "\xF0\x9F\x93\xA6"
                                                                   "Crate2"}));
}

TEST(TransformComponent, PlacesTheModelAtPositionPlusOffsetAndClonesExactly)
{
  Transform transform;
  const Math::Matrix4x4 identity;
  const Math::Matrix4x4 world = transform.GetWorldMatrix();
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      EXPECT_FLOAT_EQ(world.m[row][column], identity.m[row][column]) << row << " " << column;

  transform.m_Position = {1, 2, 3};
  transform.m_Offset = {0, 0.5f, 0};
  const Math::Matrix4x4 placed = transform.GetWorldMatrix();
  EXPECT_FLOAT_EQ(placed.m[3][0], 1.0f);
  EXPECT_FLOAT_EQ(placed.m[3][1], 2.5f);
  EXPECT_FLOAT_EQ(placed.m[3][2], 3.0f);
  EXPECT_EQ(transform.m_Position, Math::Point3D(1, 2, 3));

  transform.m_Scale = {2, 3, 4};
  transform.m_Rotation = Math::Quaternion::CreateFromEuler(10, 20, 30);
  std::unique_ptr<Component> copy = transform.Clone();
  auto& clone = static_cast<Transform&>(*copy);
  EXPECT_EQ(clone.m_Position.x, 1.0f);
  EXPECT_EQ(clone.m_Offset.y, 0.5f);
  EXPECT_EQ(clone.m_Scale.z, 4.0f);
  EXPECT_EQ(clone.m_Rotation.w, transform.m_Rotation.w);
  EXPECT_TRUE(clone.Compare(transform));
  clone.m_Position.x = 9;
  EXPECT_EQ(transform.m_Position.x, 1.0f);
  EXPECT_FALSE(clone.Compare(transform));
}
}
