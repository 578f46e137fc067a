// The cost of the script binding seen from Lua: bound calls against
// hand-written lua_CFunctions doing the same work (found the same way, in the
// same class tables), and member and property reads and writes against plain
// table accesses.  A second hand-written dot product checks its two objects
// the usual way of hand-written bindings (a full userdata whose metatable is
// the class table), which shows what such checks cost by themselves.  Each
// benchmark iteration runs a Lua loop of kCalls operations; the rates are per
// operation, and the ratios to the references of the same run are printed at
// the end.
#include "BenchRatios.h"
#include "app/TypeList.h"
#include "luabridge/Keys.h"
#include "luabridge/Stack.h"
#include "luabridge/Userdata.h"
#include "math/Vector3D.h"
#include "reflection/Reflection.h"
#include "reflection/TypeRegistry.h"
#include "script/LuaSystem.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <string>

namespace
{
constexpr int kCalls = 1000;

// A class registered only here: a static function, a property through a
// getter and setter, and an overload group told apart by argument kind.
struct Gauge
{
  float level = 2.0f;

  float GetLevel() const { return level; }
  void SetLevel(float value) { level = value; }
  float Scaled(float factor) const { return level * factor; }
  float Scaled(const std::string& text) const { return level + static_cast<float>(text.size()); }
  static float Twice(float value) { return 2.0f * value; }
};
}

template <>
void Meta::Register<Gauge>(Meta::Data& record)
{
  Meta::Registrar<Gauge> r(record, "GaugeBench");
  r.AddStaticMethod("Twice", &Gauge::Twice).SetExpose();
  r.AddProperty(
     Meta::Property_class<Gauge, float, float>::Create("level", &Gauge::GetLevel, &Gauge::SetLevel))
    .SetExpose();
  r.AddOverload<0>("Scaled", static_cast<float (Gauge::*)(float) const>(&Gauge::Scaled)).SetExpose();
  r.AddOverload<0>("Scaled",
                   static_cast<float (Gauge::*)(const std::string&) const>(&Gauge::Scaled))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}

namespace
{
lua_State* State()
{
  return LuaSystem::Get().GetState();
}

template <class T>
const T* Object(lua_State* L, int index)
{
  return static_cast<const T*>(
    static_cast<luabridge::Userdata*>(lua_touserdata(L, index))->getPointer());
}

// The dot product of two vectors, written by hand against the Lua API: the
// objects are taken from the userdata without the binding's class checks.
int HandDot(lua_State* L)
{
  lua_pushnumber(L, Object<Math::Vector3D>(L, 1)->DotProduct(*Object<Math::Vector3D>(L, 2)));
  return 1;
}

// The vector at the index when it is a full userdata under the class table
// of that address, else null.
const Math::Vector3D* CheckedVector(lua_State* L, int index, const void* classTable)
{
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index) ||
      lua_topointer(L, -1) != classTable)
    return nullptr;
  return static_cast<const Math::Vector3D*>(
    static_cast<luabridge::Userdata*>(lua_touserdata(L, index))->getPointer());
}

int HandCheckedDot(lua_State* L)
{
  const void* classTable = lua_touserdata(L, lua_upvalueindex(1));
  const Math::Vector3D* a = CheckedVector(L, 1, classTable);
  const Math::Vector3D* b = CheckedVector(L, 2, classTable);
  if (!a || !b)
    return luaL_error(L, "Vector3D expected");
  lua_pushnumber(L, a->DotProduct(*b));
  return 1;
}

int HandTwice(lua_State* L)
{
  lua_pushnumber(L, Gauge::Twice(static_cast<float>(luaL_checknumber(L, 1))));
  return 1;
}

// The overload choice written by hand: a number or a string.
int HandScaled(lua_State* L)
{
  const Gauge* gauge = Object<Gauge>(L, 1);
  if (lua_type(L, 2) == LUA_TNUMBER)
    lua_pushnumber(L, gauge->Scaled(static_cast<float>(lua_tonumber(L, 2))));
  else
    lua_pushnumber(L, gauge->Scaled(std::string(luaL_checkstring(L, 2))));
  return 1;
}

// The least an "__index" written in C can do: answer every name with the
// same number.  Its ratio to a table read is the floor that any member read
// through a metamethod stands on (the call of the metamethod itself).
int BareIndex(lua_State* L)
{
  lua_pushnumber(L, 1.0);
  return 1;
}

// Stores the function under the name in the metatable of the global; with
// `withTable`, as a closure over the metatable's address.
void AddBeside(lua_State* L, const char* global, const char* name, lua_CFunction function,
               bool withTable = false)
{
  lua_getglobal(L, global);
  lua_getmetatable(L, -1);
  lua_pushstring(L, name);
  if (withTable)
  {
    lua_pushlightuserdata(L, const_cast<void*>(lua_topointer(L, -2)));
    lua_pushcclosure(L, function, 1);
  }
  else
    lua_pushcfunction(L, function);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

// Sets up the globals once: two vectors and a gauge, the static table of the
// gauge class, a plain table with the same fields, and the hand-written
// functions stored beside the bound ones, so that both are found the same way.
void Prepare()
{
  static bool prepared = false;
  if (prepared)
    return;
  prepared = true;
  Meta::Data& record = Meta::TypeOf<Gauge>();
  if (!record.GetClassInfo())
    Meta::Register<Gauge>(record);
  lua_State* L = State();
  luabridge::Stack<Math::Vector3D>::push(L, Math::Vector3D(1.0f, 2.0f, 3.0f));
  lua_setglobal(L, "a");
  luabridge::Stack<Math::Vector3D>::push(L, Math::Vector3D(4.0f, 5.0f, 6.0f));
  lua_setglobal(L, "b");
  luabridge::Stack<Gauge>::push(L, Gauge());
  lua_setglobal(L, "g");
  AddBeside(L, "a", "HandDot", &HandDot);
  AddBeside(L, "a", "HandCheckedDot", &HandCheckedDot, true);
  AddBeside(L, "g", "HandScaled", &HandScaled);
  AddBeside(L, "GaugeBench", "HandTwice", &HandTwice);
  luaL_dostring(L, "plain = { x = 1, y = 2, z = 3 }");
  lua_newuserdata(L, 8);
  lua_newtable(L);
  lua_pushcfunction(L, &BareIndex);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  lua_setglobal(L, "bare");
}

// Compiles a loop of kCalls repetitions of the statement into a registry
// reference.
int CompileLoop(const std::string& statement)
{
  lua_State* L = State();
  const std::string code =
    "local a, b, g, plain, bare, GaugeBench = a, b, g, plain, bare, GaugeBench "
    "local s = 0 for i = 1, " +
    std::to_string(kCalls) + " do " + statement + " end return s";
  if (luaL_loadstring(L, code.c_str()) != 0)
  {
    std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
    lua_pop(L, 1);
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

void HandWrittenCheckedCFunction(benchmark::State& state)
{
  RunLoop(state, "s = s + a:HandCheckedDot(b)");
}
BENCHMARK(HandWrittenCheckedCFunction);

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

void BareMetamethodRead(benchmark::State& state)
{
  RunLoop(state, "s = s + bare.x");
}
BENCHMARK(BareMetamethodRead);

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

void BoundStaticCall(benchmark::State& state)
{
  RunLoop(state, "s = s + GaugeBench.Twice(i)");
}
BENCHMARK(BoundStaticCall);

void HandWrittenStatic(benchmark::State& state)
{
  RunLoop(state, "s = s + GaugeBench.HandTwice(i)");
}
BENCHMARK(HandWrittenStatic);

void PropertyGetterRead(benchmark::State& state)
{
  RunLoop(state, "s = s + g.level");
}
BENCHMARK(PropertyGetterRead);

void OverloadedCall(benchmark::State& state)
{
  RunLoop(state, "s = s + g:Scaled(i) + g:Scaled('ab')");
}
BENCHMARK(OverloadedCall);

void HandWrittenOverloadChoice(benchmark::State& state)
{
  RunLoop(state, "s = s + g:HandScaled(i) + g:HandScaled('ab')");
}
BENCHMARK(HandWrittenOverloadChoice);
}

int main(int argc, char** argv)
{
  Meta::InitializeTypes();
  return BenchRatios::Run(argc, argv,
                          {
                            {"BoundMethodCall", "HandWrittenCFunction", 1.3},
                            {"HandWrittenCheckedCFunction", "HandWrittenCFunction", 0.0},
                            {"BoundMethodCall", "HandWrittenCheckedCFunction", 0.0},
                            {"MemberRead", "RawTableRead", 2.5},
                            {"BareMetamethodRead", "RawTableRead", 0.0},
                            {"MemberWrite", "RawTableWrite", 2.5},
                            {"BoundStaticCall", "HandWrittenStatic", 0.0},
                            {"PropertyGetterRead", "RawTableRead", 3.0},
                            {"OverloadedCall", "HandWrittenOverloadChoice", 0.0},
                          });
}
