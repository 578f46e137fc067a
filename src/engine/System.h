#pragma once
#include "core/ObjectLife.h"

namespace Meta
{
class Data;
}
namespace Engine
{
class Space;
}

// Base of every system that takes part in the frame: the engine-wide systems
// that Engine::Manager initialises and updates in list order, and the space
// systems that a space owns and updates (graphics space, sound space, physics,
// script systems).
class System
{
public:
  System() = default;
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  // One frame's work; dt is the frame time in seconds.
  virtual void Update(float dt) = 0;
  // Called once by Engine::Manager::Initialize (engine-wide systems) or by the
  // space manager's initialisation (space systems).
  virtual void Initialize() {}
  virtual ~System() = default;
  // The class's type record; its name is the system's registered name, under
  // which the frame times it.
  virtual const Meta::Data* GetType() const = 0;

  // The space that owns this system; null for engine-wide systems.
  Engine::Space* GetSpace() const { return m_Space; }
  void SetSpace(Engine::Space* space) { m_Space = space; }

  // The system's life, which the references scripts hold of it ask (a
  // space's systems end with the space), so that a script that kept one gets
  // an error, not freed memory.
  const Util::ObjectLife& GetObjectLife() const { return m_ObjectLife; }

private:
  Util::ObjectLife m_ObjectLife;
  Engine::Space* m_Space = nullptr;
};
