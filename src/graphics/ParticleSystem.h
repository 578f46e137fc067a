#pragma once
#include "core/ObjectLife.h"
#include "math/Color.h"
#include "math/Point2D.h"
#include "math/Point3D.h"
#include "math/Quaternion.h"
#include "math/Vector3D.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct lua_State;

namespace Meta
{
class Data;
}

namespace Util
{
class Serializer;
}

namespace Graphics
{
class GraphicsSpace;
class ParticleManager;
}

class ParticleSystem;
class ParticleSpawner;

// Position, rotation and scale of a particle system.  The simulation uses
// only the position; the rest is carried for scripts.
class ParticleTransform
{
public:
  virtual ~ParticleTransform() = default;
  virtual const Meta::Data* GetType() const;

  Math::Point3D m_Position;
  Math::Quaternion m_Rotation;
  Math::Vector3D m_Scale{1.0f, 1.0f, 1.0f};
};

// One emitter of a particle system: its name and capacity from the file, its
// life (spawning done, finished) and its statistics.  The particle library
// derives the simulating emitter (spawner, attributes, GPU buffers) and
// installs a factory that makes it (ParticleSystem::SetEmitterFactory);
// without one, emitters only skip their body in the file and never spawn.
class ParticleEmitter
{
public:
  ParticleEmitter() = default;
  virtual ~ParticleEmitter() = default;
  ParticleEmitter(const ParticleEmitter&) = delete;
  ParticleEmitter& operator=(const ParticleEmitter&) = delete;
  virtual const Meta::Data* GetType() const;

  // Reads the emitter's body from just after its "{" up to and including
  // its closing "}".  The base skips the body's words and blocks.
  virtual void Load(Util::Serializer& serializer);
  // A copy for an instance: name, capacity and the derived parts; not an
  // archetype, no statistics.
  virtual std::unique_ptr<ParticleEmitter> Clone() const;
  // Prepares the emitter after loading or cloning (programs, buffers).
  virtual void Initialize() {}
  virtual void Update(float dt);
  virtual void Render() {}
  // Hands one particle to the emitter; the base drops it.
  virtual void SpawnParticle(const Math::Point3D& position, const Math::Vector3D& velocity,
                             const Math::Point2D& size, const Math::Color& color, float life);
  // The emitter's spawner (registered as "Spawner"); null in the base.
  virtual ParticleSpawner* GetSpawner() const { return nullptr; }
  // Ends spawning for good (ParticleSystem::Destroy): the spawner finishes
  // and the emitter counts as done spawning.
  virtual void StopSpawning() { m_SpawningDone = true; }

  const std::string& GetName() const { return m_Name; }
  ParticleSystem* GetSystem() const { return m_System; }
  void SetSystem(ParticleSystem* system) { m_System = system; }

  ParticleTransform m_Transform;
  Math::Point3D m_PrevPosition;
  ParticleSystem* m_System = nullptr;
  bool m_IsArchetype = false;
  uint32_t m_BufferIndex = 0;
  float m_EmitterTime = 0.0f;
  std::string m_EmitShaderName;
  std::string m_Name = "Emitter";
  bool m_Finished = false;
  bool m_SpawningDone = false;
  float m_LifeLeft = 0.0f;
  bool m_FirstUpdate = true;
  uint32_t m_MaxParticles = 2000;
  uint32_t m_StatMaxParticles = 0;
  uint32_t m_StatCurrentParticles = 0;
  bool m_EnableStatTracking = false;

protected:
  // Copies what every clone shares (name and capacity) into `copy`.
  void CopyBaseTo(ParticleEmitter& copy) const;
  // The life step of every update: the longest remaining life falls by dt,
  // and an emitter done spawning whose particles are all gone is finished.
  void AgeLife(float dt);

public:
  // The emitter's life, which the references scripts hold of it and its
  // members ask: it ends with its system, or when the system copies other
  // emitters.
  const Util::ObjectLife& GetObjectLife() const { return m_ObjectLife; }

private:
  Util::ObjectLife m_ObjectLife;
};

// A particle effect: its file, its emitters in file order and its place in
// the world.  Archetypes are read from the particle folder by the particle
// manager; live systems are copies of them owned by a graphics space, which
// updates them once a frame and deletes them once they are dead.
class ParticleSystem
{
public:
  // Makes a new, empty emitter for the reader; null means the base emitter.
  using EmitterFactory = std::function<std::unique_ptr<ParticleEmitter>()>;

  ParticleSystem() = default;
  ParticleSystem(const ParticleSystem&) = delete;
  ParticleSystem& operator=(const ParticleSystem&) = delete;
  // Leaves the manager's instance list.
  virtual ~ParticleSystem();
  virtual const Meta::Data* GetType() const;

  static void SetEmitterFactory(EmitterFactory factory);

  // Reads the file at the path: emitters one after the other, each a name
  // word, everything up to a word holding "{", then the emitter's body (its
  // Load), until the end of the file or a "}" where a name would stand.
  // False (with an error naming the file and the line where the open block
  // began) when the file ends inside a block: it was cut short, and the
  // emitters hold only what came before the cut.  False too (with an error
  // naming the file and the system's reason) when the file cannot be read:
  // there are no emitters then.
  bool Load();
  // A copy with the same path and archetype number and cloned emitters,
  // not an archetype; the caller gives it its instance number.
  std::unique_ptr<ParticleSystem> CreateInstance() const;
  // Replaces the emitters by clones of the other system's.
  void CopyEmitters(const ParticleSystem& other);
  void InitializeEmitters();
  // Updates every emitter; once all have finished (or there are none) the
  // system is dead and queued for deletion by its graphics space.
  void Update(float dt);
  // Stops every spawner; the system dies once its particles have.
  void Destroy();
  // Marks the system dead and queues it for deletion by its graphics space.
  void ForceDestroy();

  // The emitters, for scripts.
  std::vector<ParticleEmitter*> GetEmitters() const;
  const std::vector<std::unique_ptr<ParticleEmitter>>& Emitters() const { return m_Emitters; }
  // Script reads of unregistered names: the first emitter of that name.
  int GetProperty(lua_State* state, const char* name);
  // Script writes of unregistered names are refused with a Lua error naming
  // the name.
  void SetProperty(const char* name, lua_State* state);

  const std::string& GetPath() const { return m_FileName; }
  void SetPath(const std::string& path) { m_FileName = path; }
  bool IsArchetype() const { return m_IsArchetype; }
  void SetArchetype(bool archetype) { m_IsArchetype = archetype; }
  uint32_t GetInstanceNumber() const { return m_InstanceId; }
  void SetInstanceNumber(uint32_t number) { m_InstanceId = number; }
  uint32_t GetArchetypeNumber() const { return m_ArchetypeId; }
  void SetArchetypeNumber(uint32_t number) { m_ArchetypeId = number; }
  Graphics::GraphicsSpace* GetGraphicsSpace() const { return m_Space; }
  void SetGraphicsSpace(Graphics::GraphicsSpace* space) { m_Space = space; }
  void SetManager(Graphics::ParticleManager* manager) { m_Manager = manager; }
  bool IsDestroyed() const { return m_Dead; }

  ParticleTransform m_Transform;

  // The system's life, which the references scripts hold of it and its
  // transform ask: it ends when its graphics space deletes it once it is
  // dead.
  const Util::ObjectLife& GetObjectLife() const { return m_ObjectLife; }

private:
  void AddEmitter(std::unique_ptr<ParticleEmitter> emitter);
  void QueueForDeletion();

  Util::ObjectLife m_ObjectLife;

  std::vector<std::unique_ptr<ParticleEmitter>> m_Emitters;
  std::string m_FileName;
  bool m_IsArchetype = false;
  uint32_t m_InstanceId = 0;
  uint32_t m_ArchetypeId = 0;
  Graphics::GraphicsSpace* m_Space = nullptr;
  Graphics::ParticleManager* m_Manager = nullptr;
  bool m_Dead = false;
};
