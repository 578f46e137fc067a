#include "reflection/ScriptClassBinding.h"

#include "reflection/Data.h"
#include "reflection/Member.h"
#include "reflection/Method.h"
#include "reflection/Property.h"
#include "luabridge/Callable.h"

#include <functional>
#include <memory>
#include <string>

namespace Meta
{
namespace
{
using WatchCallable = std::function<int(lua_State*)>;

// The body of every "__towatch" closure: a table of the record's data
// members (captured when the class was bound) by script name, with the values
// of the object at index 1.
int PushWatchTable(const Data::MemberMap& members, lua_State* L)
{
  void* object = nullptr;
  if (luabridge::Userdata* ud = luabridge::Userdata::getUserdata(L, 1))
    object = ud->getPointer();
  else if (lua_islightuserdata(L, 1))
    object = lua_touserdata(L, 1);
  if (!object)
    return luabridge::Userdata::missingObjectError(L, 1);

  lua_createtable(L, 0, static_cast<int>(members.size()));
  for (const auto& [name, member] : members)
  {
    const std::shared_ptr<Member> held = member;
    lua_pushstring(L, held->GetName().c_str());
    const int before = lua_gettop(L);
    if (held->GetGetter())
      held->GetGetter()->PushLua(L, object);
    // Exactly one value per member, whatever the getter did.
    if (lua_gettop(L) == before)
      lua_pushnil(L);
    lua_settop(L, before + 1);
    lua_settable(L, -3);
  }
  return 1;
}

// Calls the callable held by the full userdata in upvalue 1 and returns its
// result as the number of results.
int CallStdFunction(lua_State* L)
{
  WatchCallable& callable = luabridge::Callable<WatchCallable>::get(L, lua_upvalueindex(1));
  if (!callable)
    throw std::bad_function_call();
  return callable(L);
}
}

const char* ScriptClassBinder::ClassName(const Data& record)
{
  return record.GetName().c_str();
}

void ScriptClassBinder::BindEntries(Data& record, luabridge::Namespace::ClassBase& builder,
                                    const ScriptConstructorList& constructors)
{
  ScriptClass scriptClass{builder, record};
  for (const auto& entry : record.GetMembers())
  {
    const std::shared_ptr<Member> member = entry.second;
    member->BindLua(scriptClass);
  }
  for (const auto& entry : record.GetMethods())
  {
    const std::shared_ptr<Method> method = entry.second;
    method->BindLua(scriptClass);
  }
  for (const auto& entry : record.GetOverloads())
  {
    const Data::OverloadList overloads = entry.second;
    for (const std::shared_ptr<Method>& method : overloads)
      method->BindLua(scriptClass);
  }
  for (const auto& entry : record.GetProperties())
  {
    const std::shared_ptr<Property> property = entry.second;
    property->BindLua(scriptClass);
  }
  for (const std::shared_ptr<ScriptConstructor>& constructor : constructors)
    constructor->BindLua(builder);
}

void ScriptClassBinder::AddWatchFunction(const Data& record,
                                         luabridge::Namespace::ClassBase& builder)
{
  lua_State* L = builder.state();
  Data::MemberMap members = record.GetMembers();
  luabridge::Callable<WatchCallable>::push(
    L, [members = std::move(members)](lua_State* state) { return PushWatchTable(members, state); });
  lua_pushcclosure(L, &CallStdFunction, 1);
  builder.addClosure("__towatch", true);
}
}
