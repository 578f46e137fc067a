// Room files: the room block with its grids, objects and component changes.
#include "fuzz/FuzzTarget.h"

#include "rooms/Room.h"

EH_FUZZ_TARGET(room)
{
  Fuzz::Setup();
  static const std::string path = Fuzz::ScratchPath("Data/Rooms/Fuzzed.txt");
  Fuzz::WriteBytes(path, data, size);
  Room room;
  room.LoadFromFile(path);
}
