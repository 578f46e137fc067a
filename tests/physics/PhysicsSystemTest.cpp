// The frame step: integration, pairs, classification by groups, response and
// the events in their order.
#include "PhysicsTestSupport.h"

#include "core/GameLog.h"
#include "engine/FrameTimer.h"
#include "physics/ColliderAxisCube.h"
#include "physics/ColliderPlane.h"
#include "physics/ColliderSphere.h"

#include <algorithm>
#include <cmath>
#include <ostream>

using namespace PhysicsTest;

namespace
{
// One body taken through one step of 0.02 s: "moved" is its displacement from the start,
// "velocityAfter" its velocity once gravity and the speed cap have been applied.
struct IntegrationCase
{
  const char* what;
  Math::Vector3D velocity;
  Math::Vector3D gravity;
  float density;
  Math::Vector3D moved;
  Math::Vector3D velocityAfter;
};

// A case is named by what it shows, not by its bytes, in test names.
void PrintTo(const IntegrationCase& c, std::ostream* os)
{
  *os << c.what;
}

// Gravity adds half of g * dt * dt to the move: 0.5 * 10 * 0.0004 = 0.002, while the velocity
// changes by 10 * 0.02 = 0.2. The cap comes after the move: at 2000 units/s the body still travels
// 2000 * 0.02 = 40, and just the velocity it keeps is cut to 1000. Density 0 makes a body
// immovable to contacts, not to gravity.
const IntegrationCase kIntegrationCases[] = {
  {"falling from rest", {0, 0, 0}, {0, -10, 0}, 1, {0, -0.002f, 0}, {0, -0.2f, 0}},
  {"moving and falling", {1, 2, 0}, {0, -10, 0}, 1, {0.02f, 0.04f - 0.002f, 0}, {1, 1.8f, 0}},
  {"exactly the speed cap is kept", {1000, 0, 0}, {0, 0, 0}, 1, {20, 0, 0}, {1000, 0, 0}},
  {"faster than the cap is cut to it", {2000, 0, 0}, {0, 0, 0}, 1, {40, 0, 0}, {1000, 0, 0}},
  {"density 0 still falls", {0, 0, 0}, {0, -10, 0}, 0, {0, -0.002f, 0}, {0, -0.2f, 0}},
};

class Integration : public ::testing::TestWithParam<IntegrationCase>
{
};

TEST_P(Integration, MovesByVelocityAndGravityThenCapsTheSpeed)
{
  const IntegrationCase& c = GetParam();
  World world;
  // Without a collider the body can meet nothing, so what is measured is integration alone and the
  // log must stay empty.
  GameObject* object = world.Add({1, 1, 1}, nullptr);
  Body(object).m_Velocity = c.velocity;
  Body(object).SetGravity(c.gravity);
  Body(object).m_Material.Density = c.density;
  world.Step(0.02f);
  EXPECT_TRUE(Near(TransformOf(object).m_Position, Math::Point3D(1, 1, 1) + c.moved, 1e-5f))
    << c.what;
  EXPECT_TRUE(Near(Body(object).m_Velocity, c.velocityAfter, 1e-3f)) << c.what;
  EXPECT_TRUE(Log().empty());
}

INSTANTIATE_TEST_SUITE_P(Bodies, Integration, ::testing::ValuesIn(kIntegrationCases));

// Groups: a floor of group 1 and bodies of group 2 that list group 1 are related.
void Relate(GameObject* object, int group, std::vector<int> list, bool ghost = false)
{
  // The list names the groups this body responds to. It is enough for one body of a pair to list
  // the other's group, so many tests leave the second list empty.
  Body(object).SetGroup(group);
  Body(object).SetList(list);
  Body(object).SetGhost(ghost);
}

TEST(PhysicsStep, SphereWithBouncinessHalfDroppedTwoMetresRisesToAboutHalfAMetre)
{
  World world;
  // A box 1 high centred at -0.5 has its top at height 0, so heights below are measured from the
  // floor. Density 0 keeps it from being pushed.
  GameObject* floor = world.Add({0, -0.5f, 0}, AxisBox({20, 1, 20}));
  Body(floor).m_Material.Density = 0;
  Relate(floor, 1, {});
  // The sphere's bottom starts 2 m above the floor's top.
  GameObject* ball = world.Add({0, 2.5f, 0}, Sphere(0.5f));
  Relate(ball, 2, {1});
  Body(ball).SetGravity({0, -10, 0});
  Body(ball).m_Material.Bounciness = 0.5f;

  bool bounced = false;
  float peak = 0;
  for (int i = 0; i < 400; ++i)
  {
    world.Step(0.02f);
    // The height of the ball's lowest point: its centre less the radius of 0.5.
    const float height = TransformOf(ball).m_Position.y - 0.5f;
    // The ball starts at rest and falls, so the first upward velocity means it has bounced. The
    // peak is collected from then until the velocity turns downward, which limits it to the first
    // rebound. The 400 steps, 8 s, are just a bound in case that never happens.
    if (!bounced && Body(ball).m_Velocity.y > 0)
      bounced = true;
    if (bounced)
      peak = std::max(peak, height);
    if (bounced && Body(ball).m_Velocity.y < 0)
      break;
  }
  ASSERT_TRUE(bounced);
  EXPECT_NEAR(peak, 0.5f, 0.1f);
  ::testing::Test::RecordProperty("rebound_height", std::to_string(peak));
  EXPECT_NEAR(TransformOf(floor).m_Position.y, -0.5f, 1e-6f) << "the floor never moves";
}

TEST(PhysicsStep, OneContactGivesTwoCollisionEventsWithOppositeNormals)
{
  World world;
  GameObject* a = world.Add({0, 0, 0}, AxisBox());
  GameObject* b = world.Add({0.8f, 0, 0}, AxisBox());
  // Only a lists the other's group, and that already makes the pair collide with a response for
  // both.
  Relate(a, 1, {2});
  Relate(b, 2, {});
  world.Step(0.02f);
  // One event for each of the two, each pointing away from it; which of
  // them comes first follows the broad phase's order of the pair.
  ASSERT_EQ(Log().size(), 2u);
  // Sorts the two events by receiver, so the checks below hold whichever was delivered first.
  const bool aFirst = Log()[0].receiver == a->GetId();
  const auto& toA = Log()[aFirst ? 0 : 1];
  const auto& toB = Log()[aFirst ? 1 : 0];
  EXPECT_EQ(toA.name, "Collision");
  EXPECT_EQ(toA.receiver, a->GetId());
  EXPECT_EQ(toA.other, b->GetId());
  EXPECT_TRUE(Near(toA.normal, {1, 0, 0}));
  EXPECT_EQ(toB.name, "Collision");
  EXPECT_EQ(toB.receiver, b->GetId());
  EXPECT_EQ(toB.other, a->GetId());
  EXPECT_TRUE(Near(toB.normal, {-1, 0, 0}));
  // Pushed apart by 0.7 * (0.2 - 0.1), half each.
  EXPECT_NEAR(TransformOf(b).m_Position.x - TransformOf(a).m_Position.x, 0.87f, 1e-5f);
}

TEST(PhysicsStep, EventsComeCollisionsFirstThenOtherGroupsThenGhosts)
{
  World world;
  // Three separate pairs, made in the opposite order to their delivery.
  GameObject* g1 = world.Add({0, 0, 0}, AxisBox());
  GameObject* g2 = world.Add({0.5f, 0, 0}, AxisBox());
  // The two bodies list each other's group, yet one ghost is enough to make the whole pair a ghost
  // pair.
  Relate(g1, 1, {1}, true);
  Relate(g2, 1, {1});
  Body(g2).m_Velocity = {-1, 0, 0};
  GameObject* d1 = world.Add({10, 0, 0}, AxisBox());
  GameObject* d2 = world.Add({10.5f, 0, 0}, AxisBox());
  Relate(d1, 2, {});
  Relate(d2, 3, {});
  GameObject* c1 = world.Add({20, 0, 0}, AxisBox());
  GameObject* c2 = world.Add({20.5f, 0, 0}, AxisBox());
  Relate(c1, 4, {4});
  Relate(c2, 4, {});
  world.Step(0.02f);

  std::vector<std::string> names;
  for (const Received& r : Log())
    names.push_back(r.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"Collision", "Collision", "DiffGroupCollision",
                                      "DiffGroupCollision", "GhostCollision", "GhostCollision"}));
  // Neither the ghost pair nor the unrelated pair is pushed or slowed.
  EXPECT_FLOAT_EQ(TransformOf(g2).m_Position.x - TransformOf(g1).m_Position.x, 0.5f - 0.02f);
  EXPECT_TRUE(Near(Body(g2).m_Velocity, {-1, 0, 0})) << "a ghost pair is not slowed";
  EXPECT_FLOAT_EQ(TransformOf(d2).m_Position.x - TransformOf(d1).m_Position.x, 0.5f);
  // The control for the checks above: this pair overlaps as deeply as the others, but it is
  // related and so is pushed apart.
  EXPECT_GT(TransformOf(c2).m_Position.x - TransformOf(c1).m_Position.x, 0.5f);
}

TEST(PhysicsStep, UnrelatedBodiesPassThroughEachOtherWithEventsOnly)
{
  World world;
  GameObject* a = world.Add({-2, 0, 0}, Sphere(0.5f));
  GameObject* b = world.Add({2, 0, 0}, Sphere(0.5f));
  Relate(a, 1, {});
  Relate(b, 2, {});
  Body(a).m_Velocity = {5, 0, 0};
  Body(b).m_Velocity = {-5, 0, 0};
  // 60 steps are 1.2 s, in which each sphere travels 6 units: a goes from -2 to 4 and b from 2 to
  // -4. They cross in the middle, and any slowing would leave them short of the bounds of 3.
  world.Step(0.02f, 60);
  EXPECT_GT(TransformOf(a).m_Position.x, 3.0f);
  EXPECT_LT(TransformOf(b).m_Position.x, -3.0f);
  EXPECT_TRUE(Near(Body(a).m_Velocity, {5, 0, 0}));
  ASSERT_FALSE(Log().empty());
  for (const Received& r : Log())
    EXPECT_EQ(r.name, "DiffGroupCollision");
}

// The boxes overlap by 0.8, yet with density 0 on both sides the pair is dropped altogether: not
// even the event for unrelated groups is sent.
TEST(PhysicsStep, TwoImmovableBodiesAreNeverTested)
{
  World world;
  GameObject* a = world.Add({0, 0, 0}, AxisBox());
  GameObject* b = world.Add({0.2f, 0, 0}, AxisBox());
  Body(a).m_Material.Density = 0;
  Body(b).m_Material.Density = 0;
  world.Step(0.02f);
  EXPECT_TRUE(Log().empty());
}

TEST(PhysicsStep, EveryColliderMeetsEveryPlaneEveryStep)
{
  World world;
  GameObject* floor = world.Add({0, 0, 0}, Plane({0, 1, 0}));
  // Far from the plane's position along all three axes, and 300 below its surface. A plane fills
  // everything behind its normal, so the sphere is deep inside it: 300 plus the radius of 1 gives
  // a penetration of 301.
  GameObject* far = world.Add({500, -300, 800}, Sphere(1));
  Body(floor).m_Material.Density = 0;
  Relate(floor, 1, {});
  Relate(far, 2, {1});
  world.Step(0.02f);
  EXPECT_EQ(world.GetPhysics().GetPairsTested(), 1u);
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[0].receiver, far->GetId());
  // A normal points away from the object that receives it, here from the sphere down into the
  // plane, opposite to the plane's own normal.
  EXPECT_TRUE(Near(Log()[0].normal, {0, -1, 0}));
  // Pushed up by 0.7 of the penetration beyond the slop, as the plane does not move.
  EXPECT_NEAR(TransformOf(far).m_Position.y, -300 + 0.7f * (301 - 0.1f), 1e-2f);
}

// A plane added in the editor has the Normal (0, 0, 0) until one is set: it
// touches nothing (no event, no push), is named once in a warning, and
// works as soon as it has a Normal.
TEST(PhysicsStep, APlaneWithoutANormalTouchesNothingUntilItHasOne)
{
  World world;
  GameObject* plane = world.Add({0, 0, 0}, Plane({0, 0, 0}));
  GameObject* ball = world.Add({0, 5, 0}, Sphere(1));
  Body(plane).m_Material.Density = 0;
  Relate(plane, 1, {});
  Relate(ball, 2, {1});
  GameLog::Get().Open("");
  ::testing::internal::CaptureStdout();
  // Three steps, so that a warning given on each step would be printed more than once.
  world.Step(0.02f, 3);
  const std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(Log().empty());
  const std::string warning = "[WARNING] A ColliderPlane has no Normal (0, 0, 0); it touches "
                              "nothing until one is set (object \"" +
                              plane->GetName() + "\" (id " + std::to_string(plane->GetId()) + "))";
  ASSERT_NE(log.find(warning), std::string::npos) << log;
  // Searches again from one character past the first match; finding nothing proves the warning
  // came once in the three steps.
  EXPECT_EQ(log.find(warning, log.find(warning) + 1), std::string::npos) << log;

  // Facing down, the plane has the ball behind it.
  plane->GetComponent<ColliderPlane>()->SetNormal({0, -1, 0});
  world.Step(0.02f);
  // The ball has not been moved or pushed so far, so one more step with a usable normal gives the
  // pair of events for a single contact.
  EXPECT_EQ(Log().size(), 2u);
}

TEST(PhysicsStep, AHandlerThatDestroysItsObjectLeavesTheOtherDeliveriesAlone)
{
  World world;
  GameObject* a = world.Add({0, 0, 0}, AxisBox());
  GameObject* b = world.Add({0.5f, 0, 0}, AxisBox());
  // Whichever of the two hears of the contact first destroys its object.
  bool destroyed = false;
  // Both listeners share one flag by reference, so exactly one object is destroyed, whichever
  // hears first. The flag has to outlive the steps below, because the handlers keep a reference to
  // it.
  const auto destroyFirst = [&destroyed](Listener& l) {
    if (!destroyed)
      l.GetOwner()->Destroy();
    destroyed = true;
  };
  a->GetComponent<Listener>()->onContact = destroyFirst;
  b->GetComponent<Listener>()->onContact = destroyFirst;
  world.Step(0.02f);
  ASSERT_EQ(Log().size(), 2u);
  const unsigned first = Log()[0].receiver;
  ASSERT_TRUE(first == a->GetId() || first == b->GetId());
  // The second event must still reach the other object, although the first receiver was destroyed
  // while the events were being delivered.
  EXPECT_EQ(Log()[1].receiver, first == a->GetId() ? b->GetId() : a->GetId());
  // Destroy does not remove the object at once; collection does. Afterwards its id finds nothing
  // and its collider has left the physics system, which leaves one.
  world.GetSpace().GarbageCollectObjects();
  EXPECT_EQ(world.GetSpace().GetGameObject(first), nullptr);
  EXPECT_EQ(world.GetPhysics().GetColliders().size(), 1u);
  // One more step with the survivor alone, which would go wrong if the system still held on to
  // anything of the removed object.
  world.Step(0.02f);
}

TEST(PhysicsStep, EventDeliveryIsTimedUnderItsOwnName)
{
  // Writes starts and stops into one list, so the test can check their order and not just that
  // they happened.
  struct Timers : Engine::TimerListener
  {
    void OnStart(const std::string& name) override { journal.push_back("start " + name); }
    void OnStop() override { journal.push_back("stop"); }
    std::vector<std::string> journal;
  } timers;
  World world;
  world.Add({0, 0, 0}, AxisBox());
  world.Add({0.5f, 0, 0}, AxisBox());
  Engine::SetTimerListener(&timers);
  // Updates the whole space rather than calling World::Step, which would run the physics system
  // without the space around it.
  world.GetSpace().Update(0.02f);
  // The listener is a local object, so it is taken off again before it goes out of scope.
  Engine::SetTimerListener(nullptr);
  const std::vector<std::string>& j = timers.journal;
  auto physics = std::find(j.begin(), j.end(), "start Level Space PhysicsSystem");
  ASSERT_NE(physics, j.end());
  // Four entries are needed from this point, the physics start and the three read below; without
  // this check the iterator could run past the end.
  ASSERT_GE(j.end() - physics, 4);
  // The physics timer stops before the event timer starts, so the time spent in event handlers is
  // not counted as physics.
  EXPECT_EQ(*(physics + 1), "stop");
  EXPECT_EQ(*(physics + 2), "start Collision Events");
  EXPECT_EQ(*(physics + 3), "stop");
  EXPECT_EQ(Log().size(), 2u) << "the events were delivered inside the space's update";
}

TEST(PhysicsStep, AColliderWithoutABodyIsSkipped)
{
  World world;
  GameObject* a = world.Add({0, 0, 0}, AxisBox());
  GameObject* b = world.Add({0.5f, 0, 0}, AxisBox());
  // The body is removed after the object was initialised, so the collider is already known to the
  // physics system and the step has to cope with the missing body. The box would otherwise overlap
  // a by 0.5.
  b->RemoveComponent(&Body(b));
  world.Step(0.02f);
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(Near(TransformOf(a).m_Position, {0, 0, 0}));
}

TEST(PhysicsStep, ObjectsWithoutAPhysicsSystemStayOutOfIt)
{
  // The space is given no physics system, so the collider has nowhere to register. It must warn
  // and carry on.
  Engine::Space space(1);
  auto object = std::make_unique<GameObject>();
  object->AddComponent(std::make_unique<Transform>());
  object->AddComponent(std::make_unique<PhysicsBody>());
  object->AddComponent(Sphere());
  GameLog::Get().Open("");
  ::testing::internal::CaptureStdout();
  GameObject* placed = space.AddObject(std::move(object), true);
  const std::string log = ::testing::internal::GetCapturedStdout();
  ASSERT_NE(placed, nullptr);
  EXPECT_NE(log.find("[WARNING] The space HUD has no physics"), std::string::npos) << log;
  // Removing the object has to work as well, though its components were never taken in by a
  // physics system.
  placed->Destroy();
  space.GarbageCollectObjects();
}

// Five boxes stacked on a floor under the one-pass solver: does the stack
// come to rest?  The test holds what the solver does guarantee (order kept,
// nothing falls through, nothing flies off) and prints the rest it reaches.
TEST(PhysicsStacking, FiveBoxesOnAFloor)
{
  World world;
  GameObject* floor = world.Add({0, -0.5f, 0}, AxisBox({20, 1, 20}));
  Body(floor).m_Material = Material(0.5f, 0.0f, 0.0f);
  Relate(floor, 1, {});
  std::vector<GameObject*> boxes;
  for (int i = 0; i < 5; ++i)
  {
    // Centres at 0.5, 1.5 up to 4.5 with boxes 1 high: the stack starts with its faces just
    // touching and no overlap to push out.
    GameObject* box = world.Add({0, 0.5f + i * 1.0f, 0}, AxisBox());
    Body(box).m_Material = Material(0.5f, 0.0f, 1.0f);
    Body(box).SetGravity({0, -10, 0});
    // Listing both groups makes a box respond to the floor and to the other boxes.
    Relate(box, 2, {1, 2});
    boxes.push_back(box);
  }
  // The fastest any box moves during the last second of ten.
  float lastSpeed = 0;
  for (int step = 0; step < 500; ++step)
  {
    world.Step(0.02f);
    // Step 450 is 9 s in, so the speeds are taken over the last 50 steps, after the stack has had
    // time to settle.
    if (step < 450)
      continue;
    for (GameObject* box : boxes)
      lastSpeed = std::max(lastSpeed, Body(box).m_Velocity.Length());
  }
  std::vector<float> heights;
  for (GameObject* box : boxes)
    heights.push_back(TransformOf(box).m_Position.y);
  // The lowest centre must be above the floor's top at 0 and the others above the box beneath,
  // which catches boxes that sink through or change places. The top box started at 4.5, so 5
  // catches one thrown upwards.
  for (std::size_t i = 0; i < heights.size(); ++i)
  {
    EXPECT_GT(heights[i], i == 0 ? 0.0f : heights[i - 1]) << "box " << i << " keeps its place";
    EXPECT_LT(heights[i], 5.0f);
  }
  std::printf("stack after 10 s: heights %.3f %.3f %.3f %.3f %.3f, fastest box in the last "
              "second %.3f units/s\n",
              heights[0], heights[1], heights[2], heights[3], heights[4], lastSpeed);
  ::testing::Test::RecordProperty("fastest_box_speed", std::to_string(lastSpeed));
}
}
