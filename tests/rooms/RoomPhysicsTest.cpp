// The sample rooms hold bodies: their floor plane, wall boxes and pit boxes
// are static colliders, so a falling sphere comes to rest on the floor and a
// rolling one stops at a wall, with no report on the way.
#include "RoomsTestSupport.h"

#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "physics/ColliderSphere.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsSystem.h"
#include "support/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace RoomsTest
{
namespace
{
constexpr float kStep = 1.0f / 60.0f;
constexpr float kRadius = 0.5f;
// The contact response leaves this much penetration alone.
constexpr float kSlop = 0.15f;

const char* const kSampleRooms[] = {"Arena",        "BossLair", "Corridor", "Entrance",
                                    "FrozenThrone", "Gauntlet", "Pillars",  "PitCrossing"};

// A copy of the sample data folder with its archetypes and rooms loaded and
// a physics system in the level space.
class RoomPhysics : public TestSupport::FixtureFolderTest
{
protected:
  RoomPhysics()
    : FixtureFolderTest("emberhollow-room-physics", std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data")
  {
  }
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(FixtureFolderTest::SetUp());
    DataHome();
    TestSupport::StartGraphicsEngine();
    RoomManager::Destroy();
    Engine::ArchetypeManager::Destroy();
    Engine::ArchetypeManager::Get().LoadArchetypes();
    RoomManager::Get().Initialize();
    if (!Level().GetSystem<PhysicsSystem>())
      Level().AddSystem(std::make_unique<PhysicsSystem>(), &Meta::TypeOf<PhysicsSystem>());
    Clear();
  }
  void TearDown() override
  {
    Clear();
    RoomManager::Destroy();
    Engine::ArchetypeManager::Destroy();
    FixtureFolderTest::TearDown();
  }

  static Engine::Space& Level() { return *Engine::Space::Level(); }
  static void Clear()
  {
    Level().DestroyAllGameObjects();
    Level().GarbageCollectObjects();
  }

  // The world centre of a tile of the room (the floor is at y = 0).
  static Math::Point3D TileCentre(const Room& room, int x, int y)
  {
    const auto& rows = room.GetRoomFloor().m_RoomVec;
    const float columns = static_cast<float>(rows[0].size() + 2);
    const float padded = static_cast<float>(rows.size() + 2);
    return Math::Point3D((x + 1 - 0.5f * columns) * room.m_GridSize.x, 0.0f,
                         (y + 1 - 0.5f * padded) * room.m_GridSize.y);
  }

  // A sphere of kRadius with a body under gravity, in the level.
  static GameObject* AddSphere(const Math::Point3D& at, const Math::Vector3D& velocity)
  {
    auto object = std::make_unique<GameObject>();
    object->SetName("TestSphere");
    auto transform = std::make_unique<Transform>();
    transform->m_Position = at;
    object->AddComponentUninitialized(std::move(transform));
    auto body = std::make_unique<PhysicsBody>();
    body->SetGravity(Math::Vector3D(0, -10, 0));
    body->m_Velocity = velocity;
    object->AddComponentUninitialized(std::move(body));
    auto sphere = std::make_unique<ColliderSphere>();
    sphere->SetRadius(kRadius);
    object->AddComponentUninitialized(std::move(sphere));
    return Level().AddObject(std::move(object), true);
  }

  // Two seconds of physics steps; `after` runs after each.
  static void RunTwoSeconds(const std::function<void()>& after = [] {})
  {
    PhysicsSystem& physics = *Level().GetSystem<PhysicsSystem>();
    for (int i = 0; i < 120; ++i)
    {
      physics.Integrate(kStep);
      physics.ResolvePairs(physics.CollectPairs());
      physics.DeliverEvents();
      after();
    }
  }
};

// The first tile of the kind whose right-hand neighbour satisfies `right`.
template <class Pred>
bool FindTile(const Room& room, Pred right, int& tx, int& ty)
{
  const auto& rows = room.GetRoomFloor().m_RoomVec;
  for (ty = 0; ty < static_cast<int>(rows.size()); ++ty)
    for (tx = 0; tx + 1 < static_cast<int>(rows[ty].size()); ++tx)
      if (rows[ty][tx] == Tile::Floor && right(rows[ty][tx + 1]))
        return true;
  return false;
}
}

TEST_F(RoomPhysics, InEverySampleRoomASphereRestsOnTheFloorAndStopsBeforeAWall)
{
  // Reproducer: a sphere dropped into a room fell through its floor.
  const struct
  {
    const char* what;
    TileValue right; // the tile right of the floor tile it starts over
    float height;
    float speed; // towards +x
  } cases[] = {
    {"dropped", Tile::Floor, 3.0f, 0.0f},
    {"pushed at a wall", Tile::Wall, kRadius, 8.0f},
  };
  for (const auto& c : cases)
    for (const char* name : kSampleRooms)
    {
      SCOPED_TRACE(std::string(c.what) + " in " + name);
      Room* room = RoomManager::Get().GetRoom(name);
      ASSERT_NE(room, nullptr);
      int tx = 0, ty = 0;
      ASSERT_TRUE(FindTile(
        *room, [&](int t) { return t == c.right; }, tx, ty));
      const std::string log = CaptureLog([&] {
        room->CreateEnviroment(false);
        Math::Point3D at = TileCentre(*room, tx, ty);
        const float rightEdge = at.x + 0.5f * room->m_GridSize.x;
        at.y = c.height;
        GameObject* sphere = AddSphere(at, Math::Vector3D(c.speed, 0, 0));
        const Transform& place = *sphere->GetComponent<Transform>();
        float furthest = at.x;
        RunTwoSeconds([&] { furthest = std::max(furthest, place.m_Position.x); });
        EXPECT_NEAR(place.m_Position.y, kRadius, kSlop);
        EXPECT_LT(std::fabs(sphere->GetComponent<PhysicsBody>()->m_Velocity.y), 1.0f);
        EXPECT_LE(furthest + kRadius, rightEdge + kSlop);
      });
      EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
      Clear();
    }
}

TEST_F(RoomPhysics, AColliderWithoutBodyIsReportedOncePerObject)
{
  // Two colliders on objects without bodies over the floor of a room.
  Room* room = RoomManager::Get().GetRoom("Arena");
  ASSERT_NE(room, nullptr);
  room->CreateEnviroment(false);
  for (int i = 0; i < 2; ++i)
  {
    auto object = std::make_unique<GameObject>();
    object->SetName("Bodiless");
    object->AddComponentUninitialized(std::make_unique<Transform>());
    object->AddComponentUninitialized(std::make_unique<ColliderSphere>());
    Level().AddObject(std::move(object), true);
  }
  const std::string log = CaptureLog([] { RunTwoSeconds(); });
  std::size_t reports = 0;
  for (std::size_t at = log.find("has no PhysicsBody"); at != std::string::npos;
       at = log.find("has no PhysicsBody", at + 1))
    ++reports;
  EXPECT_EQ(reports, 2u) << log;
}
}
