#pragma once
#include <cstdint>

class GameObject;

// A reference to a game object that knows when the object has gone.  Every
// game object holds a slot of one object table from its construction to the
// start of its destruction; a handle names the slot and the generation the
// slot had when the object took it.  Freeing a slot raises its generation, so
// a handle of an object that has gone finds nothing, also when a newer object
// took the same slot or the same address.  Finding the object is one lookup,
// never a search.
//
// Code that keeps a game object across frames (an editor window, an undo
// record, a list read once and used later) keeps a handle and asks it each
// time.  Game objects are made and deleted on the main thread only.
class GameObjectHandle
{
public:
  // Refers to no object.
  GameObjectHandle() = default;
  // The handle of the object (a null object gives an empty handle).
  explicit GameObjectHandle(const GameObject* object);

  // The object while it lives, else null.  An object that is being
  // destroyed counts as gone from the start of its destructor.
  GameObject* Get() const;
  // True while the object lives.
  bool IsAlive() const { return Get() != nullptr; }
  // True for a handle made from no object.
  bool IsEmpty() const { return m_Generation == 0; }

  // Same slot and generation: the same object, alive or not.
  friend bool operator==(const GameObjectHandle& a, const GameObjectHandle& b)
  {
    return a.m_Slot == b.m_Slot && a.m_Generation == b.m_Generation;
  }
  friend bool operator!=(const GameObjectHandle& a, const GameObjectHandle& b) { return !(a == b); }

private:
  friend class GameObject;
  GameObjectHandle(std::uint32_t slot, std::uint32_t generation)
    : m_Slot(slot), m_Generation(generation)
  {
  }
  // Takes a slot for a new object (GameObject's constructor).
  static GameObjectHandle Enter(GameObject* object);
  // Frees the object's slot (GameObject's destructor).
  static void Leave(GameObjectHandle handle);

  std::uint32_t m_Slot = 0;
  // 0 only in an empty handle: slots count their generations from 1.
  std::uint32_t m_Generation = 0;
};
