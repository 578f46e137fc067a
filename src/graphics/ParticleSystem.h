#pragma once
#include "math/Point3D.h"
#include "math/Quaternion.h"
#include "math/Vector3D.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Meta
{
class Data;
}

namespace Graphics
{
class GraphicsSpace;
class ParticleManager;
}

class ParticleSystem;

// One emitter of a particle system as read from its file: a name and the
// text of its body between "{" and "}".  The particle library derives the
// simulating emitters and installs a factory that makes them from the
// blocks (ParticleSystem::SetEmitterFactory); without one the blocks are
// kept as they were read.
class ParticleEmitter
{
public:
  ParticleEmitter() = default;
  ParticleEmitter(std::string name, std::string body)
    : m_Name(std::move(name)), m_Body(std::move(body))
  {
  }
  virtual ~ParticleEmitter() = default;
  virtual const Meta::Data* GetType() const;

  // A copy owned by another system.
  virtual std::unique_ptr<ParticleEmitter> Clone() const
  {
    return std::unique_ptr<ParticleEmitter>(new ParticleEmitter(*this));
  }
  // Prepares the emitter after loading or cloning (programs, buffers).
  virtual void Initialize() {}
  virtual void Update(float) {}
  virtual void Render() {}

  const std::string& GetName() const { return m_Name; }
  const std::string& GetBody() const { return m_Body; }
  ParticleSystem* GetSystem() const { return m_System; }
  void SetSystem(ParticleSystem* system) { m_System = system; }

protected:
  ParticleEmitter(const ParticleEmitter&) = default;
  ParticleEmitter& operator=(const ParticleEmitter&) = default;

private:
  std::string m_Name;
  std::string m_Body;
  ParticleSystem* m_System = nullptr;
};

// A particle effect: its file, its emitters in file order and its place in
// the world.  Archetypes are read from the particle folder by the particle
// manager; live systems are copies of them owned by a graphics space.
class ParticleSystem
{
public:
  // Makes an emitter from one block of a file (name, body, file, line of
  // the name); null skips the block.
  using EmitterFactory = std::function<std::unique_ptr<ParticleEmitter>(
    const std::string& name, const std::string& body, const std::string& path, int line)>;

  ParticleSystem() = default;
  ParticleSystem(const ParticleSystem&) = delete;
  ParticleSystem& operator=(const ParticleSystem&) = delete;
  // Leaves the manager's instance list.
  virtual ~ParticleSystem();
  virtual const Meta::Data* GetType() const;

  static void SetEmitterFactory(EmitterFactory factory);

  // Reads the file at the path into emitters: per emitter its name, "{",
  // the body, up to the matching "}" or the end of the file.  A name
  // without "{" is reported with the file and line, and reading stops.
  void Load();
  // A copy with the same path and archetype number and cloned emitters,
  // not an archetype; the caller gives it its instance number.
  std::unique_ptr<ParticleSystem> CreateInstance() const;
  // Replaces the emitters by clones of the other system's.
  void CopyEmitters(const ParticleSystem& other);
  void InitializeEmitters();
  void Update(float dt);
  // Marks the system and queues it for deletion by its graphics space.
  void ForceDestroy();

  const std::string& GetPath() const { return m_Path; }
  void SetPath(const std::string& path) { m_Path = path; }
  bool IsArchetype() const { return m_Archetype; }
  void SetArchetype(bool archetype) { m_Archetype = archetype; }
  uint32_t GetInstanceNumber() const { return m_InstanceNumber; }
  void SetInstanceNumber(uint32_t number) { m_InstanceNumber = number; }
  uint32_t GetArchetypeNumber() const { return m_ArchetypeNumber; }
  void SetArchetypeNumber(uint32_t number) { m_ArchetypeNumber = number; }
  Graphics::GraphicsSpace* GetGraphicsSpace() const { return m_Space; }
  void SetGraphicsSpace(Graphics::GraphicsSpace* space) { m_Space = space; }
  void SetManager(Graphics::ParticleManager* manager) { m_Manager = manager; }
  const std::vector<std::unique_ptr<ParticleEmitter>>& GetEmitters() const { return m_Emitters; }
  bool IsDestroyed() const { return m_Destroyed; }

  Math::Point3D m_Position;
  Math::Quaternion m_Rotation;
  Math::Vector3D m_Scale{1.0f, 1.0f, 1.0f};

private:
  void AddEmitter(std::unique_ptr<ParticleEmitter> emitter);

  std::string m_Path;
  bool m_Archetype = false;
  uint32_t m_InstanceNumber = 0;
  uint32_t m_ArchetypeNumber = 0;
  Graphics::GraphicsSpace* m_Space = nullptr;
  Graphics::ParticleManager* m_Manager = nullptr;
  std::vector<std::unique_ptr<ParticleEmitter>> m_Emitters;
  bool m_Destroyed = false;
};
