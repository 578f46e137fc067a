/*
 * Fills a room with clones named by index and reads its prototype names back as one string, so
 * that three crates in order read "012".
 */
#include "support/RoomPrototypes.h"

#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "rooms/Room.h"

namespace TestSupport
{
void UseNumberedCrates(Room& room, int count)
{
  const GameObject* crate =
    Engine::ArchetypeManager::Get().GetArchetype(Engine::ArchetypeManager::Find("Crate"));
  ObjectData objects;
  for (int i = 0; i < count; ++i)
  {
    // release() gives up the clone's owning pointer, so nothing in this loop deletes the object
    // afterwards.
    objects.m_Objects.push_back(crate->Clone().release());
    objects.m_Objects.back()->SetName(std::to_string(i));
  }
  room.SetObjects(objects);
}

std::string PrototypeNames(const Room& room)
{
  std::string names;
  for (const GameObject* object : room.GetPrototypes())
    names += object->GetName();
  return names;
}
}
