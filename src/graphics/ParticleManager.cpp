#include "graphics/ParticleManager.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "engine/FileWatcher.h"
#include "graphics/ParticleSystem.h"

#include <algorithm>

namespace Graphics
{
ParticleManager::~ParticleManager()
{
  // Live systems belong to their spaces and may outlive the manager.
  for (ParticleSystem* instance : m_Instances)
    instance->SetManager(nullptr);
  if (FileWatcher::Exists())
    FileWatcher::Get().RemoveOwner(this);
}

std::string ParticleManager::Stem(const std::string& path)
{
  const size_t separator = path.find_last_of("/\\");
  const size_t begin = separator == std::string::npos ? 0 : separator + 1;
  const size_t dot = path.find_last_of('.');
  // A dot in a folder name ("../Data/") is no extension.
  if (dot == std::string::npos || dot < begin)
    return path.substr(begin);
  return path.substr(begin, dot - begin);
}

std::unique_ptr<ParticleSystem> ParticleManager::ReadArchetype(const std::string& path,
                                                               bool* whole) const
{
  auto system = std::make_unique<ParticleSystem>();
  system->SetArchetype(true);
  system->SetPath(path);
  const bool readWhole = system->Load();
  if (whole)
    *whole = readWhole;
  system->SetGraphicsSpace(nullptr);
  system->InitializeEmitters();
  return system;
}

void ParticleManager::LoadParticleSystems(const std::string& folderOverride)
{
  const std::string folder =
    folderOverride.empty() ? Util::File::GetDataDirectory() + "ParticleSystems/" : folderOverride;
  std::vector<std::string> names;
  Util::GetDataFiles(folder, names, false, "particle file");
  uint32_t archetypeNumber = 1;
  for (const std::string& name : names)
  {
    const std::string path = folder + name;
    std::unique_ptr<ParticleSystem> system = ReadArchetype(path);
    system->SetArchetypeNumber(archetypeNumber++);
    m_Archetypes[Stem(name)] = system.get();
    m_ByPath[path] = std::move(system);
    FileWatcher::Get().AddFile(
      path, false, [this](const std::string& changed) { ReloadParticleSystem(changed); }, this);
  }
}

std::unique_ptr<ParticleSystem> ParticleManager::CreateInstance(const std::string& name)
{
  ParticleSystem* archetype = FindArchetype(name);
  if (!archetype)
    return nullptr;
  std::unique_ptr<ParticleSystem> instance = archetype->CreateInstance();
  instance->SetInstanceNumber(m_InstanceCounter++);
  instance->SetManager(this);
  m_Instances.push_back(instance.get());
  return instance;
}

void ParticleManager::RemoveInstance(ParticleSystem* system)
{
  m_Instances.erase(std::remove(m_Instances.begin(), m_Instances.end(), system), m_Instances.end());
}

void ParticleManager::ReloadParticleSystem(const std::string& path)
{
  // The watch names the file itself, so two files of one stem and files
  // without an extension find the archetype they were read into.
  auto found = m_ByPath.find(path);
  if (found == m_ByPath.end())
    return;
  ParticleSystem* old = found->second.get();
  bool whole = false;
  std::unique_ptr<ParticleSystem> fresh = ReadArchetype(old->GetPath(), &whole);
  if (!whole)
  {
    // A file cut short (an editor still writing it) or one that cannot be
    // read leaves the archetype and its live copies as they were; the
    // complete write loads it again.
    EH_WARNING("The particle system " + Stem(path) +
               " keeps the version read before: its file was cut short or cannot be read: " + path);
    return;
  }
  fresh->SetInstanceNumber(m_InstanceCounter++);
  fresh->SetArchetypeNumber(old->GetArchetypeNumber());
  for (auto& entry : m_Archetypes)
    if (entry.second == old)
      entry.second = fresh.get();
  ParticleSystem* archetype = fresh.get();
  found->second = std::move(fresh);
  for (ParticleSystem* instance : m_Instances)
  {
    if (instance->GetArchetypeNumber() != archetype->GetArchetypeNumber())
      continue;
    instance->CopyEmitters(*archetype);
    instance->InitializeEmitters();
  }
}

ParticleSystem* ParticleManager::FindArchetype(const std::string& name) const
{
  auto found = m_Archetypes.find(name);
  return found == m_Archetypes.end() ? nullptr : found->second;
}
}
