// The variable header of a Lua component script: the words after "--[[!"
// up to "]]", dependencies and variables with their defaults, read into a
// prototype of a component type of its own.
#include "fuzz/FuzzTarget.h"

#include "engine/Component.h"
#include "reflection/Data.h"
#include "reflection/Serializer.h"
#include "script/LuaComponent.h"
#include "script/LuaSystem.h"

#include <lua.hpp>

#include <set>

namespace
{
const char* const kTypeName = "FuzzedComponent";

// The names of the properties the record holds now.
std::set<std::string> PropertyNames(const Meta::Data& record)
{
  std::set<std::string> names;
  for (const auto& entry : record.GetProperties())
    names.insert(entry.first);
  return names;
}
}

EH_FUZZ_TARGET(lua_header)
{
  Fuzz::Setup();
  Meta::Data& record = Meta::TypeOf<LuaComponent>();
  static const std::set<std::string> kept = PropertyNames(record);

  Util::Serializer reader;
  reader.OpenReadText(std::string(reinterpret_cast<const char*>(data), size), "Fuzzed.lua");
  LuaComponent prototype;
  if (reader.SeekText("--[[!"))
    LuaSystem::Get().RegisterScriptVariables(prototype, kTypeName, reader);

  // Each input stands for a program run of its own: what this one declared
  // goes again, so that a long run does not collect every name it ever saw.
  LuaComponent::ResetVariables(kTypeName);
  Component::RemoveDependencies(kTypeName);
  for (const std::string& name : PropertyNames(record))
    if (kept.count(name) == 0)
      record.RemoveProperty(name);
  // The Lua collector runs only from the frame loop (the state is made with
  // it stopped), so the values that default readers made in the main state
  // are collected here as a run of frames would.
  static unsigned runs = 0;
  if (++runs % 64 == 0)
    lua_gc(LuaSystem::Get().GetState(), LUA_GCCOLLECT, 0);
}
