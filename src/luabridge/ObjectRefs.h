#pragma once
#include <type_traits>
#include <utility>

namespace luabridge
{
class UserdataPtr;

// The script references to one engine object: every pointer userdata that a
// script holds of it.  An object that scripts may keep beyond its own life
// (game objects, components) holds one of these and hands it out through a
// public `ScriptReferences()`; the class builder then tracks the object's
// pointer userdata here.  When the object ends, this list ends with it and
// releases every userdata on it: their object pointer becomes null and they
// are marked released, so a script that uses one gets a Lua error ("attempt
// to use a destroyed ...") instead of reaching freed memory.  A userdata that
// Lua collects first leaves the list by itself.
//
// Only the main thread pushes, collects and destroys such objects.
class ObjectRefs
{
public:
  ObjectRefs() noexcept = default;
  // A copy belongs to another object, to which no script refers yet.
  ObjectRefs(const ObjectRefs&) noexcept {}
  ObjectRefs& operator=(const ObjectRefs&) noexcept { return *this; }
  ~ObjectRefs() { releaseAll(); }

  // Releases every userdata on the list and empties it.
  void releaseAll() noexcept;
  // True when no userdata refers to the object.
  bool empty() const { return m_First == nullptr; }

private:
  friend class UserdataPtr;
  UserdataPtr* m_First = nullptr;
};

// True for classes whose objects keep their script references: T has a
// public `ScriptReferences()` that returns an ObjectRefs&.
template <class T, class = void>
struct HasObjectRefs : std::false_type
{
};
template <class T>
struct HasObjectRefs<T, std::void_t<decltype(std::declval<T&>().ScriptReferences())>>
  : std::is_same<decltype(std::declval<T&>().ScriptReferences()), ObjectRefs&>
{
};

// The list of the object's script references, or null for an object of a
// class that keeps none.
template <class T>
ObjectRefs* ReferencesOf(T* object)
{
  if constexpr (HasObjectRefs<T>::value)
    return &object->ScriptReferences();
  else
    return nullptr;
}

// Whether a class keeps its script references must be told the same way
// wherever it is bound, so the binding wants the class complete where it
// asks.  A library that binds a result of a class of a library above it,
// which it can only declare, states here that the class keeps none (and the
// class's own header asserts that it stays so).
template <class T>
struct DeclaredWithoutObjectRefs : std::false_type
{
};
}
