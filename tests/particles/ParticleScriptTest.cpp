// What scripts see of the emitter, the effectors and the biome components:
// their classes are bound (the effectors as classes of their own, since
// their abstract base is never bound), and the enumerations' values; how
// scripts write the spawners' members.
#include "luabridge/Stack.h"
#include "particles/EffectorLockRelative.h"
#include "particles/EffectorShrinkOut.h"
#include "particles/EffectorTwirl.h"
#include "particles/EffectorVortex.h"
#include "particles/EmittedObjects.h"
#include "particles/Emitter.h"
#include "particles/ParticleSpawner.h"
#include "particles/ParticleSpawnerShapes.h"
#include "reflection/Data.h"
#include "reflection/TypeOf.h"
#include "rooms/BiomeColor.h"
#include "rooms/BiomeObject.h"
#include "script/LuaSystem.h"
#include "support/EngineHelpers.h"
#include "support/LuaEval.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdlib>
#include <string>

TEST(ParticleScripts, TheClassesAreBoundAndTheEffectorBaseIsNot)
{
  TestSupport::LuaSystemState();
  const LuaSystem& lua = LuaSystem::Get();
  const Meta::Data* bound[] = {
    &Meta::TypeOf<Emitter>(),
    &Meta::TypeOf<EmittedObjects>(),
    &Meta::TypeOf<EffectorLockRelative>(),
    &Meta::TypeOf<EffectorTwirl>(),
    &Meta::TypeOf<EffectorVortex>(),
    &Meta::TypeOf<EffectorShrinkOut>(),
    &Meta::TypeOf<BiomeColor>(),
    &Meta::TypeOf<BiomeColorInfo>(),
    &Meta::TypeOf<BiomeObject>(),
    &Meta::TypeOf<BiomeObjectInfo>(),
  };
  for (const Meta::Data* record : bound)
    EXPECT_TRUE(lua.IsBound(record)) << record->GetName();
  EXPECT_FALSE(lua.IsBound(&Meta::TypeOf<Effector>()));
  EXPECT_EQ(Meta::TypeOf<EffectorTwirl>().GetParent(), &Meta::TypeOf<Effector>());
}

TEST(ParticleScripts, TheEnumerationsReachScripts)
{
  struct Case
  {
    const char* scoped;
    const char* value;
  };
  const Case cases[] = {
    {"EmitterStatus::Terminating", "2"},
    {"EmitterZone::Flat_Circle", "4"},
    {"EmitterSelection::Weighted_Random", "2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TestSupport::EvalInLuaSystem(std::string("Enum.GetValue('") + c.scoped + "')"),
              c.value)
      << c.scoped;
  EXPECT_EQ(TestSupport::EvalInLuaSystem("EmitterZone.Box ~= nil"), "true");
  // The two statuses scripts set by number have no names.
  EXPECT_EQ(TestSupport::EvalInLuaSystem("EmitterStatus.ClearNow"), "nil");
}

namespace
{
// What the statement printed to the log (the reports), and whether the
// script went on after it.
struct ScriptWrite
{
  std::string log;
  bool wentOn = false;
};

// The answer to reports while the object lives.
class ReportAnswer
{
public:
  explicit ReportAnswer(const char* answer)
  {
    if (const char* before = std::getenv("EMBERHOLLOW_REPORT_ANSWER"))
      m_Before = before;
    setenv("EMBERHOLLOW_REPORT_ANSWER", answer, 1);
  }
  ~ReportAnswer()
  {
    if (m_Before.empty())
      unsetenv("EMBERHOLLOW_REPORT_ANSWER");
    else
      setenv("EMBERHOLLOW_REPORT_ANSWER", m_Before.c_str(), 1);
  }
  ReportAnswer(const ReportAnswer&) = delete;
  ReportAnswer& operator=(const ReportAnswer&) = delete;

private:
  std::string m_Before;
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
  const ReportAnswer answer("retry");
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
