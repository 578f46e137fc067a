// How scripts write the spawners' members: a wrongly typed write is
// reported and changes nothing.
#include "luabridge/Stack.h"
#include "particles/ParticleSpawner.h"
#include "particles/ParticleSpawnerShapes.h"
#include "script/LuaSystem.h"
#include "support/EngineHelpers.h"
#include "support/LuaEval.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace
{
// What the statement printed to the log (the reports), and whether the
// script went on after it.
struct ScriptWrite
{
  std::string log;
  bool wentOn = false;
};

ScriptWrite RunWrite(lua_State* L, const std::string& statement)
{
  ScriptWrite result;
  result.log = TestSupport::CaptureLog([&] {
    const std::string error =
      TestSupport::RunLua(L, "wentOn = false " + statement + " wentOn = true");
    EXPECT_EQ(error, "") << statement;
  });
  result.wentOn = TestSupport::EvalLua(L, "wentOn") == "true";
  return result;
}
}

// Scripts reach a spawner through its base class, whatever its shape.  A
// wrongly typed write to one of its members, the base class's as well as the
// shape's, is reported and changes nothing, and the script goes on; a value
// of the member's own type is stored.
TEST(ParticleScripts, AWronglyTypedSpawnerWriteIsReportedAndTheScriptGoesOn)
{
  // Every refusal is reported (no report site falls silent).
  const TestSupport::ScopedReportAnswer answer("retry");
  lua_State* L = TestSupport::LuaSystemState();
  ParticleSpawner_Sphere sphere;
  sphere.m_VelocityBegin = Math::Vector3D(1.0f, 2.0f, 3.0f);
  sphere.m_VelocityEnd = Math::Vector3D(4.0f, 5.0f, 6.0f);
  sphere.m_Lifetime = Math::Vector2D(0.5f, 1.5f);
  sphere.m_Delay = Math::Vector2D(0.25f, 0.75f);
  sphere.m_Duration = Math::Vector2D(2.0f, 3.0f);
  sphere.m_EmitRate = 12.0f;
  sphere.m_Radius = 1.5f;
  luabridge::Stack<ParticleSpawner*>::push(L, &sphere);
  lua_setglobal(L, "spawner");

  const std::string conversion = "Could not convert this type of variable on a particle system!";
  const std::string unsupported =
    "Setting this type of variable on a particle system is not supported.";
  struct Case
  {
    const char* write;
    const std::string& report;
    const char* read;
    const char* value;
  };
  const Case cases[] = {
    {"spawner.VelocityBegin = 3", conversion, "spawner.VelocityBegin.x", "1"},
    {"spawner.VelocityEnd = 'fast'", conversion, "spawner.VelocityEnd.y", "5"},
    {"spawner.Lifetime = true", conversion, "spawner.Lifetime.y", "1.5"},
    {"spawner.Delay = {}", unsupported, "spawner.Delay.x", "0.25"},
    {"spawner.Duration = Vector3D(7, 8, 9)", conversion, "spawner.Duration.x", "2"},
    {"spawner.EmitRate = 'many'", conversion, "spawner.EmitRate", "12"},
    {"spawner.DelayRange = 1", conversion, "spawner.DelayRange", "false"},
    {"spawner.Radius = 'wide'", conversion, "spawner.Radius", "1.5"},
  };
  for (const Case& c : cases)
  {
    const ScriptWrite write = RunWrite(L, c.write);
    EXPECT_NE(write.log.find(c.report), std::string::npos) << c.write << ": " << write.log;
    EXPECT_TRUE(write.wentOn) << c.write;
    EXPECT_EQ(TestSupport::EvalLua(L, c.read), c.value) << c.write;
  }

  const char* good[] = {"spawner.VelocityBegin = Vector3D(7, 8, 9)",
                        "spawner.Lifetime = Vector2D(2, 4)", "spawner.EmitRate = 20",
                        "spawner.DelayRange = true", "spawner.Radius = 2.5"};
  for (const char* statement : good)
  {
    const ScriptWrite write = RunWrite(L, statement);
    EXPECT_EQ(write.log, "") << statement;
    EXPECT_TRUE(write.wentOn) << statement;
  }
  EXPECT_EQ(sphere.m_VelocityBegin.x, 7.0f);
  EXPECT_EQ(sphere.m_VelocityBegin.z, 9.0f);
  EXPECT_EQ(sphere.m_Lifetime.y, 4.0f);
  EXPECT_EQ(sphere.m_EmitRate, 20.0f);
  EXPECT_TRUE(sphere.m_DelayRange);
  EXPECT_EQ(sphere.m_Radius, 2.5f);
  TestSupport::RunLua(L, "spawner, wentOn = nil, nil");
}
