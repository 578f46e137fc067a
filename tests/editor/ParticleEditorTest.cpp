// The Particle Editor window over an object of an archetype with an
// emitter: how many previews it builds in the level (on a pick, a repeated
// pick, "Restart Emitter", closing and reopening, toggling, the close box,
// a preview the level deleted, an object of no archetype), which edits made
// in the preview's panels reach the shown object, and which of them the
// undo history records.
#include "EditorTestSupport.h"

#include "editor/ParticleEditor.h"
#include "engine/ArchetypeManager.h"
#include "engine/EventManager.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "gameplay/ObjectEmitter.h"
#include "support/GuiItems.h"

#include <imgui_internal.h>

#include <memory>
#include <new>

namespace EditorTest
{
namespace
{
class ParticleEditorWindow : public EditorFixture
{
protected:
  void SetUp() override
  {
    EditorFixture::SetUp();
    // Room for the emitter's whole panel.
    ImGui::GetIO().DisplaySize = ImVec2(1200.0f, 1600.0f);
    Engine::ArchetypeManager::Destroy();
    auto sparks = std::make_unique<GameObject>();
    sparks->SetName("Sparks");
    sparks->AddComponentUninitialized(std::make_unique<Transform>());
    sparks->AddComponentUninitialized(std::make_unique<ObjectEmitter>());
    m_Archetype = Engine::ArchetypeManager::Get().AddArchetype(std::move(sparks));
    m_Shown = Engine::ArchetypeManager::Get().GetArchetype(m_Archetype)->Clone();
    Objects().SetCurrentObject(m_Shown.get(), ObjectType::ObjectInstance);
  }
  void TearDown() override
  {
    Objects().SetCurrentObject(nullptr, ObjectType::None);
    Level().DestroyAllGameObjects();
    Level().GarbageCollectObjects();
    Engine::ArchetypeManager::Destroy();
    EditorFixture::TearDown();
  }

  static Engine::Space& Level() { return *Engine::Space::Level(); }
  static ParticleEditor& Particles() { return *Editor().GetParticleEditor(); }
  static void Draw() { Frame(); }
  // The level's objects of the archetype: all, or those not going.
  std::size_t Previews(bool live) const
  {
    std::size_t count = 0;
    for (const auto& entry : Level().GetObjects())
      if (entry.second->GetArchetype() == m_Archetype &&
          !(live && Level().IsQueuedForDestruction(entry.second.get())))
        ++count;
    return count;
  }

  unsigned m_Archetype = 0;
  std::unique_ptr<GameObject> m_Shown;
};
}

TEST_F(ParticleEditorWindow, OnePreviewPerPickRestartReplacesItAndReopeningLeavesOne)
{
  Particles().Set(true);
  Frame();
  ASSERT_EQ(Previews(true), 1u);
  GameObject* first = Particles().GetPreviewObject();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, m_Shown.get());

  // The same object picked again: nothing new.
  Objects().SetCurrentObject(m_Shown.get(), ObjectType::ObjectInstance);
  Frame();
  Frame();
  EXPECT_EQ(Previews(false), 1u);
  EXPECT_EQ(Particles().GetPreviewObject(), first);

  // "Restart Emitter": the old preview goes, exactly one new one comes.
  ImGui::SetWindowPos("Particle Editor", ImVec2(0, 0));
  ASSERT_TRUE(TestSupport::GuiItem("Particle Editor", {"Restart Emitter"}).Click(Draw));
  EXPECT_TRUE(Level().IsQueuedForDestruction(first));
  EXPECT_EQ(Previews(true), 1u);
  EXPECT_EQ(Previews(false), 2u);
  GameObject* second = Particles().GetPreviewObject();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);

  // Closed: the preview leaves the level with the window.  Opened again:
  // exactly one new preview.
  Level().GarbageCollectObjects();
  Particles().Set(false);
  EXPECT_TRUE(Level().IsQueuedForDestruction(second));
  EXPECT_EQ(Particles().GetPreviewObject(), nullptr);
  Frame();
  Level().GarbageCollectObjects();
  EXPECT_EQ(Previews(false), 0u);
  Particles().Set(true);
  Frame();
  Level().GarbageCollectObjects();
  EXPECT_EQ(Previews(false), 1u);
  EXPECT_NE(Particles().GetPreviewObject(), nullptr);
}

TEST_F(ParticleEditorWindow, TogglingTheWindowOrItsCloseBoxLeavesNoPreviewBehind)
{
  Engine::EventManager& events = Level().GetEventManager();
  const std::size_t before = events.CountBinds("LogicUpdate");
  for (int toggle = 0; toggle < 6; ++toggle)
  {
    EditorSystem::ToggleParticleWindow();
    Frame();
    Level().GarbageCollectObjects();
    EXPECT_EQ(Previews(false), Particles().IsOpen() ? 1u : 0u) << toggle;
  }
  EXPECT_EQ(events.CountBinds("LogicUpdate"), before);

  // Closed with its close box, at the right end of the title bar.
  Particles().Set(true);
  Frame();
  ImGui::SetWindowPos("Particle Editor", ImVec2(100, 100));
  ImGui::SetWindowSize("Particle Editor", ImVec2(300, 200));
  Frame();
  ASSERT_EQ(Previews(true), 1u);
  const ImGuiStyle& style = ImGui::GetStyle();
  const float size = ImGui::GetFontSize();
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(100 + 300 - style.FramePadding.x - size * 0.5f,
                       100 + style.FramePadding.y + size * 0.5f);
  Frame();
  io.MouseDown[0] = true;
  Frame();
  io.MouseDown[0] = false;
  Frame();
  ASSERT_FALSE(Particles().IsOpen());
  Level().GarbageCollectObjects();
  EXPECT_EQ(Previews(false), 0u);
  EXPECT_EQ(Particles().GetPreviewObject(), nullptr);
  EXPECT_EQ(events.CountBinds("LogicUpdate"), before);
}

TEST_F(ParticleEditorWindow, OnlyThePreviewsParticlePartsRunAndTheyStopWithIt)
{
  Engine::EventManager& events = Level().GetEventManager();
  const std::size_t before = events.CountBinds("LogicUpdate");
  Particles().Set(true);
  Frame();
  GameObject* preview = Particles().GetPreviewObject();
  ASSERT_NE(preview, nullptr);
  // The emitter runs (it is bound to the level's update); the object as a
  // whole, its Transform with it, was never started.
  EXPECT_EQ(events.CountBinds("LogicUpdate"), before + 1);
  EXPECT_FALSE(preview->IsInitialized());
  Level().DestroyObject(preview);
  Level().GarbageCollectObjects();
  EXPECT_EQ(events.CountBinds("LogicUpdate"), before);
  EXPECT_EQ(Particles().GetPreviewObject(), nullptr);
}

TEST_F(ParticleEditorWindow, AnEmitterEditInThePreviewReachesTheShownObjectATransformEditDoesNot)
{
  Particles().Set(true);
  Frame();
  // Placed and made large enough for both panels, as a user would.
  ImGui::SetWindowPos("Particle Editor", ImVec2(0, 0));
  ImGui::SetWindowSize("Particle Editor", ImVec2(800, 1400));
  TestSupport::GuiItem::OpenHeader("Particle Editor", "Transform");
  TestSupport::GuiItem::OpenHeader("Particle Editor", "Emitter");
  Frame();
  GameObject* preview = Particles().GetPreviewObject();
  ASSERT_NE(preview, nullptr);

  ASSERT_TRUE(
    TestSupport::GuiItem("Particle Editor", {"Emitter", "Emitter", "Burst Size"}).Type("7", Draw));
  EXPECT_EQ(preview->GetComponent<ObjectEmitter>()->m_eBurst, 7u);
  EXPECT_EQ(m_Shown->GetComponent<ObjectEmitter>()->m_eBurst, 7u);

  ASSERT_TRUE(TestSupport::GuiItem("Particle Editor", {"Transform", "Transform", "Position", 0})
                .Type("5", Draw));
  EXPECT_EQ(preview->GetComponent<Transform>()->m_Position.x, 5.0f);
  EXPECT_EQ(m_Shown->GetComponent<Transform>()->m_Position.x, 0.0f);
}

TEST_F(ParticleEditorWindow, APreviewTheLevelDeletedOrAnObjectOfNoArchetypeLeavesNoPreview)
{
  Particles().Set(true);
  Frame();
  ASSERT_NE(Particles().GetPreviewObject(), nullptr);
  Level().DestroyAllGameObjects();
  Level().GarbageCollectObjects();
  Frame();
  EXPECT_EQ(Particles().GetPreviewObject(), nullptr);
  ImRect rect;
  EXPECT_FALSE(TestSupport::GuiItem("Particle Editor", {"Restart Emitter"}).Find(Draw, rect));

  GameObject loose;
  loose.AddComponentUninitialized(std::make_unique<Transform>());
  loose.AddComponentUninitialized(std::make_unique<ObjectEmitter>());
  Objects().SetCurrentObject(&loose, ObjectType::ObjectInstance);
  Frame();
  EXPECT_EQ(Particles().GetPreviewObject(), nullptr);
  EXPECT_TRUE(Level().GetObjects().empty());
  Objects().SetCurrentObject(nullptr, ObjectType::None);
}

TEST_F(ParticleEditorWindow, ANewShownObjectAtTheAddressOfAnEndedOneGetsAPreviewOfItsOwn)
{
  Particles().Set(true);
  Frame();
  ASSERT_NE(Particles().GetPreviewObject(), nullptr);
  const GameObjectHandle firstPreview = Particles().GetPreviewObject()->GetHandle();

  // The shown object ends and a new object of the archetype takes its place
  // in memory: another object all the same.
  GameObject* address = m_Shown.get();
  m_Shown->~GameObject();
  GameObject* again = new (address) GameObject();
  again->SetArchetype(m_Archetype);
  again->AddComponentUninitialized(std::make_unique<Transform>());
  again->AddComponentUninitialized(std::make_unique<ObjectEmitter>());
  Objects().SetCurrentObject(again, ObjectType::ObjectInstance);
  Frame();
  Level().GarbageCollectObjects();
  EXPECT_FALSE(firstPreview.IsAlive());
  ASSERT_NE(Particles().GetPreviewObject(), nullptr);
  EXPECT_EQ(Previews(false), 1u);
}

TEST_F(ParticleEditorWindow, WithAnArchetypeShownOnlyTheEditsThatReachItAreRecordedForUndo)
{
  GameObject& sparks = *Engine::ArchetypeManager::Get().GetArchetypeForEdit(m_Archetype);
  Objects().SetCurrentObject(&sparks, ObjectType::Archetype);
  EditorHistory& history = Editor().GetHistory();
  history.Clear();
  Particles().Set(true);
  Frame();
  ImGui::SetWindowPos("Particle Editor", ImVec2(0, 0));
  ImGui::SetWindowSize("Particle Editor", ImVec2(800, 1400));
  TestSupport::GuiItem::OpenHeader("Particle Editor", "Transform");
  TestSupport::GuiItem::OpenHeader("Particle Editor", "Emitter");
  Frame();

  // The preview's Transform stays its own, also through undo and redo.
  ASSERT_TRUE(TestSupport::GuiItem("Particle Editor", {"Transform", "Transform", "Position", 0})
                .Type("5", Draw));
  EXPECT_EQ(history.GetSize(), 0u);
  while (history.Undo())
  {
  }
  while (history.Redo())
  {
  }
  EXPECT_EQ(sparks.GetComponent<Transform>()->m_Position.x, 0.0f);

  // An emitter edit reaches the archetype and is undone there.
  history.Clear();
  ASSERT_TRUE(
    TestSupport::GuiItem("Particle Editor", {"Emitter", "Emitter", "Burst Size"}).Type("7", Draw));
  EXPECT_EQ(sparks.GetComponent<ObjectEmitter>()->m_eBurst, 7u);
  ASSERT_EQ(history.GetSize(), 1u);
  history.Undo();
  EXPECT_EQ(sparks.GetComponent<ObjectEmitter>()->m_eBurst, 1u);

  // A part removed from the preview is no removal from the archetype, also
  // through undo and redo.
  history.Clear();
  ASSERT_TRUE(TestSupport::GuiItem("Particle Editor", {"Emitter", "Remove"}).Click(Draw));
  ASSERT_EQ(ConfirmationDialog::Get().GetMessage(), "Delete component: Emitter?");
  ConfirmationDialog::Get().AnswerYes();
  EXPECT_EQ(Particles().GetPreviewObject()->GetComponent<ObjectEmitter>(), nullptr);
  EXPECT_EQ(history.GetSize(), 0u);
  while (history.Undo())
  {
  }
  while (history.Redo())
  {
  }
  EXPECT_NE(sparks.GetComponent<ObjectEmitter>(), nullptr);
  Objects().SetCurrentObject(nullptr, ObjectType::None);
}
}
