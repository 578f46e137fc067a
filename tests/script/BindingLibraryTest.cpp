// The class-binding library on its own: tables, keys, userdata kinds and the
// metamethods that resolve reads and writes.
#include "luabridge/Namespace.h"
#include "luabridge/Stack.h"
#include "support/LuaEval.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace
{
// Tests the Lua binding library directly, with small classes whose tables, userdata and
// metamethods can be inspected from both C++ and script. Each test opens its own LuaState, binds
// classes through Namespace handles inside a block, pushes objects as globals and then runs script
// snippets, comparing results or error texts. The handles keep values on the Lua stack until they
// are destroyed, so the blocks must close before other stack work, and the tests check that the
// stack ends at its expected height. Counted keeps static totals of its objects, shared by the
// tests, which reveal a value destroyed twice or not at all.
struct Counted
{
  static inline int s_Alive = 0;
  static inline int s_Destroyed = 0;
  explicit Counted(int v = 0) : value(v) { ++s_Alive; }
  // Counts the copy as a new object. Declaring it also leaves the class without a move
  // constructor, so pushing a temporary goes through here as well.
  Counted(const Counted& other) : value(other.value) { ++s_Alive; }
  ~Counted()
  {
    --s_Alive;
    ++s_Destroyed;
  }
  int value;
};

// The virtual destructor makes this a class with a hidden table pointer, so the offset of its
// member has to be measured and not assumed to be 0.
struct Base
{
  virtual ~Base() = default;
  int base = 1;
};
struct Derived : Base
{
  int derived = 2;
};
// Never handed to beginClass, so no class tables exist for it in any state.
struct Unbound
{
  int x = 0;
};
// Asks for stricter alignment than an ordinary allocation promises, so the library has to place
// the object itself within its block.
struct alignas(32) Wide
{
  float lanes[8] = {};
};

// Owns one interpreter for the length of a test and converts to lua_State*, so it can be passed
// straight to the Lua API. Tests declare it first, so it closes last, after LuaRef objects have
// let go of their values.
class LuaState
{
public:
  LuaState() : L(luaL_newstate()) { luaL_openlibs(L); }
  // Closing runs the finalisers of all remaining userdata, which destroys the values they own.
  ~LuaState() { lua_close(L); }
  operator lua_State*() const { return L; }

  // Runs a chunk; returns "" or the error message.
  std::string run(const std::string& code) { return TestSupport::RunLua(L, code); }
  // Runs an expression and returns its string form.
  std::string eval(const std::string& expression) { return TestSupport::EvalLua(L, expression); }

  lua_State* L;
};

// Binds a class with no entries and returns with the stack as before.
template <class T>
void bindPlain(lua_State* L, const char* name)
{
  const int top = lua_gettop(L);
  {
    // The block ends the life of both handles before the stack is measured; while they live, they
    // hold their tables on it.
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    luabridge::Namespace::Class<T> builder = global.beginClass<T>(name);
    builder.endClass();
  }
  EXPECT_EQ(lua_gettop(L), top);
}

template <class T, class B>
void bindDerived(lua_State* L, const char* name)
{
  const int top = lua_gettop(L);
  {
    // The temporary builder and the global handle are gone by the end of the block. The callers
    // bind B beforehand, since the derived tables are linked to those of the base.
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    global.deriveClass<T, B>(name).endClass();
  }
  EXPECT_EQ(lua_gettop(L), top);
}

// Pushes the table filed under a class key, or nil when the class has not been bound. The cast
// only satisfies Lua's signature; the key serves as an address and is not written to.
void pushRegistry(lua_State* L, const void* key)
{
  lua_pushlightuserdata(L, const_cast<void*>(key));
  lua_rawget(L, LUA_REGISTRYINDEX);
}

std::string rawString(lua_State* L, int table, const char* field)
{
  lua_getfield(L, table, field);
  std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<none>";
  lua_pop(L, 1);
  return text;
}

// Ignores its receiver and answers with a fixed word; methodOfBase answers with another, so a
// script can tell which of two entries the lookup found.
int getDerived(lua_State* L)
{
  lua_pushstring(L, "getter");
  return 1;
}
int methodOfBase(lua_State* L)
{
  lua_pushstring(L, "method");
  return 1;
}
// Serves both as a getter and as a method, since the object is argument 1 in either case. It asks
// for a const reference, so read-only objects are accepted too.
int readBase(lua_State* L)
{
  lua_pushinteger(L, luabridge::Stack<const Base&>::get(L, 1).base);
  return 1;
}
// Setters receive the object as argument 1 and the new value as argument 2.
int setBase(lua_State* L)
{
  luabridge::Stack<Base&>::get(L, 1).base = static_cast<int>(luaL_checkinteger(L, 2));
  return 0;
}
// Takes a non-const reference although it only reads; the tests here use it on objects that are
// not read-only.
int readValue(lua_State* L)
{
  lua_pushinteger(L, luabridge::Stack<Counted&>::get(L, 1).value);
  return 1;
}
int setValue(lua_State* L)
{
  luabridge::Stack<Counted&>::get(L, 1).value = static_cast<int>(luaL_checkinteger(L, 2));
  return 0;
}
int staticFive(lua_State* L)
{
  lua_pushinteger(L, 5);
  return 1;
}
} // namespace

TEST(BindingLibrary, ClassConstAndStaticTablesAreLinkedAndKeptInTheRegistry)
{
  LuaState L;
  bindPlain<Counted>(L, "Counted");

  pushRegistry(L, luabridge::ClassKey<Counted>::classKey());
  pushRegistry(L, luabridge::ClassKey<Counted>::constKey());
  pushRegistry(L, luabridge::ClassKey<Counted>::staticKey());
  // The state is new and bindPlain left the stack empty, so the three tables sit at 1, 2 and 3
  // until the end of the test.
  const int cls = 1, cst = 2, stat = 3;
  ASSERT_TRUE(lua_istable(L, cls));
  ASSERT_TRUE(lua_istable(L, cst));
  ASSERT_TRUE(lua_istable(L, stat));
  EXPECT_EQ(rawString(L, cls, "__type"), "Counted");
  EXPECT_EQ(rawString(L, cst, "__type"), "const Counted");

  // Class and const tables are their own metatables and point at each other.
  lua_getmetatable(L, cls);
  EXPECT_TRUE(lua_rawequal(L, -1, cls));
  lua_getfield(L, cls, "__const");
  EXPECT_TRUE(lua_rawequal(L, -1, cst));
  lua_getfield(L, cst, "__class");
  EXPECT_TRUE(lua_rawequal(L, -1, cls));
  lua_getfield(L, stat, "__class");
  EXPECT_TRUE(lua_rawequal(L, -1, cls));
  // Removes the metatable and the three fields fetched above, leaving the class tables in place.
  lua_pop(L, 4);

  // The global is the empty static table under the static metatable.
  lua_getglobal(L, "Counted");
  ASSERT_TRUE(lua_istable(L, -1));
  // A nil key starts the traversal. For an empty table lua_next removes the key and pushes
  // nothing, so the global is on top again.
  lua_pushnil(L);
  EXPECT_EQ(lua_next(L, -2), 0);
  lua_getmetatable(L, -1);
  EXPECT_TRUE(lua_rawequal(L, -1, stat));
  lua_pop(L, 2);

  // Every table carries the class key as its tag.
  for (const int table : {cls, cst, stat})
  {
    lua_pushlightuserdata(L, const_cast<void*>(luabridge::Keys::classTagKey()));
    lua_rawget(L, table);
    EXPECT_EQ(lua_touserdata(L, -1), luabridge::ClassKey<Counted>::classKey());
    lua_pop(L, 1);
  }
  // With no such field set, getmetatable in a script returns the real table; other tests rely on
  // this to call __index and __gc by hand.
  EXPECT_EQ(L.eval("getmetatable(Counted).__metatable"), "nil");
  lua_settop(L, 0);
}

TEST(BindingLibrary, DerivedTablesLeadToTheBaseAlongParent)
{
  LuaState L;
  bindPlain<Base>(L, "Base");
  bindDerived<Derived, Base>(L, "Derived");

  using luabridge::ClassKey;
  // One pair for each kind of table: the class, const and static chains are linked separately.
  const std::pair<const void*, const void*> pairs[] = {
    {ClassKey<Derived>::classKey(), ClassKey<Base>::classKey()},
    {ClassKey<Derived>::constKey(), ClassKey<Base>::constKey()},
    {ClassKey<Derived>::staticKey(), ClassKey<Base>::staticKey()},
  };
  for (const auto& [derived, base] : pairs)
  {
    pushRegistry(L, derived);
    lua_getfield(L, -1, "__parent");
    pushRegistry(L, base);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    // The derived table, its __parent and the base table fetched for comparison.
    lua_pop(L, 3);
  }
  // A static function of the base is found through the derived class.
  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    // Added after Derived was bound. It is still found, because the lookup follows __parent when
    // the call is made and the derived class holds no copy of the base's entries.
    global.beginClass<Base>("Base").addStaticCFunction("Five", &staticFive).endClass();
  }
  EXPECT_EQ(L.eval("Derived.Five()"), "5");
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST(BindingLibrary, ReopeningAClassExtendsObjectsMadeBefore)
{
  LuaState L;
  bindPlain<Counted>(L, "Counted");
  luabridge::UserdataValue<Counted>::push(L, Counted(7));
  lua_setglobal(L, "early");
  pushRegistry(L, luabridge::ClassKey<Counted>::classKey());
  // The table's address stands for its identity: reopening must extend this very table, since
  // existing objects have it as their metatable.
  const void* before = lua_topointer(L, -1);
  lua_pop(L, 1);

  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    global.beginClass<Counted>("Counted").addGetterCFunction("value", &readValue, true).endClass();
  }
  pushRegistry(L, luabridge::ClassKey<Counted>::classKey());
  EXPECT_EQ(lua_topointer(L, -1), before);
  lua_pop(L, 1);
  // The object was pushed before the getter existed and sees it now through the shared table.
  EXPECT_EQ(L.eval("early.value"), "7");
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST(BindingLibrary, ValuesAreIndependentCopiesDestroyedExactlyOnce)
{
  // Only this total is reset. The number alive must already be 0, left so by the objects of
  // earlier tests.
  Counted::s_Destroyed = 0;
  {
    LuaState L;
    bindPlain<Counted>(L, "Counted");
    {
      luabridge::Namespace global = luabridge::getGlobalNamespace(L);
      global.beginClass<Counted>("Counted")
        .addGetterCFunction("value", &readValue, true)
        .addSetterCFunction("value", &setValue)
        .endClass();
    }
    const Counted source(3);
    luabridge::UserdataValue<Counted>::push(L, source);
    lua_setglobal(L, "a");
    luabridge::UserdataValue<Counted>::push(L, source);
    lua_setglobal(L, "b");
    // The source and the two copies held by userdata.
    EXPECT_EQ(Counted::s_Alive, 3);

    EXPECT_EQ(L.run("a.value = 10"), "");
    EXPECT_EQ(L.eval("a.value"), "10");
    EXPECT_EQ(L.eval("b.value"), "3");
    EXPECT_EQ(source.value, 3);

    // A manual "__gc" call and the collector's together destroy once.
    EXPECT_EQ(L.run("getmetatable(a).__gc(a)"), "");
    EXPECT_EQ(Counted::s_Alive, 2);
    EXPECT_NE(L.run("local x = a.value"), "");
    EXPECT_EQ(L.run("a = nil; b = nil; collectgarbage('collect')"), "");
    EXPECT_EQ(Counted::s_Alive, 1);
    // Two destructions for a and b together; a third would mean that the collector had destroyed
    // a's value again.
    EXPECT_EQ(Counted::s_Destroyed, 2);

    // A pointer userdata leaves its object alive.
    Counted owned(5);
    luabridge::UserdataPtr::push(L, &owned, luabridge::ClassKey<Counted>::classKey());
    lua_setglobal(L, "p");
    EXPECT_EQ(L.eval("p.value"), "5");
    EXPECT_EQ(L.run("p = nil; collectgarbage('collect')"), "");
    // The source and owned: collecting the pointer userdata did not run the destructor.
    EXPECT_EQ(Counted::s_Alive, 2);
    EXPECT_EQ(owned.value, 5);
    EXPECT_EQ(lua_gettop(L), 0);
  }
  EXPECT_EQ(Counted::s_Alive, 0);
}

TEST(BindingLibrary, ValueRoomKeepsTheTypesAlignment)
{
  LuaState L;
  // One block might be aligned by chance. The userdata are left on the stack, so none is collected
  // and each round gets a different address.
  for (int i = 0; i < 8; ++i)
  {
    Wide* wide = luabridge::UserdataValue<Wide>::emplace(L);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % alignof(Wide), 0u);
    luabridge::Userdata* ud = static_cast<luabridge::Userdata*>(lua_touserdata(L, -1));
    // The header in front must give the adjusted address, not simply the place right behind
    // itself.
    EXPECT_EQ(ud->getPointer(), wide);
    EXPECT_TRUE(ud->isOwned());
  }
  lua_settop(L, 0);
}

TEST(BindingLibrary, PointersOfUnboundClassesBecomeLightUserdataAndNullBecomesNil)
{
  LuaState L;
  Unbound object;
  // Without class tables there is no metatable to attach, so only the bare address is passed on.
  luabridge::UserdataPtr::push(L, &object, luabridge::ClassKey<Unbound>::classKey());
  EXPECT_TRUE(lua_islightuserdata(L, -1));
  EXPECT_EQ(lua_touserdata(L, -1), &object);
  // A null pointer turns into nil before the class matters, so a script can test for it in the
  // usual way.
  luabridge::Stack<Unbound*>::push(L, nullptr);
  EXPECT_TRUE(lua_isnil(L, -1));
  EXPECT_EQ(lua_gettop(L), 2);
  lua_settop(L, 0);
}

TEST(BindingLibrary, IdentityCheckAcceptsTheExactClassReadOnlyOrNot)
{
  LuaState L;
  bindPlain<Base>(L, "Base");
  bindDerived<Derived, Base>(L, "Derived");
  Derived derived;
  const Base base;
  luabridge::Stack<Base*>::push(L, const_cast<Base*>(&base));
  luabridge::Stack<const Base*>::push(L, &base);
  luabridge::Stack<Derived*>::push(L, &derived);
  lua_pushinteger(L, 3);
  const void* baseKey = luabridge::ClassKey<Base>::classKey();
  EXPECT_TRUE(luabridge::Userdata::isInstance(L, 1, baseKey));
  EXPECT_TRUE(luabridge::Userdata::isInstance(L, 2, baseKey));
  // A derived object is refused here: this check compares the exact class, unlike the receiver
  // check, which also climbs to the base.
  EXPECT_FALSE(luabridge::Userdata::isInstance(L, 3, baseKey));
  EXPECT_FALSE(luabridge::Userdata::isInstance(L, 4, baseKey));
  EXPECT_EQ(lua_gettop(L), 4);
  lua_settop(L, 0);
}

TEST(BindingLibrary, ReceiversAreCheckedAndAWrongOneRaisesAnError)
{
  LuaState L;
  bindPlain<Base>(L, "Base");
  bindDerived<Derived, Base>(L, "Derived");
  bindPlain<Counted>(L, "Counted");
  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    // The last argument, true, makes an entry available on read-only objects as well. The setter
    // has none, which is why writing c.base below finds no such member.
    global.beginClass<Base>("Base")
      .addGetterCFunction("base", &readBase, true)
      .addSetterCFunction("base", &setBase)
      .addCFunction("ReadBase", &readBase, true)
      .endClass();
  }
  Derived derived;
  const Base constant;
  Counted other(1);
  luabridge::Stack<Derived*>::push(L, &derived);
  lua_setglobal(L, "d");
  luabridge::Stack<const Base*>::push(L, &constant);
  lua_setglobal(L, "c");
  luabridge::Stack<Counted*>::push(L, &other);
  lua_setglobal(L, "o");

  // Derived has no entry of its own for this name; the lookup climbs to Base, and the getter
  // accepts the derived object as its receiver.
  EXPECT_EQ(L.eval("d.base"), "1");
  EXPECT_EQ(L.run("d.base = 4"), "");
  EXPECT_EQ(derived.base, 4);
  EXPECT_EQ(L.eval("c:ReadBase()"), "1");

  struct Case
  {
    const char* code;
    const char* message;
  };
  // Called with a dot, the method gets whatever stands in the brackets as its receiver. io.stdout
  // is a full userdata with a metatable of another library, so it must be rejected before it is
  // read as an object.
  const Case cases[] = {
    {"d.ReadBase(nil)", "nil passed to reference"},
    {"d.ReadBase(o)", "Base expected, got Counted"},
    {"d.ReadBase(12)", "Base expected, got number"},
    {"d.ReadBase(io.stdout)", "Base expected, got userdata"},
    {"d.ReadBase({})", "Base expected, got table"},
    {"c.base = 3", "no member named 'base'"},
  };
  for (const Case& c : cases)
  {
    const std::string error = L.run(c.code);
    // Only a part of the text is compared, because Lua may put the chunk name and line in front of
    // the message.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.code << " -> " << error;
  }
  EXPECT_EQ(lua_gettop(L), 0);
}

// Data members are read and written in place by the class tables; the
// receiver and the value are checked as their getter and setter closures
// check them, with the same errors.
TEST(BindingLibrary, DataMembersReadInPlaceCheckReceiverAndValueAlike)
{
  LuaState L;
  const Derived probe;
  // Measures the offset on a real object, since offsetof is not guaranteed for classes with
  // virtual functions. Using an offset from Derived for Base holds as long as the Base part lies
  // at the start of the object.
  const auto offsetOf = [&probe](const int& member) {
    return static_cast<std::uint32_t>(reinterpret_cast<const char*>(&member) -
                                      reinterpret_cast<const char*>(&probe));
  };
  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    global.beginClass<Base>("Base").addData<Base, int>("base", offsetOf(probe.base)).endClass();
  }
  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    global.deriveClass<Derived, Base>("Derived")
      .addData<Derived, int>("derived", offsetOf(probe.derived))
      .endClass();
  }
  Derived derived;
  const Derived constant;
  luabridge::Stack<Derived*>::push(L, &derived);
  lua_setglobal(L, "d");
  luabridge::Stack<const Derived*>::push(L, &constant);
  lua_setglobal(L, "c");

  // The initial values 1 + 2, one read through the base's tables and one through the derived
  // class's.
  EXPECT_EQ(L.eval("d.base + d.derived"), "3");
  EXPECT_EQ(L.run("d.base = 5 d.derived = 6"), "");
  EXPECT_EQ(derived.base, 5);
  EXPECT_EQ(derived.derived, 6);
  EXPECT_EQ(L.eval("c.base + c.derived"), "3");

  struct Case
  {
    const char* code;
    const char* message;
  };
  // A plain table given the class's metatable reaches the same __index without being an object;
  // reading at an offset inside it would be wrong, so the receiver is checked first. The value is
  // reported as argument 2, its place in a setter's call.
  const Case cases[] = {
    {"local x = setmetatable({}, getmetatable(d)).derived", "Derived expected, got table"},
    {"local x = setmetatable({}, getmetatable(d)).base", "Base expected, got table"},
    {"setmetatable({}, getmetatable(d)).derived = 1", "Derived expected, got table"},
    {"d.derived = 'many'", "bad argument #2 to '?' (number expected, got string)"},
    {"d.base = {}", "bad argument #2 to '?' (number expected, got table)"},
    {"c.derived = 3", "no member named 'derived'"},
  };
  for (const Case& c : cases)
  {
    const std::string error = L.run(c.code);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.code << " -> " << error;
  }
  // The rejected writes left 6 in the object and 2 in the constant one: the checks come before the
  // store.
  EXPECT_EQ(derived.derived, 6);
  EXPECT_EQ(constant.derived, 2);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST(BindingLibrary, ReadsFindMethodsBeforeGettersPerLevelAndDerivedLevelsFirst)
{
  LuaState L;
  bindPlain<Base>(L, "Base");
  bindDerived<Derived, Base>(L, "Derived");
  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    // "same" is filed both as a method and as a getter, so the reads below show which of the two
    // is looked up first on one level.
    global.beginClass<Base>("Base")
      .addCFunction("same", &methodOfBase, true)
      .addGetterCFunction("same", &getDerived, true)
      .addCFunction("inherited", &methodOfBase, true)
      .endClass();
  }
  // Reopening the derived class extends its tables.
  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    global.beginClass<Derived>("Derived")
      .addGetterCFunction("inherited", &getDerived, true)
      .endClass();
  }
  Base base;
  Derived derived;
  luabridge::Stack<Base*>::push(L, &base);
  lua_setglobal(L, "b");
  luabridge::Stack<Derived*>::push(L, &derived);
  lua_setglobal(L, "d");

  // One level: the method wins over the getter of the same name.
  EXPECT_EQ(L.eval("type(b.same)"), "function");
  EXPECT_EQ(L.eval("b.same()"), "method");
  // A getter of the derived class hides the base's method.
  EXPECT_EQ(L.eval("d.inherited"), "getter");
  EXPECT_EQ(L.eval("b.inherited()"), "method");
  // Unbound names read as nil; metatable fields are no methods.
  EXPECT_EQ(L.eval("b.nothing"), "nil");
  // The class table holds its own bookkeeping next to the methods. A name found there that is no C
  // function raises an error, so it does not leak out as a value.
  EXPECT_NE(L.run("local t = b.__type").find("not a cfunction"), std::string::npos);
  EXPECT_NE(L.run("b.nothing = 1").find("no member named 'nothing'"), std::string::npos);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST(BindingLibrary, FallbackHandlerAnswersBeforeGettersAndAfterAllSetters)
{
  LuaState L;
  bindPlain<Counted>(L, "Counted");
  static std::string s_Log;
  // The log is static, so that the handlers can use it without a capture; it has to be emptied in
  // case the test runs more than once in a process.
  s_Log.clear();
  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    global.beginClass<Counted>("Counted")
      .addGetterCFunction("value", &readValue, true)
      .addSetterCFunction("value", &setValue)
      .addNewPropertyHandler(
        [](void*, const char* key, lua_State* S) {
          // The result is the number of values pushed. 0 means the handler has no answer, and the
          // lookup goes on to the getters.
          s_Log += std::string("get ") + key + ";";
          if (std::string(key) == "extra")
          {
            lua_pushstring(S, "fallback");
            return 1;
          }
          return 0;
        },
        [](void*, const char* key, lua_State* S) {
          // The arguments are those of __newindex: object, key, value, so the value is at index 3.
          s_Log += std::string("set ") + key + "=" + lua_tostring(S, 3) + ";";
        })
      .endClass();
  }
  luabridge::UserdataValue<Counted>::push(L, Counted(2));
  lua_setglobal(L, "c");
  EXPECT_EQ(L.eval("c.extra"), "fallback");
  EXPECT_EQ(L.eval("c.value"), "2");
  EXPECT_EQ(L.run("c.value = 9; c.other = 'x'"), "");
  EXPECT_EQ(L.eval("c.value"), "9");
  // c.extra is answered by the handler, and c.value passes it and reaches the getter. Writing
  // c.value finds its setter and logs nothing, while c.other has none and ends in the handler. The
  // last entry is the second read of c.value.
  EXPECT_EQ(s_Log, "get extra;get value;set other=x;get value;");
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST(BindingLibrary, StaticTablesRefuseUnknownWritesAndReadOnlyProperties)
{
  LuaState L;
  bindPlain<Counted>(L, "Counted");
  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    // Builds a read-only static property by hand. The open builder leaves the class's static table
    // on top of the stack, which the relative indexes below depend on.
    luabridge::Namespace::Class<Counted> builder = global.beginClass<Counted>("Counted");
    lua_pushstring(L, "Fixed");
    // The closure takes the name off the stack as its upvalue, to name the property in the error.
    lua_pushcclosure(L, &luabridge::CFunc::readOnlyError, 1);
    lua_pushlightuserdata(L, const_cast<void*>(luabridge::Keys::setterKey()));
    // The static table now lies under the closure and the key, hence -3. The key is replaced by
    // the table of setters.
    lua_rawget(L, -3);
    lua_pushstring(L, "Fixed");
    // Copies the closure from below the setter table and the name, so that rawset can consume name
    // and copy as a pair.
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    // Drops the setter table and the original closure, so the builder finds the stack as it left
    // it.
    lua_pop(L, 2);
    builder.endClass();
  }
  EXPECT_EQ(L.eval("Counted.nothing"), "nil");
  EXPECT_NE(L.run("Counted.nothing = 1").find("no writable variable 'nothing'"), std::string::npos);
  EXPECT_NE(L.run("Counted.Fixed = 1").find("'Fixed' is read-only"), std::string::npos);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST(BindingLibrary, PropertyReferencesReadAndAssignAMemberPath)
{
  LuaState L;
  ASSERT_EQ(L.run(R"(
    local inner = { b = 1 }
    obj = { a = inner }
    local meta = { __index = function(t, k) return rawget(t, '_' .. k) end }
    proxyMeta = meta
  )"),
            "");
  bindPlain<Counted>(L, "Counted");
  luabridge::UserdataValue<Counted>::push(L, Counted(4));
  lua_setglobal(L, "c");
  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    global.beginClass<Counted>("Counted")
      .addGetterCFunction("value", &readValue, true)
      .addSetterCFunction("value", &setValue)
      .endClass();
  }
  // A one-key reference to c.value.
  EXPECT_EQ(L.run(R"(
    local index = getmetatable(c).__index
    local ref = index(c, 'value', true)
    assert(ref:__copy() == 4)
    ref:assign(12)
  )"),
            "");
  // The third argument, true, made __index return a reference instead of the value 4; assign then
  // went through the setter to the object itself.
  EXPECT_EQ(L.eval("c.value"), "12");
  // Extending a reference on a plain table path: holder.a.b.
  EXPECT_EQ(L.run(R"(
    holder = { a = { b = 5 } }
    local index = getmetatable(c).__index
    local ref = index(holder, 'a', true)
    getmetatable(ref).__index(ref, 'b', true)
    assert(ref:__copy() == 5, 'copy')
    ref:assign(8)
  )"),
            "");
  // Indexing the reference with true extended it in place: the call's result was dropped, and ref
  // itself went on to mean a.b.
  EXPECT_EQ(L.eval("holder.a.b"), "8");
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST(BindingLibrary, NamespacesReuseEntriesAndPopChecksTheStack)
{
  LuaState L;
  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    EXPECT_EQ(global.stackSize(), 1);
    luabridge::Namespace child = global.beginNamespace("Tools");
    // Opening a child hands the parent's stack slot over to it, so the child owns 2 and the old
    // handle must not pop anything any more.
    EXPECT_EQ(global.stackSize(), 0);
    EXPECT_EQ(child.stackSize(), 2);
    luabridge::Namespace back = child.endNamespace();
    EXPECT_EQ(back.stackSize(), 1);
    EXPECT_EQ(lua_gettop(L), 1);

    // Popping more than the handle owns fails and changes nothing.
    EXPECT_THROW(back.pop(2), std::logic_error);
    EXPECT_EQ(back.stackSize(), 1);
    EXPECT_EQ(lua_gettop(L), 1);
  }
  // The handle's destructor removed the one value it still owned.
  EXPECT_EQ(lua_gettop(L), 0);
  lua_getglobal(L, "Tools");
  const void* first = lua_topointer(L, -1);
  lua_pop(L, 1);
  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    luabridge::Namespace child = global.beginNamespace("Tools");
    // The same address as before: a second beginNamespace opens the existing table and does not
    // replace it.
    EXPECT_EQ(lua_topointer(L, -1), first);
    child.endNamespace();
  }
  EXPECT_EQ(L.run("Tools.x = 1").find("no writable variable 'x'") != std::string::npos, true);
  try
  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    // Empties the stack behind the handle's back, so that it believes it owns a value that is
    // gone.
    lua_settop(L, 0);
    // Must notice the empty stack and throw. The handle is then destroyed during unwinding, and
    // the stack still has to be empty at the end.
    global.pop(1);
    FAIL() << "pop on an empty stack must throw";
  }
  catch (const std::logic_error& error)
  {
    EXPECT_STREQ(error.what(), "invalid stack");
  }
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST(BindingLibrary, ValuesOfUnboundClassesAreDestroyedToo)
{
  Counted::s_Alive = 0;
  {
    LuaState L;
    // The temporary is gone at the end of this statement, so the one object alive is the copy
    // inside the userdata.
    luabridge::UserdataValue<Counted>::push(L, Counted(1));
    EXPECT_EQ(Counted::s_Alive, 1);
    // With no class bound, the value carries no class identity, yet its finaliser has to work.
    EXPECT_FALSE(luabridge::Userdata::isInstance(L, -1, luabridge::ClassKey<Counted>::classKey()));
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(Counted::s_Alive, 0);
    luabridge::UserdataValue<Counted>::push(L, Counted(2));
    lua_setglobal(L, "kept");
  }
  // Closing the state finalises what is left.
  EXPECT_EQ(Counted::s_Alive, 0);
}

TEST(BindingLibrary, ReferencesKeepValuesAliveAndReadThemBackTyped)
{
  LuaState L;
  bindPlain<Counted>(L, "Counted");
  luabridge::UserdataValue<Counted>::push(L, Counted(6));
  // Takes hold of the value at the top of the stack without removing it, which is why a pop
  // follows.
  luabridge::LuaRef object(L, -1, luabridge::FromStack());
  lua_pop(L, 1);
  lua_pushnumber(L, 2.5);
  luabridge::LuaRef number(L, -1, luabridge::FromStack());
  lua_pop(L, 1);
  // The stack no longer holds the values, so a full collection would free them if the references
  // did not keep them.
  lua_gc(L, LUA_GCCOLLECT, 0);

  EXPECT_EQ(object.cast<Counted>().value, 6);
  EXPECT_FLOAT_EQ(number.cast<float>(), 2.5f);
  luabridge::LuaRef copy(object);
  // The copy has a slot of its own, so each reference can release its slot without ending the
  // other.
  EXPECT_NE(copy.ref(), object.ref());
  EXPECT_TRUE(luabridge::LuaRef().isNil());
  lua_pushnil(L);
  EXPECT_TRUE(luabridge::LuaRef(L, -1, luabridge::FromStack()).isNil());
  lua_pop(L, 1);
  EXPECT_EQ(lua_gettop(L), 0);
}

namespace
{
// Its functions cover the kinds of argument to check: none, a number, an object by reference, an
// object by pointer that may be null, and an object of another class.
struct Meter
{
  int value = 0;
  int Read() const { return value; }
  void Add(int amount) { value += amount; }
  int Sum(const Meter& other) const { return value + other.value; }
  bool IsNull(const Meter* other) const { return other == nullptr; }
  int Count(const Counted& counted) const { return counted.value; }
};
}

// Bound member functions accept the receiver and object arguments of exactly
// their class at once and check every other value in full, with the errors
// of the full check; a parameter class bound after the function is accepted
// too.
TEST(BindingLibrary, TypedFunctionsCheckReceiversAndObjectArgumentsAlike)
{
  LuaState L;
  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    // Count takes a Counted, which is bound only after this block, so its class tables have to be
    // looked up at the call and not when the function is added.
    global.beginClass<Meter>("Meter")
      .addFunction("Read", &Meter::Read)
      .addFunction("Add", &Meter::Add)
      .addFunction("Sum", &Meter::Sum)
      .addFunction("IsNull", &Meter::IsNull)
      .addFunction("Count", &Meter::Count)
      .endClass();
  }
  bindPlain<Counted>(L, "Counted");
  bindPlain<Base>(L, "Base");
  Meter meter;
  meter.value = 3;
  const Meter fixed{4};
  luabridge::Stack<Meter*>::push(L, &meter);
  lua_setglobal(L, "m");
  luabridge::Stack<const Meter*>::push(L, &fixed);
  lua_setglobal(L, "k");
  luabridge::UserdataValue<Meter>::push(L, Meter{5});
  lua_setglobal(L, "v");
  luabridge::UserdataValue<Counted>::push(L, Counted(6));
  lua_setglobal(L, "c");
  Base base;
  luabridge::Stack<Base*>::push(L, &base);
  lua_setglobal(L, "b");
  // A light userdata holding the address of a real Meter is still no object.
  lua_pushlightuserdata(L, &meter);
  lua_setglobal(L, "light");

  // 3 + 4: the argument may be read-only, since Sum takes a const reference.
  EXPECT_EQ(L.eval("m:Sum(k)"), "7");
  // 4 + 5: a const function on a read-only receiver, with an object held by value as its argument.
  EXPECT_EQ(L.eval("k:Sum(v)"), "9");
  EXPECT_EQ(L.eval("k:Read()"), "4");
  EXPECT_EQ(L.eval("m:IsNull(nil)"), "true");
  EXPECT_EQ(L.eval("m:IsNull(k)"), "false");
  EXPECT_EQ(L.eval("m:Count(c)"), "6");
  EXPECT_EQ(L.run("m:Add(2)"), "");
  EXPECT_EQ(meter.value, 5);

  struct Case
  {
    const char* code;
    const char* message;
  };
  // nil is an error for a reference parameter such as Sum's, while IsNull above takes it as a null
  // pointer; a wrong class is refused by both. A missing receiver counts as nil. newproxy() makes
  // a userdata of size zero, so its size has to be checked before a header is read from it.
  const Case cases[] = {
    {"m.Add(k, 1)", "Meter is read-only here"},
    {"m.Read(b)", "Meter expected, got Base"},
    {"m.Read(c)", "Meter expected, got Counted"},
    {"m.Read(nil)", "nil passed to reference"},
    {"m.Read()", "nil passed to reference"},
    {"m.Read({})", "Meter expected, got table"},
    {"m.Read(setmetatable({}, getmetatable(m)))", "Meter expected, got table"},
    {"m:Sum(b)", "Meter expected, got Base"},
    {"m:Sum(nil)", "nil passed to reference"},
    {"m:Sum(3)", "Meter expected, got number"},
    {"m:Count(m)", "Counted expected, got Meter"},
    {"m:IsNull(b)", "Meter expected, got Base"},
    // Userdata that are not objects of this library, of every size.
    {"m:Sum(light)", "Meter expected, got userdata"},
    {"m:Sum(newproxy())", "Meter expected, got userdata"},
    {"m:Sum(io.stdout)", "Meter expected, got userdata"},
    {"m.Read(light)", "Meter expected, got userdata"},
    {"m:IsNull(light)", "Meter expected, got userdata"},
  };
  for (const Case& c : cases)
  {
    const std::string error = L.run(c.code);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.code << " -> " << error;
  }
  // An emptied value is no object any more.
  EXPECT_EQ(L.run("getmetatable(v).__gc(v)"), "");
  EXPECT_NE(L.run("v:Read()").find("nil passed to reference"), std::string::npos);
  EXPECT_NE(L.run("m:Sum(v)").find("nil passed to reference"), std::string::npos);
  EXPECT_EQ(lua_gettop(L), 0);
}

// Names found once are answered from a cache of the object's class table;
// opening the class again to add a method or a fallback handler, or an
// object of another class handed to the metamethod, still gets the walk's
// answer.
TEST(BindingLibrary, CachedLookupsFollowChangesOfTheClassTables)
{
  LuaState L;
  bindPlain<Base>(L, "Base");
  bindPlain<Counted>(L, "Counted");
  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    // Both names lead to the same field, one through a getter function and one read in place, so
    // both kinds of cached entry are covered.
    global.beginClass<Counted>("Counted")
      .addGetterCFunction("value", &readValue, true)
      .addData<Counted, int>("data", offsetof(Counted, value))
      .endClass();
  }
  Base base;
  {
    const auto offset = static_cast<std::uint32_t>(reinterpret_cast<const char*>(&base.base) -
                                                   reinterpret_cast<const char*>(&base));
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    global.beginClass<Base>("Base").addData<Base, int>("base", offset).endClass();
  }
  luabridge::UserdataValue<Counted>::push(L, Counted(4));
  lua_setglobal(L, "c");
  luabridge::Stack<Base*>::push(L, &base);
  lua_setglobal(L, "b");

  // 4 + 4. The first read fills the cache, and the same read on the next line may be answered from
  // it.
  EXPECT_EQ(L.eval("c.value + c.data"), "8");
  EXPECT_EQ(L.eval("c.value + c.data"), "8");
  // The class table's own metamethod reads an object of another class by
  // that object's tables.
  EXPECT_EQ(L.eval("getmetatable(c).__index(b, 'base')"), "1");
  // "value" is cached for Counted by now, but b is a Base and must not get that answer. The extra
  // brackets cut the call to a single result.
  EXPECT_EQ(L.eval("(getmetatable(c).__index(b, 'value'))"), "nil");
  EXPECT_EQ(L.run("getmetatable(c).__newindex(b, 'base', 7)"), "");
  EXPECT_EQ(base.base, 7);

  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    // The new method has the name of a getter already in the cache. Methods win over getters, so
    // the cached answer must be dropped when the class is reopened.
    global.beginClass<Counted>("Counted").addCFunction("value", &methodOfBase, true).endClass();
  }
  EXPECT_EQ(L.eval("type(c.value)"), "function");

  static int s_FallbackCalls = 0;
  s_FallbackCalls = 0;
  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    global.beginClass<Counted>("Counted")
      .addNewPropertyHandler(
        [](void*, const char* key, lua_State* S) {
          ++s_FallbackCalls;
          // Handles just "data" and returns 0 for other names, which leaves them to the normal
          // lookup.
          if (std::string(key) != "data")
            return 0;
          lua_pushstring(S, "fallback");
          return 1;
        },
        {})
      .endClass();
  }
  EXPECT_EQ(L.eval("c.data"), "fallback");
  EXPECT_EQ(L.eval("c.data"), "fallback");
  // One call for each of the two reads: an answer from the handler must not be cached, and the old
  // entry for "data" must not bypass it.
  EXPECT_EQ(s_FallbackCalls, 2);
  EXPECT_EQ(lua_gettop(L), 0);
}

namespace
{
struct ManyMembers
{
  int slots[48] = {};
};
}

// More names than the lookup caches have quick slots: every read and write
// still reaches its own member, before and after the caches are emptied by
// reopening the class.
TEST(BindingLibrary, ManyCachedMembersKeepTheirOwnValues)
{
  LuaState L;
  // Opens the class, adds the members m<from> up to but not including m<to>, each at its own
  // slot's offset, and closes it again. A second call therefore reopens the class and extends it.
  const auto bind = [&](int from, int to) {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    auto builder = global.beginClass<ManyMembers>("ManyMembers");
    for (int i = from; i < to; ++i)
      builder.addData<ManyMembers, int>(("m" + std::to_string(i)).c_str(),
                                        static_cast<std::uint32_t>(i * sizeof(int)));
    builder.endClass();
  };
  bind(0, 24);
  ManyMembers object;
  luabridge::Stack<ManyMembers*>::push(L, &object);
  lua_setglobal(L, "o");

  // Three rounds, so names are written again once they may be cached. The last round decides the
  // values: member i ends as i * 10 + 3, for example m2 as 23.
  const std::string writeAll =
    "for round = 1, 3 do for i = 0, COUNT - 1 do o['m' .. i] = i * 10 + round end end";
  // Each member is weighted by its position plus one, so two members that swapped their values
  // would change the sum.
  const std::string sumAll = "(function() local s = 0 for i = 0, COUNT - 1 do "
                             "s = s + o['m' .. i] * (i + 1) end return s end)()";
  // Works out the same sum in C++. For two members it is 3 * 1 + 13 * 2 = 29; for 24 it is 46900.
  const auto sumFor = [](int count) {
    long sum = 0;
    for (int i = 0; i < count; ++i)
      sum += (i * 10 + 3) * (i + 1);
    return std::to_string(sum);
  };

  EXPECT_EQ(L.run("COUNT = 24 " + writeAll), "");
  EXPECT_EQ(L.eval(sumAll), sumFor(24));
  EXPECT_EQ(L.eval(sumAll), sumFor(24));
  for (int i = 0; i < 24; ++i)
    EXPECT_EQ(object.slots[i], i * 10 + 3) << i;

  // Reopening empties the caches; the new names and the old ones all answer.
  bind(24, 48);
  // Writes the 24 old members again along with the 24 new ones, so stale entries and fresh ones
  // are both exercised.
  EXPECT_EQ(L.run("COUNT = 48 " + writeAll), "");
  EXPECT_EQ(L.eval(sumAll), sumFor(48));
  for (int i = 0; i < 48; ++i)
    EXPECT_EQ(object.slots[i], i * 10 + 3) << i;
  // m48 is one past the last bound name: a write must raise an error and a read give nil, and
  // neither may land on another member's cached entry.
  EXPECT_NE(L.run("o.m48 = 1").find("no member named 'm48'"), std::string::npos);
  EXPECT_EQ(L.eval("o.m48"), "nil");
  EXPECT_EQ(lua_gettop(L), 0);
}
