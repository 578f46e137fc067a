// The plane pairs: the support search over corner rows gives the corner the
// one-by-one search gives, and a crowd stepped with pair workers ends bit
// for bit where it ends without them, with the same events and error
// reports in the same order, falling back where the colliders are not
// independent.
#include "PhysicsTestSupport.h"

#include "core/ReportDialog.h"
#include "math/Quaternion.h"
#include "physics/ColliderArc.h"
#include "physics/ColliderPlane.h"
#include "physics/CornerRows.h"
#include "physics/PlanePairs.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <vector>

using namespace PhysicsTest;

namespace
{
// ---- the support search ----

// The search as a loop over the corners, one at a time.
int LoopSupportIndex(const std::vector<Math::Vector3D>& corners, const Math::Vector3D& d,
                     unsigned start)
{
  float best = -3.4028235e38f;
  int bestIndex = -1;
  for (unsigned k = 0; k < corners.size(); ++k)
  {
    const unsigned i = (start + k) % corners.size();
    const float dot = corners[i].DotProduct(d);
    if (dot > best)
    {
      best = dot;
      bestIndex = static_cast<int>(i);
    }
  }
  return bestIndex;
}

TEST(PhysicsCornerRowsTest, TheSupportIndexIsTheLoopsForTiesZerosAndNonNumbers)
{
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<std::vector<Math::Vector3D>> boxes;
  // A box's corners as BoxCorners orders them (many ties along the axes).
  const auto box = [](float x, float y, float z) {
    return std::vector<Math::Vector3D>{{+x, +y, +z}, {-x, -y, -z}, {+x, +y, -z}, {+x, -y, +z},
                                       {-x, +y, +z}, {+x, -y, -z}, {-x, +y, -z}, {-x, -y, +z}};
  };
  boxes.push_back(box(0.5f, 0.5f, 0.5f));
  boxes.push_back(box(0.0f, 1.0f, -0.0f));
  boxes.push_back(box(1e-30f, 3e38f, 1.0f));
  boxes.push_back({{nan, 0, 0}, {1, 0, 0}, {1, 0, 0}, {-inf, 0, 0}, {0, 0, 0}, {nan, 1, 1},
                   {-0.0f, 0, 0}, {1, 0, 0}});
  boxes.push_back(std::vector<Math::Vector3D>(8, {nan, nan, nan}));
  boxes.push_back(std::vector<Math::Vector3D>(8, {-3.4028235e38f, 0, 0}));
  std::mt19937 random(7);
  std::uniform_real_distribution<float> any(-2.0f, 2.0f);
  for (int i = 0; i < 20; ++i)
  {
    std::vector<Math::Vector3D> points;
    for (int k = 0; k < 8; ++k)
      points.push_back({any(random), any(random), any(random)});
    boxes.push_back(points);
  }
  std::vector<Math::Vector3D> directions = {
    {0, -1, 0}, {0, 1, 0}, {-1, -0.0f, -0.0f}, {-0.0f, 0, 1}, {0, 0, 0}, {nan, 0, 0}, {1, 0, 0}};
  for (int i = 0; i < 20; ++i)
    directions.push_back(Math::Vector3D(any(random), any(random), any(random)).Normalize());

  for (std::size_t b = 0; b < boxes.size(); ++b)
  {
    CornerRows rows;
    for (unsigned i = 0; i < CornerRows::kCount; ++i)
      rows.Set(i, boxes[b][i]);
    for (const Math::Vector3D& d : directions)
      for (unsigned start = 0; start <= CornerRows::kCount; ++start)
        ASSERT_EQ(rows.SupportIndex(d, start), LoopSupportIndex(boxes[b], d, start))
          << "box " << b << " direction " << d.x << "," << d.y << "," << d.z << " start " << start;
  }
}

// ---- a crowd stepped with and without workers ----

// What a run ends with, bit for bit.
struct Outcome
{
  std::vector<std::uint32_t> state;  // every body's position and velocity
  std::vector<std::string> events;   // name, receiver, other and normal, by object index
  std::vector<std::string> reports;  // the error reports in order
  std::size_t rangeSteps = 0;        // steps whose plane pairs ran in ranges
  std::size_t fallBacks = 0;         // steps in which a range was undone
};

std::uint32_t Bits(float value)
{
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::vector<std::string>& Reports()
{
  static std::vector<std::string> reports;
  return reports;
}

// Records every report without its object id (the ids of two worlds
// differ) and answers neither Ignore nor Abort, so that each report site
// keeps reporting.
Core::ReportAnswer RecordReport(const std::string&, const std::string& text, Core::ReportAnswer)
{
  Reports().push_back(std::regex_replace(text, std::regex("\\(id [0-9]+\\)"), ""));
  return Core::ReportAnswer::Other;
}

enum class SignedZero
{
  kNone,
  // The floor's velocity (-0, 0, 0): its first solid contact writes +0.
  kFloorVelocity,
  // A ceiling at (-0, 30, 0) facing down, and one body above it (in the
  // second range) deep enough to be pushed: the push writes +0 into the
  // ceiling's x, and every later range is undone.
  kCeilingPosition,
};

struct CrowdCase
{
  const char* what;
  unsigned seed;
  // Two colliders on some objects, sharing their body.
  bool sharedBodies;
  // Some colliders on objects without a body.
  bool bodiless;
  // An immovable plane whose values carry negative zeros that a solid
  // contact turns into +0, as the response writes it.
  SignedZero signedZero;
  // Whether the plane pairs are expected in ranges, and undone in a step.
  bool expectRanges;
  bool expectFallBack;
};

// A case is named by what it shows, not by its bytes, in test names.
void PrintTo(const CrowdCase& c, std::ostream* os)
{
  *os << c.what;
}

const CrowdCase kCrowdCases[] = {
  {"a crowd", 1, false, false, SignedZero::kNone, true, false},
  {"another crowd", 2, false, false, SignedZero::kNone, true, false},
  {"a third crowd", 3, false, false, SignedZero::kNone, true, false},
  {"colliders without bodies report in order", 4, false, true, SignedZero::kNone, true, false},
  {"shared bodies keep the pairs on one thread", 5, true, false, SignedZero::kNone, false, false},
  {"a floor's velocity changed by a contact", 6, false, false, SignedZero::kFloorVelocity, true,
   true},
  {"a ceiling's position changed by a contact", 7, false, false, SignedZero::kCeilingPosition,
   true, true},
};

Outcome RunCrowd(const CrowdCase& c, unsigned workers)
{
  Reports().clear();
  Core::SetReportDialog(&RecordReport);
  Outcome outcome;
  {
    World world;
    world.GetPhysics().SetPairWorkers(workers);
    std::vector<GameObject*> objects;
    const auto addPlane = [&](const Math::Point3D& at, const Math::Vector3D& normal) {
      objects.push_back(world.Add(at, Plane(normal), false));
      PhysicsBody& body = Body(objects.back());
      body.m_Material = Material(0.2f, 0.5f, 0.0f);
      body.SetGroup(1);
      body.AddToList(1);
    };
    const int bodies = static_cast<int>(PlanePairs::kMinCollidersToSplit) + 400;
    const float half = std::sqrt(4.0f * static_cast<float>(bodies)) / 2.0f;
    addPlane({0, 0, 0}, {0, 1, 0});
    if (c.signedZero == SignedZero::kFloorVelocity)
    {
      // Integration keeps a -0 velocity under a -0 gravity.
      Body(objects.back()).m_Velocity = {-0.0f, 0, 0};
      Body(objects.back()).SetGravity({-0.0f, 0, 0});
    }
    addPlane({-half, 0, 0}, {1, 0, 0});
    addPlane({half, 0, 0}, {-1, 0, 0});
    addPlane({0, 0, -half}, {0, 0, 1});
    addPlane({0, 0, half}, {0, 0, -1});
    constexpr float kCeiling = 30.0f;
    constexpr int kAboveCeiling = 300;
    if (c.signedZero == SignedZero::kCeilingPosition)
    {
      addPlane({-0.0f, kCeiling, 0}, {-0.0f, -1, -0.0f});
      // Integration keeps the -0 of x under a velocity and gravity of -0 there.
      Body(objects.back()).m_Velocity = {-0.0f, 0, 0};
      Body(objects.back()).SetGravity({-0.0f, 0, 0});
    }

    std::mt19937 random(c.seed);
    std::uniform_real_distribution<float> across(-half + 1.0f, half - 1.0f);
    std::uniform_real_distribution<float> speed(-4.0f, 4.0f);
    for (int i = 0; i < bodies; ++i)
    {
      const bool resting = i % 3 == 0;
      Math::Point3D where(across(random), resting ? 0.45f : 1.0f + (i % 5), across(random));
      if (c.signedZero == SignedZero::kCeilingPosition && i == kAboveCeiling)
        where.y = kCeiling + 1.0f;
      std::unique_ptr<Component> shape;
      switch (i % 7)
      {
      case 0:
      case 3: shape = AxisBox({1, 1, 1}); break;
      case 1:
      case 4: shape = Sphere(0.5f); break;
      case 2: shape = Box({1.0f, 0.6f, 0.8f}); break;
      case 5:
      {
        auto arc = std::make_unique<ColliderArc>();
        arc->BuildArc(90, 0.8f, 0.3f, 0.5f);
        shape = std::move(arc);
        break;
      }
      default: shape = AxisBox({0.4f, 1.2f, 0.7f}); break;
      }
      const float vx = speed(random);
      const float vy = speed(random);
      const float vz = speed(random);
      objects.push_back(world.AddPrepared(
        where, std::move(shape),
        [&](GameObject& object) {
          PhysicsBody& body = *object.GetComponent<PhysicsBody>();
          const bool immovable = i % 41 == 0;
          body.m_Material = Material(0.1f * (i % 5), 0.2f + 0.1f * (i % 4), immovable ? 0.0f : 1.0f);
          body.SetGroup(i % 13 == 0 ? 2 : 1);
          body.AddToList(1);
          body.SetGhost(i % 17 == 0);
          if (!immovable)
            body.SetGravity({0, -10, 0});
          if (!resting)
            body.m_Velocity = {vx, vy, vz};
          object.GetComponent<Transform>()->m_Rotation =
            Math::Quaternion(0.1f * (i % 3), 0.2f, 0.0f, 1.0f).Normalize();
          if (c.sharedBodies && i % 50 == 0)
            object.AddComponent(Sphere(0.3f));
        },
        i % 4 == 0));
      if (c.bodiless && i % 97 == 0)
      {
        // A collider whose object has no body, named after its place.
        auto object = std::make_unique<GameObject>();
        object->SetName("Bodiless " + std::to_string(i));
        auto transform = std::make_unique<Transform>();
        transform->m_Position = where;
        object->AddComponent(std::move(transform));
        object->AddComponent(Sphere(0.5f));
        world.GetSpace().AddObject(std::move(object), true);
      }
    }

    std::map<unsigned, std::size_t> indexOf;
    for (std::size_t i = 0; i < objects.size(); ++i)
      indexOf[objects[i]->GetId()] = i;
    for (int step = 0; step < 12; ++step)
    {
      world.Step(1.0f / 60.0f);
      const PlanePairs& pairs = world.GetPhysics().GetPlanePairs();
      outcome.rangeSteps += pairs.GetRangesOfLastStep() > 0;
      outcome.fallBacks += pairs.GetLastStepFellBack();
    }
    for (GameObject* object : objects)
    {
      const Math::Point3D p = TransformOf(object).m_Position;
      const Math::Vector3D v = Body(object).m_Velocity;
      for (float value : {p.x, p.y, p.z, v.x, v.y, v.z})
        outcome.state.push_back(Bits(value));
    }
    for (const Received& r : Log())
      outcome.events.push_back(r.name + " " + std::to_string(indexOf[r.receiver]) + " " +
                               std::to_string(indexOf[r.other]) + " " +
                               std::to_string(Bits(r.normal.x)) + " " +
                               std::to_string(Bits(r.normal.y)) + " " +
                               std::to_string(Bits(r.normal.z)));
  }
  Core::SetReportDialog(nullptr);
  outcome.reports = Reports();
  return outcome;
}

// Whether the report site of colliders without a body still reports.  A
// report site answered Ignore stays silent for the rest of the run, and the
// default answer of this program is Ignore: an earlier test that met such a
// collider without a dialog of its own has silenced it.  The probe answers
// as RecordReport does, so a live site stays live.
bool NoBodySiteReports()
{
  Reports().clear();
  Core::SetReportDialog(&RecordReport);
  {
    World world;
    world.Add({0, 0, 0}, AxisBox());
    GameObject* bodiless = world.Add({0.5f, 0, 0}, AxisBox());
    bodiless->RemoveComponent(&Body(bodiless));
    world.Step(0.02f);
  }
  Core::SetReportDialog(nullptr);
  const bool reported = !Reports().empty();
  Reports().clear();
  return reported;
}

class CrowdWithWorkers : public ::testing::TestWithParam<CrowdCase>
{
protected:
  // Probed once, before the first crowd: the same in every case of a run.
  static void SetUpTestSuite() { s_SiteReports = NoBodySiteReports(); }
  static inline bool s_SiteReports = true;
};

TEST_P(CrowdWithWorkers, EndsAsWithoutWorkersWithTheSameEventsAndReports)
{
  const CrowdCase& c = GetParam();
  const Outcome alone = RunCrowd(c, 0);
  const Outcome helped = RunCrowd(c, 3);
  EXPECT_EQ(alone.rangeSteps, 0u);
  EXPECT_EQ(helped.rangeSteps > 0, c.expectRanges);
  EXPECT_EQ(helped.fallBacks > 0, c.expectFallBack);
  ASSERT_EQ(alone.state.size(), helped.state.size());
  EXPECT_TRUE(alone.state == helped.state) << c.what;
  EXPECT_FALSE(alone.events.empty());
  EXPECT_TRUE(alone.events == helped.events) << c.what;
  // Colliders without bodies are reported, unless their site was silenced
  // before this suite ran (then neither run reports).
  EXPECT_EQ(alone.reports.empty(), !(c.bodiless && s_SiteReports));
  EXPECT_EQ(alone.reports, helped.reports);
}

INSTANTIATE_TEST_SUITE_P(PhysicsPlanePairs, CrowdWithWorkers, ::testing::ValuesIn(kCrowdCases),
                         [](const ::testing::TestParamInfo<CrowdCase>& info) {
                           return "Case" + std::to_string(info.index);
                         });
}
