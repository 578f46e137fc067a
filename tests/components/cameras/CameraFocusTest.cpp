// The camera focus targets and the combined focus sphere.
#include "CameraTestSupport.h"

#include "components/CameraInformation.h"
#include "graphics/DebugDraw.h"
#include "math/Color.h"
#include "math/Quaternion.h"
#include "math/Vector4D.h"
#include "support/EngineHelpers.h"

#include <gtest/gtest.h>

#include <vector>

using CameraTest::Scene;

namespace
{
void ExpectSphere(const Math::Vector4D& actual, const Math::Vector4D& expected)
{
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
  EXPECT_NEAR(actual.w, expected.w, 1e-4f);
}

struct Target
{
  Math::Point3D at;
  float boundingSphere;
  float viewDistance;
  bool active;
  Math::Quaternion rotation;
};
}

TEST(CameraFocus, TheFocusSphereEnclosesThePointsOfTheActiveTargets)
{
  const Math::Quaternion unrotated;
  // A quarter turn about y faces the x axis towards -z.
  const Math::Quaternion quarterTurn(Math::Vector3D(0.0f, 1.0f, 0.0f), 90.0f);
  struct Case
  {
    const char* what;
    std::vector<Target> targets;
    Math::Vector4D sphere;
  };
  const Case cases[] = {
    {"no target", {}, {0, 0, 0, 0}},
    {"only an inactive target", {{{3, 0, 0}, 1.0f, 0.0f, false, unrotated}}, {0, 0, 0, 0}},
    {"one bare target", {{{2, 0, 4}, 0.0f, 0.0f, true, unrotated}}, {2, 0, 4, 0}},
    {"the default sphere: seven points", {{{0, 0, 0}, 1.0f, 0.0f, true, unrotated}}, {0, 0, 0, 1}},
    {"two targets",
     {{{-5, 0, 0}, 0.0f, 0.0f, true, unrotated}, {{5, 0, 0}, 0.0f, 0.0f, true, unrotated}},
     {0, 0, 0, 5}},
    {"a view point ahead along +x", {{{0, 0, 0}, 0.0f, 3.0f, true, unrotated}}, {1.5f, 0, 0, 1.5f}},
    {"a view point of a turned target",
     {{{0, 0, 0}, 0.0f, 3.0f, true, quarterTurn}},
     {0, 0, -1.5f, 1.5f}},
    {"an inactive target is left out",
     {{{2, 0, 4}, 0.0f, 0.0f, true, unrotated}, {{100, 0, 0}, 0.0f, 0.0f, false, unrotated}},
     {2, 0, 4, 0}},
    // Negative sizes add no points.
    {"negative sizes", {{{1, 2, 3}, -1.0f, -3.0f, true, unrotated}}, {1, 2, 3, 0}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Scene scene;
    for (const Target& target : c.targets)
      scene.AddFocus(target.at, target.boundingSphere, target.viewDistance, target.rotation)
        ->GetComponent<CameraFocus>()
        ->m_Active = target.active;
    ExpectSphere(CameraInformation::Get().GetFocusSphere(), c.sphere);
  }
  // Every target left the registry with its object.
  EXPECT_TRUE(CameraInformation::Get().GetTargets().empty());
}

TEST(CameraFocus, ActiveSwitchesATargetWithoutLeavingTheRegistry)
{
  Scene scene;
  scene.AddFocus({-5, 0, 0}, 0.0f, 0.0f);
  CameraFocus& right = *scene.AddFocus({5, 0, 0}, 0.0f, 0.0f)->GetComponent<CameraFocus>();
  right.m_Active = false;
  ExpectSphere(CameraInformation::Get().GetFocusSphere(), {-5, 0, 0, 0});
  EXPECT_EQ(CameraInformation::Get().GetTargets().count(&right), 1u);
  right.m_Active = true;
  ExpectSphere(CameraInformation::Get().GetFocusSphere(), {0, 0, 0, 5});
}

TEST(CameraFocus, ATargetCountsFromInitializeToUninitialize)
{
  Scene scene;
  GameObject* object = scene.AddFocus({2, 0, 4}, 0.0f, 0.0f);
  CameraFocus* focus = object->GetComponent<CameraFocus>();
  // A copy joins only at its own Initialize.
  std::unique_ptr<Component> copy = focus->Clone();
  EXPECT_EQ(CameraInformation::Get().GetTargets().count(static_cast<CameraFocus*>(copy.get())), 0u);
  EXPECT_EQ(static_cast<CameraFocus&>(*copy).m_ViewDistance, 0.0f);

  object->RemoveComponent(focus);
  EXPECT_TRUE(CameraInformation::Get().GetTargets().empty());
  ExpectSphere(CameraInformation::Get().GetFocusSphere(), {0, 0, 0, 0});
}

// Without a Transform the target is reported (an error, not a fatal report
// that ended the game) and stays registered, but has no place to contribute.
TEST(CameraFocus, ATargetWithoutATransformContributesNothing)
{
  Scene scene;
  scene.AddFocus({2, 0, 4}, 0.0f, 0.0f);
  auto bare = std::make_unique<GameObject>();
  bare->SetName("Placeless");
  bare->AddComponent(std::make_unique<CameraFocus>());
  GameObject* object = nullptr;
  const std::string log =
    TestSupport::CaptureLog([&] { object = scene.GetSpace().AddObject(std::move(bare), true); });
  EXPECT_NE(log.find("[ERROR] Camera focus targets must have a transform! The camera leaves this "
                     "one out.\nObject: Placeless\n"),
            std::string::npos)
    << log;
  EXPECT_EQ(CameraInformation::Get().GetTargets().size(), 2u);
  ExpectSphere(CameraInformation::Get().GetFocusSphere(), {2, 0, 4, 0});
  scene.Remove(object);
}

// With the debug channel "Camera" on, every point gets a small mark (white
// for the target, red for its sphere points, violet for its view point) and
// the combined sphere is drawn in red at twice its radius.
TEST(CameraFocus, TheFocusPointsAndSphereAreDrawnOnTheCameraChannel)
{
  Graphics::DebugDraw& draw = Graphics::DebugDraw::Get();
  Graphics::DebugDraw::DebugMode(true, "Camera");
  Scene scene;
  // Points: the origin, six at distance 1 and (2, 0, 0): centre (0.25, 0, 0),
  // radius 1.75 (to the view point).
  scene.AddFocus({0, 0, 0}, 1.0f, 2.0f);
  ExpectSphere(CameraInformation::Get().GetFocusSphere(), {0.25f, 0, 0, 1.75f});
  const std::vector<Graphics::DebugDraw::Wireframe> wires =
    draw.GetChannels().at("Camera").Wireframes;
  draw.ClearAll();
  Graphics::DebugDraw::DebugMode(false, "Camera");

  ASSERT_EQ(wires.size(), 9u);
  const Math::Color white(1.0f, 1.0f, 1.0f, 1.0f);
  const Math::Color red(1.0f, 0.0f, 0.0f, 1.0f);
  const Math::Color violet(0.7f, 0.0f, 1.0f, 1.0f);
  const Math::Color colours[] = {white, red, red, red, red, red, red, violet, red};
  const float scales[] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 3.5f};
  for (std::size_t i = 0; i < wires.size(); ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_TRUE(wires[i].Colour == colours[i]);
    EXPECT_NEAR(wires[i].World.m[0][0], scales[i], 1e-5f);
  }
  EXPECT_NEAR(wires[7].World.m[3][0], 2.0f, 1e-5f);
  EXPECT_NEAR(wires[8].World.m[3][0], 0.25f, 1e-5f);
}
