#pragma once
// Room prototypes that tests can tell apart by name.
#include <string>

class Room;

namespace TestSupport
{
// Gives the room as prototypes clones of the archetype "Crate" (loaded
// already) named "0" to "count - 1".
void UseNumberedCrates(Room& room, int count);
// The names of the room's prototypes, one after the other.
std::string PrototypeNames(const Room& room);
}
