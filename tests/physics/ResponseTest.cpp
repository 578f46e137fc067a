// The response to one contact: positional correction, then the restitution
// and friction impulses.
#include "PhysicsTestSupport.h"

#include "physics/Contact.h"

#include <ostream>

using namespace PhysicsTest;

namespace
{
// Fills in single contacts by hand between two bodies without colliders, calls the positional
// correction and the impulse directly instead of stepping a world, and compares what the bodies
// end with. Each table row gives both setups, the normal and the depth, followed by the expected
// velocities and displacements. Prepare copies a setup into a body before the contact is resolved.
// A separate test covers unequal masses, which the table leaves out.
struct BodySetup
{
  Math::Vector3D velocity;
  // A density of 0 makes the body immovable: the rows expect neither impulse nor correction to
  // move it.
  float density = 1.0f;
  float bounciness = 1.0f;
  float friction = 0.0f;
};

struct ResponseCase
{
  const char* what;
  BodySetup a;
  BodySetup b;
  // Points from A to B: the correction pushes A against it and B along it.
  Math::Vector3D normal;
  float penetration;
  Math::Vector3D velocityA;
  Math::Vector3D velocityB;
  // Displacements from the starting positions, not the final positions themselves.
  Math::Vector3D movedA;
  Math::Vector3D movedB;
};

// A case is named by what it shows, not by its bytes, in test names.
void PrintTo(const ResponseCase& c, std::ostream* os)
{
  *os << c.what;
}

// The numbers follow from a few sums. A depth of 0.3 is corrected by 0.7 * 0.2 = 0.14, all of it
// on the movable body or 0.07 each for equal masses, while 0.05 is too shallow to correct. In the
// friction rows the body meets the floor at speed 1 and stops, a normal impulse of 1 per unit
// mass. Friction 0.5 can then take at most 0.5 off the slide: 1 becomes 0.5, and 0.1 becomes 0.
const ResponseCase kResponseCases[] = {
  {"shallow penetration: no correction; separating: no impulse",
   {{-1, 0, 0}},
   {{1, 0, 0}},
   {1, 0, 0},
   0.05f,
   {-1, 0, 0},
   {1, 0, 0},
   {},
   {}},
  {"penetration 0.3 against an immovable body moves the other 0.14",
   {{0, 0, 0}},
   {{0, 0, 0}, 0.0f},
   {1, 0, 0},
   0.3f,
   {},
   {},
   {-0.14f, 0, 0},
   {}},
  {"equal masses and penetration 0.3 move 0.07 each",
   {{0, 0, 0}},
   {{0, 0, 0}},
   {0, 1, 0},
   0.3f,
   {},
   {},
   {0, -0.07f, 0},
   {0, 0.07f, 0}},
  {"head-on, fully elastic: the velocities are exchanged",
   {{1, 0, 0}},
   {{0, 0, 0}},
   {1, 0, 0},
   0.0f,
   {0, 0, 0},
   {1, 0, 0},
   {},
   {}},
  {"falling onto an immovable floor, bounciness 0.5 and 1",
   {{0, -2, 0}, 1.0f, 0.5f},
   {{0, 0, 0}, 0.0f, 1.0f},
   {0, -1, 0},
   0.0f,
   {0, 1, 0},
   {},
   {},
   {}},
  {"sliding onto the floor: friction 0.5 halves the slide",
   {{1, -1, 0}, 1.0f, 0.0f, 0.5f},
   {{0, 0, 0}, 0.0f, 0.0f, 0.0f},
   {0, -1, 0},
   0.0f,
   {0.5f, 0, 0},
   {},
   {},
   {}},
  {"sliding with no friction on either side keeps the slide",
   {{1, -1, 0}, 1.0f, 0.0f, 0.0f},
   {{0, 0, 0}, 0.0f, 0.0f, 0.0f},
   {0, -1, 0},
   0.0f,
   {1, 0, 0},
   {},
   {},
   {}},
  {"static friction stops a slow slide",
   {{0.1f, -1, 0}, 1.0f, 0.0f, 0.5f},
   {{0, 0, 0}, 0.0f, 0.0f, 0.0f},
   {0, -1, 0},
   0.0f,
   {0, 0, 0},
   {},
   {},
   {}},
  {"already separating while overlapping: only the correction acts",
   {{0, 0, 0}},
   {{3, 0, 0}},
   {1, 0, 0},
   0.3f,
   {0, 0, 0},
   {3, 0, 0},
   {-0.07f, 0, 0},
   {0.07f, 0, 0}},
  {"two immovable bodies: nothing moves",
   {{1, 0, 0}, 0.0f},
   {{0, 0, 0}, 0.0f},
   {1, 0, 0},
   0.5f,
   {1, 0, 0},
   {0, 0, 0},
   {},
   {}},
};

class ResponseTable : public ::testing::TestWithParam<ResponseCase>
{
};

void Prepare(PhysicsBody& body, const BodySetup& setup)
{
  body.m_Velocity = setup.velocity;
  body.m_Material = Material(setup.friction, setup.bounciness, setup.density);
}

TEST_P(ResponseTable, CorrectsPositionsThenExchangesImpulses)
{
  const ResponseCase& c = GetParam();
  World world;
  GameObject* a = world.Add({0, 0, 0}, nullptr, false);
  // B stands far from A on purpose: the contact alone says that they touch, so the response must
  // not depend on where the bodies are.
  GameObject* b = world.Add({5, 5, 5}, nullptr, false);
  Prepare(Body(a), c.a);
  Prepare(Body(b), c.b);

  Contact contact;
  contact.bodyA = &Body(a);
  contact.bodyB = &Body(b);
  contact.normal = c.normal;
  contact.penetration = c.penetration;
  // Both calls run for every row, so a row without depth also shows that positions stay, and a
  // separating row that velocities stay.
  contact.PositionalCorrection();
  contact.ApplyImpulse();

  EXPECT_TRUE(Near(Body(a).m_Velocity, c.velocityA)) << c.what;
  EXPECT_TRUE(Near(Body(b).m_Velocity, c.velocityB)) << c.what;
  EXPECT_TRUE(Near(TransformOf(a).m_Position, Math::Point3D(0, 0, 0) + c.movedA)) << c.what;
  EXPECT_TRUE(Near(TransformOf(b).m_Position, Math::Point3D(5, 5, 5) + c.movedB)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Contacts, ResponseTable, ::testing::ValuesIn(kResponseCases));

TEST(ResponseMass, LighterBodyMovesFurther)
{
  // Mass 1 against mass 8 (scale 2 in every direction): the correction
  // 0.7 * 0.2 is shared 8 : 1.
  World world;
  GameObject* a = world.Add({0, 0, 0}, nullptr, false);
  GameObject* b = world.Add({0, 0, 0}, nullptr, false);
  // The scale is set after the body was added, so the test passes only if the mass follows the
  // scale of the moment.
  TransformOf(b).m_Scale = {2, 2, 2};
  Contact contact;
  contact.bodyA = &Body(a);
  contact.bodyB = &Body(b);
  contact.normal = {1, 0, 0};
  contact.penetration = 0.3f;
  contact.PositionalCorrection();
  // A share is the body's inverse mass over the sum of both: 1 / (1 + 1/8) = 8/9 for A, about
  // 0.124 of the 0.14, and 1/9 for B, about 0.016.
  EXPECT_NEAR(TransformOf(a).m_Position.x, -0.14f * 8 / 9, 1e-5f);
  EXPECT_NEAR(TransformOf(b).m_Position.x, 0.14f * 1 / 9, 1e-5f);
}
}
