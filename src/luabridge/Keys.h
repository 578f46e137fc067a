#pragma once
#include "core/ObjectLife.h"

#include <type_traits>

// Light-userdata keys of the binding library.  A key is nothing but an
// address that no script value can forge; the registry and the class tables
// are indexed by them.
namespace luabridge
{
// Keys shared by every bound class.
struct Keys
{
  // Sub-tables of class, const, static and namespace tables.
  static const void* getterKey();
  static const void* setterKey();
  static const void* propRefKey();
  // Inside getter and setter tables: the handler of names without a binding.
  static const void* fallbackKey();
  // Present (value true) in every const and class table: marks a metatable as
  // one of ours, so the userdata under it starts with a Userdata header.
  static const void* identityKey();
  // Holds the class key of the class a table belongs to.
  static const void* classTagKey();
  // Upvalue 2 of the closures of member accesses (MemberAccess.h): their
  // upvalue 1 is then the access.
  static const void* directAccessKey();
  // In the registry: the lookup caches of class and const tables that hold
  // entries (as keys), emptied whenever a class is opened or closed.
  static const void* lookupCachesKey();
};

// What the address of a class key holds: how the objects of the class hand
// out their life (LifeTracking.h), for the pointer userdata pushed under the
// key; null for classes whose objects hand out none.  Binding a class that
// hands it out fills it in.
struct ClassKeyData
{
  using LifeOf = Util::LifeHandle (*)(const void* object);
  LifeOf lifeOf = nullptr;

  // The life of the object pushed under the class or const key of a class
  // (a key of ClassKey, nothing else); empty for a class without one.
  static Util::LifeHandle lifeOfObject(const void* object, const void* key)
  {
    const LifeOf life = static_cast<const ClassKeyData*>(key)->lifeOf;
    return life ? life(object) : Util::LifeHandle();
  }
};

// The three keys of one bound class: the registry maps them to the class's
// static metatable, class table and const table.  const T and T share them.
template <class T>
struct ClassKey
{
  using Bare = std::remove_cv_t<T>;

  static const void* staticKey() { return &ClassKey<Bare>::s_Static; }
  static const void* classKey() { return &ClassKey<Bare>::s_Class; }
  static const void* constKey() { return &ClassKey<Bare>::s_Const; }

  // Makes the pointers pushed under the class and const keys follow their
  // object's life.
  static void trackLives(ClassKeyData::LifeOf lifeOf)
  {
    ClassKey<Bare>::s_Class.lifeOf = lifeOf;
    ClassKey<Bare>::s_Const.lifeOf = lifeOf;
  }

private:
  template <class>
  friend struct ClassKey;
  static inline ClassKeyData s_Static{};
  static inline ClassKeyData s_Class{};
  static inline ClassKeyData s_Const{};
};
}
