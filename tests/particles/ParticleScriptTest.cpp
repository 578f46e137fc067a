// How scripts write the spawners' members: a wrongly typed write is a Lua
// error naming the member, which the script can catch, and changes nothing.
#include "graphics/ParticleSystem.h"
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
// What the statement printed to the log (the reports), and the error it
// raised inside a protected call ("" when none).
struct ScriptWrite
{
  std::string log;
  std::string error;
};

ScriptWrite RunWrite(lua_State* L, const std::string& statement)
{
  ScriptWrite result;
  result.log = TestSupport::CaptureLog([&] {
    const std::string error = TestSupport::RunLua(L, "local ok, message = pcall(function() " +
                                                       statement + " end) caught = message or ''");
    EXPECT_EQ(error, "") << statement;
  });
  result.error = TestSupport::EvalLua(L, "caught");
  return result;
}
}

// Reproducer: a wrongly typed write to a spawner's member was a FATAL report
// (ending the game at the default answer).  Scripts reach a spawner through
// its base class, whatever its shape; a wrongly typed write to one of its
// members, the base class's as well as the shape's, is a Lua error naming the
// member and the kinds, which the script catches, and changes nothing; a
// value of the member's own type is stored.
TEST(ParticleScripts, AWronglyTypedSpawnerWriteIsALuaErrorTheScriptCatches)
{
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

  struct Case
  {
    const char* write;
    const char* error;
    const char* read;
    const char* value;
  };
  const Case cases[] = {
    {"spawner.VelocityBegin = 3", "VelocityBegin cannot take a number value: it is a Vector3D",
     "spawner.VelocityBegin.x", "1"},
    {"spawner.VelocityEnd = 'fast'", "VelocityEnd cannot take a string value",
     "spawner.VelocityEnd.y", "5"},
    {"spawner.Lifetime = true", "Lifetime cannot take a boolean value: it is a Vector2D",
     "spawner.Lifetime.y", "1.5"},
    {"spawner.Delay = {}", "Delay cannot take a table value", "spawner.Delay.x", "0.25"},
    {"spawner.Duration = Vector3D(7, 8, 9)", "Duration cannot take a userdata value",
     "spawner.Duration.x", "2"},
    {"spawner.EmitRate = 'many'", "EmitRate cannot take a string value: it is a float",
     "spawner.EmitRate", "12"},
    {"spawner.DelayRange = 1", "DelayRange cannot take a number value: it is a bool",
     "spawner.DelayRange", "false"},
    {"spawner.Radius = 'wide'", "Radius cannot take a string value", "spawner.Radius", "1.5"},
  };
  for (const Case& c : cases)
  {
    const ScriptWrite write = RunWrite(L, c.write);
    EXPECT_NE(write.error.find(c.error), std::string::npos) << c.write << ": " << write.error;
    EXPECT_EQ(write.log.find("[FATAL]"), std::string::npos) << c.write << ": " << write.log;
    EXPECT_EQ(TestSupport::EvalLua(L, c.read), c.value) << c.write;
  }

  const char* good[] = {"spawner.VelocityBegin = Vector3D(7, 8, 9)",
                        "spawner.Lifetime = Vector2D(2, 4)", "spawner.EmitRate = 20",
                        "spawner.DelayRange = true", "spawner.Radius = 2.5"};
  for (const char* statement : good)
  {
    const ScriptWrite write = RunWrite(L, statement);
    EXPECT_EQ(write.log, "") << statement;
    EXPECT_EQ(write.error, "") << statement;
  }
  EXPECT_EQ(sphere.m_VelocityBegin.x, 7.0f);
  EXPECT_EQ(sphere.m_VelocityBegin.z, 9.0f);
  EXPECT_EQ(sphere.m_Lifetime.y, 4.0f);
  EXPECT_EQ(sphere.m_EmitRate, 20.0f);
  EXPECT_TRUE(sphere.m_DelayRange);
  EXPECT_EQ(sphere.m_Radius, 2.5f);
  TestSupport::RunLua(L, "spawner, caught = nil, nil");
}

// Reproducer: a script writing a name on a particle system was a FATAL
// report.  It is a Lua error naming the name, which the script catches.
TEST(ParticleScripts, AWriteOnAParticleSystemIsALuaErrorNamingTheName)
{
  lua_State* L = TestSupport::LuaSystemState();
  ParticleSystem system;
  luabridge::Stack<ParticleSystem*>::push(L, &system);
  lua_setglobal(L, "system");

  const ScriptWrite write = RunWrite(L, "system.Sparks = 3");
  EXPECT_NE(write.error.find("a particle system takes no value for \"Sparks\""), std::string::npos)
    << write.error;
  EXPECT_EQ(write.log.find("[FATAL]"), std::string::npos) << write.log;
  EXPECT_EQ(TestSupport::EvalLua(L, "system.Sparks"), "nil");
  TestSupport::RunLua(L, "system, caught = nil, nil");
}
