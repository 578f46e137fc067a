// Pointer userdata of objects that keep their script references: tracked
// while both live, released when the object ends, forgotten when Lua
// collects them first.
#include "luabridge/Namespace.h"
#include "luabridge/ObjectRefs.h"
#include "luabridge/Stack.h"
#include "support/LuaEval.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

namespace
{
struct Spot
{
  int x = 3;
  int X() const { return x; }
};

struct Tracked
{
  int value = 7;
  Spot spot;
  int Value() const { return value; }
  void SetValue(int v) { value = v; }
  void Take(Tracked* other) { value += other ? other->value : 0; }
  luabridge::ObjectRefs& ScriptReferences() { return refs; }
  luabridge::ObjectRefs refs;
};

struct TrackedPart : Tracked
{
};

// A class without references: its pointers are pushed as before.
struct Plain
{
  int Value() const { return 1; }
};

class TrackedState
{
public:
  TrackedState() : L(luaL_newstate())
  {
    luaL_openlibs(L);
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    global.beginClass<Spot>("Spot")
      .addProperty("x", &Spot::X)
      .endClass()
      .beginClass<Tracked>("Tracked")
      .addFunction("Value", &Tracked::Value)
      .addData<Tracked, Spot>("spot", offsetof(Tracked, spot))
      .addFunction("Take", &Tracked::Take)
      .addProperty("value", &Tracked::Value, &Tracked::SetValue)
      .endClass()
      .deriveClass<TrackedPart, Tracked>("TrackedPart")
      .endClass()
      .beginClass<Plain>("Plain")
      .addFunction("Value", &Plain::Value)
      .endClass();
  }
  ~TrackedState()
  {
    if (L)
      lua_close(L);
  }
  void close()
  {
    lua_close(L);
    L = nullptr;
  }
  template <class T>
  void set(const char* name, T* object)
  {
    luabridge::Stack<T*>::push(L, object);
    lua_setglobal(L, name);
  }
  std::string run(const std::string& code) { return TestSupport::RunLua(L, code); }
  std::string eval(const std::string& expression) { return TestSupport::EvalLua(L, expression); }

  lua_State* L;
};
}

TEST(ObjectReferences, ReleasedReferencesRaiseTheirErrorOnEveryPath)
{
  TrackedState lua;
  auto object = std::make_unique<Tracked>();
  Tracked living;
  lua.set("t", object.get());
  lua.set("view", static_cast<const Tracked*>(object.get()));
  lua.set("living", &living);
  EXPECT_EQ(lua.eval("t:Value() + t.value + view:Value()"), "21");
  // A member of class type is read as a reference into the object.
  ASSERT_EQ(lua.run("spot = t.spot"), "");
  EXPECT_EQ(lua.eval("spot.x"), "3");
  object.reset();
  EXPECT_EQ(lua.run("return spot.x"),
            "[string \"return spot.x\"]:1: attempt to use a destroyed Spot");

  const char* const uses[] = {
    "return t:Value()", "return t.value", "t.value = 1", "return view:Value()",
    "living:Take(t)",   "return t == living",
  };
  for (const char* use : uses)
  {
    const std::string error = lua.run(use);
    EXPECT_EQ(error, "[string \"" + std::string(use) + "\"]:1: attempt to use a destroyed Tracked")
      << use;
  }
  // Tests against nil, the type and tostring do not use the object.
  EXPECT_EQ(lua.eval("t ~= nil and type(t)"), "userdata");
  EXPECT_EQ(lua.eval("living:Value()"), "7");
}

TEST(ObjectReferences, OneObjectIsEqualToItselfUnderEveryClassAndOthersAreNot)
{
  TrackedState lua;
  TrackedPart part;
  Tracked other;
  lua.set("a", &part);
  lua.set("b", &part);
  lua.set("asBase", static_cast<Tracked*>(&part));
  lua.set("view", static_cast<const TrackedPart*>(&part));
  lua.set("o", &other);
  EXPECT_EQ(lua.eval("a == b and a == asBase and view == a"), "true");
  EXPECT_EQ(lua.eval("a == o"), "false");
  // Classes without references keep identity comparison.
  Plain plain;
  lua.set("p", &plain);
  lua.set("q", &plain);
  EXPECT_EQ(lua.eval("p == q"), "false");
  EXPECT_EQ(lua.eval("p == p"), "true");
}

TEST(ObjectReferences, CollectedOrClosedUserdataLeaveTheList)
{
  Tracked object;
  {
    TrackedState lua;
    lua.set("t", &object);
    ASSERT_EQ(lua.run("for i = 1, 100 do local again = t end"), "");
    EXPECT_FALSE(object.refs.empty());
    ASSERT_EQ(lua.run("t = nil collectgarbage() collectgarbage()"), "");
    EXPECT_TRUE(object.refs.empty());

    lua.set("t", &object);
    lua.set("u", &object);
    lua.close();
    EXPECT_TRUE(object.refs.empty());
  }
  // A copy has no references of its own; the original keeps its own.
  TrackedState lua;
  lua.set("t", &object);
  Tracked copy = object;
  EXPECT_TRUE(copy.refs.empty());
  EXPECT_FALSE(object.refs.empty());
  copy = object;
  EXPECT_EQ(lua.eval("t:Value()"), "7");
}
