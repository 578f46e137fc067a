// Pointer userdata of objects that hand out their life: they follow it, read
// as released once the object ends, and leave nothing behind when Lua
// collects them first.
#include "core/ObjectLife.h"
#include "luabridge/Namespace.h"
#include "luabridge/Stack.h"
#include "support/LuaEval.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace
{
// Spots destroyed so far (members of Tracked objects and values alike).
int g_SpotsGone = 0;

struct Deep
{
  int z = 9;
  int Z() const { return z; }
};

struct Inner
{
  int y = 5;
  Deep deep;
  int Y() const { return y; }
  Deep& DeepRef() { return deep; }
};

struct Spot
{
  Spot() = default;
  Spot(const Spot&) = default;
  Spot& operator=(const Spot&) = default;
  ~Spot() { ++g_SpotsGone; }

  int x = 3;
  Inner inner;
  int X() const { return x; }
  // A member by reference, by pointer from a getter; ends g_Ending (which
  // holds this spot) during the call.
  Inner& InnerRef() { return inner; }
  const Inner* InnerView() const { return &inner; }
  Inner* Leave();
  // A spot owned by the script that calls this.
  static Spot Make() { return Spot(); }
};

struct Tracked
{
  int value = 7;
  Spot spot;
  std::shared_ptr<Spot> part = std::make_shared<Spot>();
  Tracked* partner = nullptr;
  int Value() const { return value; }
  void SetValue(int v) { value = v; }
  void Take(Tracked* other) { value += other ? other->value : 0; }
  // Results that refer into the object: a member by reference, by pointer,
  // read-only, a part it owns; and another tracked object.
  Spot& SpotRef() { return spot; }
  Spot* SpotPointer() { return &spot; }
  const Spot& SpotView() const { return spot; }
  Spot* Part() const { return part.get(); }
  Tracked* Partner() const { return partner; }
  // Ends g_Ending (this object) during the call.
  Spot* Finish();
  const Util::ObjectLife& GetObjectLife() const { return life; }
  Util::ObjectLife life;
};

// Owned by nobody: what Tracked::Finish hands out.
Spot g_Loose;
// The Tracked object that Finish ends.
std::unique_ptr<Tracked> g_Ending;

Spot* Tracked::Finish()
{
  g_Ending.reset();
  return &g_Loose;
}

Inner* Spot::Leave()
{
  g_Ending.reset();
  return &g_Loose.inner;
}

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
    lua_register(L, "memberref", &TestSupport::MemberReference);
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    global.beginClass<Deep>("Deep")
      .addProperty("z", &Deep::Z)
      .endClass()
      .beginClass<Inner>("Inner")
      .addProperty("y", &Inner::Y)
      .addData<Inner, Deep>("deep", offsetof(Inner, deep))
      .addFunction("DeepRef", &Inner::DeepRef)
      .endClass()
      .beginClass<Spot>("Spot")
      .addProperty("x", &Spot::X)
      .addData<Spot, Inner>("inner", offsetof(Spot, inner))
      .addFunction("InnerRef", &Spot::InnerRef)
      .addProperty("innerView", &Spot::InnerView)
      .addProperty<Spot, Inner*>("innerPointer",
                                 std::function<Inner*(const Spot&)>([](const Spot& spot) {
                                   return const_cast<Inner*>(&spot.inner);
                                 }))
      .addFunction("Leave", &Spot::Leave)
      .addStaticFunction("Make", &Spot::Make)
      .endClass()
      .beginClass<Tracked>("Tracked")
      .addFunction("Value", &Tracked::Value)
      .addData<Tracked, Spot>("spot", offsetof(Tracked, spot))
      .addFunction("Take", &Tracked::Take)
      .addProperty("value", &Tracked::Value, &Tracked::SetValue)
      .addFunction("SpotRef", &Tracked::SpotRef)
      .addFunction("SpotPointer", &Tracked::SpotPointer)
      .addFunction("SpotView", &Tracked::SpotView)
      .addProperty("part", &Tracked::Part)
      .addProperty<Tracked, Spot*>("partPointer", std::function<Spot*(const Tracked&)>(
                                                    [](const Tracked& t) { return t.part.get(); }))
      .addFunction("Partner", &Tracked::Partner)
      .addFunction("Finish", &Tracked::Finish)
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
    "return t:Value()",    "return t.value", "t.value = 1",
    "return view:Value()", "living:Take(t)", "return t == living",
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

TEST(ObjectReferences, CollectedOrClosedUserdataLeaveNothingForTheObjectsEnd)
{
  // Userdata that Lua collected, or whose state was closed, before their
  // object ended: the object's end touches none of them.
  auto object = std::make_unique<Tracked>();
  {
    TrackedState lua;
    lua.set("t", object.get());
    ASSERT_EQ(lua.run("for i = 1, 100 do local again = t end"), "");
    ASSERT_EQ(lua.run("t = nil collectgarbage() collectgarbage()"), "");
    lua.set("t", object.get());
    lua.set("u", object.get());
    lua.close();
  }
  TrackedState lua;
  lua.set("kept", object.get());
  ASSERT_EQ(lua.run("for i = 1, 100 do local again = kept end collectgarbage()"), "");
  object.reset();
  EXPECT_EQ(lua.run("return kept:Value()"),
            "[string \"return kept:Value()\"]:1: attempt to use a destroyed Tracked");
}

TEST(ObjectReferences, ACopyHasALifeOfItsOwn)
{
  TrackedState lua;
  Tracked object;
  lua.set("t", &object);
  {
    auto copy = std::make_unique<Tracked>(object);
    EXPECT_NE(copy->life.Handle(), object.life.Handle());
    lua.set("c", copy.get());
    *copy = object;
    EXPECT_EQ(lua.eval("c:Value()"), "7");
  }
  // The copy's end is not the original's.
  EXPECT_EQ(lua.eval("t:Value()"), "7");
  EXPECT_EQ(lua.run("return c:Value()"),
            "[string \"return c:Value()\"]:1: attempt to use a destroyed Tracked");
}

TEST(ObjectReferences, ReferencesIntoAnObjectEndWithIt)
{
  TrackedState lua;
  auto object = std::make_unique<Tracked>();
  Tracked partner;
  object->partner = &partner;
  lua.set("t", object.get());
  // Kept results of methods and getters, member references (typed and
  // table-based), a kept tracked result.
  const std::string keep = "ref = t:SpotRef() ptr = t:SpotPointer() view = t:SpotView() "
                           "part = t.part partPointer = t.partPointer "
                           "member = memberref(t, 'spot') "
                           "proxy = getmetatable(t).__index(t, 'spot', true) "
                           "getmetatable(proxy).__index(proxy, 'x', true) "
                           "partner = t:Partner()";
  ASSERT_EQ(lua.run(keep), "");
  struct Use
  {
    const char* code;
    const char* before;
    const char* destroyed;
  };
  const Use uses[] = {
    {"return ref.x", "3", "Spot"},
    {"return ptr.x", "3", "Spot"},
    {"return view.x", "3", "Spot"},
    {"return part.x", "3", "Spot"},
    {"return partPointer.x", "3", "Spot"},
    {"return member:__copy().x", "3", "reference"},
    {"return proxy:__copy()", "3", "Tracked"},
  };
  for (const Use& use : uses)
    EXPECT_EQ(lua.eval(std::string(use.code).substr(7)), use.before) << use.code;

  object.reset();
  for (const Use& use : uses)
    EXPECT_EQ(lua.run(use.code), "[string \"" + std::string(use.code) +
                                   "\"]:1: attempt to use a destroyed " + use.destroyed);
  EXPECT_EQ(lua.run("member:assign(t.spot)"),
            "[string \"member:assign(t.spot)\"]:1: attempt to use a destroyed Tracked");
  EXPECT_EQ(lua.run("member:assign(nil)"),
            "[string \"member:assign(nil)\"]:1: attempt to use a destroyed reference");
  // A tracked result follows its own object, which lives on.
  EXPECT_EQ(lua.eval("partner:Value()"), "7");
}

TEST(ObjectReferences, ReferencesAtAnyDepthEndWithTheirObject)
{
  TrackedState lua;
  auto object = std::make_unique<Tracked>();
  lua.set("t", object.get());
  // Members of members, what methods and getters of a member return, member
  // references into a member, each one to three levels below the object.
  const std::string keep = "a = t.spot.inner b = t.spot.inner.deep c = t:SpotRef():InnerRef() "
                           "d = t.spot:InnerRef():DeepRef() e = t.spot.innerView "
                           "f = t.spot.innerPointer g = memberref(t.spot, 'inner') "
                           "h = t.part.inner.deep i = memberref(t.spot.inner, 'deep') "
                           "j = t:SpotPointer().inner:DeepRef()";
  ASSERT_EQ(lua.run(keep), "");
  struct Use
  {
    const char* code;
    const char* before;
    const char* destroyed;
  };
  const Use uses[] = {
    {"return a.y", "5", "Inner"},
    {"return b.z", "9", "Deep"},
    {"return c.y", "5", "Inner"},
    {"return d.z", "9", "Deep"},
    {"return e.y", "5", "Inner"},
    {"return f.y", "5", "Inner"},
    {"return g:__copy().y", "5", "reference"},
    {"return h.z", "9", "Deep"},
    {"return i:__copy().z", "9", "reference"},
    {"return j.z", "9", "Deep"},
  };
  for (const Use& use : uses)
    EXPECT_EQ(lua.eval(std::string(use.code).substr(7)), use.before) << use.code;
  // The userdata met on the way were temporaries: collecting them leaves
  // the kept ones on the object's list.
  ASSERT_EQ(lua.run("collectgarbage() collectgarbage()"), "");

  object.reset();
  for (const Use& use : uses)
    EXPECT_EQ(lua.run(use.code), "[string \"" + std::string(use.code) +
                                   "\"]:1: attempt to use a destroyed " + use.destroyed);
  // Members of an object that keeps no list live as long as it does.
  Spot plain;
  lua.set("plain", &plain);
  ASSERT_EQ(lua.run("deep = plain.inner.deep collectgarbage()"), "");
  EXPECT_EQ(lua.eval("deep.z"), "9");
}

TEST(ObjectReferences, AReferenceIntoAValueOfTheScriptKeepsTheValueAlive)
{
  TrackedState lua;
  ASSERT_EQ(lua.run("inner = Spot.Make().inner deep = Spot.Make():InnerRef().deep "
                    "member = memberref(Spot.Make(), 'inner') collectgarbage() collectgarbage()"),
            "");
  const int gone = g_SpotsGone;
  ASSERT_EQ(lua.run("collectgarbage() collectgarbage()"), "");
  EXPECT_EQ(g_SpotsGone, gone);
  EXPECT_EQ(lua.eval("inner.y"), "5");
  EXPECT_EQ(lua.eval("deep.z"), "9");
  EXPECT_EQ(lua.eval("member:__copy().y"), "5");
  // The values go once nothing refers into them any more.
  ASSERT_EQ(lua.run("inner, deep, member = nil, nil, nil collectgarbage() collectgarbage()"), "");
  EXPECT_EQ(g_SpotsGone, gone + 3);
}

TEST(ObjectReferences, AResultOfAnObjectThatEndsDuringTheCallIsReleasedAtOnce)
{
  TrackedState lua;
  g_Ending = std::make_unique<Tracked>();
  lua.set("t", g_Ending.get());
  ASSERT_EQ(lua.run("loose = t:Finish()"), "");
  EXPECT_EQ(g_Ending, nullptr);
  EXPECT_EQ(lua.run("return loose.x"),
            "[string \"return loose.x\"]:1: attempt to use a destroyed Spot");
  // So does one found through a member of the object.
  g_Ending = std::make_unique<Tracked>();
  lua.set("t", g_Ending.get());
  ASSERT_EQ(lua.run("spot = t.spot looseInner = spot:Leave()"), "");
  EXPECT_EQ(g_Ending, nullptr);
  EXPECT_EQ(lua.run("return looseInner.y"),
            "[string \"return looseInner.y\"]:1: attempt to use a destroyed Inner");
}

TEST(ObjectReferences, CollectedResultsLeaveNothingForTheObjectsEnd)
{
  TrackedState lua;
  auto object = std::make_unique<Tracked>();
  lua.set("t", object.get());
  ASSERT_EQ(lua.run("a = t:SpotRef() b = t.part c = t.spot.inner.deep d = b:InnerRef()"), "");
  ASSERT_EQ(lua.run("a, b, c, d = nil, nil, nil, nil collectgarbage() collectgarbage()"), "");
  ASSERT_EQ(lua.run("e = t.spot.inner"), "");
  object.reset();
  ASSERT_EQ(lua.run("t = nil collectgarbage() collectgarbage()"), "");
  EXPECT_EQ(lua.run("return e.y"), "[string \"return e.y\"]:1: attempt to use a destroyed Inner");
}
