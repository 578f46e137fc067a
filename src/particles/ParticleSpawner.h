#pragma once
#include "core/ObjectLife.h"
#include "math/Point3D.h"
#include "math/Vector2D.h"
#include "math/Vector3D.h"

#include <cstdint>
#include <string>

struct lua_State;

namespace Meta
{
class Data;
}

class ParticleEmitter;

// Decides when an emitter's particles are born and where.  Each frame the
// emitter runs the timing step (Update): a delay, then a spawning period at
// a fixed rate, then either the end or a new loop.  The base spawns at the
// origin; the shapes (ParticleSpawnerShapes.h) spawn in a sphere, a box or
// at a bone.
class ParticleSpawner
{
public:
  enum State : int32_t
  {
    kStart = 0,
    kDelay = 1,
    kSpawning = 2,
    kFinished = 3,
  };

  ParticleSpawner() = default;
  ParticleSpawner(const ParticleSpawner&) = default;
  ParticleSpawner& operator=(const ParticleSpawner&) = default;
  virtual ~ParticleSpawner() = default;

  // Makes exactly one particle through the emitter (a shape may make none).
  virtual void Spawn();
  virtual const Meta::Data* GetType() const;
  // A copy of the same class: every field, the timing state and the emitter included.
  virtual ParticleSpawner* Clone() const { return new ParticleSpawner(*this); }

  // The timing step.
  void Update(float dt);
  // Ends spawning for good.
  void Finish() { m_State = kFinished; }
  // The velocity of a new particle: fixed, or drawn per component.
  Math::Vector3D GetVelocity() const;
  // A lifetime drawn from m_Lifetime.
  float DrawLifetime() const;
  // The type record's name ("ParticleSpawner_Sphere").
  std::string GetName() const;

  // Script access to members by name (the spawner's type and its bases).  A
  // value the member cannot take is a Lua error naming the member.
  int GetProperty(lua_State* state, const char* name);
  void SetProperty(const char* name, lua_State* state);

  ParticleEmitter* m_Emitter = nullptr;
  float m_Elapsed = 0.0f;
  float m_CurrentDelay = 0.0f;
  float m_CurrentDuration = 0.0f;
  float m_SpawnAccumulator = 0.0f;
  int32_t m_State = kStart;
  Math::Vector2D m_Duration{0.0f, 0.0f};
  bool m_DurationRange = false;
  bool m_DurationRecalculate = false;
  Math::Vector2D m_Delay{0.0f, 0.0f};
  bool m_DelayRange = false;
  bool m_DelayOnlyFirstLoop = true;
  float m_EmitRate = 0.0f;
  Math::Vector2D m_Lifetime{0.0f, 1.0f};
  Math::Vector3D m_VelocityBegin{0.0f, 0.0f, 0.0f};
  Math::Vector3D m_VelocityEnd{0.0f, 0.0f, 0.0f};
  bool m_UseRandomVelocity = false;

protected:
  // The position of the emitter's system (the origin without one).
  Math::Point3D SystemPosition() const;
  // Hands one particle of the spawners' size and colour to the emitter.
  void Emit(const Math::Point3D& position, const Math::Vector3D& velocity, float life);

public:
  // The spawner's life, which the references scripts hold of it and its
  // members ask: it ends with its emitter, or when the emitter gets another.
  const Util::ObjectLife& GetObjectLife() const { return m_ObjectLife; }

private:
  Util::ObjectLife m_ObjectLife;
};

// The six half-axes along which the directions of the sphere and cube
// spawners may point, each allowed unless cleared.
struct ParticleHalfAxes
{
  // An axis with neither flag becomes 0; a component pointing along a
  // half-axis whose flag is clear is turned round.
  Math::Vector3D Filter(Math::Vector3D direction) const;

  bool m_Positive_X = true;
  bool m_Positive_Y = true;
  bool m_Positive_Z = true;
  bool m_Negative_X = true;
  bool m_Negative_Y = true;
  bool m_Negative_Z = true;
};
