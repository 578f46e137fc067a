// Values across the script boundary, checked by Lua scripts run through the
// engine's own Lua system: arguments and results of bound functions, data
// members, properties, overload groups and containers.
#include "ValuesTestSupport.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "support/LuaEval.h"

#include <gtest/gtest.h>

#include <string>

using namespace ValuesTest;

namespace
{
// Probes as globals for one script; cleared afterwards.
class ScriptValues : public ::testing::Test
{
protected:
  // The script globals hold the addresses of the fixture's members, so a script's writes land in
  // these C++ objects and the tests can read them back directly. The contents given to m_Other
  // after its global is set are therefore visible to scripts too.
  void SetUp() override
  {
    SetGlobal<Probe*>("probe", &m_Probe);
    SetGlobal<Probe*>("other", &m_Other);
    SetGlobal<ProbeChild*>("child", &m_Child);
    m_Other.m_Numbers = {8};
    m_Other.m_Grid = {{3}};
    // Taken last, so that TearDown compares against the height left by the set-up itself.
    m_Top = lua_gettop(State());
  }
  void TearDown() override
  {
    // The Lua state outlives the fixture, so its pointers must go before the members are
    // destroyed. One nil is enough: Lua fills the missing values of a multiple assignment with
    // nil.
    RunLua("probe, other, child = nil");
    EXPECT_EQ(lua_gettop(State()), m_Top);
  }

  Probe m_Probe;
  Probe m_Other;
  ProbeChild m_Child;
  int m_Top = 0;
};
}

TEST_F(ScriptValues, ArgumentsAndResultsOfBoundFunctions)
{
  EXPECT_EQ(RunChecks("Arguments.lua"), "");
  // 4294967294 is 2^32 - 2, above the largest signed int, so it shows that the upper half of the
  // unsigned range survives the crossing.
  EXPECT_EQ(m_Probe.GetLastUnsigned(), 4294967294u);
  EXPECT_EQ(Probe::s_Level, 5);
}

TEST_F(ScriptValues, DataMembers)
{
  EXPECT_EQ(RunChecks("Members.lua"), "");
  EXPECT_EQ(m_Probe.m_Id, 4294967294u);
  EXPECT_EQ(m_Probe.m_Name, "42");
  EXPECT_EQ(m_Probe.m_Velocity.z, 6.0f);
  EXPECT_EQ(m_Probe.m_Mode, ProbeMode::Off);
  EXPECT_EQ(m_Probe.m_Fixed, 9.0f);
  EXPECT_EQ(m_Child.m_Extra, 8.0f);
}

TEST_F(ScriptValues, Properties)
{
  EXPECT_EQ(RunChecks("Properties.lua"), "");
  EXPECT_EQ(m_Probe.GetBig(), 3000000000u);
  EXPECT_EQ(m_Probe.GetDirection().z, 3.0f);
  EXPECT_TRUE(m_Probe.GetOn());
  EXPECT_EQ(m_Probe.GetModeValue(), ProbeMode::Off);
}

TEST_F(ScriptValues, OverloadGroupsAndOperators)
{
  EXPECT_EQ(RunChecks("Overloads.lua"), "");
}

TEST_F(ScriptValues, Containers)
{
  EXPECT_EQ(RunChecks("Containers.lua"), "");
  // The same contents that SetUp gave m_Other.
  EXPECT_EQ(m_Probe.m_Numbers, std::vector<int>{8});
  EXPECT_EQ(m_Probe.m_Grid, (std::vector<std::vector<int>>{{3}}));
  EXPECT_EQ(m_Other.m_Table, (std::map<std::string, int>{{"a", 1}}));
  EXPECT_EQ(m_Other.m_Pair, (std::pair<int, std::string>{7, "seven"}));
}

TEST_F(ScriptValues, MemberReferences)
{
  lua_register(State(), "memberref", &TestSupport::MemberReference);
  EXPECT_EQ(RunChecks("MemberReferences.lua"), "");
  EXPECT_EQ(m_Probe.m_Velocity.x, 7.0f);
  EXPECT_EQ(m_Probe.m_Fixed, 3.0f);
  EXPECT_FALSE(m_Probe.m_Flag);
  // A registered function is a global of the shared state and would otherwise stay visible to
  // later scripts.
  RunLua("memberref = nil");
}

TEST_F(ScriptValues, MathTypes)
{
  EXPECT_EQ(RunChecks("Math.lua"), "");
}

TEST_F(ScriptValues, GameObjectsAndTheirComponents)
{
  GameObject object;
  object.SetName("crate");
  SetGlobal<GameObject*>("object", &object);
  EXPECT_EQ(RunChecks("Engine.lua"), "");
  Transform* transform = object.GetComponent<Transform>();
  // Stops here on null, since the next lines dereference the pointer.
  ASSERT_NE(transform, nullptr);
  EXPECT_EQ(transform->m_Position.x, 5.0f);
  EXPECT_EQ(transform->m_Scale.z, 2.0f);
  RunLua("object = nil");
}

TEST_F(ScriptValues, NamesGivenByScriptsAndRawProperties)
{
  Bag bag;
  bag.m_Fields["Held"] = 7.0;
  bag.m_Friend = &m_Probe;
  SealedBag sealed;
  SetGlobal<Bag*>("bag", &bag);
  SetGlobal<SealedBag*>("sealed", &sealed);
  EXPECT_EQ(RunChecks("NewProperties.lua"), "");
  EXPECT_EQ(bag.m_Fields["Color"], 3.0);
  EXPECT_EQ(bag.m_Weight, 5.0f);
  EXPECT_EQ(bag.m_Counter, 12);
  EXPECT_TRUE(sealed.m_Fields.empty());
  // Both bags are locals of this test, so the globals must not outlast it.
  RunLua("bag, sealed = nil");
}

TEST_F(ScriptValues, Spaces)
{
  GameObject object;
  SetGlobal<GameObject*>("object", &object);
  EXPECT_EQ(RunChecks("Spaces.lua"), "");
  RunLua("object = nil");
}
