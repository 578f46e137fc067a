#pragma once
#include <cstdint>

namespace Util
{
// Names one life of an object: the slot the object holds in the process's
// table of lives and the generation the slot had when the object took it.
// When the object ends, its slot's generation rises, so the handle tells
// from then on that the object has gone, also when a newer object took the
// same slot or the same address.  Asking costs one lookup, never a search.
//
// Code that keeps an object beyond the moment (a script's userdata, an
// editor window, an undo record, a question waiting for its answer) keeps a
// handle with the object's address and asks the handle before each use.
// Lives begin and end on the main thread only.
class LifeHandle
{
public:
  // Names no life.
  LifeHandle() = default;

  // True while the object lives; false for an empty handle.
  bool IsAlive() const;
  // True for a handle that names no life.
  bool IsEmpty() const { return m_Generation == 0; }

  // Same slot and generation: the same life, whether it goes on or not.
  friend bool operator==(const LifeHandle& a, const LifeHandle& b)
  {
    return a.m_Slot == b.m_Slot && a.m_Generation == b.m_Generation;
  }
  friend bool operator!=(const LifeHandle& a, const LifeHandle& b) { return !(a == b); }

private:
  friend class ObjectLife;
  std::uint32_t m_Slot = 0;
  // 0 only in an empty handle: slots count their generations from 1.
  std::uint32_t m_Generation = 0;
};

// The life of the object that holds it: a slot of the table of lives, taken
// when the object is made and given back when this member ends.  An object
// declares it as its first member, so that its life ends after everything
// else of the object (handles still find the object while its destructor
// takes its parts down).  A copy is the life of another object: copying an
// object gives the copy a life of its own, and assigning keeps each its own.
class ObjectLife
{
public:
  ObjectLife();
  ObjectLife(const ObjectLife&) : ObjectLife() {}
  ObjectLife& operator=(const ObjectLife&) { return *this; }
  ~ObjectLife();

  LifeHandle Handle() const { return m_Handle; }

private:
  LifeHandle m_Handle;
};
}
