#pragma once
#include "luabridge/CFunctions.h"
#include "luabridge/DataMembers.h"
#include "luabridge/FunctionThunks.h"
#include "luabridge/Keys.h"
#include "luabridge/LifeTracking.h"
#include "luabridge/Overloads.h"
#include "luabridge/Userdata.h"

#include <lua.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace luabridge
{
// A handle on a namespace table and on the values it owns on the Lua stack
// (its own table on top).  Opening a child namespace or a class hands the
// values on; closing hands them back; releasing a handle pops what it still
// owns.  A handle that finds the stack shorter than it counts throws
// std::logic_error("invalid stack").
class Namespace
{
public:
  class ClassBase;
  template <class T>
  class Class;

  // The global namespace: "_G" pushed, one value owned.
  explicit Namespace(lua_State* L);
  // Child namespace: reuses the parent's entry under the name when it has
  // one, else makes a namespace table there.  Takes over the parent's values.
  Namespace(const char* name, Namespace& parent);
  Namespace(Namespace&& other) noexcept;
  Namespace(const Namespace&) = delete;
  Namespace& operator=(const Namespace&) = delete;
  Namespace& operator=(Namespace&&) = delete;
  ~Namespace() noexcept(false);

  Namespace beginNamespace(const char* name) { return Namespace(name, *this); }
  // Hands the values back to the parent handle and pops this table.
  Namespace endNamespace();

  template <class T>
  Class<T> beginClass(const char* name);
  template <class T, class Base>
  Class<T> deriveClass(const char* name);

  // Pops n values this handle owns.
  void pop(int n);

  lua_State* state() const { return L; }
  int stackSize() const { return m_StackSize; }

protected:
  Namespace(lua_State* L, int stackSize) : L(L), m_StackSize(stackSize) {}
  // Takes over every value of the other handle.
  int takeStack(Namespace& other);

  lua_State* L;
  int m_StackSize;
};

// The class builder: owns the namespace's values plus the const table, the
// class table and the static metatable (on top), and adds entries to them.
class Namespace::ClassBase : public Namespace
{
public:
  ClassBase(ClassBase&&) noexcept = default;

  // Closes the class: pops its three tables and returns the namespace handle.
  Namespace endClass();

  // The metamethods of class and const tables, in the form that reads their
  // arguments through the public API; a state whose structures may be read
  // directly (LuaInternals.h) gets a quicker form of both instead.
  static int indexMetaMethod(lua_State* L);
  static int newindexMetaMethod(lua_State* L);

  // Low-level entries, each stored raw:
  // a C function under the name in the class table (and the const table);
  ClassBase& addCFunction(const char* name, lua_CFunction function, bool alsoConst);
  // the C closure on top of the stack (popped) likewise;
  ClassBase& addClosure(const char* name, bool alsoConst);
  // a getter C function in the class (and const) getter table;
  ClassBase& addGetterCFunction(const char* name, lua_CFunction function, bool alsoConst);
  // the C closure on top of the stack (popped) in the getter tables;
  ClassBase& addGetterClosure(const char* name, bool alsoConst);
  // a setter C function in the class setter table;
  ClassBase& addSetterCFunction(const char* name, lua_CFunction function);
  // a C function under the name in the static metatable.
  ClassBase& addStaticCFunction(const char* name, lua_CFunction function);

  // The handlers of names that the class does not bind: the getter answers
  // (object, key) with the number of values it pushed (none lets the lookup
  // go on); the setter takes (object, key) with the value at stack index 3.
  using NewPropertyGetter = std::function<int(void* object, const char* key, lua_State* L)>;
  using NewPropertySetter = std::function<void(void* object, const char* key, lua_State* L)>;
  ClassBase& addNewPropertyHandler(NewPropertyGetter getter, NewPropertySetter setter);

  // Typed entries.  A static function goes into the static metatable; a
  // member function into the class table, and a const one also into the
  // const table.
  template <class R, class... Args>
  ClassBase& addStaticFunction(const char* name, R (*function)(Args...))
  {
    Thunk::PushStatic(L, function);
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, kStaticTable - 2);
    return *this;
  }
  template <class R, class C, class... Args>
  ClassBase& addFunction(const char* name, R (C::*function)(Args...))
  {
    Thunk::PushMember(L, &Thunk::CallMember<R, C, false, Args...>, function);
    return addClosure(name, false);
  }
  template <class R, class C, class... Args>
  ClassBase& addFunction(const char* name, R (C::*function)(Args...) const)
  {
    Thunk::PushMember(L, &Thunk::CallMember<R, C, true, Args...>, function);
    return addClosure(name, true);
  }
  // A raw member function: it takes the state and returns its result count.
  template <class C>
  ClassBase& addRawFunction(const char* name, int (C::*function)(lua_State*))
  {
    Callable<int (C::*)(lua_State*)>::push(L, function);
    lua_pushcclosure(L, &Thunk::CallRawMember<C>, 1);
    return addClosure(name, false);
  }
  // A raw static function: the Lua C function itself, in the static metatable.
  ClassBase& addRawStaticFunction(const char* name, lua_CFunction function)
  {
    return addStaticCFunction(name, function);
  }

  // One candidate of the overload group of the name: the candidate joins the
  // group of this class and name, and the group's dispatcher is stored under
  // the name in the class table (and the const table for a constant function).
  template <class R, class C, class... Args>
  ClassBase& addOverload(const char* name, R (C::*function)(Args...))
  {
    OverloadGroup::forOpenClass(L, kClassTable, name)
      .add(std::make_unique<MemberOverload<false, R, C, Args...>>(function));
    return addOverloadDispatcher(name, false);
  }
  template <class R, class C, class... Args>
  ClassBase& addOverload(const char* name, R (C::*function)(Args...) const)
  {
    OverloadGroup::forOpenClass(L, kClassTable, name)
      .add(std::make_unique<MemberOverload<true, R, C, Args...>>(function));
    return addOverloadDispatcher(name, true);
  }

  // A data member of type T at the byte offset in objects of C: its getter in
  // the class and const getter tables, its property reference in the class
  // table's, and, when writable and T can be assigned, its setter in the
  // class setter table.
  template <class C, class T>
  ClassBase& addData(const char* name, std::uint32_t offset, bool writable = true)
  {
    if constexpr (DataMember::RefersIntoTrackedObject<C, T>)
      DataMember::PushTrackedGetter<C, T>(L, offset);
    else
      DataMember::PushGetter<C, T>(L, offset);
    rawsetInSubTable(kConstTable - 1, Keys::getterKey(), name);
    rawsetInSubTable(kClassTable - 1, Keys::getterKey(), name);
    lua_pop(L, 1);
    DataMember::PushOffset(L, offset);
    lua_pushcclosure(L, &CFunc::getPropertyRef<C, T>, 1);
    rawsetInSubTable(kClassTable - 1, Keys::propRefKey(), name);
    lua_pop(L, 1);
    if (writable && (std::is_pointer_v<T> || DataMember::IsCopyable<T>))
    {
      DataMember::PushSetter<C, T>(L, offset);
      rawsetInSubTable(kClassTable - 1, Keys::setterKey(), name);
      lua_pop(L, 1);
    }
    return *this;
  }

  // A read-only property whose getter is a function object over the object.
  template <class C, class T>
  ClassBase& addProperty(const char* name, std::function<T(const C&)> getter)
  {
    Callable<std::function<T(const C&)>>::push(L, std::move(getter));
    lua_pushcclosure(L, &Thunk::GetMemberFunction<C, T>, 1);
    rawsetInSubTable(kConstTable - 1, Keys::getterKey(), name);
    rawsetInSubTable(kClassTable - 1, Keys::getterKey(), name);
    lua_pop(L, 1);
    return *this;
  }
  // A property whose function objects move the value through the stack
  // themselves; the getter in both getter tables, the setter (when given) in
  // the class setter table.
  template <class C>
  ClassBase& addRawProperty(const char* name, std::function<int(const C&, lua_State*)> getter,
                            std::function<int(C&, lua_State*)> setter)
  {
    Callable<std::function<int(const C&, lua_State*)>>::push(L, std::move(getter));
    lua_pushcclosure(L, &Thunk::GetRawMember<C>, 1);
    rawsetInSubTable(kConstTable - 1, Keys::getterKey(), name);
    rawsetInSubTable(kClassTable - 1, Keys::getterKey(), name);
    lua_pop(L, 1);
    if (setter)
    {
      Callable<std::function<int(C&, lua_State*)>>::push(L, std::move(setter));
      lua_pushcclosure(L, &Thunk::SetRawMember<C>, 1);
      rawsetInSubTable(kClassTable - 1, Keys::setterKey(), name);
      lua_pop(L, 1);
    }
    return *this;
  }

  // A static property: a getter and an optional setter (which may take
  // another type than the getter gives); without a setter an assignment
  // raises the read-only error.
  template <class T, class S = T>
  ClassBase& addStaticProperty(const char* name, std::function<T()> getter,
                               typename std::common_type<std::function<void(S)>>::type setter = {})
  {
    Callable<std::function<T()>>::push(L, std::move(getter));
    lua_pushcclosure(L, &Thunk::GetStatic<T>, 1);
    rawsetInSubTable(kStaticTable - 1, Keys::getterKey(), name);
    lua_pop(L, 1);
    if (setter)
    {
      Callable<std::function<void(S)>>::push(L, std::move(setter));
      lua_pushcclosure(L, &Thunk::SetStatic<S>, 1);
    }
    else
    {
      lua_pushstring(L, name);
      lua_pushcclosure(L, &CFunc::readOnlyError, 1);
    }
    rawsetInSubTable(kStaticTable - 1, Keys::setterKey(), name);
    lua_pop(L, 1);
    return *this;
  }
  // An instance property through a const getter and an optional setter.
  template <class C, class R>
  ClassBase& addProperty(const char* name, R (C::*getter)() const)
  {
    Thunk::PushMemberGetter<C>(L, getter);
    rawsetInSubTable(kConstTable - 1, Keys::getterKey(), name);
    rawsetInSubTable(kClassTable - 1, Keys::getterKey(), name);
    lua_pop(L, 1);
    return *this;
  }
  template <class C, class R, class V>
  ClassBase& addProperty(const char* name, R (C::*getter)() const, void (C::*setter)(V))
  {
    addProperty(name, getter);
    Thunk::PushMemberSetter<C>(L, setter);
    rawsetInSubTable(kClassTable - 1, Keys::setterKey(), name);
    lua_pop(L, 1);
    return *this;
  }

  // Table makers: each pushes its table(s).
  static void createConstTable(lua_State* L, const char* name);
  static void createClassTable(lua_State* L, const char* name);
  static void createStaticTable(lua_State* L, const char* name);

  // Stack indices of the three tables while the class is open.
  static constexpr int kConstTable = -3;
  static constexpr int kClassTable = -2;
  static constexpr int kStaticTable = -1;

protected:
  ClassBase(const char* name, Namespace& parent, const void* classKey, const void* staticKey,
            const void* constKey, const void* baseStaticKey);

  // For classes whose objects keep their script references: "__eq" in the
  // const and class tables, one function shared by every such class, so
  // that two userdata of one object compare equal whatever their class
  // (GetComponent's Component and the Transform property, say); a released
  // operand raises "attempt to use a destroyed <class>".
  void addSameObjectEquality();

private:
  // Stores the dispatcher of the group of the name (class table, and const
  // table when asked).
  ClassBase& addOverloadDispatcher(const char* name, bool alsoConst);
  void openNew(const char* name, const void* classKey);
  void reopen(const char* name);
  void linkBase(const void* baseStaticKey);
  void storeInRegistry(const void* classKey, const void* staticKey, const void* constKey);
  // Stores the value on top under the name in the sub-table (by key) of the
  // table at the index; pops the value.
  void rawsetInSubTable(int table, const void* subKey, const char* name);
};

template <class T>
class Namespace::Class : public Namespace::ClassBase
{
public:
  // Plain form: a class without a scripted base; reopening a name that holds
  // a class extends that class.
  Class(const char* name, Namespace& parent)
    : ClassBase(name, parent, ClassKey<T>::classKey(), ClassKey<T>::staticKey(),
                ClassKey<T>::constKey(), nullptr)
  {
    trackReferences();
  }
  // Derived form: new tables whose "__parent" links lead to the base's.
  Class(const char* name, Namespace& parent, const void* baseStaticKey)
    : ClassBase(name, parent, ClassKey<T>::classKey(), ClassKey<T>::staticKey(),
                ClassKey<T>::constKey(), baseStaticKey)
  {
    trackReferences();
  }

private:
  // Objects that hand out their life (LifeTracking.h) get their pointer
  // userdata tracked, and the equality of one object.
  void trackReferences()
  {
    if constexpr (HasObjectLife<T>::value)
    {
      ClassKey<T>::trackLives(
        [](const void* object) { return LifeOf(static_cast<const T*>(object)); });
      addSameObjectEquality();
    }
  }
};

template <class T>
Namespace::Class<T> Namespace::beginClass(const char* name)
{
  return Class<T>(name, *this);
}

template <class T, class Base>
Namespace::Class<T> Namespace::deriveClass(const char* name)
{
  return Class<T>(name, *this, ClassKey<Base>::staticKey());
}

// A handle on the global namespace.
inline Namespace getGlobalNamespace(lua_State* L)
{
  return Namespace(L);
}
}
