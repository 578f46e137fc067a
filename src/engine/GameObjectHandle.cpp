#include "engine/GameObjectHandle.h"

#include "core/Immortal.h"
#include "engine/GameObject.h"

#include <vector>

namespace
{
// The slots of the living game objects.  A free slot keeps the generation
// the next object that takes it gets; freed slots are taken again first.
class ObjectTable
{
public:
  std::uint32_t Enter(GameObject* object, std::uint32_t& generation)
  {
    std::uint32_t slot;
    if (!m_Free.empty())
    {
      slot = m_Free.back();
      m_Free.pop_back();
    }
    else
    {
      slot = static_cast<std::uint32_t>(m_Slots.size());
      m_Slots.push_back({nullptr, 1});
    }
    m_Slots[slot].object = object;
    generation = m_Slots[slot].generation;
    return slot;
  }

  void Leave(std::uint32_t slot, std::uint32_t generation)
  {
    if (!Holds(slot, generation))
      return;
    Slot& entry = m_Slots[slot];
    entry.object = nullptr;
    // Generation 0 is the empty handle's: a slot that wraps around skips it.
    if (++entry.generation == 0)
      entry.generation = 1;
    m_Free.push_back(slot);
  }

  GameObject* Find(std::uint32_t slot, std::uint32_t generation) const
  {
    return Holds(slot, generation) ? m_Slots[slot].object : nullptr;
  }

private:
  struct Slot
  {
    GameObject* object;
    std::uint32_t generation;
  };

  bool Holds(std::uint32_t slot, std::uint32_t generation) const
  {
    return generation != 0 && slot < m_Slots.size() && m_Slots[slot].generation == generation &&
           m_Slots[slot].object != nullptr;
  }

  std::vector<Slot> m_Slots;
  std::vector<std::uint32_t> m_Free;
};

// Game objects in static storage may end after every other static object.
ObjectTable& Table()
{
  static Meta::Immortal<ObjectTable> table;
  return table.Get();
}
}

GameObjectHandle::GameObjectHandle(const GameObject* object)
  : GameObjectHandle(object ? object->GetHandle() : GameObjectHandle())
{
}

GameObject* GameObjectHandle::Get() const
{
  return Table().Find(m_Slot, m_Generation);
}

GameObjectHandle GameObjectHandle::Enter(GameObject* object)
{
  std::uint32_t generation = 0;
  const std::uint32_t slot = Table().Enter(object, generation);
  return GameObjectHandle(slot, generation);
}

void GameObjectHandle::Leave(GameObjectHandle handle)
{
  Table().Leave(handle.m_Slot, handle.m_Generation);
}
