// The archetype loader on one archetype file: component blocks of every
// registered component type, removal blocks, comments and stray words.
#include "fuzz/FuzzTarget.h"

#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"

EH_FUZZ_TARGET(archetype)
{
  Fuzz::Setup();
  static const std::string path = Fuzz::ScratchPath("Data/Archetypes/Fuzzed.txt");
  Fuzz::WriteBytes(path, data, size);
  Engine::ArchetypeManager manager;
  const std::unique_ptr<GameObject> archetype = manager.LoadArchetype(path);
  FUZZ_CHECK(archetype != nullptr, "the archetype file could not be opened");
  // A file that did not read to its end is never written back.
  if (!manager.SaveArchetype("Fuzzed"))
    FUZZ_CHECK(Fuzz::ReadBytes(path) == std::string(reinterpret_cast<const char*>(data), size),
               "a refused save changed the file");
}
