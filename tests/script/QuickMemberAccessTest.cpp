// The quick path of the class tables' "__index" and "__newindex": member
// reads and writes answered from the access cache, with Lua's own structures
// read directly when the state passed their check, else through the public
// API.  Both forms must give the same answers and the same errors.
#include "core/ObjectLife.h"
#include "luabridge/LuaInternals.h"
#include "luabridge/Namespace.h"
#include "luabridge/Stack.h"
#include "support/LuaEval.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace
{
struct Probe
{
  float x = 1.5f;
  int n = 3;
  float level = 2.0f;

  float GetLevel() const { return level; }
  void SetLevel(float value) { level = value; }
  int Get() const { return n; }
};

struct ProbeChild : Probe
{
  float y = 4.0f;
};

struct Other
{
  float x = 9.0f;
};

// An object that scripts may keep beyond its life.
struct Kept
{
  float x = 1.0f;
  float level = 2.0f;
  float GetLevel() const { return level; }
  void SetLevel(float value) { level = value; }
  const Util::ObjectLife& GetObjectLife() const { return life; }
  Util::ObjectLife life;
};

struct Wide
{
  float slots[40] = {};
};

template <class C, class M>
std::uint32_t offsetIn(const C& object, const M& member)
{
  return static_cast<std::uint32_t>(reinterpret_cast<const char*>(&member) -
                                    reinterpret_cast<const char*>(&object));
}

int childGetter(lua_State* L)
{
  lua_pushliteral(L, "child");
  return 1;
}

int methodX(lua_State* L)
{
  lua_pushliteral(L, "method");
  return 1;
}

// A state with the probe classes bound, with direct reads allowed or not.
class ProbeState
{
public:
  explicit ProbeState(bool direct) : L(luaL_newstate())
  {
    luaL_openlibs(L);
    if (!direct)
      luabridge::LuaInternals::Decide(L, 1);
    const Probe probe;
    const ProbeChild child;
    const Other other;
    const Wide wide;
    {
      luabridge::Namespace global = luabridge::getGlobalNamespace(L);
      global.beginClass<Probe>("Probe")
        .addData<Probe, float>("x", offsetIn(probe, probe.x))
        .addData<Probe, int>("n", offsetIn(probe, probe.n))
        .addProperty("level", &Probe::GetLevel, &Probe::SetLevel)
        .addFunction("Get", &Probe::Get)
        .endClass();
    }
    {
      luabridge::Namespace global = luabridge::getGlobalNamespace(L);
      global.deriveClass<ProbeChild, Probe>("ProbeChild")
        .addData<ProbeChild, float>("y", offsetIn(child, child.y))
        .endClass();
    }
    {
      luabridge::Namespace global = luabridge::getGlobalNamespace(L);
      global.beginClass<Other>("Other")
        .addData<Other, float>("x", offsetIn(other, other.x))
        .endClass();
    }
    {
      luabridge::Namespace global = luabridge::getGlobalNamespace(L);
      auto builder = global.beginClass<Wide>("Wide");
      for (int i = 0; i < 40; ++i)
        builder.addData<Wide, float>(("m" + std::to_string(i)).c_str(),
                                     offsetIn(wide, wide.slots[i]));
      builder.endClass();
    }
    luabridge::Stack<Probe*>::push(L, &m_Probe);
    lua_setglobal(L, "p");
    luabridge::Stack<const Probe*>::push(L, &m_Probe);
    lua_setglobal(L, "c");
    luabridge::Stack<ProbeChild*>::push(L, &m_Child);
    lua_setglobal(L, "d");
    luabridge::Stack<Other*>::push(L, &m_Other);
    lua_setglobal(L, "o");
    luabridge::Stack<Wide*>::push(L, &m_Wide);
    lua_setglobal(L, "w");
    luabridge::UserdataValue<Probe>::push(L, Probe());
    lua_setglobal(L, "v");
    lua_pushlightuserdata(L, &m_Probe);
    lua_setglobal(L, "light");
  }
  ~ProbeState() { lua_close(L); }
  ProbeState(const ProbeState&) = delete;
  ProbeState& operator=(const ProbeState&) = delete;

  std::string run(const std::string& code) { return TestSupport::RunLua(L, code); }
  std::string eval(const std::string& expression) { return TestSupport::EvalLua(L, expression); }
  // The C function of the metamethod of p's class table.
  lua_CFunction metamethod(const char* name)
  {
    lua_getglobal(L, "p");
    lua_getmetatable(L, -1);
    lua_getfield(L, -1, name);
    const lua_CFunction function = lua_tocfunction(L, -1);
    lua_pop(L, 3);
    return function;
  }

  lua_State* L;
  Probe m_Probe;
  ProbeChild m_Child;
  Other m_Other;
  Wide m_Wide;
};

// What a script sees: the value of an expression, or the error of a chunk
// (the expected text is then a part of the message).
struct Case
{
  const char* code;
  const char* expected;
  bool isError;
};

const Case kCases[] = {
  // Reads and writes, each twice so that the second is answered from the cache.
  {"p.x", "1.5", false},
  {"p.x", "1.5", false},
  {"(function() p.x = 2.25 p.x = 2.25 return p.x end)()", "2.25", false},
  {"(function() p.n = 7.9 p.n = 7.9 return p.n end)()", "7", false},
  {"(function() p.level = 5 p.level = 5 return p.level + p.level end)()", "10", false},
  {"(function() p.x = '4' return p.x end)()", "4", false},
  {"(function() d.x = 6 d.y = 8 return d.x + d.y + d.y end)()", "22", false},
  {"o.x + o.x", "18", false},
  {"c.x + c.level", "9", false},
  {"p:Get()", "7", false},
  {"p.x = 'many'", "bad argument #2 to '?' (number expected, got string)", true},
  {"p.level = {}", "bad argument #2 to '?' (number expected, got table)", true},
  {"c.x = 1", "no member named 'x'", true},
  {"p.nothing", "nil", false},
  {"p.nothing = 1", "no member named 'nothing'", true},
  // The class table's own metamethods with something else than its objects:
  // another class's object is looked up in its own tables, values without a
  // metatable read nil, and a table or a light userdata under the class
  // table is no object of the class.
  {"getmetatable(p).__index(o, 'x')", "9", false},
  {"(getmetatable(p).__index(o, 'level'))", "nil", false},
  {"(function() getmetatable(p).__newindex(o, 'x', 3) return o.x end)()", "3", false},
  {"(getmetatable(p).__index(5, 'x'))", "nil", false},
  {"(getmetatable(p).__index('text', 'x'))", "nil", false},
  {"local t = setmetatable({}, getmetatable(p)).x", "Probe expected, got table", true},
  {"local t = setmetatable({}, getmetatable(p)).level", "Probe expected, got table", true},
  {"setmetatable({}, getmetatable(p)).x = 1", "Probe expected, got table", true},
  {"debug.setmetatable(light, getmetatable(p)) local ok, e = pcall(function() return light.x end) "
   "debug.setmetatable(light, nil) error(e)",
   "Probe expected, got userdata", true},
  // A method fetched through the metamethod and called on a wrong receiver.
  {"getmetatable(p).__index(p, 'Get')(o)", "Probe expected, got Other", true},
  {"getmetatable(p).__index(p, 'Get')(12)", "Probe expected, got number", true},
  {"(getmetatable(p).__index(o, 'Get'))", "nil", false},
  // More arguments than Lua passes: a third argument true makes a property
  // reference; false reads the member.
  {"getmetatable(p).__index(p, 'x', true).__copy(getmetatable(p).__index(p, 'x', true))", "4",
   false},
  {"getmetatable(p).__index(p, 'x', false)", "4", false},
  {"getmetatable(p).__index(p, 'x', getmetatable(p))", "4", false},
  {"(function() getmetatable(p).__newindex(p, 'x', 5, 'extra') return p.x end)()", "5", false},
  // The metamethods run on the thread that reads, a coroutine too.
  {"coroutine.wrap(function() local s = p.x + p.level coroutine.yield(s) end)()", "10", false},
  {"coroutine.wrap(function() p.x = 5 p.level = 5 return p.x end)()", "5", false},
  // An emptied value is no object any more.
  {"v.x + v.x", "3", false},
  {"getmetatable(v).__gc(v) local t = v.x", "nil passed to reference", true},
  {"v.x = 2", "nil passed to reference", true},
  {"v.level = 2", "nil passed to reference", true},
};

void runCases(ProbeState& state)
{
  for (const Case& c : kCases)
  {
    if (c.isError)
    {
      const std::string error = state.run(c.code);
      EXPECT_NE(error.find(c.expected), std::string::npos) << c.code << " -> " << error;
    }
    else
      EXPECT_EQ(state.eval(c.code), c.expected) << c.code;
  }
  EXPECT_EQ(state.m_Probe.x, 5.0f);
  EXPECT_EQ(state.m_Probe.n, 7);
  EXPECT_EQ(state.m_Probe.level, 5.0f);
  EXPECT_EQ(state.m_Other.x, 3.0f);
  EXPECT_EQ(lua_gettop(state.L), 0);
}
} // namespace

TEST(QuickMemberAccess, TheCheckPassesOnThisLuaAndASkewedOneFails)
{
  lua_State* L = luaL_newstate();
  EXPECT_TRUE(luabridge::LuaInternals::Decide(L));
  EXPECT_TRUE(luabridge::LuaInternals::Usable(L));
  for (const int skew : {1, -1, 2})
  {
    EXPECT_FALSE(luabridge::LuaInternals::Decide(L, skew)) << skew;
    EXPECT_FALSE(luabridge::LuaInternals::Usable(L)) << skew;
  }
  EXPECT_EQ(lua_gettop(L), 0);
  lua_close(L);
}

TEST(QuickMemberAccess, BothFormsGiveTheSameValuesAndErrors)
{
  ProbeState direct(true);
  ProbeState fallback(false);
  EXPECT_NE(direct.metamethod("__index"), &luabridge::Namespace::ClassBase::indexMetaMethod);
  EXPECT_NE(direct.metamethod("__newindex"), &luabridge::Namespace::ClassBase::newindexMetaMethod);
  EXPECT_EQ(fallback.metamethod("__index"), &luabridge::Namespace::ClassBase::indexMetaMethod);
  EXPECT_EQ(fallback.metamethod("__newindex"),
            &luabridge::Namespace::ClassBase::newindexMetaMethod);
  runCases(direct);
  runCases(fallback);
}

// Forty members in one class: names share slots of the access cache, and
// reading and writing them in every order still reaches each one's own member.
TEST(QuickMemberAccess, NamesSharingACacheSlotKeepTheirOwnMembers)
{
  for (const bool direct : {true, false})
  {
    ProbeState state(direct);
    const std::string code = "for i = 0, 39 do w['m' .. i] = i end "
                             "for i = 0, 39 do for j = 0, 39 do "
                             "  local a, b = 'm' .. i, 'm' .. j "
                             "  if w[a] ~= i or w[b] ~= j then error(a .. ' or ' .. b) end "
                             "  w[a] = i w[b] = j "
                             "end end";
    EXPECT_EQ(state.run(code), "") << direct;
    for (int i = 0; i < 40; ++i)
      EXPECT_EQ(state.m_Wide.slots[i], static_cast<float>(i)) << i;
  }
}

// Reopening a class empties the caches: a name answered from a cache before
// gets what the new bindings say afterwards, on the class and on classes
// derived from it.
TEST(QuickMemberAccess, ReopenedClassesAnswerWithTheirNewBindings)
{
  for (const bool direct : {true, false})
  {
    ProbeState state(direct);
    EXPECT_EQ(state.eval("p.x + p.x + d.x + d.x"), "6") << direct;
    EXPECT_EQ(state.run("p.x = 2 d.x = 2"), "");
    {
      luabridge::Namespace global = luabridge::getGlobalNamespace(state.L);
      global.beginClass<ProbeChild>("ProbeChild")
        .addGetterCFunction("x", &childGetter, true)
        .endClass();
    }
    EXPECT_EQ(state.eval("d.x"), "child") << direct;
    EXPECT_EQ(state.eval("p.x"), "2") << direct;
    {
      luabridge::Namespace global = luabridge::getGlobalNamespace(state.L);
      global.beginClass<Probe>("Probe").addCFunction("x", &methodX, true).endClass();
    }
    EXPECT_EQ(state.eval("p.x()"), "method") << direct;
    EXPECT_EQ(state.eval("c.x()"), "method") << direct;
    // The setter is still there; the method only hides the getter.
    EXPECT_EQ(state.run("p.x = 7"), "");
    EXPECT_EQ(state.m_Probe.x, 7.0f);
    EXPECT_EQ(lua_gettop(state.L), 0);
  }
}

// A kept object's members answered from the warm caches: once the object has
// ended, reads and writes raise the destroyed-object error like every other
// path, in both forms.
TEST(QuickMemberAccess, DestroyedObjectsRaiseTheirErrorOnTheQuickPath)
{
  for (const bool direct : {true, false})
  {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (!direct)
      luabridge::LuaInternals::Decide(L, 1);
    auto kept = std::make_unique<Kept>();
    {
      luabridge::Namespace global = luabridge::getGlobalNamespace(L);
      global.beginClass<Kept>("Kept")
        .addData<Kept, float>("x", offsetIn(*kept, kept->x))
        .addProperty("level", &Kept::GetLevel, &Kept::SetLevel)
        .endClass();
    }
    luabridge::Stack<Kept*>::push(L, kept.get());
    lua_setglobal(L, "k");
    EXPECT_EQ(TestSupport::RunLua(L, "for i = 1, 3 do k.x = k.x + 1 k.level = k.level + k.x end"),
              "");
    EXPECT_EQ(kept->x, 4.0f);
    EXPECT_EQ(kept->level, 11.0f);
    kept.reset();
    for (const char* use : {"return k.x", "k.x = 1", "return k.level", "k.level = 1"})
    {
      EXPECT_EQ(TestSupport::RunLua(L, use),
                "[string \"" + std::string(use) + "\"]:1: attempt to use a destroyed Kept")
        << use << " " << direct;
    }
    lua_close(L);
  }
}
