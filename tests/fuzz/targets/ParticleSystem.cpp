// Particle-system files: emitters by name and brace-delimited body, as the
// particle manager reads them into archetypes and copies them into instances.
#include "fuzz/FuzzTarget.h"

#include "graphics/ParticleSystem.h"

EH_FUZZ_TARGET(particle_system)
{
  Fuzz::Setup();
  static const std::string path = Fuzz::ScratchPath("Data/ParticleSystems/Fuzzed.txt");
  Fuzz::WriteBytes(path, data, size);
  ParticleSystem system;
  system.SetArchetype(true);
  system.SetPath(path);
  system.Load();
  for (const auto& emitter : system.GetEmitters())
    FUZZ_CHECK(emitter->GetSystem() == &system, "an emitter names another system");
  const std::unique_ptr<ParticleSystem> copy = system.CreateInstance();
  FUZZ_CHECK(copy->GetEmitters().size() == system.GetEmitters().size(), "a copy lost emitters");
  for (size_t i = 0; i < copy->GetEmitters().size(); ++i)
  {
    FUZZ_CHECK(copy->GetEmitters()[i]->GetSystem() == copy.get(),
               "a cloned emitter names the archetype");
    FUZZ_CHECK(copy->GetEmitters()[i]->GetBody() == system.GetEmitters()[i]->GetBody(),
               "a clone changed its body");
  }
}
