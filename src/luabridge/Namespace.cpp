#include "luabridge/Namespace.h"

#include "luabridge/Callable.h"
#include "luabridge/LuaInternals.h"
#include "luabridge/MemberAccess.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace luabridge
{
namespace
{
void pushKey(lua_State* L, const void* key)
{
  lua_pushlightuserdata(L, const_cast<void*>(key));
}

// t[key] = value on top (popped), raw; t at an index below the value.
void rawsetKey(lua_State* L, int table, const void* key)
{
  pushKey(L, key);
  lua_insert(L, -2);
  lua_rawset(L, table < 0 ? table - 1 : table);
}

void rawsetField(lua_State* L, int table, const char* name)
{
  lua_pushstring(L, name);
  lua_insert(L, -2);
  lua_rawset(L, table < 0 ? table - 1 : table);
}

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
  if (withSetters)
  {
    lua_newtable(L);
    rawsetKey(L, -2, Keys::setterKey());
  }
  lua_newtable(L);
  rawsetKey(L, -2, Keys::propRefKey());
}

// The upvalues of the "__index" and "__newindex" closures of a class or
// const table: the table itself, the lookup cache of objects whose metatable
// is that table, and the access cache beside it.  The lookup cache maps a
// name to what the walk along "__parent" found for it: for "__index" a method
// (the function), a member access (its userdata) or any other getter (a table
// holding it at 1); for "__newindex" a member access.  Names whose answer may
// change from one object to the next (a fallback handler came first) are
// never cached.
constexpr int kOwnTable = 1;
constexpr int kCache = 2;
constexpr int kAccessCache = 3;

// The member accesses of the lookup cache again, found without a Lua table
// read: a small table in a userdata from the address of the name's text to
// the access.  Lua keeps one copy of each distinct string, so while the
// lookup cache holds a name as a key, no other string has the address of
// its text; and the lookup cache holds the access too.  Both caches are
// emptied together.  A slot whose name collides with another's is simply
// overwritten: the lookup cache still answers for both.
struct AccessCache
{
  static constexpr std::size_t kSlots = 32;
  struct Slot
  {
    const char* name = nullptr;
    const MemberAccess* access = nullptr;
  };

  // The address of the closure's own table.
  const void* ownTable = nullptr;
  Slot slots[kSlots];

  static std::size_t SlotOf(const char* name)
  {
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(name));
    return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> 59);
  }
  const MemberAccess* find(const char* name) const
  {
    const Slot& slot = slots[SlotOf(name)];
    return slot.name == name ? slot.access : nullptr;
  }
  void put(const char* name, const MemberAccess* access) { slots[SlotOf(name)] = {name, access}; }
  void clear()
  {
    for (Slot& slot : slots)
      slot = Slot();
  }
};
static_assert(AccessCache::kSlots == 32, "SlotOf keeps the top 5 bits of the hash");
static_assert(std::is_trivially_destructible_v<AccessCache>, "Lua frees the block");

AccessCache* accessCacheOf(lua_State* L)
{
  return static_cast<AccessCache*>(lua_touserdata(L, lua_upvalueindex(kAccessCache)));
}

// Pushes the upvalues of a lookup closure of the table on top.
void pushLookupUpvalues(lua_State* L)
{
  const void* own = lua_topointer(L, -1);
  lua_pushvalue(L, -1);
  lua_newtable(L);
  auto* cache = new (lua_newuserdata(L, sizeof(AccessCache))) AccessCache();
  cache->ownTable = own;
}

// Lists the cache at the index among those to empty.
void listCache(lua_State* L, int cache)
{
  pushKey(L, Keys::lookupCachesKey());
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_istable(L, -1))
  {
    lua_pop(L, 1);
    lua_newtable(L);
    pushKey(L, Keys::lookupCachesKey());
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  lua_pushvalue(L, cache);
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// Stores the value at the index under the key at 2 in the running
// closure's caches, and lists them among those to empty.
void remember(lua_State* L, int value)
{
  lua_pushvalue(L, 2);
  lua_pushvalue(L, value);
  lua_rawset(L, lua_upvalueindex(kCache));
  listCache(L, lua_upvalueindex(kCache));
  // Member accesses, the cache's only userdata, go into the access cache too.
  if (lua_type(L, value) == LUA_TUSERDATA && lua_type(L, 2) == LUA_TSTRING)
  {
    accessCacheOf(L)->put(lua_tostring(L, 2),
                          static_cast<const MemberAccess*>(lua_touserdata(L, value)));
    listCache(L, lua_upvalueindex(kAccessCache));
  }
}
// Empties every lookup cache: bindings are added or changed only while a
// class is open, and opening or closing one comes here.
void forgetLookups(lua_State* L)
{
  pushKey(L, Keys::lookupCachesKey());
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_istable(L, -1))
  {
    lua_pop(L, 1);
    return;
  }
  const int list = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, list))
  {
    lua_pop(L, 1);
    if (lua_type(L, -1) == LUA_TUSERDATA)
    {
      static_cast<AccessCache*>(lua_touserdata(L, -1))->clear();
      continue;
    }
    const int cache = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, cache))
    {
      lua_pop(L, 1);
      lua_pushvalue(L, -1);
      lua_pushnil(L);
      lua_rawset(L, cache);
    }
  }
  lua_pop(L, 1);
  pushKey(L, Keys::lookupCachesKey());
  lua_pushnil(L);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// True when the running closure's own table or one of its bases along
// "__parent" belongs to the class of the key; with `modifiable`, the own
// table must also be a class table (not a const table).
bool ownChainHolds(lua_State* L, const void* classKey, bool modifiable)
{
  lua_pushvalue(L, lua_upvalueindex(kOwnTable));
  if (modifiable)
  {
    rawgetField(L, -1, "__const");
    const bool isClassTable = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!isClassTable)
    {
      lua_pop(L, 1);
      return false;
    }
  }
  bool found = false;
  while (lua_istable(L, -1))
  {
    pushKey(L, Keys::classTagKey());
    lua_rawget(L, -2);
    found = lua_touserdata(L, -1) == classKey;
    lua_pop(L, 1);
    if (found)
      break;
    rawgetField(L, -1, "__parent");
    lua_remove(L, -2);
  }
  lua_pop(L, 1);
  return found;
}

// The object of the receiver at 1 for an access found in the cache of the
// receiver's metatable: taken at once from the payload, else (a table or an
// emptied userdata under that metatable) checked in full for its error.
void* cachedReceiver(lua_State* L, const MemberAccess& access)
{
  void* object = nullptr;
  if (lua_type(L, 1) == LUA_TUSERDATA)
    object = static_cast<Userdata*>(lua_touserdata(L, 1))->getPointer();
  if (!object)
    object = Userdata::getClass(L, 1, access.classKey, access.isGetter);
  return object;
}

// The walk of "__index" from the metatable at 3 (object at 1, key at 2):
// per level a method, then the fallback handler, then the getter; then the
// base along "__parent".  With `cacheable`, the metatable is the running
// closure's own table and what is found goes into its cache.
int indexWalk(lua_State* L, bool cacheable)
{
  cacheable = cacheable && lua_type(L, 2) == LUA_TSTRING;
  const int meta = 3;
  for (;;)
  {
    lua_pushvalue(L, 2);
    lua_rawget(L, meta);
    if (lua_iscfunction(L, -1))
    {
      if (cacheable)
        remember(L, lua_gettop(L));
      return 1;
    }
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
      if (lua_iscfunction(L, -1))
      {
        // Its answer depends on the object: nothing after it is cached.
        cacheable = false;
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
        const int getter = lua_gettop(L);
        if (const MemberAccess* access = MemberAccess::of(L, getter))
        {
          // A member access is run in place, without calling its closure.
          if (cacheable && ownChainHolds(L, access->classKey, false))
          {
            lua_getupvalue(L, getter, 1);
            remember(L, lua_gettop(L));
            lua_pop(L, 1);
          }
          access->run(L, *access, Userdata::getClass(L, 1, access->classKey, true), 0);
          return 1;
        }
        if (cacheable)
        {
          lua_newtable(L);
          lua_pushvalue(L, getter);
          lua_rawseti(L, -2, 1);
          remember(L, lua_gettop(L));
          lua_pop(L, 1);
        }
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        return 1;
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);

    rawgetField(L, meta, "__parent");
    if (!lua_istable(L, -1))
      return 0;
    lua_replace(L, meta);
  }
}

// The walk of "__newindex" (object at 1, key at 2, value at 3, the object's
// metatable at 4): the setters along "__parent", then the fallback handler
// of the object's own class.  With `cacheable`, the metatable is the running
// closure's own table and member accesses found go into its cache.
int newindexWalk(lua_State* L, bool cacheable)
{
  cacheable = cacheable && lua_type(L, 2) == LUA_TSTRING;
  const int own = 4;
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
        const int setter = lua_gettop(L);
        if (const MemberAccess* access = MemberAccess::of(L, setter))
        {
          if (cacheable && ownChainHolds(L, access->classKey, true))
          {
            lua_getupvalue(L, setter, 1);
            remember(L, lua_gettop(L));
            lua_pop(L, 1);
          }
          // The access is run in place; the setter closure would see the
          // object at 1 and the value at 2, and so does the access.
          void* object = Userdata::getClass(L, 1, access->classKey, false);
          lua_pushvalue(L, 3);
          lua_replace(L, 2);
          access->run(L, *access, object, 2);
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

// The quick path of a lookup: the member access that the running closure's
// access cache holds for the key at 2, when the object at 1 is a full
// userdata whose metatable is the closure's own table and the metamethod got
// exactly the arguments that Lua passes it (`args`: 2 for "__index", 3 for
// "__newindex").  Null on any other call, with the stack as it was.
//
// The public form pushes the object's metatable above the arguments and
// leaves it there on a hit.  It lands at args + 1 only when there are exactly
// `args` arguments; with fewer that slot is empty, and with more it holds an
// argument, which is the own table only when a script passes it, and then
// the answer is the same.
const MemberAccess* findPublic(lua_State* L, int args)
{
  if (!lua_getmetatable(L, 1))
    return nullptr;
  const AccessCache* cache = accessCacheOf(L);
  if (lua_topointer(L, args + 1) == cache->ownTable && lua_type(L, 1) == LUA_TUSERDATA &&
      lua_type(L, 2) == LUA_TSTRING)
  {
    if (const MemberAccess* access = cache->find(lua_tostring(L, 2)))
      return access;
  }
  lua_pop(L, 1);
  return nullptr;
}

const MemberAccess* findDirect(lua_State* L, int args)
{
  if (LuaInternals::ArgumentCount(L) != args)
    return nullptr;
  const LuaInternals::Value* arguments = LuaInternals::Base(L);
  if (arguments[0].tt != LUA_TUSERDATA || arguments[1].tt != LUA_TSTRING)
    return nullptr;
  const auto* cache =
    static_cast<const AccessCache*>(LuaInternals::Block(LuaInternals::Upvalue(L, kAccessCache)));
  if (LuaInternals::Metatable(arguments[0]) != cache->ownTable)
    return nullptr;
  return cache->find(LuaInternals::Text(arguments[1]));
}

// The object at 1 for a found access: the payload's object, else (an emptied
// userdata) the full check with its error.
template <bool Direct>
void* quickReceiver(lua_State* L, const MemberAccess& access)
{
  void* block = Direct ? LuaInternals::Block(LuaInternals::Base(L)[0]) : lua_touserdata(L, 1);
  if (void* object = static_cast<Userdata*>(block)->getPointer())
    return object;
  return Userdata::getClass(L, 1, access.classKey, access.isGetter);
}

// "__index" past the access cache: the lookup cache of the closure's own
// table, else the walk; and the property reference of a third argument true.
int indexSlow(lua_State* L)
{
  if (lua_gettop(L) == 2 && lua_getmetatable(L, 1))
  {
    if (lua_topointer(L, 3) != accessCacheOf(L)->ownTable)
      return indexWalk(L, false);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(kCache));
    // Member accesses, the most frequent answer, are the cache's only userdata.
    if (const auto* access = static_cast<const MemberAccess*>(lua_touserdata(L, 4)))
    {
      access->run(L, *access, cachedReceiver(L, *access), 0);
      return 1;
    }
    switch (lua_type(L, 4))
    {
    case LUA_TFUNCTION: return 1;
    case LUA_TTABLE:
      lua_rawgeti(L, 4, 1);
      lua_pushvalue(L, 1);
      lua_call(L, 1, 1);
      return 1;
    default: lua_settop(L, 3); return indexWalk(L, true);
    }
  }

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
  return indexWalk(L, false);
}

// "__newindex" past the access cache: the lookup cache, else the walk.
int newindexSlow(lua_State* L)
{
  lua_settop(L, 3);
  if (!lua_getmetatable(L, 1))
    return luaL_error(L, "no member named '%s'", CFunc::keyText(L, 2));
  if (lua_topointer(L, 4) != accessCacheOf(L)->ownTable)
    return newindexWalk(L, false);
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(kCache));
  if (const auto* access = static_cast<const MemberAccess*>(lua_touserdata(L, 5)))
  {
    void* object = cachedReceiver(L, *access);
    // The value moves to 2, where the setter closure would see it.
    lua_remove(L, 2);
    access->run(L, *access, object, 2);
    return 0;
  }
  lua_settop(L, 4);
  return newindexWalk(L, true);
}

// Class "__index": a member access cached for the object's metatable is run
// at once; anything else goes the slow way.
template <bool Direct>
int indexLookup(lua_State* L)
{
  if (const MemberAccess* access = Direct ? findDirect(L, 2) : findPublic(L, 2))
  {
    const void* object = quickReceiver<Direct>(L, *access);
    // A float member, the most frequent read, is pushed in place.
    if (access->floatOffset >= 0)
      lua_pushnumber(
        L, *reinterpret_cast<const float*>(static_cast<const char*>(object) + access->floatOffset));
    else
      access->run(L, *access, const_cast<void*>(object), 0);
    return 1;
  }
  return indexSlow(L);
}

// Class "__newindex": likewise; a number stored into a floating-point member
// or property is taken straight from its slot.
template <bool Direct>
int newindexLookup(lua_State* L)
{
  if (const MemberAccess* access = Direct ? findDirect(L, 3) : findPublic(L, 3))
  {
    void* object = quickReceiver<Direct>(L, *access);
    if constexpr (Direct)
    {
      const LuaInternals::Value& value = LuaInternals::Base(L)[2];
      if (access->storeNumber && value.tt == LUA_TNUMBER)
      {
        access->storeNumber(*access, object, value.value.n);
        return 0;
      }
    }
    else
      lua_settop(L, 3);
    // The value moves to 2, where the setter closure would see it (and its
    // errors name it argument 2).
    lua_remove(L, 2);
    access->run(L, *access, object, 2);
    return 0;
  }
  return newindexSlow(L);
}

// Gives the table on top its "__index" and "__newindex" closures, in the form
// with direct reads when the state allows them.
void addLookupMetaMethods(lua_State* L)
{
  const bool direct = LuaInternals::Usable(L);
  pushLookupUpvalues(L);
  lua_pushcclosure(L, direct ? &indexLookup<true> : &Namespace::ClassBase::indexMetaMethod, 3);
  rawsetField(L, -2, "__index");
  pushLookupUpvalues(L);
  lua_pushcclosure(L, direct ? &newindexLookup<true> : &Namespace::ClassBase::newindexMetaMethod,
                   3);
  rawsetField(L, -2, "__newindex");
}
}

// ---------------------------------------------------------------- Namespace

Namespace::Namespace(lua_State* state) : L(state), m_StackSize(1)
{
  // The first binding on a state decides whether its class tables may read
  // Lua's structures directly.
  LuaInternals::Usable(L);
  // The globals table itself: a script may have emptied its "_G" or given
  // the table an "__index" that raises.
  lua_pushvalue(L, LUA_GLOBALSINDEX);
}

Namespace::Namespace(const char* name, Namespace& parent) : L(parent.L), m_StackSize(0)
{
  m_StackSize = takeStack(parent) + 1;
  rawgetField(L, -1, name);
  if (lua_isnil(L, -1))
  {
    lua_pop(L, 1);
    lua_newtable(L);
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
    lua_pushvalue(L, -1);
    rawsetField(L, -3, name);
  }
}

Namespace::Namespace(Namespace&& other) noexcept : L(other.L), m_StackSize(other.m_StackSize)
{
  other.m_StackSize = 0;
}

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

Namespace Namespace::endNamespace()
{
  Namespace parent(L, m_StackSize - 1);
  m_StackSize = 1;
  pop(1);
  return parent;
}

void Namespace::pop(int n)
{
  if (m_StackSize < n || lua_gettop(L) < n)
    throw std::logic_error("invalid stack");
  lua_pop(L, n);
  m_StackSize -= n;
}

// ---------------------------------------------------------------- ClassBase

namespace
{
// The registry key of the one "__eq" of the classes whose objects keep their
// script references: Lua calls "__eq" only when both operands' metatables
// hold the very same function.
const void* sameObjectKey()
{
  static const char key = 0;
  return &key;
}

// Two userdata of one object are equal; a userdata whose object is gone
// raises its error.
int sameObject(lua_State* L)
{
  void* objects[2] = {nullptr, nullptr};
  for (int index = 1; index <= 2; ++index)
  {
    const Userdata* ud = Userdata::getUserdata(L, index);
    objects[index - 1] = ud ? ud->getPointer() : nullptr;
    if (!objects[index - 1])
      return Userdata::missingObjectError(L, index);
  }
  lua_pushboolean(L, objects[0] == objects[1]);
  return 1;
}
}

void Namespace::ClassBase::addSameObjectEquality()
{
  pushKey(L, sameObjectKey());
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_iscfunction(L, -1))
  {
    lua_pop(L, 1);
    lua_pushcfunction(L, &sameObject);
    pushKey(L, sameObjectKey());
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  lua_pushvalue(L, -1);
  rawsetField(L, kConstTable - 2, "__eq");
  rawsetField(L, kClassTable - 1, "__eq");
}

Namespace::ClassBase::ClassBase(const char* name, Namespace& parent, const void* classKey,
                                const void* staticKey, const void* constKey,
                                const void* baseStaticKey)
  : Namespace(parent.L, 0)
{
  forgetLookups(L);
  m_StackSize = takeStack(parent) + 3;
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

void Namespace::ClassBase::openNew(const char* name, const void* classKey)
{
  createConstTable(L, name);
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
    lua_pop(L, 1);
    m_StackSize -= 3;
    throw std::logic_error(std::string("the name '") + name + "' holds no class");
  }
  lua_remove(L, -2);             // ns, static meta
  rawgetField(L, -1, "__class"); // ns, static meta, class
  rawgetField(L, -1, "__const"); // ns, static meta, class, const
  if (!lua_istable(L, -1) || !lua_istable(L, -2))
  {
    lua_pop(L, 3);
    m_StackSize -= 3;
    throw std::logic_error(std::string("the name '") + name + "' holds no class");
  }
  lua_insert(L, -3); // ns, const, static meta, class
  lua_insert(L, -2); // ns, const, class, static meta
}

void Namespace::ClassBase::linkBase(const void* baseStaticKey)
{
  pushKey(L, baseStaticKey);
  lua_rawget(L, LUA_REGISTRYINDEX); // base static meta
  if (!lua_istable(L, -1))
  {
    lua_pop(L, 1);
    throw std::logic_error("base class is not bound");
  }
  rawgetField(L, -1, "__class"); // base static meta, base class
  rawgetField(L, -1, "__const"); // base static meta, base class, base const
  // Stack: const(-6) class(-5) static meta(-4) | base meta(-3) base class(-2) base const(-1)
  lua_pushliteral(L, "__parent");
  lua_insert(L, -2);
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
  forgetLookups(L);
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
  addLookupMetaMethods(L);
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
  addLookupMetaMethods(L);
  addAccessorTables(L, true);
  // Link const and class tables both ways.
  lua_pushvalue(L, -2);
  rawsetField(L, -2, "__const");
  lua_pushvalue(L, -1);
  rawsetField(L, -3, "__class");
}

void Namespace::ClassBase::createStaticTable(lua_State* L, const char* name)
{
  // Stack: ns, const, class.
  lua_newtable(L); // static table
  lua_pushstring(L, name);
  lua_pushvalue(L, -2);
  lua_rawset(L, -6); // ns[name] = static table
  lua_newtable(L);   // static metatable
  lua_pushvalue(L, -1);
  lua_setmetatable(L, -3);
  lua_remove(L, -2);
  lua_pushcfunction(L, &CFunc::indexMetaMethod);
  rawsetField(L, -2, "__index");
  lua_pushcfunction(L, &CFunc::newindexMetaMethod);
  rawsetField(L, -2, "__newindex");
  addAccessorTables(L, true);
  lua_pushvalue(L, -2);
  rawsetField(L, -2, "__class");
}

// Class "__index" and "__newindex" come in two forms that differ only in how
// their quick path reads the arguments: through the public API, or by the
// direct reads of LuaInternals.h when the state passed their check.
int Namespace::ClassBase::indexMetaMethod(lua_State* L)
{
  return indexLookup<false>(L);
}

int Namespace::ClassBase::newindexMetaMethod(lua_State* L)
{
  return newindexLookup<false>(L);
}

// ------------------------------------------------------------ entries

void Namespace::ClassBase::rawsetInSubTable(int table, const void* subKey, const char* name)
{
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
    return Userdata::missingObjectError(L, 1);
  const char* key = luaL_checkstring(L, 2);
  const int top = lua_gettop(L);
  const int results = getter(object, key, L);
  return results > 0 ? lua_gettop(L) - top : 0;
}

int callNewPropertySetter(lua_State* L)
{
  auto& setter = Callable<Namespace::ClassBase::NewPropertySetter>::get(L, lua_upvalueindex(1));
  Userdata* ud = Userdata::getUserdata(L, 1);
  void* object = ud ? ud->getPointer() : nullptr;
  if (!object)
    return Userdata::missingObjectError(L, 1);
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
