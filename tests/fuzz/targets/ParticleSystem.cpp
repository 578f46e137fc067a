// Particle-system files: emitters by name, each with its capacity, spawner
// class and block and attribute blocks, as the particle manager reads them
// into archetypes and copies them into instances.
#include "fuzz/FuzzTarget.h"

#include "graphics/ParticleSystem.h"
#include "particles/GpuParticleEmitter.h"
#include "particles/ParticleAttribute.h"
#include "particles/ParticleSpawner.h"

EH_FUZZ_TARGET(particle_system)
{
  Fuzz::Setup();
  static const std::string path = Fuzz::ScratchPath("Data/ParticleSystems/Fuzzed.txt");
  Fuzz::WriteBytes(path, data, size);
  // The factory goes in before Load, because the casts in the loop below take each emitter for a
  // GpuParticleEmitter.
  GpuParticleEmitter::InstallFactory();
  ParticleSystem system;
  system.SetArchetype(true);
  system.SetPath(path);
  system.Load();
  for (const auto& emitter : system.Emitters())
    FUZZ_CHECK(emitter->GetSystem() == &system, "an emitter names another system");
  const std::unique_ptr<ParticleSystem> copy = system.CreateInstance();
  // The loop runs to the copy's count but indexes both lists, so equal counts are settled first.
  FUZZ_CHECK(copy->Emitters().size() == system.Emitters().size(), "a copy lost emitters");
  for (size_t i = 0; i < copy->Emitters().size(); ++i)
  {
    const auto& original = static_cast<const GpuParticleEmitter&>(*system.Emitters()[i]);
    const auto& clone = static_cast<const GpuParticleEmitter&>(*copy->Emitters()[i]);
    // A back pointer copied over unchanged would still name the archetype's system, so it is
    // compared with the copy itself.
    FUZZ_CHECK(clone.GetSystem() == copy.get(), "a cloned emitter names the archetype");
    FUZZ_CHECK(clone.m_Name == original.m_Name && clone.m_MaxParticles == original.m_MaxParticles,
               "a clone changed its name or capacity");
    // Only the number of attributes is compared, not their values.
    FUZZ_CHECK(clone.m_Attributes.size() == original.m_Attributes.size(),
               "a clone lost attributes");
    // An emitter without a spawner passes whatever its clone holds. Otherwise the clone needs a
    // spawner of the same type that points back to the clone, and the null test comes first
    // because the later terms dereference it.
    FUZZ_CHECK(!original.m_Spawner || (clone.m_Spawner && clone.m_Spawner->m_Emitter == &clone &&
                                       clone.m_Spawner->GetType() == original.m_Spawner->GetType()),
               "a clone's spawner differs or names another emitter");
  }
}
