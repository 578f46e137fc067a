// Game objects and the component base: adding, removing, cloning, finding
// components, dependencies and the component registry.
#include "EngineTestTypes.h"

#include "core/GameLog.h"
#include "engine/ArchetypeManager.h"
#include "engine/Event.h"
#include "engine/EventManager.h"
#include "engine/GameObject.h"
#include "engine/Space.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>

namespace
{
using EngineTest::Count;
using EngineTest::Journal;
using EngineTest::Probe;

// Gives each test a space of its own. The journal is shared by the whole process, so SetUp empties
// it; otherwise counts would include entries of earlier tests.
class GameObjectTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    EngineTest::RegisterTestTypes();
    Journal().clear();
  }
  // A placed object without archetype in the test's own space.
  GameObject* NewObject(const std::string& name = "thing")
  {
    auto object = std::make_unique<GameObject>();
    object->SetName(name);
    // The space takes ownership, and the returned pointer is only borrowed.
    return m_Space.AddObject(std::move(object), false);
  }

  Engine::Space m_Space{0};
};

class TestEvent : public Event
{
public:
  // Null because these tests send by name and need no type record.
  const Meta::Data* GetType() const override { return nullptr; }
};

TEST_F(GameObjectTest, InitializeSetsOwnersAndStartsComponentsAddedMeanwhile)
{
  GameObject* object = NewObject();
  auto first = std::make_unique<Probe>("first");
  // Adds a component while the object's own Initialize is under way, so the component list grows
  // meanwhile. The journal is compared as a whole below: the newcomer must be started once, after
  // `first`.
  first->onInitialize = [](Probe& self) {
    self.GetOwner()->AddComponent(std::make_unique<Probe>("added"));
  };
  object->AddComponent(std::move(first));
  EXPECT_TRUE(Journal().empty()) << "nothing is initialised before the object is";

  object->Initialize();
  EXPECT_TRUE(object->IsInitialized());
  EXPECT_EQ(Journal(), (std::vector<std::string>{"first:Initialize", "added:Initialize"}));
  for (Component* component : object->GetComponents())
    EXPECT_EQ(component->GetOwner(), object);

  // PostInitialize comes with the space's update, not with Initialize, and reaches the component
  // added meanwhile too.
  m_Space.Update(0.0f);
  EXPECT_EQ(Count("first:PostInitialize"), 1);
  EXPECT_EQ(Count("added:PostInitialize"), 1);
  EXPECT_TRUE(object->IsStarted());
}

TEST_F(GameObjectTest, ComponentAddedToInitializedObjectStartsAtOnceWithoutPostInitialize)
{
  GameObject* object = NewObject();
  object->Initialize();
  // The object gets its PostInitialize round in this update, before `late` exists; the second
  // update must not start another round for it.
  m_Space.Update(0.0f);
  object->AddComponent(std::make_unique<Probe>("late"));
  EXPECT_EQ(Count("late:Initialize"), 1);
  m_Space.Update(0.0f);
  EXPECT_EQ(Count("late:PostInitialize"), 0);
}

TEST_F(GameObjectTest, AddComponentByNameUsesTheRegistry)
{
  GameObject* object = NewObject();
  Component* probe = object->AddComponent("Probe");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->GetTypeName(), "Probe");
  EXPECT_EQ(probe->GetId(), Meta::TypeOf<Probe>().GetId());
  EXPECT_EQ(object->GetComponent<Probe>(), probe);
  EXPECT_EQ(object->FindComponentByName("Probe"), probe);
  EXPECT_EQ(object->FindComponentByName("probe"), nullptr) << "names match exactly";

  Component* uninitialized = object->AddComponentUninitialized("Dependent");
  // Not being initialised does not mean having no owner: the owner is set as soon as the component
  // is added.
  ASSERT_NE(uninitialized, nullptr);
  EXPECT_EQ(uninitialized->GetOwner(), object);
}

TEST_F(GameObjectTest, UnknownComponentNameIsReportedAndAddsNothing)
{
  GameObject* object = NewObject();
  GameLog::Get().Open("");
  // Only the call under test is captured. The capture ends before the checks, so their own failure
  // messages still reach the console.
  testing::internal::CaptureStdout();
  Component* added = object->AddComponent("Nope");
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(added, nullptr);
  EXPECT_TRUE(object->GetComponents().empty());
  EXPECT_NE(output.find("[ERROR] Nope is not a component!"), std::string::npos) << output;
  EXPECT_NE(output.find("GameObject::AddComponent"), std::string::npos) << output;
}

TEST_F(GameObjectTest, RemoveComponentStopsDisconnectsAndDestroysOnlyOwnComponents)
{
  GameObject* object = NewObject("a");
  GameObject* other = NewObject("b");
  auto* mine = static_cast<Probe*>(object->AddComponent(std::make_unique<Probe>("mine")));
  auto* twin = static_cast<Probe*>(object->AddComponent(std::make_unique<Probe>("twin")));
  auto* theirs = static_cast<Probe*>(other->AddComponent(std::make_unique<Probe>("theirs")));
  object->Initialize();
  other->Initialize();
  int calls = 0;
  struct Counter
  {
    int* calls;
    void OnTick(Event*) { ++*calls; }
  };
  Counter counter{&calls};
  // The handler is called on `counter`, but the bind's receiver is the component `mine`. Removing
  // `mine` must therefore drop the bind although `counter` is still alive.
  m_Space.GetEventManager().AddBind(
    "Tick", std::make_unique<Engine::EventManager::EventBindObject<Counter>>(
              &counter, static_cast<Component*>(mine), &Counter::OnTick));

  // A component of another object, and null, change nothing.
  object->RemoveComponent(theirs);
  object->RemoveComponent(nullptr);
  EXPECT_EQ(object->GetComponents().size(), 2u);
  EXPECT_EQ(other->GetComponents().size(), 1u);
  EXPECT_EQ(Count("theirs:Uninitialize"), 0);
  EXPECT_EQ(Count("theirs:destroyed"), 0);

  // Frees the component, so `mine` must not be used after this; the checks go through the journal
  // and the lists.
  object->RemoveComponent(mine);
  EXPECT_EQ(Count("mine:Uninitialize"), 1);
  EXPECT_EQ(Count("mine:destroyed"), 1);
  EXPECT_EQ(m_Space.GetEventManager().CountBinds("Tick"), 0u);
  EXPECT_EQ(object->GetComponents().ToVector(), (std::vector<Component*>{twin}));
}

TEST_F(GameObjectTest, RemovingFromAnUninitializedObjectOnlyDestroys)
{
  GameObject* object = NewObject();
  Component* probe = object->AddComponent(std::make_unique<Probe>("plain"));
  // The object was never initialised, so the component was not started and has nothing to stop.
  object->RemoveComponent(probe);
  EXPECT_EQ(Count("plain:Uninitialize"), 0);
  EXPECT_EQ(Count("plain:destroyed"), 1);
}

TEST_F(GameObjectTest, SendToObjectCallsOneBindPerComponent)
{
  GameObject* object = NewObject();
  Component* probe = object->AddComponent(std::make_unique<Probe>("p"));
  int calls = 0;
  struct Counter
  {
    int* calls;
    void OnTick(Event*) { ++*calls; }
  };
  Counter counter{&calls};
  Engine::EventManager& events = m_Space.GetEventManager();
  // Two binds with the same component and the same name, to tell the two kinds of send apart.
  for (int i = 0; i < 2; ++i)
    events.AddBind("Tick", std::make_unique<Engine::EventManager::EventBindObject<Counter>>(
                             &counter, probe, &Counter::OnTick));
  TestEvent event;
  events.SendEvent("Tick", &event);
  EXPECT_EQ(calls, 2);
  events.SendEventToObject(*object, "Tick", &event);
  // The plain send called both binds, giving 2; the send to the object calls one bind for the
  // component, giving 2 + 1 = 3.
  EXPECT_EQ(calls, 3);
  // The binds point at the local `counter`, and the space's event manager outlives this body.
  events.DisconnectAll(probe);
}

TEST_F(GameObjectTest, CloneCopiesComponentsNameAndArchetypeButNothingElse)
{
  GameObject* object = NewObject("original");
  // Differs from the id and space checked below, which the clone must not take over: the archetype
  // is copied, while the id is 0 and the space null.
  object->SetArchetype(7);
  object->AddComponent(std::make_unique<Probe>("p"));
  object->AddComponent("Dependent");
  object->Initialize();

  std::unique_ptr<GameObject> clone = object->Clone();
  EXPECT_EQ(clone->GetName(), "original");
  EXPECT_EQ(clone->GetArchetype(), 7u);
  EXPECT_EQ(clone->GetId(), 0u);
  EXPECT_EQ(clone->GetSpace(), nullptr);
  EXPECT_FALSE(clone->IsInitialized());
  ASSERT_EQ(clone->GetComponents().size(), 2u);
  // The copies keep the order of the originals, and the check after these shows they are separate
  // components.
  EXPECT_EQ(clone->GetComponents()[0]->GetTypeName(), "Probe");
  EXPECT_EQ(clone->GetComponents()[1]->GetTypeName(), "Dependent");
  EXPECT_NE(clone->GetComponents()[0], object->GetComponents()[0]);
  // The clone holds the component but is not its owner yet; Clone leaves that pointer null.
  EXPECT_EQ(clone->GetComponents()[0]->GetOwner(), nullptr);
}

TEST_F(GameObjectTest, DependenciesDecideWhatMayBeAddedAndRemoved)
{
  GameObject* object = NewObject();
  // "Dependent" requires "Probe", and the object is still empty.
  EXPECT_FALSE(object->HasDependencies("Dependent"));
  EXPECT_TRUE(object->HasDependencies("Probe")) << "no dependencies: always true";
  object->AddComponent("Probe");
  EXPECT_TRUE(object->HasDependencies("Dependent"));
  // Allowed while nothing on the object needs it. Once "Dependent" is added the same question gets
  // the answer no, whereas "Dependent" itself may go, since nothing requires it.
  EXPECT_TRUE(object->CanRemoveComponent("Probe"));
  object->AddComponent("Dependent");
  EXPECT_FALSE(object->CanRemoveComponent("Probe"));
  EXPECT_TRUE(object->CanRemoveComponent("Dependent"));
}

TEST(ComponentRegistry, KeepsTheFirstRecordOfANameAndListsDependencies)
{
  EngineTest::RegisterTestTypes();
  // Tries to put another record under a name already taken. The registry is shared by the process,
  // so replacing the record would also break tests that add "Probe" by name.
  Component::RegisterComponentType("Probe", &Meta::TypeOf<EngineTest::Dependent>());
  EXPECT_EQ(Component::FindComponentType("Probe"), &Meta::TypeOf<Probe>());
  EXPECT_EQ(Component::FindComponentType("Nope"), nullptr);
  EXPECT_TRUE(Component::GetDependencies("Probe").empty());
  EXPECT_EQ(Component::GetDependencies("Dependent"), (std::vector<std::string>{"Probe"}));

  const std::vector<std::string>& names = Component::GetComponentNames();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_NE(std::find(names.begin(), names.end(), "Probe"), names.end());
}

TEST_F(GameObjectTest, DestroyingTheObjectStopsDisconnectsAndDestroysItsComponents)
{
  GameObject* object = NewObject();
  Component* probe = object->AddComponent(std::make_unique<Probe>("p"));
  object->Initialize();
  struct Counter
  {
    void OnTick(Event*) {}
  };
  Counter counter;
  m_Space.GetEventManager().AddBind(
    "Tick", std::make_unique<Engine::EventManager::EventBindObject<Counter>>(&counter, probe,
                                                                             &Counter::OnTick));
  // `object` and `probe` must not be used once the collection below has run, so the checks rely on
  // the journal and the event manager.
  object->Destroy();
  m_Space.GarbageCollectObjects();
  // Comparing the whole journal checks the order too: the component is stopped before it is
  // destroyed, and each happens once.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"p:Initialize", "p:Uninitialize", "p:destroyed"}));
  EXPECT_EQ(m_Space.GetEventManager().CountBinds("Tick"), 0u);
}

TEST_F(GameObjectTest, ComponentsStartedAloneAreTheOnesStoppedWhenRemovedOrDestroyed)
{
  // An object that is not initialised as a whole: only the components
  // started alone run, and only those are stopped, on removal and when the
  // object goes.
  GameObject* object = NewObject();
  Component* started = object->AddComponent(std::make_unique<Probe>("started"));
  object->AddComponent(std::make_unique<Probe>("idle"));
  Component* removed = object->AddComponent(std::make_unique<Probe>("removed"));
  // Starts single components while the object itself stays uninitialised, so the object must keep
  // track of which ones are running.
  object->StartComponent(*started);
  object->StartComponent(*removed);
  EXPECT_EQ(started->GetOwner(), object);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"started:Initialize", "removed:Initialize"}));

  object->RemoveComponent(removed);
  EXPECT_EQ(Count("removed:Uninitialize"), 1);
  object->Destroy();
  m_Space.GarbageCollectObjects();
  EXPECT_EQ(Count("started:Uninitialize"), 1);
  EXPECT_EQ(Count("idle:Initialize"), 0);
  // Destroyed without being stopped: Uninitialize is called only where Initialize was.
  EXPECT_EQ(Count("idle:Uninitialize"), 0);
  EXPECT_EQ(Count("idle:destroyed"), 1);

  // Started alone and then initialised as a whole: stopped once.
  Journal().clear();
  object = NewObject();
  Component* both = object->AddComponent(std::make_unique<Probe>("both"));
  // Started here and then covered by the object's Initialize as well. If both were undone
  // separately, the count below would be 2.
  object->StartComponent(*both);
  object->Initialize();
  object->Destroy();
  m_Space.GarbageCollectObjects();
  EXPECT_EQ(Count("both:Uninitialize"), 1);
}

TEST_F(GameObjectTest, AHandleFindsItsObjectUntilItsDestructorEndsAndNoLaterObjectAtItsAddress)
{
  EXPECT_TRUE(GameObjectHandle(nullptr).IsEmpty());
  EXPECT_EQ(GameObjectHandle(nullptr).Get(), nullptr);

  // Storage that two objects take one after the other: the same address.
  alignas(GameObject) unsigned char storage[sizeof(GameObject)];
  // Placement new uses the buffer and allocates nothing, so the destructor is called by hand and
  // the storage stays ready for the next object.
  GameObject* first = new (storage) GameObject();
  // A handle held by value, so it can still be asked after the object is gone.
  const GameObjectHandle handle = first->GetHandle();
  EXPECT_EQ(handle.Get(), first);
  EXPECT_EQ(GameObjectHandle(first), handle);

  // While the object takes its components down, its handle still finds it.
  const GameObject* seenWhileEnding = nullptr;
  auto part = std::make_unique<Probe>("part");
  // Runs in the destructor of the component, inside that of the object. The result starts as null,
  // so a callback that never ran would fail the check.
  part->onDestroy = [&seenWhileEnding, handle](Probe&) { seenWhileEnding = handle.Get(); };
  first->AddComponent(std::move(part));
  first->~GameObject();
  EXPECT_EQ(seenWhileEnding, first);
  // With the destructor finished the handle finds nothing, even though the storage is still there.
  EXPECT_EQ(handle.Get(), nullptr);

  GameObject* second = new (storage) GameObject();
  // The checks below mean something only if the address really is the same.
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
  EXPECT_EQ(handle.Get(), nullptr);
  // Handles that compared addresses alone would be equal here, and the old one would find the new
  // object.
  EXPECT_NE(second->GetHandle(), handle);
  EXPECT_EQ(second->GetHandle().Get(), second);
  // The buffer does not destroy what was built in it.
  second->~GameObject();
}
}
