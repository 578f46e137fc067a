// The narrow phase: the closed-form shape-pair tests picked by the two shape
// kinds, and GJK with EPA for the other pairs.
#include "PhysicsTestSupport.h"

#include "physics/ColliderArc.h"
#include "physics/ColliderAxisCube.h"
#include "physics/ColliderCube.h"
#include "physics/ColliderPlane.h"
#include "physics/ColliderSphere.h"
#include "physics/Contact.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <random>

using namespace PhysicsTest;

namespace
{
// A recipe for a collider and where to put it. It holds a function rather than a component because
// a world takes ownership of what it is given, while the same table entry has to be copyable and
// able to make a fresh collider each time.
struct Shape
{
  std::function<std::unique_ptr<Component>()> make;
  Math::Point3D position;
  Math::Quaternion rotation{};
};

// One row of the contact table. The normal points from A towards B, so exchanging the two shapes
// flips its sign, and the penetration is the depth of overlap along it. Rows with hit false leave
// both unchecked.
struct ContactCase
{
  const char* what;
  Shape a;
  Shape b;
  bool hit;
  Math::Vector3D normal;
  float penetration;
  // Tight enough for the closed-form tests; rows that go through GJK and EPA and expect a hit set
  // a wider one.
  float tolerance = 1e-4f;
};

// A case is named by what it shows, not by its bytes, in test names.
void PrintTo(const ContactCase& c, std::ostream* os)
{
  *os << c.what;
}

// The lambdas in these helpers capture by value because they run long after the helper has
// returned and its parameters are gone.
Shape AxisBoxAt(Math::Point3D p, Math::Vector3D d = {1, 1, 1})
{
  return {[d] { return AxisBox(d); }, p};
}
Shape BoxAt(Math::Point3D p, Math::Vector3D d = {1, 1, 1}, Math::Quaternion q = {})
{
  return {[d] { return Box(d); }, p, q};
}
Shape SphereAt(Math::Point3D p, float r)
{
  return {[r] { return Sphere(r); }, p};
}
Shape PlaneAt(Math::Point3D p, Math::Vector3D n)
{
  return {[n] { return Plane(n); }, p};
}
Shape ArcAt(Math::Point3D p, float angle, float ra, float rb, float height)
{
  return {[=] {
            auto arc = std::make_unique<ColliderArc>();
            arc->BuildArc(angle, ra, rb, height);
            return std::unique_ptr<Component>(std::move(arc));
          },
          p};
}

// Must stay above kContactCases: objects of one source file are initialized in the order they are
// defined, and the table copies this value.
const Math::Quaternion kQuarterTurnY(Math::Vector3D(0, 1, 0), 90.0f);

// Builds both objects in a world and runs the narrow phase on the pair (A, B).
struct Pair
{
  // Owns both objects. The pointers a and b, and those in a returned Contact, are good only as
  // long as this Pair lives.
  World world;
  Collider* a = nullptr;
  Collider* b = nullptr;

  Pair(const Shape& sa, const Shape& sb)
  {
    a = Place(sa);
    b = Place(sb);
  }
  Collider* Place(const Shape& shape)
  {
    std::unique_ptr<Component> made = shape.make();
    // Taken before the move below, which leaves made empty. The static_cast checks nothing, so a
    // Shape's function must return a Collider.
    Collider* collider = static_cast<Collider*>(made.get());
    const Math::Quaternion q = shape.rotation;
    world.AddPrepared(
      shape.position, std::move(made),
      [q](GameObject& o) { o.GetComponent<Transform>()->m_Rotation = q; }, false);
    return collider;
  }
  // Collide is given the bodies as well as the colliders, so both are filled in by hand first. The
  // outcome is stored in hit, which is meaningful only after a run; the normal and penetration are
  // in the returned contact.
  Contact Run()
  {
    Contact contact(a, b);
    contact.bodyA = a->GetOwner()->GetComponent<PhysicsBody>();
    contact.bodyB = b->GetOwner()->GetComponent<PhysicsBody>();
    hit = contact.Collide();
    return contact;
  }
  bool hit = false;
};

// Expected depths follow from half extents and radii. Unit boxes 0.9 apart overlap by 0.5 + 0.5 -
// 0.9 = 0.1. A sphere of radius 0.5 whose centre is 0.1 below the top face must move 0.1 + 0.5 =
// 0.6 to get out, and one of radius 1 lying 50 behind a plane has depth 51. The arc reaches x = 1
// and the box begins at 1.2 - 0.5 = 0.7, which leaves 0.3. Exact touch is a miss for axis boxes
// but a hit of depth 0 for spheres. Shapes with the same centre have no direction between them and
// get +x.
const ContactCase kContactCases[] = {
  {"axis boxes overlapping by 0.1 in x",
   AxisBoxAt({0, 0, 0}),
   AxisBoxAt({0.9f, 0, 0}),
   true,
   {1, 0, 0},
   0.1f},
  {"axis boxes touching at a face do not collide",
   AxisBoxAt({0, 0, 0}),
   AxisBoxAt({1, 0, 0}),
   false,
   {},
   0},
  {"axis boxes: least overlap on y",
   AxisBoxAt({0, 0, 0}),
   AxisBoxAt({0, 0.9f, 0.2f}),
   true,
   {0, 1, 0},
   0.1f},
  {"axis boxes: x and y tie, x wins",
   AxisBoxAt({0, 0, 0}),
   AxisBoxAt({0.5f, 0.5f, 0}),
   true,
   {1, 0, 0},
   0.5f},
  {"axis boxes: y and z tie, y wins",
   AxisBoxAt({0, 0, 0}),
   AxisBoxAt({0, -0.5f, 0.5f}),
   true,
   {0, -1, 0},
   0.5f},
  {"axis boxes at the same centre",
   AxisBoxAt({0, 0, 0}),
   AxisBoxAt({0, 0, 0}),
   true,
   {1, 0, 0},
   1.0f},
  {"spheres just touching", SphereAt({0, 0, 0}, 1), SphereAt({2, 0, 0}, 1), true, {1, 0, 0}, 0},
  {"spheres apart", SphereAt({0, 0, 0}, 1), SphereAt({0, 2.01f, 0}, 1), false, {}, 0},
  {"spheres at the same centre", SphereAt({3, 3, 3}, 1), SphereAt({3, 3, 3}, 1), true, {1, 0, 0}, 2},
  {"sphere above the top face of an axis box",
   AxisBoxAt({0, 0, 0}),
   SphereAt({0, 0.7f, 0}, 0.5f),
   true,
   {0, 1, 0},
   0.3f},
  {"sphere centre inside, below the top face",
   AxisBoxAt({0, 0, 0}),
   SphereAt({0, 0.4f, 0}, 0.5f),
   true,
   {0, 1, 0},
   0.6f},
  {"sphere as A, axis box as B",
   SphereAt({0, 0.7f, 0}, 0.5f),
   AxisBoxAt({0, 0, 0}),
   true,
   {0, -1, 0},
   0.3f},
  {"sphere beyond an axis box's corner",
   AxisBoxAt({0, 0, 0}),
   SphereAt({1, 1, 1}, 0.5f),
   false,
   {},
   0},
  {"sphere at an axis box's centre",
   AxisBoxAt({0, 0, 0}),
   SphereAt({0, 0, 0}, 0.25f),
   true,
   {1, 0, 0},
   0.75f},
  // A box of dimensions (2, 1, 1) turned a quarter about y stands like an
  // axis box of dimensions (1, 1, 2).
  {"turned oriented box against a sphere in z",
   BoxAt({0, 0, 0}, {2, 1, 1}, kQuarterTurnY),
   SphereAt({0, 0, 1.3f}, 0.5f),
   true,
   {0, 0, 1},
   0.2f},
  {"unturned axis box of exchanged extents, same contact",
   AxisBoxAt({0, 0, 0}, {1, 1, 2}),
   SphereAt({0, 0, 1.3f}, 0.5f),
   true,
   {0, 0, 1},
   0.2f},
  {"turned oriented box against a sphere in x",
   BoxAt({0, 0, 0}, {2, 1, 1}, kQuarterTurnY),
   SphereAt({0.8f, 0, 0}, 0.5f),
   true,
   {1, 0, 0},
   0.2f},
  {"sphere as A, oriented box as B",
   SphereAt({0, 0.7f, 0}, 0.5f),
   BoxAt({0, 0, 0}),
   true,
   {0, -1, 0},
   0.3f},
  {"cube resting on a plane, lowest corner at -0.05",
   BoxAt({0, 0.45f, 0}),
   PlaneAt({0, 0, 0}, {0, 1, 0}),
   true,
   {0, -1, 0},
   0.05f},
  {"cube in front of a plane", BoxAt({0, 0.55f, 0}), PlaneAt({0, 0, 0}, {0, 1, 0}), false, {}, 0},
  {"plane as A, sphere far behind it",
   PlaneAt({0, 0, 0}, {0, 1, 0}),
   SphereAt({0, -50, 0}, 1),
   true,
   {0, 1, 0},
   51},
  {"a plane without a normal touches nothing",
   SphereAt({0, -40, 0}, 1),
   PlaneAt({0, 0, 0}, {0, 0, 0}),
   false,
   {},
   0},
  {"a plane without a normal as A touches nothing",
   PlaneAt({0, 0, 0}, {0, 0, 0}),
   BoxAt({0, 0, 0}),
   false,
   {},
   0},
  {"two planes are never tested",
   PlaneAt({0, 0, 0}, {0, 1, 0}),
   PlaneAt({0, 0, 0}, {0, 1, 0}),
   false,
   {},
   0},
  // GJK and EPA.
  {"oriented boxes overlapping by 0.1",
   BoxAt({0, 0, 0}),
   BoxAt({0.9f, 0, 0}),
   true,
   {1, 0, 0},
   0.1f,
   2e-3f},
  {"oriented boxes apart", BoxAt({0, 0, 0}), BoxAt({1.5f, 0, 0}), false, {}, 0},
  {"oriented box against an axis box",
   BoxAt({0, 0, 0}),
   AxisBoxAt({0, 0.8f, 0}),
   true,
   {0, 1, 0},
   0.2f,
   2e-3f},
  {"arc's outer edge reached by a box",
   ArcAt({0, 0, 0}, 90, 1, 0, 1),
   BoxAt({1.2f, 0, 0}),
   true,
   {1, 0, 0},
   0.3f,
   2e-3f},
  {"sphere on an arc's top face",
   ArcAt({0, 0, 0}, 90, 1, 0, 1),
   SphereAt({0.5f, 0.9f, 0}, 0.5f),
   true,
   {0, 1, 0},
   0.1f,
   1e-2f},
};

class ContactTable : public ::testing::TestWithParam<ContactCase>
{
};

TEST_P(ContactTable, FindsTheContactOfEachShapePair)
{
  const ContactCase& c = GetParam();
  Pair pair(c.a, c.b);
  const Contact contact = pair.Run();
  ASSERT_EQ(pair.hit, c.hit) << c.what;
  if (!c.hit)
    return;
  EXPECT_TRUE(Near(contact.normal, c.normal, c.tolerance)) << c.what;
  EXPECT_NEAR(contact.penetration, c.penetration, c.tolerance) << c.what;
}

// Each row of the table becomes a test of its own, so a new shape pair needs just a new row.
INSTANTIATE_TEST_SUITE_P(Shapes, ContactTable, ::testing::ValuesIn(kContactCases));

TEST(ContactUnbuiltArc, StaysOutOfTheNarrowPhase)
{
  // BuildArc is not called, and the arc sits at the box's own centre, so distance cannot be what
  // keeps the two from colliding.
  Pair pair(Shape{[] { return std::unique_ptr<Component>(new ColliderArc()); }, {0, 0, 0}},
            BoxAt({0, 0, 0}));
  pair.Run();
  EXPECT_FALSE(pair.hit);
}

// Degenerate inputs end (the loops are capped) with finite results.
TEST(ContactDegenerate, ExactTouchCoincidentAndZeroSizeEndFinite)
{
  const std::pair<Shape, Shape> cases[] = {
    {BoxAt({0, 0, 0}), BoxAt({1, 0, 0})},                       // exact touch at a face
    {BoxAt({0, 0, 0}), BoxAt({1, 1, 1})},                       // exact touch at a corner
    {BoxAt({0, 0, 0}), BoxAt({0, 0, 0})},                       // coincident
    {BoxAt({0, 0, 0}, {0, 0, 0}), BoxAt({0, 0, 0}, {0, 0, 0})}, // zero size, same place
    {BoxAt({0, 0, 0}, {0, 0, 0}), BoxAt({0.2f, 0, 0})},         // a point inside a box
    {BoxAt({0, 0, 0}, {1, 0, 1}), BoxAt({0, 0, 0}, {1, 0, 1})}, // two flat boxes
    {ArcAt({0, 0, 0}, 0, 1, 0, 0), BoxAt({0.5f, 0, 0})},        // a flat arc of angle 0
    {ArcAt({0, 0, 0}, 90, 1, 0, 1), ArcAt({0, 0, 0}, 90, 1, 0, 1)},
  };
  for (const auto& [a, b] : cases)
  {
    Pair pair(a, b);
    const Contact contact = pair.Run();
    // Either answer is accepted here, since an exact touch or a flat shape may fall to both sides;
    // a reported contact must still be usable.
    if (!pair.hit)
      continue;
    EXPECT_TRUE(std::isfinite(contact.normal.x) && std::isfinite(contact.normal.y) &&
                std::isfinite(contact.normal.z));
    EXPECT_TRUE(std::isfinite(contact.penetration));
    EXPECT_NEAR(contact.normal.Length(), 1.0f, 1e-3f) << "a contact never has a zero normal";
  }
}

TEST(ContactGjk, CoincidentBoxesIntersect)
{
  Pair pair(BoxAt({0, 0, 0}), BoxAt({0, 0, 0}));
  const Contact contact = pair.Run();
  ASSERT_TRUE(pair.hit);
  // Half extents 0.5 + 0.5 give a depth of 1. The normal is left unchecked because all six face
  // directions are equally short ways out.
  EXPECT_NEAR(contact.penetration, 1.0f, 2e-3f);
}

TEST(ContactGjk, TurnedBoxesMeetAlongTheirFaceNormal)
{
  // A box turned 45 degrees about y against an unturned one: the turned
  // box's edge reaches 0.7071 towards +x.
  Pair pair(BoxAt({0, 0, 0}, {1, 1, 1}, Math::Quaternion(Math::Vector3D(0, 1, 0), 45.0f)),
            BoxAt({1.1f, 0, 0}));
  const Contact contact = pair.Run();
  ASSERT_TRUE(pair.hit);
  EXPECT_TRUE(Near(contact.normal, {1, 0, 0}, 2e-3f));
  // This comes to about 0.107, less than the overlap along y or along the turned box's own faces,
  // so x is the shortest way out.
  EXPECT_NEAR(contact.penetration, 0.7071f + 0.5f - 1.1f, 2e-3f);
}

TEST(ContactSimplex, AddEdgeDropsAnEdgeSharedInTheOtherDirection)
{
  std::vector<Contact::Edge> edges;
  const Math::Vector3D a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
  Contact::AddEdge(edges, a, b);
  Contact::AddEdge(edges, b, c);
  // Runs against the first edge, so the two cancel and b to c is left. EPA relies on this when it
  // removes the faces that a new point can see: an edge between two removed faces turns up once in
  // each direction and vanishes, and what remains is the rim to which new faces are joined.
  Contact::AddEdge(edges, b, a);
  ASSERT_EQ(edges.size(), 1u);
  EXPECT_TRUE(Near(edges[0].first, b));
  EXPECT_TRUE(Near(edges[0].second, c));
}
}

namespace
{
// GJK and EPA on unturned oriented boxes against the exact answer of the
// axis-box test, over many random placements and sizes.
TEST(ContactGjk, AgreesWithTheAxisBoxTestOnUnturnedBoxes)
{
  // The fixed seed repeats the same cases on each run of one build. The order in which the
  // arguments below draw their numbers is up to the compiler, so a case number need not mean the
  // same boxes elsewhere.
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> place(-1.5f, 1.5f);
  std::uniform_real_distribution<float> size(0.2f, 2.0f);
  int contacts = 0;
  for (int i = 0; i < 300; ++i)
  {
    const Math::Point3D pa(place(random), place(random), place(random));
    const Math::Point3D pb(place(random), place(random), place(random));
    const Math::Vector3D da(size(random), size(random), size(random));
    const Math::Vector3D db(size(random), size(random), size(random));
    Pair exact(AxisBoxAt(pa, da), AxisBoxAt(pb, db));
    const Contact expected = exact.Run();
    Pair gjk(BoxAt(pa, da), BoxAt(pb, db));
    const Contact found = gjk.Run();
    // Near-touching placements (least overlap within 0.01 of 0) may go either way.
    float least = 1e9f;
    for (int axis = 0; axis < 3; ++axis)
    {
      // The distance at which the boxes just touch on this axis. Less the distance of the centres,
      // it is the overlap, negative when they are apart: sizes 1 and 1 with centres 0.9 apart give
      // 1 - 0.9 = 0.1.
      const float reach = ((&da.x)[axis] + (&db.x)[axis]) / 2;
      least = std::min(least, reach - std::fabs((&pb.x)[axis] - (&pa.x)[axis]));
    }
    if (std::fabs(least) < 0.01f)
      continue;
    ASSERT_EQ(gjk.hit, exact.hit) << "case " << i;
    if (!exact.hit)
      continue;
    ++contacts;
    EXPECT_NEAR(found.penetration, expected.penetration, 5e-3f) << "case " << i;
    EXPECT_GT(found.normal.DotProduct(expected.normal), 0.99f) << "case " << i;
  }
  // Guards against a test that passes because nearly all placements were skipped or missed.
  EXPECT_GT(contacts, 50);
}
}

namespace
{
// GJK and EPA run directly on turned boxes against spheres agree with the
// closed-form box-sphere test (EPA approximates the sphere by the support
// points it meets, so the tolerance is wider).
TEST(ContactGjk, AgreesWithTheBoxSphereTestOnTurnedBoxes)
{
  std::mt19937 random(777);
  std::uniform_real_distribution<float> place(-1.2f, 1.2f);
  std::uniform_real_distribution<float> angle(0.0f, 180.0f);
  std::uniform_real_distribution<float> size(0.5f, 1.5f);
  for (int i = 0; i < 200; ++i)
  {
    const Math::Quaternion turn(Math::Vector3D(place(random), place(random), place(random)),
                                angle(random));
    const Math::Vector3D d(size(random), size(random), size(random));
    const Math::Point3D s(place(random), place(random), place(random));
    const float radius = size(random) / 2;
    Pair pair(BoxAt({0, 0, 0}, d, turn), SphereAt(s, radius));
    Contact exact = pair.Run();
    const bool exactHit = pair.hit;
    // Run picked the closed-form test for this pair of shapes. A second contact on the same
    // colliders calls GJK directly, which goes around that choice and lets the two methods be
    // compared.
    Contact gjk(pair.a, pair.b);
    const bool gjkHit = gjk.GJK();
    // When the methods disagree, the depth comes from whichever one reported a hit.
    if (exactHit != gjkHit)
    {
      // Only grazing contacts may differ.
      EXPECT_LT(exactHit ? exact.penetration : gjk.penetration, 0.02f) << "case " << i;
      continue;
    }
    // Depth and normal are compared from 0.02 upwards; a shallower contact just has to be found by
    // both or be missed by one.
    if (!exactHit || exact.penetration < 0.02f)
      continue;
    EXPECT_NEAR(gjk.penetration, exact.penetration, 0.03f) << "case " << i;
    EXPECT_GT(gjk.normal.DotProduct(exact.normal), 0.97f) << "case " << i;
  }
}
}
