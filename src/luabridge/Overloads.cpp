/*
 * Connects a script method name to its overload group: binding puts a closure holding the group's
 * address in the class, and a call through it reaches Dispatch, which tries the candidates in the
 * order they were added. Groups live in one process-wide map keyed by class key and name, so
 * binding a name again finds the same group.
 */
#include "luabridge/Overloads.h"

#include "luabridge/Keys.h"
#include "luabridge/Namespace.h"

#include "core/Immortal.h"

#include <map>
#include <utility>

namespace luabridge
{
namespace
{
using GroupKey = std::pair<const void*, std::string>;
using Groups = std::map<GroupKey, std::unique_ptr<OverloadGroup>>;

// Groups are reached through closures until the Lua state closes, which may
// be after static destruction began: the table is never destroyed.
Groups& AllGroups()
{
  static Meta::Immortal<Groups> groups;
  return groups.Get();
}
}

void OverloadGroup::add(std::unique_ptr<OverloadCandidate> candidate)
{
  m_Candidates.push_back(std::move(candidate));
}

int OverloadGroup::Dispatch(lua_State* L) const
{
  for (const std::unique_ptr<OverloadCandidate>& candidate : m_Candidates)
  {
    const int results = candidate->TryCall(L);
    // Zero is a successful call without results; only a negative count moves on to the next
    // candidate.
    if (results >= 0)
      return results;
  }
  return luaL_error(L, "no overload of '%s' takes these arguments", m_Name.c_str());
}

OverloadGroup& OverloadGroup::get(const void* classKey, const std::string& name,
                                  const std::string& displayName)
{
  std::unique_ptr<OverloadGroup>& group = AllGroups()[GroupKey(classKey, name)];
  // A new map entry holds null; on later calls displayName is ignored.
  if (!group)
    group = std::make_unique<OverloadGroup>(displayName);
  return *group;
}

OverloadGroup& OverloadGroup::forOpenClass(lua_State* L, int classTable, const char* name)
{
  // The pushes below would shift a relative index: with five values on the stack, -2 becomes 4.
  // Pseudo-indices stay as they are.
  if (classTable < 0 && classTable > LUA_REGISTRYINDEX)
    classTable = lua_gettop(L) + 1 + classTable;
  lua_pushlightuserdata(L, const_cast<void*>(Keys::classTagKey()));
  lua_rawget(L, classTable);
  const void* classKey = lua_touserdata(L, -1);
  lua_pushliteral(L, "__type");
  lua_rawget(L, classTable);
  // Copied before the pop, after which Lua may collect the string.
  const std::string className = lua_isstring(L, -1) ? lua_tostring(L, -1) : "?";
  lua_pop(L, 2);
  return get(classKey, name, className + "." + name);
}

int OverloadGroup::dispatcher(lua_State* L)
{
  const auto* group = static_cast<const OverloadGroup*>(lua_touserdata(L, lua_upvalueindex(1)));
  return group->Dispatch(L);
}

Namespace::ClassBase& Namespace::ClassBase::addOverloadDispatcher(const char* name, bool alsoConst)
{
  lua_pushlightuserdata(L, &OverloadGroup::forOpenClass(L, kClassTable, name));
  lua_pushcclosure(L, &OverloadGroup::dispatcher, 1);
  return addClosure(name, alsoConst);
}
}
