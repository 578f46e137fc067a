// Class binding driven by type records: the order of binding by order key
// and base, the watch table, and script constructors.
#include "ScriptTestSupport.h"

#include "script/LuaBinding.h"
#include "script/LuaSystem.h"
#include "luabridge/Stack.h"

#include "core/Files.h"
#include "math/Color.h"
#include "math/Point3D.h"
#include "math/Quaternion.h"
#include "math/Vector3D.h"
#include "reflection/Member.h"
#include "reflection/Registrar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace ScriptTest;

namespace
{
// These types form a small tree: OrderB and OrderD derive from OrderA, OrderC from OrderB, and
// OrderE joins late. They carry no data because the binding test looks only at their type records
// and tables.
struct OrderA
{
  virtual ~OrderA() = default;
};
struct OrderB : OrderA
{
};
struct OrderC : OrderB
{
};
struct OrderD : OrderA
{
};
struct OrderE : OrderA
{
};

// Of the two members only speed is exposed at registration, yet both are expected in the watch
// table. The distinct defaults 2.5 and 7 show which member a value was read from.
struct Watched
{
  virtual ~Watched() = default;
  float speed = 2.5f;
  float hidden = 7.0f;
};
struct WatchedChild : Watched
{
  float own = 1.0f;
};

// The offset of a member in an object of a class with virtual functions,
// where offsetof is not portable: measured on an object.
template <class T>
std::size_t OffsetOf(float T::*member)
{
  // A const object without an initializer compiles only if T's members have default initializers,
  // as those of Watched and WatchedChild do.
  const T object;
  return static_cast<std::size_t>(reinterpret_cast<const char*>(&(object.*member)) -
                                  reinterpret_cast<const char*>(&object));
}

// A float data member read at its offset.
class FloatMember : public Meta::Member
{
public:
  // Holds only a byte offset, so one shared reader serves every object of the class.
  class Reader : public Getter
  {
  public:
    explicit Reader(std::size_t offset) : Getter(true), m_Offset(offset) {}
    Any Get(void* object) const override { return Any(*Field(object)); }
    void PushLua(lua_State* state, void* object) const override
    {
      lua_pushnumber(state, *Field(object));
    }

  private:
    float* Field(void* object) const
    {
      // The cast to char* makes the addition count bytes. The object pointer must address the same
      // class the offset was measured on, since nothing here checks it.
      return reinterpret_cast<float*>(static_cast<char*>(object) + m_Offset);
    }
    std::size_t m_Offset;
  };

  FloatMember(const std::string& name, std::size_t offset) : Member(&Meta::TypeOf<float>(), name)
  {
    SetGetter(std::make_shared<Reader>(offset));
  }
};

// The names of the records bound since the mark, in binding order.
std::vector<std::string> BoundSince(std::size_t mark)
{
  // The binding order is shared by the whole process, so callers take its size first and pass it
  // as the mark. A mark equal to the current size gives an empty list.
  const auto& order = LuaSystem::Get().GetBindingOrder();
  std::vector<std::string> names;
  for (std::size_t i = mark; i < order.size(); ++i)
    names.push_back(order[i]->GetName());
  return names;
}

template <class T>
void HandOverPlain(const char* name, int key)
{
  Meta::Registrar<T> r(Meta::TypeOf<T>(), name);
  r.HandOver(key);
}

template <class T, class Base>
void HandOverDerived(const char* name, int key)
{
  Meta::Registrar<T> r(Meta::TypeOf<T>(), name);
  // Parent is called before HandOver so that the record already names its base when the binder
  // decides whether it has to wait. The template keyword is required because the type of r depends
  // on T.
  r.template Parent<Base>();
  r.HandOver(key);
}

// Every name is followed by a space, the last one too, so expected strings must end in a space. An
// empty list gives an empty string.
std::string Names(const std::vector<std::string>& names)
{
  std::string text;
  for (const std::string& name : names)
    text += name + " ";
  return text;
}
}

TEST(ClassBinding, DerivedClassesWaitForTheirBaseAndFollowInHandOverOrder)
{
  lua_State* L = State();
  const int top = lua_gettop(L);
  const std::size_t mark = LuaSystem::Get().GetBindingOrder().size();

  // OrderC comes first although its base OrderB is itself still waiting for OrderA, so nothing can
  // bind until OrderA arrives.
  HandOverDerived<OrderC, OrderB>("OrderC", Meta::OrderKey::Default);
  HandOverDerived<OrderD, OrderA>("OrderD", Meta::OrderKey::Default);
  HandOverDerived<OrderB, OrderA>("OrderB", Meta::OrderKey::Default);
  EXPECT_TRUE(BoundSince(mark).empty());
  EXPECT_EQ(lua_gettop(L), top);

  HandOverPlain<OrderA>("OrderA", Meta::OrderKey::Default);
  // OrderA releases its direct children in hand-over order, OrderD then OrderB. OrderC was handed
  // over before both but can only follow OrderB.
  EXPECT_EQ(Names(BoundSince(mark)), "OrderA OrderD OrderB OrderC ");
  EXPECT_EQ(lua_gettop(L), top);

  // A class of a bound base binds at once.
  HandOverDerived<OrderE, OrderA>("OrderE", Meta::OrderKey::Default);
  EXPECT_EQ(Names(BoundSince(mark)), "OrderA OrderD OrderB OrderC OrderE ");
  EXPECT_EQ(lua_gettop(L), top);

  // The tables follow the bases.
  EXPECT_EQ(EvalLua("getmetatable(OrderC).__parent == getmetatable(OrderB)"), "true");
  EXPECT_EQ(EvalLua("getmetatable(OrderB).__parent == getmetatable(OrderA)"), "true");
  EXPECT_EQ(EvalLua("getmetatable(OrderC).__class.__parent == getmetatable(OrderB).__class"),
            "true");
  // OrderA has no base, so its chain of parents ends here.
  EXPECT_EQ(EvalLua("getmetatable(OrderA).__parent"), "nil");
}

namespace
{
struct Queued1
{
};
struct Queued2
{
};
struct Queued100
{
};
struct Late101
{
};
struct Late50
{
};
struct QueuedChild
{
};
struct SystemChild : System
{
  void Update(float) override {}
  const Meta::Data* GetType() const override { return nullptr; }
};

// The child process: classes handed over with order keys, then the Lua
// system's start-up binds them.  Exits 0 when every check holds.
void RunQueuedBinding()
{
  // The keys are handed over as 100, 2, Default, 1, so an order that merely followed hand-over
  // would fail the checks below.
  LuaSystem& lua = LuaSystem::Get();
  HandOverPlain<Queued100>("Queued100", 100);
  HandOverPlain<Queued2>("Queued2", 2);
  {
    // QueuedChild does not inherit from Queued1 in C++, so the link is stated by hand, once in the
    // type record and once in the Lua system, before the hand-over.
    Meta::Registrar<QueuedChild> r(Meta::TypeOf<QueuedChild>(), "QueuedChild");
    Meta::TypeOf<QueuedChild>().AddParent(&Meta::TypeOf<Queued1>());
    LuaSystem::Get().SetDerivedClass<QueuedChild, Queued1>();
    r.HandOver(Meta::OrderKey::Default);
  }
  HandOverPlain<Queued1>("Queued1", 1);
  {
    Meta::Registrar<SystemChild> r(Meta::TypeOf<SystemChild>(), "SystemChild",
                                   Meta::DerivedClassInfoNoConstructors<SystemChild>::Instance());
    r.Parent<System>();
    r.HandOver(Meta::OrderKey::Default);
  }
  const std::size_t mark = lua.GetBindingOrder().size();
  // SystemChild must still be held back here, since its base System is expected to be bound first
  // by the start-up.
  if (mark != 0 && std::find(lua.GetBindingOrder().begin(), lua.GetBindingOrder().end(),
                             &Meta::TypeOf<SystemChild>()) != lua.GetBindingOrder().end())
  {
    std::fprintf(stderr, "SystemChild bound before System\n");
    std::_Exit(1);
  }

  Util::File::SetDataDirectory(std::string(EMBERHOLLOW_TEST_DIR) + "/GameFlowData/");
  // Only stdout is silenced; the failure messages go to stderr and stay visible. Exit status 4
  // means the redirection itself failed.
  if (!std::freopen("/dev/null", "w", stdout))
    std::_Exit(4);
  lua.Initialize();
  const std::vector<std::string> order = BoundSince(mark);
  // A name that was not bound yields order.size(), which is larger than any real index.
  auto at = [&](const char* name) {
    return std::find(order.begin(), order.end(), name) - order.begin();
  };
  const std::string text = Names(order);
  // The comparisons form a rising chain that ends below order.size(), so they also prove that
  // every listed class was bound. QueuedChild must come directly after Queued1, ahead of key 2,
  // although it was handed over before its base.
  const bool ordered = at("System") == 0 && at("SystemChild") < at("Queued1") &&
                       at("Queued1") + 1 == at("QueuedChild") &&
                       at("QueuedChild") < at("Queued2") && at("Queued2") < at("Queued100") &&
                       at("Queued100") < static_cast<long>(order.size());
  if (!ordered || lua.GetBindingLevel() != 100)
  {
    std::fprintf(stderr, "binding order: %s level %d\n", text.c_str(), lua.GetBindingLevel());
    std::_Exit(2);
  }
  // The binding level is now 100, so key 101 has to stay unbound while key 50 is already covered
  // and binds at once.
  HandOverPlain<Late101>("Late101", 101);
  HandOverPlain<Late50>("Late50", 50);
  if (lua.IsBound(&Meta::TypeOf<Late101>()) || !lua.IsBound(&Meta::TypeOf<Late50>()))
  {
    std::fprintf(stderr, "late classes\n");
    std::_Exit(3);
  }
  std::_Exit(0);
}
}

TEST(ClassBinding, HeldBackClassesBindByOrderKeyDuringStartUp)
{
  // The child runs the whole start-up afresh, without the parent's threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // RunQueuedBinding leaves through _Exit on every path, so it may only run in a child process.
  // The exit status tells which check failed: 1 early binding, 2 order or level, 3 late classes, 4
  // redirection.
  EXPECT_EXIT(RunQueuedBinding(), ::testing::ExitedWithCode(0), "");
}

TEST(ClassBinding, WatchTableListsTheMembersOfTheNearestPlainAncestor)
{
  {
    Meta::Registrar<Watched> r(Meta::TypeOf<Watched>(), "Watched");
    // The records use the m_ prefix, while the watch table is read without it: m_Speed appears as
    // Speed.
    r.AddMember(std::make_shared<FloatMember>("m_Speed", OffsetOf(&Watched::speed))).SetExpose();
    r.AddMember(std::make_shared<FloatMember>("m_Hidden", OffsetOf(&Watched::hidden)));
    r.HandOver(Meta::OrderKey::Default);
  }
  {
    Meta::Registrar<WatchedChild> r(Meta::TypeOf<WatchedChild>(), "WatchedChild");
    r.Parent<Watched>();
    r.AddMember(std::make_shared<FloatMember>("m_Own", OffsetOf(&WatchedChild::own)));
    r.HandOver(Meta::OrderKey::Default);
  }
  // A member added after binding is not in the watch table.
  Meta::TypeOf<Watched>().AddMember(std::make_shared<FloatMember>("m_Later", 0));

  lua_State* L = State();
  const int top = lua_gettop(L);
  // Both objects live on the C++ stack and Lua receives only their addresses, so the globals must
  // be cleared before this test returns.
  Watched watched;
  WatchedChild child;
  // Differs from the default 2.5, so tc.Speed shows that the value came from the child object
  // itself.
  child.speed = 9.0f;
  luabridge::Stack<Watched*>::push(L, &watched);
  lua_setglobal(L, "w");
  luabridge::Stack<const Watched*>::push(L, &watched);
  lua_setglobal(L, "cw");
  luabridge::Stack<WatchedChild*>::push(L, &child);
  lua_setglobal(L, "wc");
  ASSERT_EQ(RunLua("t = w:__towatch() ct = cw:__towatch() tc = wc:__towatch()"), "");
  EXPECT_EQ(EvalLua("t.Speed"), "2.5");
  EXPECT_EQ(EvalLua("t.Hidden"), "7");
  EXPECT_EQ(EvalLua("t.Later"), "nil");
  EXPECT_EQ(EvalLua("ct.Speed"), "2.5");
  EXPECT_EQ(EvalLua("tc.Speed"), "9");
  // The child's table holds the members of Watched only, so its own member is absent.
  EXPECT_EQ(EvalLua("tc.Own"), "nil");
  watched.speed = 4.0f;
  // A new call reads the object again and sees the changed speed.
  EXPECT_EQ(EvalLua("w:__towatch().Speed"), "4");
  // The function is fetched from the metatable because the colon syntax would always pass a valid
  // object.
  EXPECT_NE(RunLua("getmetatable(w).__towatch(nil)").find("nil passed to reference"),
            std::string::npos);
  RunLua("t, ct, tc, w, cw, wc = nil");
  EXPECT_EQ(lua_gettop(L), top);
}

namespace
{
// The math classes with the script constructors of their registrations,
// bound here unless the program's own registrations have bound them.
void EnsureMathConstructors()
{
  // The type test comes first so that an unbound Vector3D is never indexed. Vector3D stands for
  // all four classes: once its __call is a function, nothing is registered again.
  if (EvalLua("type(getmetatable(Vector3D)) == 'table' and type(getmetatable(Vector3D).__call)") ==
      "function")
    return;
  {
    Meta::Registrar<Math::Vector3D> r(Meta::TypeOf<Math::Vector3D>(), "Vector3D");
    r.Constructor<>();
    r.Constructor<float, float, float>();
    r.Constructor<const Math::Vector3D&>();
    r.HandOver(Meta::OrderKey::Default);
  }
  {
    Meta::Registrar<Math::Point3D> r(Meta::TypeOf<Math::Point3D>(), "Point3D");
    r.Constructor<>();
    r.Constructor<float, float, float>();
    r.Constructor<const Math::Point3D&>();
    r.HandOver(Meta::OrderKey::Default);
  }
  {
    Meta::Registrar<Math::Color> r(Meta::TypeOf<Math::Color>(), "Color");
    r.Constructor<>();
    r.Constructor<unsigned, unsigned, unsigned, unsigned>();
    r.Constructor<const Math::Color&>();
    r.HandOver(Meta::OrderKey::Default);
  }
  {
    Meta::Registrar<Math::Quaternion> r(Meta::TypeOf<Math::Quaternion>(), "Quaternion");
    r.Constructor<>();
    r.Constructor<float, float, float, float>();
    r.Constructor<const Math::Vector3D&, float>();
    r.HandOver(Meta::OrderKey::Default);
  }
}

template <class T>
T Construct(const std::string& call)
{
  lua_State* L = State();
  const int top = lua_gettop(L);
  const std::string code = "return " + call;
  // On a load or run error this value-initialized result is returned and the failure is recorded
  // without ending the test.
  T value{};
  if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
    ADD_FAILURE() << call << ": " << lua_tostring(L, -1);
  else
    value = luabridge::Stack<T>::get(L, -1);
  lua_settop(L, top);
  return value;
}
}

TEST(ScriptConstructors, MathValuesAreBuiltByTheFirstCandidateThatAccepts)
{
  EnsureMathConstructors();
  struct Case
  {
    const char* call;
    float x, y, z;
  };
  // The fourth argument of Vector3D(1, 2, 3, 4) is ignored, and numeric strings are accepted as
  // numbers.
  const Case vectors[] = {
    {"Vector3D()", 0, 0, 0},
    {"Vector3D(1, 2, 3)", 1, 2, 3},
    {"Vector3D(1, 2, 3, 4)", 1, 2, 3},
    {"Vector3D('1', '2', '3')", 1, 2, 3},
    {"Vector3D(Vector3D(4, 5, 6))", 4, 5, 6},
  };
  for (const Case& c : vectors)
  {
    const Math::Vector3D v = Construct<Math::Vector3D>(c.call);
    EXPECT_FLOAT_EQ(v.x, c.x) << c.call;
    EXPECT_FLOAT_EQ(v.y, c.y) << c.call;
    EXPECT_FLOAT_EQ(v.z, c.z) << c.call;
  }

  // The integer channels are scaled by 255: 51 / 255 = 0.2, 102 / 255 = 0.4, 153 / 255 = 0.6.
  const Math::Color color = Construct<Math::Color>("Color(51, 102, 153, 255)");
  EXPECT_FLOAT_EQ(color.r, 0.2f);
  EXPECT_FLOAT_EQ(color.g, 0.4f);
  EXPECT_FLOAT_EQ(color.b, 0.6f);
  EXPECT_FLOAT_EQ(color.a, 1.0f);
  const Math::Color black = Construct<Math::Color>("Color()");
  EXPECT_FLOAT_EQ(black.a, 1.0f);
  EXPECT_FLOAT_EQ(black.r, 0.0f);

  // A rotation by angle zero is the identity about any axis: the sine of the half angle is 0 and
  // its cosine is 1.
  const Math::Quaternion identity = Construct<Math::Quaternion>("Quaternion(Vector3D(0, 1, 0), 0)");
  EXPECT_FLOAT_EQ(identity.x, 0.0f);
  EXPECT_FLOAT_EQ(identity.y, 0.0f);
  EXPECT_FLOAT_EQ(identity.z, 0.0f);
  EXPECT_FLOAT_EQ(identity.w, 1.0f);
  const Math::Quaternion stored = Construct<Math::Quaternion>("Quaternion(1, 2, 3, 4)");
  EXPECT_FLOAT_EQ(stored.w, 4.0f);
}

TEST(ScriptConstructors, CallsNoCandidateTakesRaiseAnErrorNamingTheClass)
{
  EnsureMathConstructors();
  lua_State* L = State();
  const int top = lua_gettop(L);
  // The calls cover a related but different class, too few arguments and a plain table.
  for (const char* call : {"Vector3D(Point3D())", "Vector3D(1)", "Vector3D({})",
                           "Quaternion(Point3D(), 1)", "Color(1, 2)"})
  {
    const std::string error = RunLua(std::string("local v = ") + call);
    EXPECT_NE(error.find("no constructor of"), std::string::npos) << call << ": " << error;
  }
  EXPECT_NE(RunLua("local v = Vector3D(Point3D())").find("Vector3D"), std::string::npos);
  // Copies are independent values.
  ASSERT_EQ(RunLua("a = Vector3D(1, 2, 3) b = Vector3D(a)"), "");
  lua_getglobal(L, "a");
  // Taking the value by reference writes into the userdata on the stack, so the script's own a
  // changes to 10 while b must keep 1.
  luabridge::Stack<Math::Vector3D&>::get(L, -1).x = 10.0f;
  lua_pop(L, 1);
  EXPECT_FLOAT_EQ(Construct<Math::Vector3D>("b").x, 1.0f);
  EXPECT_FLOAT_EQ(Construct<Math::Vector3D>("a").x, 10.0f);
  RunLua("a, b = nil");
  // A class without constructors cannot be called.
  EXPECT_NE(RunLua("local o = OrderA()").find("attempt to call"), std::string::npos);
  EXPECT_EQ(lua_gettop(L), top);
}

TEST(ScriptConstructors, ValueOfAVectorIsAnIndependentCopy)
{
  EnsureMathConstructors();
  ASSERT_EQ(RunLua("original = Vector3D(1, 2, 3) copy = Value(original)"), "");
  EXPECT_EQ(EvalLua("CheckIfPtr(copy)"), "false");
  lua_State* L = State();
  lua_getglobal(L, "copy");
  luabridge::Stack<Math::Vector3D&>::get(L, -1).y = 20.0f;
  lua_pop(L, 1);
  EXPECT_FLOAT_EQ(Construct<Math::Vector3D>("original").y, 2.0f);
  EXPECT_FLOAT_EQ(Construct<Math::Vector3D>("copy").y, 20.0f);
  // A pointer userdata is a pointer; its plain value is a copy.
  Math::Vector3D engineOwned(7, 8, 9);
  luabridge::Stack<Math::Vector3D*>::push(L, &engineOwned);
  lua_setglobal(L, "pointer");
  EXPECT_EQ(EvalLua("CheckIfPtr(pointer)"), "true");
  EXPECT_EQ(EvalLua("CheckIfPtr(Value(pointer))"), "false");
  RunLua("original, copy, pointer = nil");
}
