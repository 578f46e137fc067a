// Bodies and colliders as components: defaults, the group list, mass,
// bounds, support mappings and arcs.
#include "PhysicsTestSupport.h"

#include "physics/ColliderArc.h"
#include "physics/ColliderAxisCube.h"
#include "physics/ColliderCube.h"
#include "physics/ColliderPlane.h"
#include "physics/ColliderSphere.h"

using namespace PhysicsTest;

namespace
{
TEST(PhysicsBodyTest, NewBodyHasTheDefaults)
{
  const PhysicsBody body;
  EXPECT_TRUE(Near(body.m_Velocity, {0, 0, 0}));
  EXPECT_TRUE(Near(body.GetGravity(), {0, 0, 0}));
  EXPECT_EQ(body.GetMaterial(), Material(0.0f, 1.0f, 1.0f));
  EXPECT_EQ(body.GetGroup(), 0);
  EXPECT_TRUE(body.GetList().empty());
  EXPECT_FALSE(body.GetGhost());
}

TEST(PhysicsBodyTest, ListKeepsDuplicatesAndRemovesTheFirstMatch)
{
  PhysicsBody body;
  body.AddToList(3);
  body.AddToList(5);
  body.AddToList(3);
  EXPECT_EQ(body.GetList(), (std::vector<int>{3, 5, 3}));
  // Each call removes one entry and keeps the order of the rest: {3, 5, 3} becomes {5, 3}, so a
  // group added twice stays listed.
  body.RemoveFromList(3);
  EXPECT_EQ(body.GetList(), (std::vector<int>{5, 3}));
  body.RemoveFromList(7);
  EXPECT_EQ(body.GetList(), (std::vector<int>{5, 3}));
}

TEST(PhysicsBodyTest, RelatedWhenEitherListsTheOthersGroup)
{
  PhysicsBody a, b;
  a.SetGroup(1);
  b.SetGroup(2);
  EXPECT_FALSE(a.IsRelatedTo(b));
  // One entry on one side is enough: a's own list stays empty, yet both directions of the question
  // answer true.
  b.AddToList(1);
  EXPECT_TRUE(a.IsRelatedTo(b));
  EXPECT_TRUE(b.IsRelatedTo(a));
}

TEST(PhysicsBodyTest, MassIsDensityTimesScaleVolume)
{
  World world;
  GameObject* object = world.Add({0, 0, 0}, nullptr, false);
  PhysicsBody& body = Body(object);
  // The scale is written straight into the transform, and the mass has to follow it: 1 * 2 * 3 *
  // 0.5 = 3. A zero on one axis gives a mass of 0.
  TransformOf(object).m_Scale = {1, 2, 3};
  body.m_Material.Density = 0.5f;
  EXPECT_FLOAT_EQ(body.GetMass(), 3.0f);
  TransformOf(object).m_Scale = {1, 0, 3};
  EXPECT_FLOAT_EQ(body.GetMass(), 0.0f);
}

TEST(PhysicsBodyTest, JoinsAndLeavesTheSpacesSystem)
{
  World world;
  GameObject* object = world.Add({0, 0, 0}, Sphere());
  ASSERT_EQ(world.GetPhysics().GetBodies().size(), 1u);
  ASSERT_EQ(world.GetPhysics().GetColliders().size(), 1u);
  object->RemoveComponent(object->GetComponent<ColliderSphere>());
  object->RemoveComponent(&Body(object));
  EXPECT_TRUE(world.GetPhysics().GetBodies().empty());
  EXPECT_TRUE(world.GetPhysics().GetColliders().empty());
  EXPECT_TRUE(world.GetPhysics().GetTree().IsEmpty());
}

TEST(ColliderTest, BoundsFollowPositionRotationAndScale)
{
  World world;
  GameObject* cube = world.Add({2, 0, 0}, Box());
  const auto* collider = cube->GetComponent<ColliderCube>();
  EXPECT_TRUE(Near(collider->GetMin(), {1.5f, -0.5f, -0.5f}));
  EXPECT_TRUE(Near(collider->GetMax(), {2.5f, 0.5f, 0.5f}));

  // Turned 45 degrees about y, the unit box has its corners sqrt(0.5 * 0.5 + 0.5 * 0.5) = 0.7071
  // from the centre in x and z, while y keeps its 0.5. Keep the DrawDebug call between this write
  // and the checks: the bounds are read after it.
  TransformOf(cube).m_Rotation = Math::Quaternion(Math::Vector3D(0, 1, 0), 45.0f);
  cube->GetComponent<ColliderCube>()->DrawDebug();
  EXPECT_TRUE(Near(collider->GetMin(), {2 - 0.7071f, -0.5f, -0.7071f}));
  EXPECT_TRUE(Near(collider->GetMax(), {2 + 0.7071f, 0.5f, 0.7071f}));

  // A sphere stays round under uneven scale: the largest factor counts, so radius 1 with {1, 3, 2}
  // reaches 3 along each axis.
  GameObject* sphere = world.AddPrepared({0, 0, 0}, Sphere(1), [](GameObject& o) {
    o.GetComponent<Transform>()->m_Scale = {1, 3, 2};
  });
  const auto* ball = sphere->GetComponent<ColliderSphere>();
  EXPECT_FLOAT_EQ(ball->GetScaledRadius(), 3.0f);
  EXPECT_TRUE(Near(ball->GetMax(), {3, 3, 3}));

  // An axis box scales per axis but ignores the rotation: {1, 2, 3} times {2, 1, 1} is {2, 2, 3},
  // and half of that is {1, 1, 1.5}. A turned box would give other values in x and z.
  GameObject* axis = world.AddPrepared({0, 0, 0}, AxisBox({1, 2, 3}), [](GameObject& o) {
    o.GetComponent<Transform>()->m_Scale = {2, 1, 1};
    o.GetComponent<Transform>()->m_Rotation = Math::Quaternion(Math::Vector3D(0, 1, 0), 45.0f);
  });
  EXPECT_TRUE(Near(axis->GetComponent<ColliderAxisCube>()->GetMax(), {1, 1, 1.5f}));
}

TEST(ColliderTest, ManyCollidersMadeAtOnceEnterTheTreeWithTheirOwnBoundsAndLeaveItAgain)
{
  // Reproducer: colliders joined the tree with the bounds they were made
  // with (all alike), so a level building many at once got a tree as deep
  // as their number, and every one of them moved at the first step.
  World world;
  constexpr int kRows = 40;
  constexpr int kColumns = 50;
  std::vector<GameObject*> boxes;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      boxes.push_back(
        world.Add({static_cast<float>(2 * c), 0, static_cast<float>(2 * r)}, AxisBox(), false));
  const CubeTree& tree = world.GetPhysics().GetTree();
  // Checked before the first step, so the bounds must already match each box's own position once
  // it has joined the world.
  for (GameObject* box : boxes)
  {
    const auto* collider = box->GetComponent<ColliderAxisCube>();
    const Math::Point3D& at = TransformOf(box).m_Position;
    EXPECT_TRUE(Near(collider->GetMin(), at - Math::Vector3D(0.5f, 0.5f, 0.5f)));
  }
  // Row by row: about as deep as the rows, far from a chain of them all.
  EXPECT_LT(tree.GetHeight(), kRows * kColumns / 10);
  world.Step(0.02f);
  EXPECT_EQ(world.GetPhysics().GetColliders().size(), boxes.size());

  for (GameObject* box : boxes)
    box->RemoveComponent(box->GetComponent<ColliderAxisCube>());
  EXPECT_TRUE(tree.IsEmpty());
  EXPECT_TRUE(world.GetPhysics().GetColliders().empty());
}

TEST(ColliderTest, PlaneNormalIsStoredNormalised)
{
  ColliderPlane plane;
  EXPECT_TRUE(Near(plane.GetNormal(), {0, 0, 0}));
  plane.SetNormal({0, 5, 0});
  EXPECT_TRUE(Near(plane.GetNormal(), {0, 1, 0}));
}

TEST(ColliderTest, CubeSupportSearchStartsAfterThePreviousBest)
{
  World world;
  auto* cube = world.Add({0, 0, 0}, Box())->GetComponent<ColliderCube>();
  // Four corners tie along +x: the first search finds the first of them,
  // the next one the first tying corner after it.
  EXPECT_TRUE(Near(cube->Support({1, 0, 0}), {0.5f, 0.5f, 0.5f}));
  // The same question gets another answer, so Support keeps state between calls. The order of
  // calls in this test matters: one more before this line could change the corner expected.
  EXPECT_TRUE(Near(cube->Support({1, 0, 0}), {0.5f, 0.5f, -0.5f}));
  // A single farthest corner is found every time.
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(Near(cube->Support({-1, 2, -3}), {-0.5f, 0.5f, -0.5f}));
}

TEST(ColliderTest, SupportOfSphereAndPlane)
{
  World world;
  auto* sphere = world.Add({1, 0, 0}, Sphere(2))->GetComponent<ColliderSphere>();
  // The direction need not have unit length: {0, 0, 9} still gives the centre plus the radius 2
  // along z.
  EXPECT_TRUE(Near(sphere->Support({0, 0, 9}), {1, 0, 2}));
  auto* plane = world.Add({0, 3, 0}, Plane({0, 1, 0}, {1, 0, 0}))->GetComponent<ColliderPlane>();
  // A plane answers with a point on itself, its position {0, 3, 0} plus {1, 0, 0}, and is not
  // pushed out along the direction asked.
  EXPECT_TRUE(Near(plane->Support({5, 5, 5}), {1, 3, 0}));
  EXPECT_EQ(world.GetPhysics().GetPlanes().size(), 1u);
  EXPECT_EQ(world.GetPhysics().GetColliders().size(), 1u);
}

TEST(ColliderArcTest, BuildArcMakesTwelveOrFourteenPoints)
{
  ColliderArc arc;
  // With a radius of 0 the inner side shrinks to one pair of points on the axis, [10] on top and
  // [11] below, after ten outer ones: 12 in all. Point [2] lies at half the angle, 45 degrees, so
  // the arc opens to both sides of +x.
  arc.BuildArc(90, 2, 0, 1);
  ASSERT_EQ(arc.GetPoints().size(), 12u);
  EXPECT_TRUE(Near(arc.GetPoints()[0], {2, 0.5f, 0}));
  EXPECT_TRUE(Near(arc.GetPoints()[2], {2 * 0.70711f, 0.5f, 2 * 0.70711f}));
  EXPECT_TRUE(Near(arc.GetPoints()[10], {0, 0.5f, 0}));
  EXPECT_TRUE(Near(arc.GetPoints()[11], {0, -0.5f, 0}));

  // The radii may come in either order: the larger one, 2, still gives the first points. A second
  // radius above 0 needs four inner points in place of two, hence 14.
  arc.BuildArc(90, 0.5f, 2, 1);
  ASSERT_EQ(arc.GetPoints().size(), 14u);
  EXPECT_TRUE(Near(arc.GetPoints()[0], {2, 0.5f, 0}));
  EXPECT_TRUE(Near(arc.GetPoints()[10], {0.5f * 0.70711f, 0.5f, 0.5f * 0.70711f}));

  // Above 180 degrees the angle is 180 and the second radius is ignored.
  arc.BuildArc(270, 1, 3, 2);
  ASSERT_EQ(arc.GetPoints().size(), 12u);
  EXPECT_TRUE(Near(arc.GetPoints()[0], {1, 1, 0}));
  EXPECT_TRUE(Near(arc.GetPoints()[2], {0, 1, 1}));
}

TEST(ColliderArcTest, ClonesKeepThePointsAndJoinOnlyThroughTheirOwnInitialize)
{
  World world;
  auto arc = std::make_unique<ColliderArc>();
  arc->BuildArc(60, 1, 0, 1);
  GameObject* object = world.Add({0, 0, 0}, std::move(arc));
  std::unique_ptr<Component> clone = object->GetComponent<ColliderArc>()->Clone();
  EXPECT_EQ(static_cast<ColliderArc&>(*clone).GetPoints().size(), 12u);
  EXPECT_EQ(world.GetPhysics().GetColliders().size(), 1u);
  // The clone was never initialized, so it is not among the colliders, and destroying it must not
  // take the original's entry out.
  clone.reset();
  EXPECT_EQ(world.GetPhysics().GetColliders().size(), 1u);
}
}
