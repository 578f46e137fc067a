// The camera controller: framing the focus sphere, the dead zone and speed
// caps, the limits, shakes, pans and the emitter's lead.
#include "CameraTestSupport.h"

#include "core/Random.h"
#include "graphics/GlobalShaderVariables.h"
#include "graphics/GraphicsEngine.h"
#include "reflection/Registrar.h"
#include "support/EngineHelpers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

using CameraTest::ExpectNear;
using CameraTest::Scene;
using CameraTest::Unit;

namespace
{
// Looking down at 45 degrees towards -z.
const Math::Vector3D kView = Unit(0.0f, -1.0f, -1.0f);
// With no focus target the sphere is the origin with radius 0, so the zoom
// is the minimum zoom (25) and the desired place 25 back from the origin.
const Math::Point3D kDesired = Math::Point3D(0.0f, 0.0f, 0.0f) - kView * 25.0f;
constexpr float kFrame = 1.0f / 60.0f;
// An exact binary fraction, so that countdowns reach 0 exactly.
constexpr float kTick = 1.0f / 32.0f;

Transform& TransformOf(GameObject* object)
{
  return *object->GetComponent<Transform>();
}

CameraController& ControllerOf(GameObject* object)
{
  return *object->GetComponent<CameraController>();
}

// A controller camera at the position.
template <class Prepare>
GameObject* AddController(Scene& scene, const Math::Point3D& at, Prepare prepare)
{
  return scene.AddCamera(at, kView, true, [&](GameObject& object) {
    prepare(*object.GetComponent<CameraController>());
  });
}
GameObject* AddController(Scene& scene, const Math::Point3D& at)
{
  return AddController(scene, at, [](CameraController&) {});
}
}

// The move per frame grows with the logarithm of the distance: at distance
// 10 with dead zone 2 and cap 4 it is log2(10) * 4 * dt towards the desired
// place; behind the camera the cap is 50; ahead within the dead zone the
// camera stays where it stands (not at the origin: the controller starts
// from the camera's own position).
TEST(CameraController, TheFramingStepEasesTowardsTheDesiredPlace)
{
  struct Case
  {
    const char* what;
    float along; // the camera stands this far along the view from the desired place
    float step;  // expected move towards the desired place
  };
  const Case cases[] = {
    {"ahead at 10", -10.0f, std::log2(10.0f) * 4.0f * kFrame},
    {"ahead at 3: the excess is below the cap", -3.0f, std::log2(3.0f) * 1.0f * kFrame},
    {"behind at 10: cap 50", 10.0f, std::log2(10.0f) * 8.0f * kFrame},
    {"ahead within the dead zone", -1.5f, 0.0f},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Scene scene;
    const Math::Point3D start = kDesired + kView * c.along;
    GameObject* object = AddController(scene, start);
    scene.Tick(kFrame);
    const Math::Vector3D towards = c.along < 0.0f ? kView : -kView;
    ExpectNear(TransformOf(object).m_Position, start + towards * c.step);
  }
}

TEST(CameraController, TheZoomFitsTheFocusSphereWithinTheLimits)
{
  struct Case
  {
    const char* what;
    float halfSpread; // two targets at -halfSpread and +halfSpread on x
    float box;        // x and z limits at -box and +box; 0: none
    float zoom;
  };
  // tan(90 - 45 / 2 degrees) = tan(67.5 degrees).
  const float fit = static_cast<float>(std::tan(67.5 * 3.14159 / 180.0)) * 20.0f;
  const Case cases[] = {
    {"no spread: the minimum zoom", 0.0f, 0.0f, 25.0f},
    {"radius 20", 20.0f, 0.0f, fit},
    {"radius 20 in a box of 20 by 20", 20.0f, 10.0f, 40.0f * kView.z * -1.0f},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Scene scene;
    scene.AddFocus({-c.halfSpread, 0, 0}, 0.0f, 0.0f);
    scene.AddFocus({c.halfSpread, 0, 0}, 0.0f, 0.0f);
    GameObject* object = AddController(scene, {0, 50, 50}, [&](CameraController& controller) {
      if (c.box > 0.0f)
      {
        controller.m_Min_X = controller.m_Min_Z = -c.box;
        controller.m_Max_X = controller.m_Max_Z = c.box;
      }
    });
    scene.Tick(kFrame);
    EXPECT_NEAR(ControllerOf(object).GetZoom(), c.zoom, 1e-3f);
  }
}

// The pan speed 0 keeps the framing from moving the camera, so that only
// the limits act.  For this view the visible area reaches W to either side
// in x, and the edges of the view meet the zoom distance at z offsets
// -25 sin(22.5) and -25 cos(22.5) degrees.
TEST(CameraController, LimitsClampXAndZButNeverY)
{
  const float width = static_cast<float>(Graphics::GraphicsEngine::Get().GetWidth());
  const float w = (25.0f - 0.1f) / 999.9f * width * 0.5f;
  const float upper = -25.0f * std::sin(22.5f * 3.14159265f / 180.0f);
  const float lower = -25.0f * std::cos(22.5f * 3.14159265f / 180.0f);
  const Math::Point3D start = kDesired - kView * 10.0f;
  struct Case
  {
    const char* what;
    float minX, maxX, minY, maxY, minZ, maxZ;
    Math::Point3D expected;
  };
  const float big = FLT_MAX;
  const Case cases[] = {
    {"inside wide limits", -1000, 1000, -1000, 1000, -1000, 1000, start},
    {"x above its maximum", -big, -20, -big, big, -big, big, {-20 - w, start.y, start.z}},
    {"x below its minimum", 20, big, -big, big, -big, big, {20 + w, start.y, start.z}},
    {"z above its maximum", -big, big, -big, big, -big, -30, {start.x, start.y, -30 + upper}},
    {"z below its minimum", -big, big, -big, big, 30, big, {start.x, start.y, 30 - lower}},
    {"x limits crossed: centred", 30, 10, -big, big, -big, big, {20, start.y, start.z}},
    {"y limits never act", -big, big, 100, -100, -big, big, start},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Scene scene;
    GameObject* object = AddController(scene, start, [&](CameraController& controller) {
      controller.m_PanSpeed = 0.0f;
      controller.m_Min_X = c.minX;
      controller.m_Max_X = c.maxX;
      controller.m_Min_Y = c.minY;
      controller.m_Max_Y = c.maxY;
      controller.m_Min_Z = c.minZ;
      controller.m_Max_Z = c.maxZ;
    });
    scene.Tick(kFrame);
    ExpectNear(TransformOf(object).m_Position, c.expected, 1e-3f);
  }
}

TEST(CameraController, ResetConstraintsReopensTheChosenAxes)
{
  CameraController controller;
  controller.m_Min_X = controller.m_Min_Y = controller.m_Min_Z = -1.0f;
  controller.m_Max_X = controller.m_Max_Y = controller.m_Max_Z = 1.0f;
  controller.ResetConstraints(true, false, true);
  EXPECT_EQ(controller.m_Max_X, FLT_MAX);
  EXPECT_EQ(controller.m_Min_X, -FLT_MAX);
  EXPECT_EQ(controller.m_Max_Y, 1.0f);
  EXPECT_EQ(controller.m_Min_Y, -1.0f);
  EXPECT_EQ(controller.m_Max_Z, FLT_MAX);
  EXPECT_EQ(controller.m_Min_Z, -FLT_MAX);
}

// Magnitude (1, 1, 1), 0.5 s, interval 0.125 s at 32 frames a second: a new
// offset in the first frame and in every frame that starts with the
// countdown run out (frames 1, 6, 11, 16), each drawn from the process-wide
// generator; after 0.5 s the offset is gone and the framing goes on alone.
TEST(CameraController, AShakeRenewsItsOffsetAtItsInterval)
{
  Scene scene;
  // A wide dead zone: the framing does not move the camera while it shakes.
  const Math::Point3D start = kDesired - kView * 2.0f;
  GameObject* object = AddController(
    scene, start, [](CameraController& controller) { controller.m_DeadZone = 10.0f; });
  CameraController& controller = ControllerOf(object);
  Util::RandomGenerator().seed(1234u);
  std::mt19937 expected(1234u);
  auto draw = [&expected]() {
    const double u = static_cast<double>(expected());
    return static_cast<float>(-1.0 + 2.0 * u / 4294967296.0);
  };

  controller.CameraShake({1.0f, 1.0f, 1.0f}, 0.5f, 0.125f);
  Math::Vector3D offset;
  for (int frame = 1; frame <= 16; ++frame)
  {
    SCOPED_TRACE(frame);
    if (frame % 5 == 1)
    {
      offset.x = draw();
      offset.y = draw();
      offset.z = draw();
    }
    scene.Tick(kTick);
    ExpectNear(TransformOf(object).m_Position, start + offset, 1e-5f);
  }
  EXPECT_EQ(controller.GetCommands().size(), 1u);
  scene.Tick(kTick);
  ExpectNear(TransformOf(object).m_Position, start, 1e-5f);
  ExpectNear(controller.GetShakeOffset(), Math::Vector3D());
}

// A second shake strengthens the one in force: the amplitude only when
// every component is larger, the longer time, the shorter interval, the
// countdown untouched.
TEST(CameraController, ASecondShakeCombinesWithTheFirst)
{
  struct Case
  {
    const char* what;
    Math::Vector3D magnitude;
    float duration, interval;
    Math::Vector3D amplitude;
    float time, shortest;
  };
  const Case cases[] = {
    {"one component smaller", {2.0f, 0.5f, 2.0f}, 0.8f, 0.05f, {1, 1, 1}, 0.8f, 0.05f},
    {"every component larger", {2.0f, 2.0f, 2.0f}, 0.2f, 0.3f, {2, 2, 2}, 0.5f - kTick, 0.1f},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Scene scene;
    GameObject* object = AddController(scene, kDesired - kView * 2.0f);
    CameraController& controller = ControllerOf(object);
    controller.CameraShake({1.0f, 1.0f, 1.0f}, 0.5f, 0.1f);
    scene.Tick(kTick);
    const float countdown = controller.GetCommands().back().m_Countdown;
    controller.CameraShake(c.magnitude, c.duration, c.interval);
    ASSERT_EQ(controller.GetCommands().size(), 2u);
    const CameraCommand& shake = controller.GetCommands().back();
    ExpectNear(shake.m_Vector, c.amplitude);
    EXPECT_FLOAT_EQ(shake.m_Time, c.time);
    EXPECT_FLOAT_EQ(shake.m_Interval, c.shortest);
    EXPECT_EQ(shake.m_Countdown, countdown);
  }
}

// A pan glides to its destination in its travel time, holds for its hold
// time and gives way to the framing; one with travel time 0 only holds.
TEST(CameraController, APanGlidesThenHolds)
{
  struct Case
  {
    const char* what;
    float travel;
    Math::Point3D arrival; // where the camera stands after the travel
  };
  const Math::Point3D start = kDesired - kView * 1.0f; // within the dead zone
  const Math::Point3D target(4.0f, 0.0f, -8.0f);
  const Case cases[] = {
    {"one second of travel", 1.0f, target - kView * 6.0f},
    {"no travel time", 0.0f, start},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Scene scene;
    GameObject* object = AddController(scene, start);
    CameraController& controller = ControllerOf(object);
    controller.CinematicPan(target, 6.0f, c.travel, 0.5f);
    scene.Tick(kTick, static_cast<int>(c.travel * 32.0f));
    ExpectNear(TransformOf(object).m_Position, c.arrival, 1e-3f);
    // Holding: 16 frames of 1/32 s, the last of which ends the pan.
    scene.Tick(kTick, 15);
    ExpectNear(TransformOf(object).m_Position, c.arrival, 1e-3f);
    EXPECT_EQ(controller.GetCommands().size(), 2u);
    scene.Tick(kTick);
    EXPECT_EQ(controller.GetCommands().size(), 1u);
  }
}

TEST(CameraController, AShakeStartedDuringAPanSuspendsIt)
{
  Scene scene;
  GameObject* object = AddController(scene, kDesired - kView * 1.0f);
  CameraController& controller = ControllerOf(object);
  controller.CinematicPan({0, 0, 0}, 10.0f, 1.0f, 1.0f);
  scene.Tick(kTick);
  controller.CameraShake({0.0f, 0.0f, 0.0f}, 2.0f * kTick, 1.0f);
  ASSERT_EQ(controller.GetCommands().size(), 3u);
  const float travelLeft = controller.GetCommands()[1].m_Interval;
  scene.Tick(kTick, 2);
  ASSERT_EQ(controller.GetCommands().size(), 2u);
  EXPECT_EQ(controller.GetCommands().back().m_Kind, CameraCommandKind::Pan);
  EXPECT_EQ(controller.GetCommands().back().m_Interval, travelLeft);
  // A new pan replaces the running one.
  controller.CinematicPan({1, 0, 0}, 10.0f, 1.0f, 1.0f);
  EXPECT_EQ(controller.GetCommands().size(), 2u);
}

TEST(CameraController, AnInactiveControllerFreezesAndACloneCarriesTheStack)
{
  Scene scene;
  const Math::Point3D start = kDesired - kView * 10.0f;
  GameObject* object = AddController(scene, start);
  CameraController& controller = ControllerOf(object);
  controller.CameraShake({1.0f, 1.0f, 1.0f}, 0.5f, 0.1f);
  controller.m_Active = false;
  scene.Tick(kTick, 4);
  ExpectNear(TransformOf(object).m_Position, start);
  EXPECT_EQ(controller.GetCommands().back().m_Time, 0.5f);

  std::unique_ptr<Component> copy = controller.Clone();
  const auto& clone = static_cast<const CameraController&>(*copy);
  ASSERT_EQ(clone.GetCommands().size(), 2u);
  EXPECT_EQ(clone.GetCommands().back().m_Kind, CameraCommandKind::Shake);
  EXPECT_FALSE(clone.m_Active);
}

namespace
{
// Stands in for the particle emitter: the offset of its spawn zone.
class EmitterStandIn : public Component
{
public:
  std::unique_ptr<Component> Clone() const override
  {
    return std::make_unique<EmitterStandIn>(*this);
  }
  const Meta::Data* GetType() const override;
  Math::Vector3D m_zOffset{9.0f, 9.0f, 9.0f};
};

const Meta::Data* EmitterStandIn::GetType() const
{
  static const bool registered = [] {
    Meta::Registrar<EmitterStandIn> r(Meta::TypeOf<EmitterStandIn>(), "CameraTestEmitter");
    r.Parent<Component>();
    return true;
  }();
  (void)registered;
  return &Meta::TypeOf<EmitterStandIn>();
}

Math::Vector3D* FindStandIn(GameObject& object)
{
  for (Component* component : object.GetComponents())
    if (auto* emitter = dynamic_cast<EmitterStandIn*>(component))
      return &emitter->m_zOffset;
  return nullptr;
}
}

// The emitter's zone leads the camera by the camera's move of the previous
// step per second; a frame without time leaves it alone rather than
// dividing by zero.
TEST(CameraController, TheEmitterLeadsByThePreviousMovePerSecond)
{
  CameraController::SetEmitterOffsetFinder(&FindStandIn);
  Scene scene;
  const Math::Point3D start = kDesired - kView * 10.0f;
  GameObject* object = scene.AddCamera(start, kView, true, [](GameObject& prepared) {
    prepared.AddComponent(std::make_unique<EmitterStandIn>());
    prepared.GetComponent<CameraController>()->m_TrackingModifier = 2.0f;
  });
  const Math::Vector3D* lead = FindStandIn(*object);

  scene.Tick(kFrame);
  // The first step starts from where the camera stood: no move yet.
  ExpectNear(*lead, Math::Vector3D());
  const Math::Vector3D firstMove = TransformOf(object).m_Position - start;
  scene.Tick(kFrame);
  ExpectNear(*lead, firstMove / kFrame * 2.0f, 1e-3f);

  const Math::Vector3D before = *lead;
  scene.Tick(0.0f);
  ExpectNear(*lead, before);
  EXPECT_FALSE(std::isnan(lead->x));
  CameraController::SetEmitterOffsetFinder(nullptr);
}

// Without a camera on its object the controller is reported (an error, not
// a fatal report that ended the game) and then does nothing.
TEST(CameraController, WithoutACameraTheControllerStaysStill)
{
  Scene scene;
  auto bare = std::make_unique<GameObject>();
  bare->SetName("Cameraless");
  auto transform = std::make_unique<Transform>();
  transform->m_Position = Math::Point3D(1.0f, 2.0f, 3.0f);
  bare->AddComponent(std::move(transform));
  bare->AddComponent(std::make_unique<CameraController>());
  GameObject* object = nullptr;
  const std::string log =
    TestSupport::CaptureLog([&] { object = scene.GetSpace().AddObject(std::move(bare), true); });
  EXPECT_NE(log.find("[ERROR] Camera controller must be attached to an object with a camera! It "
                     "moves nothing.\nObject: Cameraless\n"),
            std::string::npos)
    << log;
  scene.Tick(kFrame);
  ExpectNear(TransformOf(object).m_Position, Math::Point3D(1.0f, 2.0f, 3.0f));
}

// The graphics space sends its tick before it rebuilds the current camera's
// view, so the view of a frame already shows that frame's move.
TEST(CameraController, TheViewOfAFrameShowsThatFramesMove)
{
  Scene scene;
  const Math::Point3D start = kDesired - kView * 10.0f;
  GameObject* object = AddController(scene, start);
  scene.GetGraphics().Update(kFrame);
  const Math::Point3D moved = TransformOf(object).m_Position;
  ExpectNear(moved, start + kView * (std::log2(10.0f) * 4.0f * kFrame));
  ExpectNear(Graphics::GraphicsEngine::Get().GetGlobalShaderVariables().GetCameraPosition(), moved);
  EXPECT_NEAR(object->GetComponent<Camera>()->m_ViewMatrix.m[3][2],
              -(-kView).DotProduct(moved.ToVector()), 1e-4f);
}
