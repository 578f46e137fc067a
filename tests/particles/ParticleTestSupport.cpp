/*
 * Turns a text into a loaded particle system by way of a file in the scratch folder.
 */
#include "ParticleTestSupport.h"

namespace ParticleTest
{
std::unique_ptr<ParticleSystem> ScratchFolder::Read(const std::string& text) const
{
  Write("System.txt", text);
  auto system = std::make_unique<ParticleSystem>();
  system->SetArchetype(true);
  system->SetPath(Folder() + "System.txt");
  system->Load();
  return system;
}
}
