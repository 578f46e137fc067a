// "Biomes.txt": the biome table of the room manager.
#include "fuzz/FuzzTarget.h"

#include "rooms/RoomManager.h"

EH_FUZZ_TARGET(biomes)
{
  Fuzz::Setup();
  static const std::string path = Fuzz::ScratchPath("Data/Biomes.txt");
  Fuzz::WriteBytes(path, data, size);
  RoomManager::Get().LoadBiomes(path);
}
