#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ParticleSystem;

namespace Graphics
{
// Reads every file of the particle folder once into an archetype particle
// system, kept by the file's stem (case-sensitive), makes live copies of
// them by name, and watches the files: a changed file rebuilds its
// archetype and hands the new emitters to every live copy of it.
class ParticleManager
{
public:
  ParticleManager() = default;
  ~ParticleManager();
  ParticleManager(const ParticleManager&) = delete;
  ParticleManager& operator=(const ParticleManager&) = delete;

  // The text between the last separator before the last "." and that "."
  // (the whole name when there is neither).
  static std::string Stem(const std::string& path);

  // Loads the files of the folder (default: the data folder's
  // "ParticleSystems/"), in name order, and watches each one.
  void LoadParticleSystems(const std::string& folder = std::string());
  // A live copy of the archetype of that exact name, with the next instance
  // number; null for an unknown name.  The caller owns it.
  std::unique_ptr<ParticleSystem> CreateInstance(const std::string& name);
  void RemoveInstance(ParticleSystem* system);
  // The watch callback: rebuilds the archetype read from the path and
  // refreshes its live copies.  A path no archetype was read from is ignored;
  // a file cut short (ending inside a block) or one that cannot be read
  // leaves the archetype and its copies as they were.
  void ReloadParticleSystem(const std::string& path);

  ParticleSystem* FindArchetype(const std::string& name) const;
  const std::vector<ParticleSystem*>& GetInstances() const { return m_Instances; }
  uint32_t GetInstanceCounter() const { return m_InstanceCounter; }

private:
  // An archetype read from the file; `whole`, when given, tells whether the
  // file was read whole (not cut short inside a block).
  std::unique_ptr<ParticleSystem> ReadArchetype(const std::string& path,
                                                bool* whole = nullptr) const;

  std::map<std::string, ParticleSystem*> m_Archetypes;
  // Every archetype by the path it was read from (its watch's key); owns them.
  std::map<std::string, std::unique_ptr<ParticleSystem>> m_ByPath;
  std::vector<ParticleSystem*> m_Instances;
  uint32_t m_InstanceCounter = 1;
};
}
