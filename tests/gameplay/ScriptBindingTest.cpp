// What scripts see of the emitter, the effectors and the biome components:
// their classes are bound (the effectors as classes of their own, since
// their abstract base is never bound), and the enumerations' values.
#include "gameplay/BiomeColor.h"
#include "gameplay/BiomeObject.h"
#include "gameplay/EffectorLockRelative.h"
#include "gameplay/EffectorShrinkOut.h"
#include "gameplay/EffectorTwirl.h"
#include "gameplay/EffectorVortex.h"
#include "gameplay/EmittedObjects.h"
#include "gameplay/ObjectEmitter.h"
#include "reflection/Data.h"
#include "reflection/TypeOf.h"
#include "script/LuaSystem.h"
#include "support/EngineHelpers.h"
#include "support/LuaEval.h"

#include <gtest/gtest.h>

#include <string>

TEST(ParticleScripts, TheClassesAreBoundAndTheEffectorBaseIsNot)
{
  TestSupport::LuaSystemState();
  const LuaSystem& lua = LuaSystem::Get();
  const Meta::Data* bound[] = {
    &Meta::TypeOf<ObjectEmitter>(),        &Meta::TypeOf<EmittedObjects>(),
    &Meta::TypeOf<EffectorLockRelative>(), &Meta::TypeOf<EffectorTwirl>(),
    &Meta::TypeOf<EffectorVortex>(),       &Meta::TypeOf<EffectorShrinkOut>(),
    &Meta::TypeOf<BiomeColor>(),           &Meta::TypeOf<BiomeColorInfo>(),
    &Meta::TypeOf<BiomeObject>(),          &Meta::TypeOf<BiomeObjectInfo>(),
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
