#pragma once
#include "core/Immortal.h"
#include "reflection/ScriptHooks.h"

#include <new>
#include <type_traits>

struct lua_State;

namespace Meta
{
// How a type record creates, copies, destroys and pushes values of its type
// when the caller knows the type only by its record.  One object per type,
// shared by every fill of the record and never freed.
class ClassInfo
{
public:
  virtual ~ClassInfo() = default;

  // A new default-constructed instance on the heap, or null when the type
  // cannot be built.
  virtual void* New() const = 0;
  // Default-constructs an instance in `memory`; nothing for null memory.
  virtual void* Construct(void* memory) const = 0;
  // Copy-constructs an instance from `source` in `memory`; nothing for null memory.
  virtual void CopyConstruct(void* memory, const void* source) const = 0;
  // True when the two copy operations work.
  virtual bool IsCopyable() const = 0;
  // A new heap copy of `source`, or null when the type cannot be copied.
  virtual void* NewCopy(const void* source) const = 0;
  // Destroys and frees a heap instance (through the most derived destructor
  // when the type has a virtual one); null is ignored.
  virtual void Delete(void* instance) const = 0;
  // Runs the destructor in place without freeing.
  virtual void Destruct(void* instance) const = 0;
  // Pushes a copy of `source` onto the Lua stack as a value of the type's script class.
  virtual void PushLua(lua_State* state, const void* source) const = 0;
  // The type's Lua class key.
  virtual const void* GetLuaClassKey() const = 0;
};

// What the class information of every T shares: one instance per type, and
// destruction (through the most derived destructor when T's is virtual) and
// the Lua class key of T.
template <class T, class Info>
class TypedClassInfo : public ClassInfo
{
public:
  static ClassInfo* Instance()
  {
    static Immortal<Info> instance;
    return &instance.Get();
  }

  void Delete(void* instance) const override { delete static_cast<T*>(instance); }
  void Destruct(void* instance) const override
  {
    if (instance)
      static_cast<T*>(instance)->~T();
  }
  const void* GetLuaClassKey() const override { return ScriptHooks::ClassKey<T>(); }
};

// Default-constructible, copyable types: everything works.
template <class T>
class DerivedClassInfo final : public TypedClassInfo<T, DerivedClassInfo<T>>
{
public:
  void* New() const override { return new T(); }
  void* Construct(void* memory) const override
  {
    if (memory)
      new (memory) T();
    return memory;
  }
  void CopyConstruct(void* memory, const void* source) const override
  {
    if (memory)
      new (memory) T(*static_cast<const T*>(source));
  }
  bool IsCopyable() const override { return true; }
  void* NewCopy(const void* source) const override { return new T(*static_cast<const T*>(source)); }
  void PushLua(lua_State* state, const void* source) const override
  {
    ScriptHooks::PushValue<T>(state, *static_cast<const T*>(source));
  }
};

// Types that cannot be copied: nothing is constructed in place, copied or
// pushed by value.  `Buildable` types can still be made on the heap (New).
template <class T, bool Buildable>
class UncopyableClassInfo final : public TypedClassInfo<T, UncopyableClassInfo<T, Buildable>>
{
public:
  void* New() const override
  {
    if constexpr (Buildable)
      return new T();
    else
      return nullptr;
  }
  void* Construct(void* memory) const override { return memory; }
  void CopyConstruct(void*, const void*) const override {}
  bool IsCopyable() const override { return false; }
  void* NewCopy(const void*) const override { return nullptr; }
  void PushLua(lua_State*, const void*) const override {}
};

// Abstract bases and classes only their owners make: nothing can be built or
// copied, but instances are destroyed through the most derived destructor.
template <class T>
using DerivedClassInfoNoConstructors = UncopyableClassInfo<T, false>;

// Types that can be built but not copied.
template <class T>
using DerivedClassInfoNoCopyConstructor = UncopyableClassInfo<T, true>;

// The class information of a class that scripts and the editor may not make
// (abstract bases, events made only by the engine).
template <class T>
ClassInfo* NoConstructors()
{
  return DerivedClassInfoNoConstructors<T>::Instance();
}

// The class information of a single-instance service: it can be made but
// never copied, since a copy would be a second owner of its resources.
template <class T>
ClassInfo* NoCopy()
{
  return DerivedClassInfoNoCopyConstructor<T>::Instance();
}
}
