// Enemy targeting: the nearest listed player within 1,000 units, the slots
// the flags fill, the event sent every logic update, and a "PlayerList" that
// is missing, no table, or holds what is no live game object.
#include "gameplay/EnemyTarget.h"
#include "engine/EventManager.h"
#include "engine/GameObject.h"
#include "engine/GenericEvents.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "luabridge/Keys.h"
#include "luabridge/Userdata.h"
#include "script/LuaSystem.h"
#include "support/LuaEval.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
const float kLargest = std::numeric_limits<float>::max();

class EnemyTargetTest : public ::testing::Test
{
protected:
  void SetUp() override { L = TestSupport::LuaSystemState(); }
  void TearDown() override { TestSupport::RunLua(L, "setmetatable(_G, nil) PlayerList = nil"); }

  GameObject* Add(const Math::Point3D& position)
  {
    auto object = std::make_unique<GameObject>();
    auto transform = std::make_unique<Transform>();
    transform->m_Position = position;
    object->AddComponent(std::move(transform));
    return m_Space.AddObject(std::move(object), true);
  }

  // An enemy at the position whose "TargetFound" events are caught.
  EnemyTarget& AddEnemy(const Math::Point3D& position)
  {
    GameObject* enemy = Add(position);
    auto target = std::make_unique<EnemyTarget>();
    EnemyTarget* component = target.get();
    enemy->AddComponent(std::move(target));
    m_Space.GetEventManager().AddBind(
      "TargetFound", std::make_unique<Engine::EventManager::EventBindObject<EnemyTargetTest>>(
                       this, enemy->GetComponent<Transform>(), &EnemyTargetTest::Caught));
    return *component;
  }

  void Caught(Event* event)
  {
    ++m_Sent;
    m_Last = *static_cast<TargetEvent*>(event);
  }

  void SetPlayerList(const std::vector<GameObject*>& players)
  {
    lua_newtable(L);
    int index = 1;
    for (GameObject* player : players)
    {
      luabridge::UserdataPtr::push(L, static_cast<void*>(player),
                                   luabridge::ClassKey<GameObject>::classKey());
      lua_rawseti(L, -2, index++);
    }
    lua_setglobal(L, "PlayerList");
  }

  // One logic update of the space's event manager.
  TargetEvent Update()
  {
    GenericEvent::LogicUpdate tick(0.016f, 1.0f);
    m_Space.GetEventManager().SendEvent("LogicUpdate", &tick);
    EXPECT_TRUE(m_Last.has_value());
    return m_Last.value_or(TargetEvent());
  }

  static void ExpectEmptySlot(unsigned id, const Math::Vector3D& direction, float distanceSq)
  {
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(direction.x, 0.0f);
    EXPECT_EQ(direction.y, 0.0f);
    EXPECT_EQ(direction.z, 0.0f);
    EXPECT_EQ(distanceSq, kLargest);
  }

  lua_State* L = nullptr;
  Engine::Space m_Space{0};
  int m_Sent = 0;
  std::optional<TargetEvent> m_Last;
};

TEST_F(EnemyTargetTest, NearestPlayerGivesIdFlatDirectionAndFullSquaredDistance)
{
  AddEnemy({1, 2, 3});
  GameObject* far = Add({1 + 30, 2, 3});
  GameObject* near = Add({1 + 3, 2 + 12, 3 + 4});
  SetPlayerList({far, near});
  const TargetEvent event = Update();
  EXPECT_EQ(event.m_TargetId, near->GetId());
  EXPECT_FLOAT_EQ(event.m_Direction.x, 0.6f);
  EXPECT_EQ(event.m_Direction.y, 0.0f);
  EXPECT_FLOAT_EQ(event.m_Direction.z, 0.8f);
  EXPECT_FLOAT_EQ(event.m_DistanceSq, 169.0f);
  ExpectEmptySlot(event.m_TargetId2, event.m_Direction2, event.m_DistanceSq2);
  ExpectEmptySlot(event.m_TargetId3, event.m_Direction3, event.m_DistanceSq3);

  // Straight above: no horizontal direction, the true distance.
  GameObject* above = Add({1, 2 + 2, 3});
  SetPlayerList({above});
  const TargetEvent up = Update();
  EXPECT_EQ(up.m_TargetId, above->GetId());
  EXPECT_EQ(up.m_Direction.x, 0.0f);
  EXPECT_EQ(up.m_Direction.z, 0.0f);
  EXPECT_FLOAT_EQ(up.m_DistanceSq, 4.0f);
}

TEST_F(EnemyTargetTest, OnlyPlayersCloserThanAThousandUnitsCount)
{
  AddEnemy({0, 0, 0});
  const struct
  {
    float distance;
    bool found;
  } cases[] = {{1000.0f, false}, {999.0f, true}, {5000.0f, false}};
  for (const auto& c : cases)
  {
    GameObject* player = Add({c.distance, 0, 0});
    SetPlayerList({player});
    const TargetEvent event = Update();
    EXPECT_EQ(event.m_TargetId, c.found ? player->GetId() : 0u) << c.distance;
    EXPECT_EQ(event.m_DistanceSq, c.found ? c.distance * c.distance : kLargest) << c.distance;
  }
}

TEST_F(EnemyTargetTest, TiesKeepThePlayerFoundFirst)
{
  AddEnemy({0, 0, 0});
  GameObject* first = Add({5, 0, 0});
  GameObject* second = Add({-5, 0, 0});
  SetPlayerList({first, second});
  EXPECT_EQ(Update().m_TargetId, first->GetId());
}

TEST_F(EnemyTargetTest, TheFlagsChooseTheSlots)
{
  EnemyTarget& enemy = AddEnemy({0, 0, 0});
  GameObject* player = Add({0, 0, 2});
  SetPlayerList({player});

  enemy.m_Target = false;
  enemy.m_Target2 = true;
  TargetEvent event = Update();
  ExpectEmptySlot(event.m_TargetId, event.m_Direction, event.m_DistanceSq);
  EXPECT_EQ(event.m_TargetId2, player->GetId());
  EXPECT_EQ(event.m_Direction2.z, 1.0f);
  EXPECT_EQ(event.m_DistanceSq2, 4.0f);
  ExpectEmptySlot(event.m_TargetId3, event.m_Direction3, event.m_DistanceSq3);

  enemy.m_Target = enemy.m_Target3 = true;
  event = Update();
  for (unsigned id : {event.m_TargetId, event.m_TargetId2, event.m_TargetId3})
    EXPECT_EQ(id, player->GetId());
  for (float distanceSq : {event.m_DistanceSq, event.m_DistanceSq2, event.m_DistanceSq3})
    EXPECT_EQ(distanceSq, 4.0f);

  const auto clone = enemy.Clone();
  const auto& copied = static_cast<const EnemyTarget&>(*clone);
  EXPECT_TRUE(copied.m_Target && copied.m_Target2 && copied.m_Target3);
}

// A missing or odd "PlayerList" (and entries that hold no live game object)
// yields the default event every update, without a Lua error.
TEST_F(EnemyTargetTest, WithoutUsablePlayersTheDefaultEventIsSentEveryUpdate)
{
  AddEnemy({0, 0, 0});
  GameObject* gone = Add({1, 0, 0});
  GameObject* unplaced = m_Space.AddObject(std::make_unique<GameObject>(), true);
  const char* lists[] = {"PlayerList = nil", "PlayerList = {}", "PlayerList = 42",
                         "PlayerList = { 1, 'player', {}, Vector3D(1, 0, 0) }"};
  for (const char* list : lists)
  {
    ASSERT_EQ(TestSupport::RunLua(L, list), "") << list;
    const int sent = m_Sent;
    const TargetEvent event = Update();
    EXPECT_EQ(m_Sent, sent + 1) << list;
    ExpectEmptySlot(event.m_TargetId, event.m_Direction, event.m_DistanceSq);
  }

  // An object without a Transform, and one destroyed while still listed.
  SetPlayerList({unplaced, gone});
  m_Space.DestroyObject(gone);
  m_Space.GarbageCollectObjects();
  const TargetEvent event = Update();
  ExpectEmptySlot(event.m_TargetId, event.m_Direction, event.m_DistanceSq);
}

// A script that makes reading an unset global an error (strict globals),
// while "PlayerList" is unset: the search reports the error once, naming
// itself, finds nobody, and the updates go on.
TEST_F(EnemyTargetTest, AStrictGlobalsScriptWithoutPlayerListIsReportedOnceAndUpdatesGoOn)
{
  AddEnemy({0, 0, 0});
  ASSERT_EQ(TestSupport::RunLua(
              L, "setmetatable(_G, { __index = function(_, k) error('undefined ' .. k) end })"),
            "");
  const int sent = m_Sent;
  ::testing::internal::CaptureStdout();
  for (int update = 0; update < 5; ++update)
  {
    const TargetEvent event = Update();
    ExpectEmptySlot(event.m_TargetId, event.m_Direction, event.m_DistanceSq);
  }
  const std::string printed = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(TestSupport::RunLua(L, "setmetatable(_G, nil)"), "");
  EXPECT_EQ(m_Sent, sent + 5);
  std::size_t errors = 0;
  for (std::size_t at = printed.find("Lua Error"); at != std::string::npos;
       at = printed.find("Lua Error", at + 1))
    ++errors;
  EXPECT_EQ(errors, 1u) << printed;
  EXPECT_NE(printed.find(":1: undefined PlayerList\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("(called by EnemyTargetClosestPlayer_ reading the global \"PlayerList\")"),
            std::string::npos)
    << printed;

  // Once the list is there, the search finds its players again.
  GameObject* player = Add({3, 0, 4});
  SetPlayerList({player});
  EXPECT_EQ(Update().m_TargetId, player->GetId());
}

// "PlayerList" is read once per logic tick, however many enemies search in
// it, and every enemy of the tick finds the players of that read; the next
// tick reads the list again.
TEST_F(EnemyTargetTest, ATickReadsThePlayerListOnceForAllItsEnemies)
{
  for (const float x : {0.0f, 10.0f, 20.0f})
    AddEnemy({x, 0, 0});
  GameObject* player = Add({5, 0, 0});
  SetPlayerList({player});
  // The list is reached through the globals' "__index", which counts reads.
  ASSERT_EQ(TestSupport::RunLua(L, "listed, PlayerList, reads = PlayerList, nil, 0 "
                                   "setmetatable(_G, { __index = function(_, k) "
                                   "if k == 'PlayerList' then reads = reads + 1 return listed end "
                                   "end })"),
            "");
  const int sent = m_Sent;
  EXPECT_EQ(Update().m_TargetId, player->GetId());
  EXPECT_EQ(m_Sent, sent + 3);
  EXPECT_EQ(TestSupport::EvalLua(L, "reads"), "1");

  // The next tick sees the list as it is then.
  GameObject* other = Add({5, 0, 1});
  SetPlayerList({other});
  ASSERT_EQ(TestSupport::RunLua(L, "listed, PlayerList = PlayerList, nil"), "");
  EXPECT_EQ(Update().m_TargetId, other->GetId());
  EXPECT_EQ(m_Sent, sent + 6);
  EXPECT_EQ(TestSupport::EvalLua(L, "reads"), "2");
  ASSERT_EQ(TestSupport::RunLua(L, "setmetatable(_G, nil) listed, reads = nil, nil"), "");
}

TEST_F(EnemyTargetTest, ScriptsSeeTheComponentAndTheEvent)
{
  EXPECT_EQ(TestSupport::EvalLua(L, "Value(EnemyTargetClosestPlayer_ ~= nil)"), "true");
  auto made = Component::Create("EnemyTargetClosestPlayer_");
  ASSERT_NE(made, nullptr);
  const auto& target = static_cast<const EnemyTarget&>(*made);
  EXPECT_TRUE(target.m_Target);
  EXPECT_FALSE(target.m_Target2);
  EXPECT_FALSE(target.m_Target3);
  EXPECT_EQ(Component::GetDependencies("EnemyTargetClosestPlayer_"),
            std::vector<std::string>{"Transform"});
}
}
