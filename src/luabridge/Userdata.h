#pragma once
#include "luabridge/Keys.h"
#include "luabridge/LifeTracking.h"

#include <lua.hpp>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace luabridge
{
// The payload at the start of every full userdata that stands for an engine
// object in a script: which kind it is (told by the dynamic type), the
// address of the object, whether the object lives inside the userdata, and
// the life it follows (LifeTracking.h): once that life has ended, the address
// reads as null and the userdata as released.
class Userdata
{
public:
  Userdata() = default;
  Userdata(const Userdata&) = delete;
  Userdata& operator=(const Userdata&) = delete;
  virtual ~Userdata() = default;

  // The object's address; null once the object it referred to has ended.
  void* getPointer() const { return isReleased() ? nullptr : m_Object; }
  bool isOwned() const { return m_Owned; }
  // True when the object was destroyed while the script held this userdata.
  bool isReleased() const { return m_Released || (!m_Life.IsEmpty() && !m_Life.IsAlive()); }

  // Raises the Lua error for the userdata at the index, which refers to no
  // object: "attempt to use a destroyed <class>" when its object was
  // destroyed, "nil passed to reference" for anything else.
  static int missingObjectError(lua_State* L, int index);

  // True when the value at the index is a full userdata whose metatable is a
  // class or const table of this library (so it starts with a Userdata).
  static bool isBound(lua_State* L, int index);

  // The payload of a userdata of this library, or null for any other value.
  static Userdata* getUserdata(lua_State* L, int index);

  // True when the metatable of the value at the index carries exactly this
  // class key (the class itself, read-only or modifiable; not derived
  // classes).  Values without a metatable answer false.  The stack is kept.
  static bool isInstance(lua_State* L, int index, const void* classKey);

  // The object of the userdata at the index when it is of the class with this
  // class key or of a class derived from it; raises a Lua error otherwise:
  // "nil passed to reference" for nil or an emptied userdata, "attempt to
  // use a destroyed <class>" for a released one, a message
  // naming the expected class for any other value, and for a read-only
  // object where a modifiable one is needed.
  static void* getClass(lua_State* L, int index, const void* classKey, bool canBeConst);

  // The object of the userdata at the index when this library pushed it as
  // an object of exactly class C: a value of C, or a pointer pushed under C's
  // class key (or its const key, where a read-only object will do).  Null
  // when that cannot be told from the payload alone; the full check then
  // decides.  No Lua table is read: the payload's dispatch pointer tells a
  // payload of this library from any other block, and a pointer payload
  // remembers the key whose metatable it got.
  template <class C>
  static void* quickObject(lua_State* L, int index, bool canBeConst);

  // The object of an object of class C or of a class derived from it at the
  // index: quickObject, else getClass with its errors.
  template <class C>
  static void* getObject(lua_State* L, int index, bool canBeConst)
  {
    if (void* object = quickObject<C>(L, index, canBeConst))
      return object;
    return getClass(L, index, ClassKey<C>::classKey(), canBeConst);
  }

  // The first machine word of a block of at least that size: for a payload,
  // its dispatch pointer.
  static const void* firstWord(const void* block)
  {
    const void* word = nullptr;
    std::memcpy(&word, block, sizeof(word));
    return word;
  }

  // The type name (the "__type" of the metatable) of the class with this key,
  // or "?" when it is not bound.
  static const char* className(lua_State* L, const void* classKey);

protected:
  // The metatable of values of classes that are not bound: a finaliser and
  // the mark of this library, nothing else.
  static void pushUnboundMetatable(lua_State* L);

  // The dispatch pointer of the value payloads of T, noted when one is made
  // (null before: no value of T exists yet).  Every note writes the same
  // word; the atomic only keeps states on other threads well-defined.
  template <class T>
  static inline std::atomic<const void*> s_ValueDispatch{nullptr};

  void* m_Object = nullptr;
  bool m_Owned = false;
  // Set when the object ended with one that the userdata was found through
  // before the userdata could follow that one's life.
  bool m_Released = false;
  // The life the object ends with: its own, or that of the object it lives
  // in; empty for values and for objects whose end nothing tells.
  Util::LifeHandle m_Life;
};

// A userdata that refers to an object owned by the engine; collecting it
// leaves the object alone.  Pointers to objects that hand out their life
// (LifeTracking.h) follow that life.
class UserdataPtr : public Userdata
{
public:
  explicit UserdataPtr(void* object) { m_Object = object; }
  UserdataPtr(const UserdataPtr&) = delete;
  UserdataPtr& operator=(const UserdataPtr&) = delete;
  ~UserdataPtr() override = default;

  // The key whose table the userdata got as metatable when it was pushed;
  // null when it got none of a class (member references).
  const void* key() const { return m_Key; }

  // The dispatch pointer of every pointer payload.
  static const void* dispatch()
  {
    static const void* const word = [] {
      const UserdataPtr probe(nullptr);
      return firstWord(&probe);
    }();
    return word;
  }

  // Makes the userdata follow the life of the object whose end also ends
  // what it points at (a member of that object), unless it follows one
  // already.
  void keepWith(Util::LifeHandle life)
  {
    if (m_Life.IsEmpty())
      m_Life = life;
  }
  // The same for the value at the index when it is a pointer userdata of
  // this library; any other value is left alone.
  static void keepWith(lua_State* L, int index, Util::LifeHandle life)
  {
    if (UserdataPtr* pointer = pointerAt(L, index))
      pointer->keepWith(life);
  }
  // Makes the pointer userdata at the index follow the life that `other`
  // follows (a copy of `other` made in another state ends with the same
  // object), unless it follows one already or `other` follows none.
  static void keepAlongside(lua_State* L, int index, const UserdataPtr& other);
  // The value on top was found through the object of the userdata of this
  // library at the absolute index `holder` (one of its members, a member
  // reference, what one of its methods or getters returned) and is taken to
  // live inside that object.  When it is a pointer userdata on no list yet,
  // it is made to end with the holder's object, at any depth:
  // - a holder whose object has ended (during the call that found the value)
  //   releases it at once;
  // - a holder that holds its own object (a value userdata) is kept alive by
  //   it, since Lua would otherwise collect the object under it;
  // - else it follows `life`, the life of the holder's object, when that
  //   object hands one out;
  // - else it follows the life that the holder follows (the holder itself
  //   lives inside a tracked object), or is kept alive with the value that
  //   keeps the holder alive.
  // Anything else on top is left alone.
  static void followHolder(lua_State* L, int holder, Util::LifeHandle life);
  // The pointer userdata of this library at the index, or null.
  static UserdataPtr* pointerAt(lua_State* L, int index)
  {
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(UserdataPtr))
      return nullptr;
    void* block = lua_touserdata(L, index);
    return firstWord(block) == dispatch() ? static_cast<UserdataPtr*>(block) : nullptr;
  }

  // Pushes a modifiable object under the class key: nil for null; a light
  // userdata holding the pointer when the class was never bound.
  static void push(lua_State* L, void* object, const void* classKey);
  // Pushes a read-only object under the const key.  The class must be bound:
  // without a table under the key the userdata gets no metatable.
  static void push(lua_State* L, const void* object, const void* constKey);

private:
  // The object ended already: no object, marked released.
  void release();

  const void* m_Key = nullptr;
};

// A userdata that holds its own T.  The T sits right behind the header at
// T's own alignment; collecting the userdata destroys it exactly once.
template <class T>
class UserdataValue : public Userdata
{
public:
  ~UserdataValue() override
  {
    if (m_Object)
      static_cast<T*>(m_Object)->~T();
    m_Object = nullptr;
  }

  // Pushes a new userdata with uninitialised room for a T and T's class table
  // as metatable and returns the room.  When T is not bound the userdata gets
  // a metatable with a finaliser only, so its T is destroyed all the same.
  // The caller constructs the T there before any other Lua call.
  static void* place(lua_State* L)
  {
    constexpr std::size_t header = sizeof(UserdataValue<T>);
    constexpr std::size_t size = header + alignof(T) - 1 + sizeof(T);
    void* block = lua_newuserdata(L, size);
    void* room = static_cast<char*>(block) + header;
    std::size_t space = size - header;
    room = std::align(alignof(T), sizeof(T), room, space);
    UserdataValue<T>* ud = new (block) UserdataValue<T>(room);
    s_ValueDispatch<T>.store(firstWord(ud), std::memory_order_relaxed);
    lua_pushlightuserdata(L, const_cast<void*>(ClassKey<T>::classKey()));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1))
    {
      lua_pop(L, 1);
      pushUnboundMetatable(L);
    }
    lua_setmetatable(L, -2);
    return room;
  }

  // Pushes a new userdata holding a copy of the value.  A failing copy leaves
  // the userdata empty (its payload refers to nothing) and propagates.
  static void push(lua_State* L, const T& value)
  {
    void* room = place(L);
    Userdata* ud = static_cast<Userdata*>(lua_touserdata(L, -1));
    try
    {
      new (room) T(value);
    }
    catch (...)
    {
      static_cast<UserdataValue<T>*>(ud)->m_Object = nullptr;
      throw;
    }
  }

  // Constructs a T from the arguments inside a new userdata.
  template <class... Args>
  static T* emplace(lua_State* L, Args&&... args)
  {
    void* room = place(L);
    Userdata* ud = static_cast<Userdata*>(lua_touserdata(L, -1));
    try
    {
      return new (room) T(std::forward<Args>(args)...);
    }
    catch (...)
    {
      static_cast<UserdataValue<T>*>(ud)->m_Object = nullptr;
      throw;
    }
  }

private:
  explicit UserdataValue(void* room)
  {
    m_Object = room;
    m_Owned = true;
  }
};

template <class C>
void* Userdata::quickObject(lua_State* L, int index, bool canBeConst)
{
  void* block = lua_touserdata(L, index);
  if (!block)
    return nullptr;
  // The size of a full userdata's block; 0 for a light userdata, whose
  // address may point anywhere.
  const std::size_t size = lua_objlen(L, index);
  if (size < sizeof(Userdata))
    return nullptr;
  const void* word = firstWord(block);
  // A value payload always gets the class table: it is modifiable.
  const void* valueWord = s_ValueDispatch<std::remove_cv_t<C>>.load(std::memory_order_relaxed);
  if (valueWord && word == valueWord)
    return static_cast<Userdata*>(block)->getPointer();
  if (word == UserdataPtr::dispatch() && size >= sizeof(UserdataPtr))
  {
    const void* key = static_cast<const UserdataPtr*>(block)->key();
    if (key == ClassKey<C>::classKey() || (canBeConst && key == ClassKey<C>::constKey()))
      return static_cast<Userdata*>(block)->getPointer();
  }
  return nullptr;
}
}
