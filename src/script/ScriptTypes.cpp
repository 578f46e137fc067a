// The type records of the Lua system and of scripts.  Neither is handed to
// scripts: the records exist for the engine's reflection only.
#include "script/LuaBinding.h"
#include "script/LuaScript.h"
#include "script/LuaSystem.h"

#include "reflection/Registrar.h"

template <>
void Meta::Register<LuaSystem>(Meta::Data& record)
{
  // The Lua system exists before any class is registered: this is the first
  // routine of the ordered list.
  LuaSystem::Get();
  Meta::Registrar<LuaSystem> r(record, "LuaSystem",
                               Meta::DerivedClassInfoNoConstructors<LuaSystem>::Instance());
  r.Parent<System>();
}

template <>
void Meta::Register<LuaScript>(Meta::Data& record)
{
  Meta::Registrar<LuaScript> r(record, "LuaScript");
}
