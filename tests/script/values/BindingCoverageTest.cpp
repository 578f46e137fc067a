// Every exposed entry of every class bound so far is reachable from scripts
// under its script name, in the table its kind belongs to: data members and
// properties in the getter tables, static properties in the static
// metatable's, member functions and overload groups in the class table,
// static functions in the static metatable.
#include "ValuesTestSupport.h"

#include "luabridge/Keys.h"
#include "reflection/ClassInfo.h"
#include "reflection/Data.h"
#include "reflection/Member.h"
#include "reflection/Method.h"
#include "reflection/Property.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

using namespace ValuesTest;

namespace
{
// True when table[key] (raw; under the sub-table `subKey` when given) is a function.
bool HasFunction(lua_State* L, int table, const void* subKey, const std::string& key)
{
  const int top = lua_gettop(L);
  lua_pushvalue(L, table);
  if (subKey)
  {
    lua_pushlightuserdata(L, const_cast<void*>(subKey));
    lua_rawget(L, -2);
  }
  bool found = false;
  if (lua_istable(L, -1))
  {
    lua_pushstring(L, key.c_str());
    lua_rawget(L, -2);
    found = lua_isfunction(L, -1);
  }
  lua_settop(L, top);
  return found;
}

// What is missing of one bound record, one line per entry; counts the
// entries checked.
std::string MissingEntries(lua_State* L, const Meta::Data& record, std::size_t& checked)
{
  std::string missing;
  const Meta::ClassInfo* info = record.GetClassInfo();
  if (!info)
    return missing;
  lua_pushlightuserdata(L, const_cast<void*>(info->GetLuaClassKey()));
  lua_rawget(L, LUA_REGISTRYINDEX);
  const int classTable = lua_gettop(L);
  lua_getglobal(L, record.GetName().c_str());
  if (!lua_istable(L, classTable) || !lua_istable(L, -1) || !lua_getmetatable(L, -1))
  {
    lua_settop(L, classTable - 1);
    return record.GetName() + ": no class tables\n";
  }
  const int staticMeta = lua_gettop(L);
  const auto expect = [&](bool found, const std::string& what) {
    ++checked;
    if (!found)
      missing += record.GetName() + "." + what + "\n";
  };
  const void* getters = luabridge::Keys::getterKey();

  for (const auto& entry : record.GetMembers())
    if (entry.second->IsExposed())
      expect(HasFunction(L, classTable, getters, entry.second->GetName()),
             entry.second->GetName() + " (member)");
  for (const auto& entry : record.GetProperties())
  {
    const Meta::Property& property = *entry.second;
    if (property.IsExposed() && property.GetName() != "Lua_NewProperty")
      expect(
        HasFunction(L, property.IsStatic() ? staticMeta : classTable, getters, property.GetName()),
        property.GetName() + " (property)");
  }
  // Member functions in the class table, static ones in the static metatable.
  for (const auto& entry : record.GetMethods())
    if (entry.second->IsExposed())
      expect(HasFunction(L, classTable, nullptr, entry.second->GetLuaName()) ||
               HasFunction(L, staticMeta, nullptr, entry.second->GetLuaName()),
             entry.second->GetLuaName() + " (method)");
  for (const auto& entry : record.GetOverloads())
    for (const auto& method : entry.second)
      if (method->IsExposed())
        expect(HasFunction(L, classTable, nullptr, method->GetLuaName()),
               method->GetLuaName() + " (overload)");
  lua_settop(L, classTable - 1);
  return missing;
}
}

TEST(BindingCoverage, EveryExposedEntryOfEveryBoundClassIsReachable)
{
  lua_State* L = State();
  const int top = lua_gettop(L);
  std::string missing;
  std::size_t classes = 0;
  std::size_t entries = 0;
  for (const Meta::Data* record : LuaSystem::Get().GetBindingOrder())
  {
    if (!record || record->GetName().empty())
      continue;
    ++classes;
    missing += MissingEntries(L, *record, entries);
  }
  EXPECT_EQ(missing, "");
  EXPECT_GT(classes, 20u);
  EXPECT_GT(entries, 200u);
  EXPECT_EQ(lua_gettop(L), top);
}
