#pragma once
#include "core/ObjectLife.h"

class GameObject;

// A reference to a game object that knows when the object has gone: the
// object's life (Util::LifeHandle, a slot with a generation) and its
// address.  Code that keeps a game object beyond the moment (an editor
// window, an undo record, a question waiting for its answer) keeps a handle
// and asks it each time; a handle of an object that has gone finds nothing,
// also when a newer object took the same address.
class GameObjectHandle
{
public:
  // Refers to no object.
  GameObjectHandle() = default;
  // The handle of the object (a null object gives an empty handle).
  explicit GameObjectHandle(const GameObject* object);

  // The object while it lives, else null.  An object lives until its
  // destructor has ended.
  GameObject* Get() const { return m_Life.IsAlive() ? m_Object : nullptr; }
  // True while the object lives.
  bool IsAlive() const { return m_Life.IsAlive(); }
  // True for a handle made from no object.
  bool IsEmpty() const { return m_Life.IsEmpty(); }

  // The same object, alive or not.
  friend bool operator==(const GameObjectHandle& a, const GameObjectHandle& b)
  {
    return a.m_Life == b.m_Life;
  }
  friend bool operator!=(const GameObjectHandle& a, const GameObjectHandle& b) { return !(a == b); }

private:
  Util::LifeHandle m_Life;
  GameObject* m_Object = nullptr;
};
