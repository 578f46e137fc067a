/*
 * Builds the Lua tables through which scripts reach native namespaces and classes, and answers
 * reads and writes on objects of those classes. Registration is a chain of builder objects sharing
 * one Lua stack: m_StackSize counts the slots a builder must give back, opening a child moves the
 * whole count to it, and ending the child hands the rest to a new parent object. An open class
 * keeps its const table, class table and static metatable on top, in that order. The add functions
 * find them by offsets from the top, so the stack must be level between calls. At run time the
 * class metamethods search these tables raw, level by level, moving to the base through
 * "__parent".
 */
#include "script/luabridge/Namespace.h"

#include "script/luabridge/Callable.h"

#include <exception>
#include <stdexcept>

namespace luabridge
{
namespace
{
// The address itself is the key. A light userdata compares by pointer value, so it cannot equal a
// string that a script uses as a name.
void pushKey(lua_State* L, const void* key)
{
  lua_pushlightuserdata(L, const_cast<void*>(key));
}

// t[key] = value on top (popped), raw; t at an index below the value.
void rawsetKey(lua_State* L, int table, const void* key)
{
  // With table = -2, the slot just under the value, the pushed key moves the table to -3, hence
  // table - 1; a positive index does not shift. LUA_REGISTRYINDEX is negative too and would be
  // spoiled by the subtraction, so registry writes call lua_rawset directly.
  pushKey(L, key);
  lua_insert(L, -2);
  lua_rawset(L, table < 0 ? table - 1 : table);
}

// Raw access matters because most tables here are their own metatable: once "__newindex" is
// stored, an ordinary set of a new field would run that handler instead of storing. The index rule
// is that of rawsetKey.
void rawsetField(lua_State* L, int table, const char* name)
{
  lua_pushstring(L, name);
  lua_insert(L, -2);
  lua_rawset(L, table < 0 ? table - 1 : table);
}

// Pushes the field's value, or nil if it is absent. The index counts from before the call: -1 is
// the table on top, which lies at -2 once the name is pushed.
void rawgetField(lua_State* L, int table, const char* name)
{
  lua_pushstring(L, name);
  lua_rawget(L, table < 0 ? table - 1 : table);
}

// Gives the table on top its empty getter table, setter table (when it takes
// writes) and property-reference table.
void addAccessorTables(lua_State* L, bool withSetters)
{
  lua_newtable(L);
  rawsetKey(L, -2, Keys::getterKey());
  // Without a setter table the class "__newindex" finds nothing to call, so a write through a
  // const table ends in its "no member named" error.
  if (withSetters)
  {
    lua_newtable(L);
    rawsetKey(L, -2, Keys::setterKey());
  }
  lua_newtable(L);
  rawsetKey(L, -2, Keys::propRefKey());
}
}

// ---------------------------------------------------------------- Namespace

Namespace::Namespace(lua_State* state) : L(state), m_StackSize(1)
{
  lua_getglobal(L, "_G");
}

// A name that already has a value is reused, so a namespace can be opened repeatedly and gain
// entries; only nil creates a table. A parent owning 2 slots drops to 0 and this object owns 3, so
// the parent's destructor then pops nothing.
Namespace::Namespace(const char* name, Namespace& parent) : L(parent.L), m_StackSize(0)
{
  m_StackSize = takeStack(parent) + 1;
  rawgetField(L, -1, name);
  if (lua_isnil(L, -1))
  {
    lua_pop(L, 1);
    lua_newtable(L);
    // Being its own metatable, the table applies the "__index" and "__newindex" stored in it to
    // itself, and one stack slot per namespace is enough.
    lua_pushvalue(L, -1);
    lua_setmetatable(L, -2);
    lua_pushcfunction(L, &CFunc::indexMetaMethod);
    rawsetField(L, -2, "__index");
    lua_pushcfunction(L, &CFunc::newindexMetaMethod);
    rawsetField(L, -2, "__newindex");
    lua_newtable(L);
    rawsetKey(L, -2, Keys::getterKey());
    lua_newtable(L);
    rawsetKey(L, -2, Keys::setterKey());
    // The stack is parent, table, copy: the copy goes into the parent at -3 and the original stays
    // as this builder's slot.
    lua_pushvalue(L, -1);
    rawsetField(L, -3, name);
  }
}

Namespace::Namespace(Namespace&& other) noexcept : L(other.L), m_StackSize(other.m_StackSize)
{
  // Only one of the two objects may pop the slots; a zero count makes the moved-from destructor
  // return at once.
  other.m_StackSize = 0;
}

// Destructors are noexcept by default, and the std::logic_error that pop can throw would then
// terminate the program.
Namespace::~Namespace() noexcept(false)
{
  if (m_StackSize <= 0)
    return;
  if (std::uncaught_exceptions() > 0)
  {
    // Unwinding already: give back what is there without a second exception.
    const int n = m_StackSize < lua_gettop(L) ? m_StackSize : lua_gettop(L);
    lua_pop(L, n);
    m_StackSize = 0;
    return;
  }
  pop(m_StackSize);
}

int Namespace::takeStack(Namespace& other)
{
  const int count = other.m_StackSize;
  other.m_StackSize = 0;
  return count;
}

// The new parent takes all slots but one. With 3 owned, the parent gets 2, and this object keeps 1
// and pops it, ending at 0 so that its destructor does nothing.
Namespace Namespace::endNamespace()
{
  Namespace parent(L, m_StackSize - 1);
  m_StackSize = 1;
  pop(1);
  return parent;
}

void Namespace::pop(int n)
{
  // Both the own count and the real stack height are checked before either changes, so a failed
  // pop leaves them as they were.
  if (m_StackSize < n || lua_gettop(L) < n)
    throw std::logic_error("invalid stack");
  lua_pop(L, n);
  m_StackSize -= n;
}

// ---------------------------------------------------------------- ClassBase

Namespace::ClassBase::ClassBase(const char* name, Namespace& parent, const void* classKey,
                                const void* staticKey, const void* constKey,
                                const void* baseStaticKey)
  : Namespace(parent.L, 0)
{
  // The three tables are counted before they exist. If a later step throws, the already built
  // Namespace base is destroyed and pops m_StackSize values. A throwing step must therefore leave
  // the three tables in place, as linkBase does, or subtract 3 first, as reopen does.
  m_StackSize = takeStack(parent) + 3;
  // A class with a base is always created anew and replaces what the name held. Linking comes
  // before the registry step, so an unbound base leaves the registry entries unwritten.
  if (baseStaticKey)
  {
    openNew(name, classKey);
    linkBase(baseStaticKey);
    storeInRegistry(classKey, staticKey, constKey);
    return;
  }
  rawgetField(L, -1, name);
  const bool exists = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (exists)
  {
    reopen(name);
    return;
  }
  openNew(name, classKey);
  storeInRegistry(classKey, staticKey, constKey);
}

// Expects the namespace on top and leaves const table, class table and static metatable above it.
// The order is fixed, because each create function reaches the earlier tables by position.
void Namespace::ClassBase::openNew(const char* name, const void* classKey)
{
  createConstTable(L, name);
  // Objects given this metatable later are finalized through the handler. The table itself is not,
  // since it became its own metatable before "__gc" was stored.
  lua_pushcfunction(L, &CFunc::gcMetaMethod);
  rawsetField(L, -2, "__gc");
  pushKey(L, classKey);
  rawsetKey(L, -2, Keys::classTagKey());

  createClassTable(L, name);
  lua_pushcfunction(L, &CFunc::gcMetaMethod);
  rawsetField(L, -2, "__gc");
  pushKey(L, classKey);
  rawsetKey(L, -2, Keys::classTagKey());

  createStaticTable(L, name);
  pushKey(L, classKey);
  rawsetKey(L, -2, Keys::classTagKey());
}

void Namespace::ClassBase::reopen(const char* name)
{
  // The namespace holds the static table; its metatable leads to the others.
  rawgetField(L, -1, name);
  if (!lua_istable(L, -1) || !lua_getmetatable(L, -1))
  {
    // lua_getmetatable pushes nothing when it fails, so whichever test failed, only the looked-up
    // value has to go.
    lua_pop(L, 1);
    m_StackSize -= 3;
    throw std::logic_error(std::string("the name '") + name + "' holds no class");
  }
  lua_remove(L, -2);                    // ns, static meta
  rawgetField(L, -1, "__class");        // ns, static meta, class
  rawgetField(L, -1, "__const");        // ns, static meta, class, const
  if (!lua_istable(L, -1) || !lua_istable(L, -2))
  {
    lua_pop(L, 3);
    m_StackSize -= 3;
    throw std::logic_error(std::string("the name '") + name + "' holds no class");
  }
  lua_insert(L, -3);                    // ns, const, static meta, class
  lua_insert(L, -2);                    // ns, const, class, static meta
}

void Namespace::ClassBase::linkBase(const void* baseStaticKey)
{
  // Only the base's static key is needed, as its class and const tables hang off that metatable.
  // The base must have been registered earlier.
  pushKey(L, baseStaticKey);
  lua_rawget(L, LUA_REGISTRYINDEX);     // base static meta
  if (!lua_istable(L, -1))
  {
    lua_pop(L, 1);
    throw std::logic_error("base class is not bound");
  }
  rawgetField(L, -1, "__class");        // base static meta, base class
  rawgetField(L, -1, "__const");        // base static meta, base class, base const
  // Stack: const(-6) class(-5) static meta(-4) | base meta(-3) base class(-2) base const(-1)
  lua_pushliteral(L, "__parent");
  lua_insert(L, -2);
  // Each lua_rawset removes a key and a value, so the targets move from -7 (const) to -5 (class)
  // to -3 (static). Like is linked to like: a const object reaches just the base's const table,
  // never functions stored in its class table alone.
  lua_rawset(L, -7);
  lua_pushliteral(L, "__parent");
  lua_insert(L, -2);
  lua_rawset(L, -5);
  lua_pushliteral(L, "__parent");
  lua_insert(L, -2);
  lua_rawset(L, -3);
}

void Namespace::ClassBase::storeInRegistry(const void* classKey, const void* staticKey,
                                           const void* constKey)
{
  // With the key pushed, the static metatable is at -2, the class table at -3 and the const table
  // at -4. Each lua_rawset removes what was pushed, so the three tables stay as they were.
  pushKey(L, staticKey);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  pushKey(L, classKey);
  lua_pushvalue(L, -3);
  lua_rawset(L, LUA_REGISTRYINDEX);
  pushKey(L, constKey);
  lua_pushvalue(L, -4);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

Namespace Namespace::ClassBase::endClass()
{
  // With 5 slots owned, the parent gets 2 and the three class tables are popped here.
  Namespace parent(L, m_StackSize - 3);
  m_StackSize = 3;
  pop(3);
  return parent;
}

void Namespace::ClassBase::createConstTable(lua_State* L, const char* name)
{
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setmetatable(L, -2);
  lua_pushboolean(L, 1);
  rawsetKey(L, -2, Keys::identityKey());
  lua_pushstring(L, (std::string("const ") + name).c_str());
  rawsetField(L, -2, "__type");
  lua_pushcfunction(L, &ClassBase::indexMetaMethod);
  rawsetField(L, -2, "__index");
  lua_pushcfunction(L, &ClassBase::newindexMetaMethod);
  rawsetField(L, -2, "__newindex");
  addAccessorTables(L, false);
}

void Namespace::ClassBase::createClassTable(lua_State* L, const char* name)
{
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setmetatable(L, -2);
  lua_pushboolean(L, 1);
  rawsetKey(L, -2, Keys::identityKey());
  lua_pushstring(L, name);
  rawsetField(L, -2, "__type");
  lua_pushcfunction(L, &ClassBase::indexMetaMethod);
  rawsetField(L, -2, "__index");
  lua_pushcfunction(L, &ClassBase::newindexMetaMethod);
  rawsetField(L, -2, "__newindex");
  addAccessorTables(L, true);
  // Link const and class tables both ways.
  lua_pushvalue(L, -2);
  // Relies on the const table lying directly below the class table: its copy goes into the class
  // table at -2, then a copy of the class table goes into the const table at -3.
  rawsetField(L, -2, "__const");
  lua_pushvalue(L, -1);
  rawsetField(L, -3, "__class");
}

void Namespace::ClassBase::createStaticTable(lua_State* L, const char* name)
{
  // Stack: ns, const, class.
  lua_newtable(L);                     // static table
  lua_pushstring(L, name);
  lua_pushvalue(L, -2);
  // Counting down from the top: copy, name, static table, class, const, namespace, which puts the
  // namespace at -6.
  lua_rawset(L, -6);                   // ns[name] = static table
  lua_newtable(L);                     // static metatable
  lua_pushvalue(L, -1);
  lua_setmetatable(L, -3);
  // The namespace now keeps the static table alive. Its metatable takes the third slot, since
  // static functions and accessors are stored there.
  lua_remove(L, -2);
  lua_pushcfunction(L, &CFunc::indexMetaMethod);
  rawsetField(L, -2, "__index");
  lua_pushcfunction(L, &CFunc::newindexMetaMethod);
  rawsetField(L, -2, "__newindex");
  addAccessorTables(L, true);
  lua_pushvalue(L, -2);
  rawsetField(L, -2, "__class");
}

// Class "__index": per level a method, then the fallback handler, then the
// getter; then the base along "__parent".
int Namespace::ClassBase::indexMetaMethod(lua_State* L)
{
  // Lua itself calls "__index" with two arguments, so a true third one comes from a direct call.
  if (lua_gettop(L) >= 3 && lua_isboolean(L, 3) && lua_toboolean(L, 3))
  {
    // A property reference to o.k, to be extended and then read or assigned.
    lua_newtable(L);
    lua_pushvalue(L, 1);
    rawsetField(L, -2, "__data");
    lua_newtable(L);
    lua_pushvalue(L, 2);
    lua_rawseti(L, -2, 1);
    rawsetField(L, -2, "__propref");
    lua_pushcfunction(L, &CFunc::copyPropertyRef);
    rawsetField(L, -2, "__copy");
    lua_pushcfunction(L, &CFunc::assignPropertyRef);
    rawsetField(L, -2, "assign");
    lua_newtable(L);
    lua_pushcfunction(L, &CFunc::indexMetaMethod);
    rawsetField(L, -2, "__index");
    lua_pushcfunction(L, &CFunc::newindexMetaMethod);
    rawsetField(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    return 1;
  }

  lua_settop(L, 2);
  if (!lua_getmetatable(L, 1))
    return 0;
  const int meta = 3;
  for (;;)
  {
    lua_pushvalue(L, 2);
    lua_rawget(L, meta);
    if (lua_iscfunction(L, -1))
      return 1;
    // The class table also holds bookkeeping fields. Reading "__type" from an object finds a
    // string and ends here rather than exposing it.
    if (!lua_isnil(L, -1))
      return luaL_error(L, "not a cfunction: '%s'", CFunc::keyText(L, 2));
    lua_pop(L, 1);

    pushKey(L, Keys::getterKey());
    lua_rawget(L, meta);
    if (lua_istable(L, -1))
    {
      const int getters = lua_gettop(L);
      pushKey(L, Keys::fallbackKey());
      lua_rawget(L, getters);
      // The handler runs before the getters of its level, so a non-nil answer hides a property of
      // the same name; nil lets the search go on.
      if (lua_iscfunction(L, -1))
      {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1))
          return 1;
      }
      lua_pop(L, 1);

      lua_pushvalue(L, 2);
      lua_rawget(L, getters);
      if (lua_iscfunction(L, -1))
      {
        // A data member is read in place, without calling its getter.
        std::uint32_t offset = 0;
        if (const DataMember::Access* access = DataMember::DirectAccess(L, lua_gettop(L), offset))
        {
          access->read(L, offset);
          return 1;
        }
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        return 1;
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);

    // A level is finished before its base is tried, so a derived getter wins over a base method of
    // the same name. With no base left, returning no result reads as nil in the script.
    rawgetField(L, meta, "__parent");
    if (!lua_istable(L, -1))
      return 0;
    // The base takes over slot 3, so the stack does not grow with the depth of the hierarchy.
    lua_replace(L, meta);
  }
}

// Class "__newindex": the setters along "__parent", then the fallback handler
// of the object's own class.
int Namespace::ClassBase::newindexMetaMethod(lua_State* L)
{
  lua_settop(L, 3);
  if (!lua_getmetatable(L, 1))
    return luaL_error(L, "no member named '%s'", CFunc::keyText(L, 2));
  const int own = 4;
  // Slot 5 walks up the bases while slot 4 keeps the object's own metatable for the fallback at
  // the end.
  lua_pushvalue(L, own);
  const int meta = 5;
  for (;;)
  {
    pushKey(L, Keys::setterKey());
    lua_rawget(L, meta);
    if (lua_istable(L, -1))
    {
      lua_pushvalue(L, 2);
      lua_rawget(L, -2);
      if (!lua_isnil(L, -1))
      {
        // A data member is written in place; its setter would see the
        // object at 1 and the value at 2, and so does the accessor.
        std::uint32_t offset = 0;
        if (const DataMember::Access* access = DataMember::DirectAccess(L, lua_gettop(L), offset))
        {
          // The value overwrites the key in slot 2, giving the accessor the layout it reads. The
          // key is no longer needed, as this branch returns.
          lua_pushvalue(L, 3);
          lua_replace(L, 2);
          access->write(L, offset);
          return 0;
        }
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        lua_call(L, 2, 1);
        // Only a setter answering false declines; anything else took it.
        if (!(lua_isboolean(L, -1) && !lua_toboolean(L, -1)))
          return 0;
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);

    rawgetField(L, meta, "__parent");
    if (!lua_istable(L, -1))
    {
      lua_pop(L, 1);
      break;
    }
    lua_replace(L, meta);
  }

  // Reads ask the handler of each level, but writes ask only that of the object's own metatable,
  // and only after all setters have been passed.
  pushKey(L, Keys::setterKey());
  lua_rawget(L, own);
  if (lua_istable(L, -1))
  {
    pushKey(L, Keys::fallbackKey());
    lua_rawget(L, -2);
    if (lua_iscfunction(L, -1))
    {
      lua_pushvalue(L, 1);
      lua_pushvalue(L, 2);
      lua_pushvalue(L, 3);
      lua_call(L, 3, 0);
      return 0;
    }
  }
  return luaL_error(L, "no member named '%s'", CFunc::keyText(L, 2));
}

// ------------------------------------------------------------ entries

void Namespace::ClassBase::rawsetInSubTable(int table, const void* subKey, const char* name)
{
  // Makes the index absolute before anything is pushed: with the value at 10, table -4 becomes 7.
  // The value stays on the stack so that a caller can store it in two tables, and the caller pops
  // it. On failure it is popped here before the throw.
  const int value = lua_gettop(L);
  table = table < 0 ? value + 1 + table : table;
  pushKey(L, subKey);
  lua_rawget(L, table);
  if (!lua_istable(L, -1))
  {
    lua_pop(L, 2);
    throw std::logic_error("invalid stack");
  }
  lua_pushstring(L, name);
  lua_pushvalue(L, value);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

Namespace::ClassBase& Namespace::ClassBase::addCFunction(const char* name, lua_CFunction function,
                                                         bool alsoConst)
{
  lua_pushcfunction(L, function);
  return addClosure(name, alsoConst);
}

Namespace::ClassBase& Namespace::ClassBase::addClosure(const char* name, bool alsoConst)
{
  if (alsoConst)
  {
    lua_pushvalue(L, -1);
    // The table constants hold for a level stack, so each value above the tables takes off one
    // more: two copies of the closure here, one below.
    rawsetField(L, kConstTable - 2, name);
  }
  rawsetField(L, kClassTable - 1, name);
  return *this;
}

Namespace::ClassBase& Namespace::ClassBase::addGetterCFunction(const char* name,
                                                               lua_CFunction function,
                                                               bool alsoConst)
{
  lua_pushcfunction(L, function);
  if (alsoConst)
    rawsetInSubTable(kConstTable - 1, Keys::getterKey(), name);
  rawsetInSubTable(kClassTable - 1, Keys::getterKey(), name);
  lua_pop(L, 1);
  return *this;
}

Namespace::ClassBase& Namespace::ClassBase::addGetterClosure(const char* name, bool alsoConst)
{
  if (alsoConst)
    rawsetInSubTable(kConstTable - 1, Keys::getterKey(), name);
  rawsetInSubTable(kClassTable - 1, Keys::getterKey(), name);
  lua_pop(L, 1);
  return *this;
}

Namespace::ClassBase& Namespace::ClassBase::addSetterCFunction(const char* name,
                                                               lua_CFunction function)
{
  lua_pushcfunction(L, function);
  rawsetInSubTable(kClassTable - 1, Keys::setterKey(), name);
  lua_pop(L, 1);
  return *this;
}

Namespace::ClassBase& Namespace::ClassBase::addStaticCFunction(const char* name,
                                                               lua_CFunction function)
{
  lua_pushcfunction(L, function);
  rawsetField(L, kStaticTable - 1, name);
  return *this;
}

namespace
{
int callNewPropertyGetter(lua_State* L)
{
  auto& getter = Callable<Namespace::ClassBase::NewPropertyGetter>::get(L, lua_upvalueindex(1));
  Userdata* ud = Userdata::getUserdata(L, 1);
  void* object = ud ? ud->getPointer() : nullptr;
  if (!object)
    return luaL_error(L, "nil passed to reference");
  const char* key = luaL_checkstring(L, 2);
  const int top = lua_gettop(L);
  const int results = getter(object, key, L);
  // The handler's return value only tells whether there is a result; the count comes from the
  // stack. If it returns 1 but pushes nothing, the read sees nil and the search goes on.
  return results > 0 ? lua_gettop(L) - top : 0;
}

int callNewPropertySetter(lua_State* L)
{
  auto& setter = Callable<Namespace::ClassBase::NewPropertySetter>::get(L, lua_upvalueindex(1));
  Userdata* ud = Userdata::getUserdata(L, 1);
  void* object = ud ? ud->getPointer() : nullptr;
  if (!object)
    return luaL_error(L, "nil passed to reference");
  // A number key is turned into text, so o[5] arrives as "5"; a key that is neither string nor
  // number raises a Lua error.
  const char* key = luaL_checkstring(L, 2);
  setter(object, key, L);
  return 0;
}
}

Namespace::ClassBase& Namespace::ClassBase::addNewPropertyHandler(NewPropertyGetter getter,
                                                                  NewPropertySetter setter)
{
  const bool hasSetter = static_cast<bool>(setter);
  Callable<NewPropertyGetter>::push(L, std::move(getter));
  lua_pushcclosure(L, &callNewPropertyGetter, 1);
  const int closure = lua_gettop(L);
  for (const int table : {closure + 1 + kConstTable, closure + 1 + kClassTable})
  {
    pushKey(L, Keys::getterKey());
    lua_rawget(L, table);
    pushKey(L, Keys::fallbackKey());
    lua_pushvalue(L, closure);
    lua_rawset(L, -3);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);

  if (hasSetter)
  {
    // Taken before the pushes, so it stays valid while the closure and setter table go on top: at
    // height 20, the class table is at 19. The const table is left out, as it has no setter table.
    const int classTable = lua_gettop(L) + 1 + kClassTable;
    Callable<NewPropertySetter>::push(L, std::move(setter));
    lua_pushcclosure(L, &callNewPropertySetter, 1);
    pushKey(L, Keys::setterKey());
    lua_rawget(L, classTable);
    pushKey(L, Keys::fallbackKey());
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
  }
  return *this;
}
}
