// Spaces: objects by id, the start and destroy queues, pause, hide and
// logic pause.
#include "EngineTestTypes.h"

#include "core/GameLog.h"
#include "engine/ArchetypeManager.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/GenericEvents.h"
#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "graphics/GraphicsSpace.h"
#include "physics/PhysicsSystem.h"
#include "sound/SoundSpace.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using EngineTest::Count;
using EngineTest::Journal;
using EngineTest::Probe;
using EngineTest::ProbeSystem;

// Each test gets a space of its own, separate from those of the space manager, so its objects,
// systems and binds end with the fixture. The journal is shared by the whole process and has to be
// cleared instead.
class SpaceTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    EngineTest::RegisterTestTypes();
    Journal().clear();
  }

  // The space takes ownership and the object is initialized at once, which journals the probe's
  // Initialize. The returned pointer is valid only until a collection deletes the object, so tests
  // that look further than that keep the id.
  GameObject* NewObject(Engine::Space& space, const std::string& probeName)
  {
    auto object = std::make_unique<GameObject>();
    object->AddComponent(std::make_unique<Probe>(probeName));
    return space.AddObject(std::move(object), true);
  }

  Engine::Space m_Space{0};
};

TEST(SpaceIds, FirstObjectsOfTheProcessGetIdsFromOneAcrossSpaces)
{
  // A fresh process, so that no other test has taken ids yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The objects are made in spaces 1, 0 and 2 and must get ids 1, 2 and 3, so one counter in order
  // of creation serves them all. The archetype uses up no id, and an uninitialized object does
  // take one. The child reports its verdict through its exit status.
  EXPECT_EXIT(
    {
      EngineTest::RegisterTestTypes();
      auto archetype = std::make_unique<GameObject>();
      archetype->AddComponent("Probe");
      const unsigned id = Engine::ArchetypeManager::Get().AddArchetype(std::move(archetype));
      Engine::SpaceManager& spaces = Engine::SpaceManager::Get();
      const unsigned a = spaces.GetSpace(1)->CreateObject(id)->GetId();
      const unsigned b = spaces.GetSpace(0)->CreateObject(id)->GetId();
      const unsigned c = spaces.GetSpace(2)->CreateObjectUninitialized(id)->GetId();
      std::exit(a == 1 && b == 2 && c == 3 ? 0 : 1);
    },
    ::testing::ExitedWithCode(0), "");
}

TEST_F(SpaceTest, CreateObjectClonesTheArchetypeAndStartsItInTheNextUpdate)
{
  auto archetype = std::make_unique<GameObject>();
  archetype->SetName("Crate");
  archetype->AddComponent(std::make_unique<Probe>("crate"));
  const unsigned id = Engine::ArchetypeManager::Get().AddArchetype(std::move(archetype));

  GameObject* object = m_Space.CreateObject(id);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetName(), "Crate");
  EXPECT_EQ(object->GetArchetype(), id);
  EXPECT_EQ(object->GetSpace(), &m_Space);
  EXPECT_EQ(m_Space.GetGameObject(object->GetId()), object);
  EXPECT_TRUE(object->IsInitialized());
  EXPECT_FALSE(object->IsStarted());
  // There is one entry although two probes are named "crate": the clone is initialized, while the
  // archetype it was copied from is not.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"crate:Initialize"}));

  m_Space.Update(0.0f);
  EXPECT_TRUE(object->IsStarted());
  EXPECT_EQ(Count("crate:PostInitialize"), 1);
  // A second update must not start the object again, so the count stays at 1.
  m_Space.Update(0.0f);
  EXPECT_EQ(Count("crate:PostInitialize"), 1);

  GameObject* quiet = m_Space.CreateObjectUninitialized(id);
  ASSERT_NE(quiet, nullptr);
  EXPECT_FALSE(quiet->IsInitialized());
  EXPECT_GT(quiet->GetId(), object->GetId());
}

TEST_F(SpaceTest, CreatingFromAnArchetypeIdThatIsNotThereReturnsNothingAndReports)
{
  Engine::ArchetypeManager& archetypes = Engine::ArchetypeManager::Get();
  const unsigned removed = archetypes.AddArchetype(std::make_unique<GameObject>());
  archetypes.RemoveArchetype(removed);

  GameLog::Get().Open("");
  // Three ways for an id to be missing: 0, which is no archetype's id, one past the highest, and
  // one whose archetype was removed. Both ways of creating must return null for each, and the
  // space must stay empty.
  for (const unsigned id : {0u, archetypes.GetArchetypeCount() + 1, removed})
  {
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_Space.CreateObject(id), nullptr) << id;
    EXPECT_EQ(m_Space.CreateObjectUninitialized(id), nullptr) << id;
    const std::string output = testing::internal::GetCapturedStdout();
    // Reported once; the answer Ignore silences the site afterwards.
    if (id == 0)
    {
      EXPECT_NE(output.find("[ERROR] Cannot create an object from archetype id 0"),
                std::string::npos)
        << output;
    }
  }
  EXPECT_TRUE(m_Space.GetObjects().empty());
}

TEST_F(SpaceTest, ObjectCreatedAndDestroyedInOneFrameNeverGetsPostInitialize)
{
  // A space system creates and destroys an object during the update, after
  // the start step and before the collection.
  unsigned id = 0;
  auto system = std::make_unique<ProbeSystem>("maker", EngineTest::ProbeSystemType("Maker"));
  // The system runs in both updates below, so the id also serves as a marker that the object was
  // already made. Without the early return the second update would make another "brief" and the
  // counts of 1 would no longer describe one object.
  system->onUpdate = [&] {
    if (id != 0)
      return;
    GameObject* object = NewObject(m_Space, "brief");
    id = object->GetId();
    object->Destroy();
  };
  m_Space.AddSystem(std::move(system), EngineTest::ProbeSystemType("Maker"));

  m_Space.Update(0.0f);
  EXPECT_EQ(Count("brief:Initialize"), 1);
  EXPECT_EQ(Count("brief:destroyed"), 1);
  // The id no longer leads to an object, although it was queued for starting when the object was
  // created. The next start step must cope with such an id.
  EXPECT_EQ(m_Space.GetGameObject(id), nullptr);
  m_Space.Update(0.0f); // the next start step skips the id
  EXPECT_EQ(Count("brief:PostInitialize"), 0);
}

TEST_F(SpaceTest, ObjectDestroyedTwiceIsDeletedOnce)
{
  // Destruction is asked for three times, twice through the object and once through the space, and
  // all of it before anything is collected. The object stays valid until the update, which is why
  // it can still be asked about.
  GameObject* object = NewObject(m_Space, "twice");
  object->Destroy();
  object->Destroy();
  m_Space.DestroyObject(object);
  EXPECT_TRUE(m_Space.IsQueuedForDestruction(object));
  m_Space.Update(0.0f);
  EXPECT_EQ(Count("twice:destroyed"), 1);
  EXPECT_TRUE(m_Space.GetObjects().empty());
}

TEST_F(SpaceTest, ObjectDestroyedFromAComponentDestructorGoesInTheSameCollection)
{
  GameObject* victim = NewObject(m_Space, "victim");
  const unsigned victimId = victim->GetId();
  auto killer = std::make_unique<Probe>("killer");
  Engine::Space* space = &m_Space;
  // The id is captured rather than the pointer, because the victim may already have been deleted
  // when this runs. Looking it up then gives null and nothing is queued.
  killer->onDestroy = [space, victimId](Probe&) {
    if (GameObject* target = space->GetGameObject(victimId))
      target->Destroy();
    // An object that is already gone cannot be reached through the queue.
  };
  auto holder = std::make_unique<GameObject>();
  holder->AddComponent(std::move(killer));
  GameObject* owner = m_Space.AddObject(std::move(holder), true);
  owner->Destroy();

  // Only the owner is queued at first. Deleting it destroys the killer, whose callback queues the
  // victim while the collection is still running. One call must remove both, so the collection has
  // to cope with a queue that grows under it.
  m_Space.GarbageCollectObjects();
  EXPECT_EQ(Count("killer:destroyed"), 1);
  EXPECT_EQ(Count("victim:destroyed"), 1);
  EXPECT_TRUE(m_Space.GetObjects().empty());
}

TEST_F(SpaceTest, ObjectOfAnotherSpaceIsNotDeletedHere)
{
  Engine::Space other{1};
  GameObject* stranger = NewObject(other, "stranger");
  // The request goes to a space that does not hold the object. It must neither delete it nor take
  // it out of its own space, where the id must still find it.
  m_Space.DestroyObject(stranger);
  m_Space.GarbageCollectObjects();
  EXPECT_EQ(Count("stranger:destroyed"), 0);
  EXPECT_EQ(other.GetGameObject(stranger->GetId()), stranger);
}

TEST_F(SpaceTest, SetPauseSendsOnePauseWhoseHandlerStillSeesTheOldFlag)
{
  struct Listener
  {
    Engine::Space* space;
    std::vector<std::pair<bool, bool>> seen; // (event value, IsPaused at the time)
    void OnPause(Event* event)
    {
      seen.emplace_back(static_cast<GenericEvent::Pause*>(event)->m_Paused, space->IsPaused());
    }
  };
  Listener listener{&m_Space, {}};
  m_Space.GetEventManager().Connect(&listener, &Listener::OnPause, "Pause");

  // The event goes out before the flag is stored, so the handler sees the new value in the event
  // and the old one in the space: true with false, later false with true. The repeated call
  // changes nothing and sends nothing, which leaves two entries for three calls.
  m_Space.SetPause(true);
  m_Space.SetPause(true);
  EXPECT_TRUE(m_Space.IsPaused());
  m_Space.SetPause(false);
  EXPECT_EQ(listener.seen, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));
}

TEST_F(SpaceTest, SetHideSendsHideAndLogicPauseOnlyStoresTheFlag)
{
  int hides = 0;
  struct Listener
  {
    int* hides;
    void OnHide(Event* event)
    {
      if (static_cast<GenericEvent::Hide*>(event)->m_Hidden)
        ++*hides;
    }
  };
  Listener listener{&hides};
  m_Space.GetEventManager().Connect(&listener, &Listener::OnHide, "Hide");
  // The second call sets the value already in place and sends no event, so the count is 1 and not
  // 2.
  m_Space.SetHide(true);
  m_Space.SetHide(true);
  EXPECT_EQ(hides, 1);
  EXPECT_TRUE(m_Space.IsHidden());
  m_Space.SetLogicPause(true);
  EXPECT_TRUE(m_Space.IsLogicPaused());
  EXPECT_EQ(m_Space.GetEventManager().CountBinds("LogicPause"), 0u);
}

// The space systems of "Level", each writing its name when it updates, and a
// LogicUpdate handler writing "logic".
class LevelSystemsTest : public SpaceTest
{
protected:
  void SetUp() override
  {
    // The base set-up comes first because it registers the test types and clears the journal
    // before any probe is added.
    SpaceTest::SetUp();
    // These probes go under the type records of the real systems, because a logic pause lets
    // graphics and sound run on and holds back the others.
    AddProbe("graphics", &Meta::TypeOf<Graphics::GraphicsSpace>());
    AddProbe("sound", &Meta::TypeOf<SoundSpace>());
    AddProbe("physics", &Meta::TypeOf<PhysicsSystem>());
    // The three scripts share one type record, so a lookup by type can give only one of them,
    // while all three are still updated.
    for (const char* script : {"actions", "animations", "massive"})
      AddProbe(script, EngineTest::ProbeSystemType("VirtualSystem"));
    m_Space.GetEventManager().Connect(this, &LevelSystemsTest::OnLogicUpdate, "LogicUpdate");
  }
  // The bind points at this object, so it is removed while the derived part still exists; the
  // space belongs to the base class and is destroyed later.
  void TearDown() override { m_Space.GetEventManager().DisconnectAll(this); }

  void AddProbe(const std::string& name, const Meta::Data* type)
  {
    m_Space.AddSystem(std::make_unique<ProbeSystem>(name, type), type);
  }
  // The cast is unchecked and relies on this handler being bound to "LogicUpdate" alone.
  void OnLogicUpdate(Event* event)
  {
    const auto* logic = static_cast<GenericEvent::LogicUpdate*>(event);
    Journal().push_back("logic");
    lastDt = logic->m_Dt;
  }

  float lastDt = 0.0f;
};

TEST_F(LevelSystemsTest, UpdateSendsLogicUpdateThenRunsSystemsInOrderAdded)
{
  m_Space.Update(0.025f);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"logic", "graphics", "sound", "physics", "actions",
                                                 "animations", "massive"}));
  EXPECT_FLOAT_EQ(lastDt, 0.025f);
  // The first of the three script systems is the one found by its record.
  EXPECT_EQ(m_Space.GetSystems()[3],
            m_Space.GetSystem(EngineTest::ProbeSystemType("VirtualSystem")));
  EXPECT_EQ(m_Space.GetSystems()[0]->GetSpace(), &m_Space);
}

TEST_F(LevelSystemsTest, LogicPausedLevelUpdatesOnlyGraphicsAndSound)
{
  m_Space.SetLogicPause(true);
  m_Space.Update(0.02f);
  // "logic" is missing as well as the physics and the scripts: a logic pause also holds back the
  // LogicUpdate event.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"graphics", "sound"}));
}

TEST_F(LevelSystemsTest, PausedSpaceStillStartsAndCollectsObjectsButRunsNothing)
{
  m_Space.SetPause(true);
  GameObject* object = NewObject(m_Space, "waiting");
  // The first update starts the object and the second collects it, both while paused. Neither
  // "logic" nor any system name appears in the journal, and Uninitialize comes before the
  // destruction.
  m_Space.Update(0.02f);
  EXPECT_TRUE(object->IsStarted());
  object->Destroy();
  m_Space.Update(0.02f);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"waiting:Initialize", "waiting:PostInitialize",
                                                 "waiting:Uninitialize", "waiting:destroyed"}));
}

TEST(SpaceManagerTest, CreatesLevelHudAndMenuInOrder)
{
  Engine::SpaceManager& spaces = Engine::SpaceManager::Get();
  ASSERT_EQ(spaces.GetSpaceCount(), 3u);
  // The positions matter to callers that use numbers: space 1 is the HUD wherever GetSpace(1) is
  // called. An index past the last space gives null.
  EXPECT_EQ(spaces.GetSpace(0)->GetName(), "Level");
  EXPECT_EQ(spaces.GetSpace(1)->GetName(), "HUD");
  EXPECT_EQ(spaces.GetSpace(2)->GetName(), "Menu");
  EXPECT_EQ(Engine::Space::Level(), spaces.GetSpace(0));
  EXPECT_EQ(Engine::Space::HUD(), spaces.GetSpace(1));
  EXPECT_EQ(Engine::Space::Menu(), spaces.GetSpace(2));
  EXPECT_EQ(spaces.GetSpace(3), nullptr);
}
}
