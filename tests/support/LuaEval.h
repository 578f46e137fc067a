#pragma once
// Lua run by the tests: chunks with their errors, and expressions whose
// values are read back as text.
#include <string>

struct lua_State;

namespace TestSupport
{
// Runs the chunk in the state; "" or the error's message ("(no message)"
// for an error without one).
std::string RunLua(lua_State* L, const std::string& code);
// The value of `expression` in the state, as tostring gives it, or "error: "
// and the error's message.
std::string EvalLua(lua_State* L, const std::string& expression);
// The Lua system's state; the Lua system is initialised on the first call.
lua_State* LuaSystemState();
// EvalLua in the Lua system's state.
std::string EvalInLuaSystem(const std::string& expression);
// memberref(object, name) for scripts (a Lua C function): the member
// reference that the property-reference closure of the member gives, found
// along the object's class chain.
int MemberReference(lua_State* L);
}
