#pragma once
// A method record whose function is a function object over the calling Lua
// state: it reads its own arguments from the state and leaves its results
// there.  Lua components make one per script function, so that a function
// a component script declares is a method of every component.
#include "script/LuaBinding.h"
#include "luabridge/Callable.h"
#include "luabridge/Userdata.h"

#include "reflection/MethodFamilies.h"

#include <lua.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Meta
{
template <class R, class C, class State>
class MethodD_crosscall : public Method
{
public:
  // Returns the number of results it left on the state.
  using Function = std::function<int(C*, State)>;
  using Method::Invoke;

  MethodD_crosscall(const std::string& name, Function function)
    : Method(name, &TypeOf<R>(), Detail::ParameterRecords<State>(), Detail::ParameterKinds<State>(),
             false),
      m_Function(std::move(function))
  {
  }

  static std::shared_ptr<MethodD_crosscall> Create(const std::string& name, Function function)
  {
    return std::make_shared<MethodD_crosscall>(name, std::move(function));
  }

  // Through reflection the one argument is the state itself; any other
  // number of arguments calls nothing.
  Any Invoke(AnyRef object, std::vector<Any*>& args) override { return Call(object, args); }
  Any Invoke(AnyRef object, const std::vector<Any*>& args) override { return Call(object, args); }

  // A closure over a copy of the function under the script name, in the
  // class and the const table.  The receiver must be an object of C.
  void BindLua(ScriptClass& scriptClass) const override
  {
    if (!IsExposed() || !m_Function)
      return;
    lua_State* L = scriptClass.builder.state();
    luabridge::Callable<Function>::push(L, m_Function);
    lua_pushcclosure(L, &Thunk, 1);
    scriptClass.builder.addClosure(GetLuaName().c_str(), true);
  }

  const Function& GetFunction() const { return m_Function; }

private:
  Any Call(const AnyRef& object, const std::vector<Any*>& args) const
  {
    if (args.size() != 1 || !args[0] || !m_Function)
      return Any();
    C* target = static_cast<C*>(object.GetAddress());
    State state = static_cast<State>(args[0]->GetAddress());
    if (!target || !state)
      return RefuseCall("the object or the state has no value");
    return Any(static_cast<R>(m_Function(target, state)));
  }

  static int Thunk(lua_State* L)
  {
    const Function& function = luabridge::Callable<Function>::get(L, lua_upvalueindex(1));
    C* object = static_cast<C*>(
      luabridge::Userdata::getClass(L, 1, luabridge::ClassKey<C>::classKey(), true));
    return function(object, L);
  }

  Function m_Function;
};
}
