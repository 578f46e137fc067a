// The event manager: name hashing, handler order, and the rules for
// connecting and disconnecting while sends are in progress.
#include "engine/EventManager.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Engine::EventManager;

// Has no type record; the tests here send by name.
class TestEvent : public Event
{
public:
  const Meta::Data* GetType() const override { return nullptr; }
};

// A bind that runs a function and counts its own destruction.
class CountingBind : public EventManager::EventBind
{
public:
  CountingBind(const void* receiver, std::function<void()> handler, int& destroyed)
    : EventBind(receiver), m_Handler(std::move(handler)), m_Destroyed(destroyed)
  {
  }
  ~CountingBind() override { ++m_Destroyed; }
  void Call(Event*) override
  {
    // The handler may destroy this bind; copy what the call needs first.
    std::function<void()> handler = m_Handler;
    handler();
  }

private:
  std::function<void()> m_Handler;
  int& m_Destroyed;
};

// Receivers at known ascending addresses, each with its call log and
// destruction count.
class EventManagerTest : public ::testing::Test
{
protected:
  // The element's address stands for the receiver and its content is never read. Within one array
  // a higher index is a higher address, so index order is also the order in which handlers should
  // run.
  const void* Receiver(int index) const { return &m_Receivers[index]; }

  // Connects receiver `index` to the name; the handler records the index,
  // then runs `also`.
  void Connect(int index, const std::string& name, std::function<void()> also = nullptr)
  {
    m_Events.AddBind(name, std::make_unique<CountingBind>(
                             Receiver(index),
                             [this, index, also] {
                               // Logged before `also` runs, so calls made by a nested send come
                               // after the call that caused them.
                               m_Calls.push_back(index);
                               if (also)
                                 also();
                             },
                             m_Destroyed[index]));
  }

  void Send(const std::string& name)
  {
    TestEvent event;
    m_Events.SendEvent(name, &event);
  }

  std::vector<int> TakeCalls()
  {
    std::vector<int> calls;
    // The swap leaves the log empty, so a check sees only the calls made since the previous
    // TakeCalls.
    calls.swap(m_Calls);
    return calls;
  }

  EventManager m_Events;
  std::array<char, 8> m_Receivers{};
  std::array<int, 8> m_Destroyed{};
  std::vector<int> m_Calls;
};

TEST(EventNameHash, IsThirtyTwoBitFnv1a)
{
  // With no bytes to mix in, the result is the FNV-1a offset basis. The last check below does one
  // round by hand, xor with the byte and then multiply by the prime; a sign-extended char would
  // mix in 0xffffffff instead of 0xff.
  EXPECT_EQ(EventManager::HashName(""), 2166136261u);
  EXPECT_EQ(EventManager::HashName("a"), 0xe40c292cu);
  EXPECT_EQ(EventManager::HashName("foobar"), 0xbf9cf968u);
  // Bytes are taken as unsigned.
  EXPECT_EQ(EventManager::HashName("\xff"), (2166136261u ^ 0xffu) * 16777619u);
}

// Two names of the same 32-bit hash (found by a search over "Event<n>").
constexpr const char* kSameHashA = "Event313708";
constexpr const char* kSameHashB = "Event1063792";
// Checked at compile time: if the hash changed, the test below would otherwise still pass without
// any collision taking place.
static_assert(EventManager::HashName(kSameHashA) == EventManager::HashName(kSameHashB));

TEST_F(EventManagerTest, NamesOfTheSameHashAreTwoEvents)
{
  Connect(0, kSameHashA);
  Connect(1, kSameHashB);
  Connect(2, kSameHashA);
  // Entries are counted by name, not by hash: two names and three binds.
  EXPECT_EQ(m_Events.CountEventEntries(), 2u);
  EXPECT_EQ(m_Events.CountBinds(kSameHashA), 2u);
  EXPECT_EQ(m_Events.CountBinds(kSameHashB), 1u);
  Send(kSameHashA);
  EXPECT_EQ(TakeCalls(), (std::vector<int>{0, 2}));
  Send(kSameHashB);
  EXPECT_EQ(TakeCalls(), (std::vector<int>{1}));

  // A receiver bound to both, disconnected during a send of one of them,
  // leaves both; additions made meanwhile go to their own name.
  Connect(3, kSameHashA);
  Connect(3, kSameHashB);
  // Receiver 0 has the lowest address, so it runs before 3 and removes it ahead of its turn. That
  // takes 3 out of both names, hence two destructions, while the bind of 4 waits for the send to
  // end.
  Connect(0, kSameHashB, [&] {
    m_Events.DisconnectReceiver(Receiver(3));
    Connect(4, kSameHashA);
  });
  Send(kSameHashB);
  EXPECT_EQ(TakeCalls(), (std::vector<int>{0, 1}));
  EXPECT_EQ(m_Destroyed[3], 2);
  Send(kSameHashA);
  // Before the previous send this name had 0, 2 and 3. Now 3 is gone and the waiting 4 has been
  // added.
  EXPECT_EQ(TakeCalls(), (std::vector<int>{0, 2, 4}));
  Send(kSameHashB);
  // The handler of 0 runs again here and connects 4 to the first name a second time; no later
  // check counts that bind.
  EXPECT_EQ(TakeCalls(), (std::vector<int>{0, 1}));

  // Sends to an object's components tell the names apart too.
  TestEvent event;
  GameObject object;
  Component* component = object.AddComponent(std::make_unique<Transform>());
  int calls = 0;
  // The receiver is the component itself, which is how a send to an object finds the bind.
  m_Events.AddBind(kSameHashA, std::make_unique<CountingBind>(
                                 component, [&] { ++calls; }, m_Destroyed[7]));
  m_Events.SendEventToObject(object, kSameHashB, &event);
  EXPECT_EQ(calls, 0);
  m_Events.SendEventToObject(object, EventManager::HashedName(kSameHashA), &event);
  EXPECT_EQ(calls, 1);
  // The handler refers to locals of this test and the receiver belongs to `object`, while m_Events
  // lives on after the body ends.
  m_Events.DisconnectAll(component);
}

TEST_F(EventManagerTest, HandlersRunInReceiverAddressOrderWhateverTheConnectionOrder)
{
  // Connected as 3, 0, 2 but called as 0, 2, 3; receiver 1 listens to another name and stays
  // silent.
  Connect(3, "Tick");
  Connect(0, "Tick");
  Connect(2, "Tick");
  Connect(1, "Other");
  Send("Tick");
  EXPECT_EQ(TakeCalls(), (std::vector<int>{0, 2, 3}));
  Send("Nobody");
  EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(EventManagerTest, HandlerConnectedDuringSendRunsFromTheNextOutermostSendOn)
{
  // Stops the recursion: the nested send calls this handler again, and without the flag it would
  // connect and send forever.
  bool connected = false;
  Connect(1, "Tick", [&] {
    if (connected)
      return;
    connected = true;
    // One new receiver lies before the running one and one after it. A send that walked the live
    // list would still reach 5.
    Connect(0, "Tick");
    Connect(5, "Tick");
    // A nested send does not see the new binds either.
    Send("Tick");
  });
  Send("Tick");
  // Outer call of 1, then the nested send's call of 1; neither 0 nor 5.
  EXPECT_EQ(TakeCalls(), (std::vector<int>{1, 1}));
  EXPECT_EQ(m_Events.GetDispatchDepth(), 0u);

  Send("Tick");
  // Both waiting binds took their places by address when the outermost send ended.
  EXPECT_EQ(TakeCalls(), (std::vector<int>{0, 1, 5}));
}

TEST_F(EventManagerTest, HandlerDisconnectedDuringSendIsDestroyedAtOnceAndNotCalled)
{
  // Starts at -1 so that a handler that never ran cannot be mistaken for a count of zero.
  int destroyedSeen = -1;
  // Receiver 1 comes before 4, so the bind is removed while the send has yet to reach it.
  Connect(1, "Tick", [&] {
    m_Events.DisconnectReceiver(Receiver(4));
    destroyedSeen = m_Destroyed[4];
  });
  Connect(4, "Tick");
  Send("Tick");
  EXPECT_EQ(TakeCalls(), (std::vector<int>{1}));
  EXPECT_EQ(destroyedSeen, 1) << "the bind is destroyed during the send, not after it";
  EXPECT_FALSE(m_Events.HasReceiver(Receiver(4)));
  EXPECT_EQ(m_Events.CountBinds("Tick"), 1u);
}

TEST_F(EventManagerTest, ReceiverWithTwoBindsDisconnectedDuringSendLosesBoth)
{
  // Both binds of 3 still lie ahead of the running one, so the send has to skip two neighbours and
  // not just the next.
  Connect(0, "Tick", [&] { m_Events.DisconnectReceiver(Receiver(3)); });
  Connect(3, "Tick");
  Connect(3, "Tick");
  Send("Tick");
  EXPECT_EQ(TakeCalls(), (std::vector<int>{0}));
  EXPECT_EQ(m_Destroyed[3], 2);
  EXPECT_EQ(m_Events.CountBinds("Tick"), 1u);

  Send("Tick");
  EXPECT_EQ(TakeCalls(), (std::vector<int>{0}));
}

TEST_F(EventManagerTest, ReceiverThatDisconnectsItselfAndConnectsAgainIsAddedAfterTheSend)
{
  bool first = true;
  Connect(2, "Tick", [&] {
    if (!first)
      return;
    first = false;
    // The rest of this handler can still run because CountingBind::Call works on a copy of the
    // function, not on the member that has just been destroyed.
    m_Events.DisconnectReceiver(Receiver(2)); // destroys the running bind
    // Waits for the end of the send, so 2 is not called twice in it. The new bind has no extra
    // action, so the next send logs a single 2.
    Connect(2, "Tick");
  });
  Send("Tick");
  EXPECT_EQ(TakeCalls(), (std::vector<int>{2}));
  EXPECT_EQ(m_Destroyed[2], 1);
  EXPECT_EQ(m_Events.CountBinds("Tick"), 1u);

  Send("Tick");
  EXPECT_EQ(TakeCalls(), (std::vector<int>{2}));
}

TEST_F(EventManagerTest, BindConnectedAndDisconnectedWithinOneSendIsNeverAdded)
{
  Connect(0, "Tick", [&] {
    // Neither bind has left the queue when the receiver is disconnected, so the disconnect has to
    // search the waiting additions as well as the connected binds.
    Connect(6, "Tick");
    Connect(6, "Other");
    m_Events.DisconnectReceiver(Receiver(6));
  });
  Send("Tick");
  EXPECT_EQ(m_Destroyed[6], 2);
  EXPECT_FALSE(m_Events.HasReceiver(Receiver(6)));
  // Drops the call of the first send. The handler runs again in the next one and repeats the
  // connect and disconnect, still leaving nothing for 6.
  TakeCalls();
  Send("Tick");
  Send("Other");
  EXPECT_EQ(TakeCalls(), (std::vector<int>{0}));
}

TEST_F(EventManagerTest, NestedSendsApplyQueuedChangesOnceWhenTheOutermostEnds)
{
  int depthAtInnerEnd = -1;
  Connect(0, "Outer", [&] {
    // Waits until the send of "Outer" ends, not that of "Inner". The first nested send therefore
    // reaches only 1, and the second reaches nobody, since 1 is removed at once and 7 is still
    // waiting.
    Connect(7, "Inner");
    Send("Inner"); // nothing bound yet: the addition waits
    // The inner send has ended and the outer one is still running, so the depth is back at 1 and
    // not 0.
    depthAtInnerEnd = static_cast<int>(m_Events.GetDispatchDepth());
    m_Events.DisconnectReceiver(Receiver(1));
    Send("Inner");
  });
  Connect(1, "Inner");
  Send("Outer");
  EXPECT_EQ(depthAtInnerEnd, 1);
  EXPECT_EQ(TakeCalls(), (std::vector<int>{0, 1}));
  EXPECT_EQ(m_Events.CountBinds("Inner"), 1u);
  Send("Inner");
  EXPECT_EQ(TakeCalls(), (std::vector<int>{7}));
}

TEST_F(EventManagerTest, HeldManagerAppliesChangesWhenTheSenderReleasesIt)
{
  // Raises the depth without sending. The send below is then a nested one, and its end does not
  // add the waiting bind; EndDispatch does.
  m_Events.BeginDispatch();
  Connect(2, "Tick");
  Send("Tick");
  EXPECT_TRUE(TakeCalls().empty());
  m_Events.EndDispatch();
  Send("Tick");
  EXPECT_EQ(TakeCalls(), (std::vector<int>{2}));
}

TEST_F(EventManagerTest, EventEntryStaysWhenItsLastBindIsRemoved)
{
  Connect(0, "Tick");
  EXPECT_EQ(m_Events.CountEventEntries(), 1u);
  m_Events.DisconnectReceiver(Receiver(0));
  // The entry remains with no binds in it, and a send to it is harmless.
  EXPECT_EQ(m_Events.CountEventEntries(), 1u);
  EXPECT_EQ(m_Events.CountBinds("Tick"), 0u);
  Send("Tick");
  EXPECT_TRUE(TakeCalls().empty());
  // Disconnecting a receiver without binds does nothing.
  m_Events.DisconnectReceiver(Receiver(5));
}

TEST_F(EventManagerTest, DestroyingTheManagerDestroysItsBindsAndPendingOnes)
{
  auto events = std::make_unique<EventManager>();
  int destroyed = 0;
  events->AddBind("A", std::make_unique<CountingBind>(
                         Receiver(0), [] {}, destroyed));
  events->AddBind("B", std::make_unique<CountingBind>(
                         Receiver(1), [] {}, destroyed));
  // Keeps the next bind in the queue, so the three destructions are two connected binds and one
  // that was never added.
  events->BeginDispatch();
  events->AddBind("C", std::make_unique<CountingBind>(
                         Receiver(2), [] {}, destroyed));
  EXPECT_EQ(destroyed, 0);
  events.reset();
  EXPECT_EQ(destroyed, 3);
}

// Member-function binds: the receiver is the object.
class Listener
{
public:
  void OnTick(Event*) { ++ticks; }
  void OnOther(Event*) { ++others; }
  int ticks = 0;
  int others = 0;
};

TEST(EventManagerMembers, MemberHandlersAreCalledAndDisconnectedByReceiver)
{
  EventManager events;
  Listener listener;
  events.Connect(&listener, &Listener::OnTick, "Tick");
  events.Connect(&listener, &Listener::OnOther, "Other");
  TestEvent event;
  events.SendEvent("Tick", &event);
  events.SendEvent("Other", &event);
  EXPECT_EQ(listener.ticks, 1);
  EXPECT_EQ(listener.others, 1);

  // One call takes the receiver out of both events, so the counts stay at 1 after the second round
  // of sends.
  events.DisconnectAll(&listener);
  events.SendEvent("Tick", &event);
  events.SendEvent("Other", &event);
  EXPECT_EQ(listener.ticks, 1);
  EXPECT_EQ(listener.others, 1);
}
}
