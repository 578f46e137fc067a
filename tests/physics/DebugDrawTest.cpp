// What the colliders draw on the "Collision" debug channel when their
// bounds are refreshed.
#include "PhysicsTestSupport.h"

#include "graphics/DebugDraw.h"

#include "physics/ColliderArc.h"
#include "physics/ColliderAxisCube.h"

using namespace PhysicsTest;

namespace
{
const Math::Color kGreen(0.0f, 1.0f, 0.0f, 1.0f);

TEST(ColliderDebugDraw, ShapesDrawAtInitializeAndEveryStep)
{
  // Created before anything is added, because colliders already draw while they are being added
  // and those calls are checked first.
  RecordingDraw draw;
  World world;
  world.AddPrepared({1, 2, 3}, Sphere(1), [](GameObject& o) {
    o.GetComponent<Transform>()->m_Scale = {1, 3, 2};
  });
  const Math::Quaternion turn(Math::Vector3D(0, 0, 1), 30.0f);
  world.AddPrepared({4, 0, 0}, Box({1, 2, 3}), [turn](GameObject& o) {
    o.GetComponent<Transform>()->m_Scale = {2, 1, 1};
    o.GetComponent<Transform>()->m_Rotation = turn;
  });
  world.Add({0, 0, 0}, Plane({0, 1, 0}));
  ASSERT_EQ(draw.calls.size(), 2u) << "each non-plane collider draws once at Initialize";

  const RecordingDraw::Call& sphere = draw.calls[0];
  EXPECT_EQ(sphere.kind, "sphere");
  EXPECT_EQ(sphere.channel, "Collision");
  // The radius of 1 is multiplied by the largest scale factor, 3 out of (1, 3, 2), which gives a
  // diameter of 2 * 1 * 3 = 6.
  EXPECT_FLOAT_EQ(sphere.diameter, 6.0f);
  EXPECT_TRUE(Near(sphere.a, {1, 2, 3}));
  EXPECT_TRUE(sphere.colour == kGreen);

  const RecordingDraw::Call& cube = draw.calls[1];
  EXPECT_EQ(cube.kind, "cube");
  // A box is scaled axis by axis instead: (1, 2, 3) times (2, 1, 1) is (2, 2, 3).
  EXPECT_TRUE(Near(cube.size, {2, 2, 3}));
  EXPECT_TRUE(cube.rotation == turn);
  EXPECT_TRUE(cube.colour == kGreen);

  // The references sphere and cube point into this list and must not be read after it is cleared.
  draw.calls.clear();
  world.Step();
  EXPECT_EQ(draw.calls.size(), 2u) << "the tree update refreshes and draws every collider";
}

TEST(ColliderDebugDraw, AxisBoxKeepsItsOwnRandomColour)
{
  RecordingDraw draw;
  World world;
  GameObject* object = world.Add({0, 0, 0}, AxisBox({2, 2, 2}));
  const Math::Color colour = object->GetComponent<ColliderAxisCube>()->GetDebugColor();
  EXPECT_GE(colour.r, 0.0f);
  EXPECT_LE(colour.r, 1.0f);
  EXPECT_FLOAT_EQ(colour.a, 1.0f);
  world.Step(0.02f, 3);
  for (const RecordingDraw::Call& call : draw.calls)
  {
    EXPECT_TRUE(call.colour == colour);
    EXPECT_TRUE(call.rotation == Math::Quaternion());
    EXPECT_TRUE(Near(call.size, {2, 2, 2}));
  }
  // A clone draws its own colour at its own Initialize.
  std::srand(7);
  GameObject* copy = world.Add({5, 0, 0}, object->GetComponent<ColliderAxisCube>()->Clone());
  // Seeding again replays the sequence that the clone drew from, so the next value is the one
  // behind its red component. The remainder runs from 0 to 32767, which the division maps to 0 to
  // 1.
  std::srand(7);
  const float r = static_cast<float>(std::rand() % 32768) / 32767.0f;
  EXPECT_FLOAT_EQ(copy->GetComponent<ColliderAxisCube>()->GetDebugColor().r, r);
}

// Lines of an arc by the numbers of their end points.
std::vector<std::pair<int, int>> LinesOf(const RecordingDraw& draw, const ColliderArc& arc)
{
  std::vector<std::pair<int, int>> lines;
  // Finds the first arc point within 1e-4 of p, or -1, which no expected line contains. The points
  // are taken relative to the origin, so the arc's owner must stand there unturned.
  auto index = [&arc](const Math::Point3D& p) {
    for (std::size_t i = 0; i < arc.GetPoints().size(); ++i)
      if (Near(p, Math::Point3D(0, 0, 0) + arc.GetPoints()[i], 1e-4f))
        return static_cast<int>(i);
    return -1;
  };
  for (const RecordingDraw::Call& call : draw.calls)
    if (call.kind == "line")
      lines.emplace_back(index(call.a), index(call.b));
  return lines;
}

TEST(ColliderDebugDraw, ArcsDrawTheirEdgesAsLines)
{
  RecordingDraw draw;
  World world;
  auto unbuilt = std::make_unique<ColliderArc>();
  // Ownership moves into the world on the next line; this pointer stays usable while the world
  // keeps the object.
  ColliderArc* arc = unbuilt.get();
  world.Add({0, 0, 0}, std::move(unbuilt));
  EXPECT_TRUE(draw.calls.empty()) << "an arc without points draws nothing";

  arc->BuildArc(90, 2, 0, 1);
  arc->DrawDebug();
  const std::vector<std::pair<int, int>> outer = {{1, 0}, {3, 2}, {5, 4}, {7, 6}, {9, 8},
                                                  {6, 2}, {0, 6}, {8, 0}, {4, 8}, {7, 3},
                                                  {1, 7}, {9, 1}, {5, 9}};
  std::vector<std::pair<int, int>> expected = outer;
  // The 13 outer lines join points 0 to 9. Here the inner side is only points 10 and 11, so five
  // more lines close the shape, 18 in all. The comparison covers the order and direction of the
  // lines too.
  expected.insert(expected.end(), {{11, 10}, {2, 10}, {4, 10}, {3, 11}, {5, 11}});
  EXPECT_EQ(LinesOf(draw, *arc), expected);
  EXPECT_TRUE(Near(arc->GetPoints()[10], {0, 0.5f, 0}));
  EXPECT_TRUE(Near(arc->GetPoints()[11], {0, -0.5f, 0}));

  // LinesOf reads every recorded call, so the 18 lines of the first arc must go before the second
  // is drawn. That one has four inner points, 10 to 13, and eight closing lines.
  draw.calls.clear();
  arc->BuildArc(90, 2, 1, 1);
  arc->DrawDebug();
  expected = outer;
  expected.insert(expected.end(),
                  {{11, 10}, {13, 12}, {12, 10}, {13, 11}, {2, 10}, {3, 11}, {4, 12}, {5, 13}});
  EXPECT_EQ(LinesOf(draw, *arc), expected);
}
}

namespace
{
std::size_t CollisionWireframes()
{
  const auto& channels = Graphics::DebugDraw::Get().GetChannels();
  auto it = channels.find("Collision");
  // A channel that has no entry counts as having no wireframes, and find, unlike indexing, does
  // not create one.
  return it == channels.end() ? 0 : it->second.Wireframes.size();
}

TEST(ColliderDebugDraw, TheRenderersCollisionChannelShowsCollidersWhileItIsOn)
{
  World world;
  world.Add({0, 0, 0}, Sphere());
  world.Add({3, 0, 0}, AxisBox());
  world.Add({0, -1, 0}, Plane({0, 1, 0}));
  // The store is shared between tests, so it is emptied to make the counts below come from this
  // world's steps alone.
  Graphics::DebugDraw::Get().ClearAll();
  world.Step();
  EXPECT_EQ(CollisionWireframes(), 0u) << "nothing is kept while the channel is off";
  Graphics::DebugDraw::DebugMode(true, "Collision");
  world.Step();
  EXPECT_EQ(CollisionWireframes(), 2u) << "every non-plane collider, from the next step on";
  Graphics::DebugDraw::DebugMode(false, "Collision");
  Graphics::DebugDraw::Get().ClearAll();
}
}
