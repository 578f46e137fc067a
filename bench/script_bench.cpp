// The cost of the script binding seen from Lua: a bound method call against
// a hand-written lua_CFunction doing the same work, and a data-member read
// against a read from a plain table.  Each benchmark iteration runs a Lua
// loop of kCalls operations; the rates are per operation.
#include "app/TypeList.h"
#include "math/Vector3D.h"
#include "reflection/TypeRegistry.h"
#include "script/LuaSystem.h"
#include "script/luabridge/Keys.h"
#include "script/luabridge/Stack.h"
#include "script/luabridge/Userdata.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <string>

namespace
{
constexpr int kCalls = 1000;

lua_State* State()
{
  return LuaSystem::Get().GetState();
}

// The dot product of two vectors, written by hand against the Lua API: the
// objects are taken from the userdata without the binding's class checks.
int HandDot(lua_State* L)
{
  const auto* a = static_cast<const Math::Vector3D*>(
    static_cast<luabridge::Userdata*>(lua_touserdata(L, 1))->getPointer());
  const auto* b = static_cast<const Math::Vector3D*>(
    static_cast<luabridge::Userdata*>(lua_touserdata(L, 2))->getPointer());
  lua_pushnumber(L, a->DotProduct(*b));
  return 1;
}

// Sets up the globals once: two vectors, a plain table with the same fields,
// and the hand-written function stored in the vector's class table beside
// the bound "DotProduct", so that both are found the same way.
void Prepare()
{
  static bool prepared = false;
  if (prepared)
    return;
  prepared = true;
  lua_State* L = State();
  luabridge::Stack<Math::Vector3D>::push(L, Math::Vector3D(1.0f, 2.0f, 3.0f));
  lua_setglobal(L, "a");
  luabridge::Stack<Math::Vector3D>::push(L, Math::Vector3D(4.0f, 5.0f, 6.0f));
  lua_setglobal(L, "b");
  lua_getglobal(L, "a");
  lua_getmetatable(L, -1);
  lua_pushliteral(L, "HandDot");
  lua_pushcfunction(L, &HandDot);
  lua_rawset(L, -3);
  lua_pop(L, 2);
  luaL_dostring(L, "plain = { x = 1, y = 2, z = 3 }");
}

// Compiles a loop of kCalls repetitions of the statement into a registry
// reference.
int CompileLoop(const std::string& statement)
{
  lua_State* L = State();
  const std::string code = "local a, b, plain = a, b, plain local s = 0 for i = 1, " +
                           std::to_string(kCalls) + " do " + statement + " end return s";
  if (luaL_loadstring(L, code.c_str()) != 0)
  {
    std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
    return LUA_NOREF;
  }
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

void RunLoop(benchmark::State& state, const std::string& statement)
{
  Prepare();
  lua_State* L = State();
  const int loop = CompileLoop(statement);
  if (loop == LUA_NOREF)
  {
    state.SkipWithError("the loop does not compile");
    return;
  }
  for (auto _ : state)
  {
    lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
    if (lua_pcall(L, 0, 1, 0) != 0)
    {
      state.SkipWithError(lua_tostring(L, -1));
      lua_pop(L, 1);
      break;
    }
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  luaL_unref(L, LUA_REGISTRYINDEX, loop);
  state.SetItemsProcessed(state.iterations() * kCalls);
}

void BoundMethodCall(benchmark::State& state)
{
  RunLoop(state, "s = s + a:DotProduct(b)");
}
BENCHMARK(BoundMethodCall);

void HandWrittenCFunction(benchmark::State& state)
{
  RunLoop(state, "s = s + a:HandDot(b)");
}
BENCHMARK(HandWrittenCFunction);

void MemberRead(benchmark::State& state)
{
  RunLoop(state, "s = s + a.x");
}
BENCHMARK(MemberRead);

void RawTableRead(benchmark::State& state)
{
  RunLoop(state, "s = s + plain.x");
}
BENCHMARK(RawTableRead);

void MemberWrite(benchmark::State& state)
{
  RunLoop(state, "a.x = i");
}
BENCHMARK(MemberWrite);

void RawTableWrite(benchmark::State& state)
{
  RunLoop(state, "plain.x = i");
}
BENCHMARK(RawTableWrite);
}

int main(int argc, char** argv)
{
  Meta::InitializeTypes();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
