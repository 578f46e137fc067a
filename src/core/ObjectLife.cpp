#include "core/ObjectLife.h"

#include "core/Immortal.h"

#include <vector>

namespace Util
{
namespace
{
// The slots of the table of lives.  A slot holds the generation of the life
// that has it, or, while it is free, the generation the next life that takes
// it gets; freed slots are taken again first, so the table stays as large as
// the most objects that lived at once.
class LifeTable
{
public:
  // A free slot for a new life.
  std::uint32_t Take()
  {
    if (m_Free.empty())
    {
      m_Generations.push_back(1);
      return static_cast<std::uint32_t>(m_Generations.size() - 1);
    }
    const std::uint32_t slot = m_Free.back();
    m_Free.pop_back();
    return slot;
  }

  std::uint32_t Generation(std::uint32_t slot) const { return m_Generations[slot]; }

  // Ends the life: the slot is free again, with the next generation.
  void End(std::uint32_t slot, std::uint32_t generation)
  {
    if (!Holds(slot, generation))
      return;
    std::uint32_t& next = m_Generations[slot];
    // Generation 0 is the empty handle's: a slot that wraps around skips it.
    if (++next == 0)
      next = 1;
    m_Free.push_back(slot);
  }

  bool Holds(std::uint32_t slot, std::uint32_t generation) const
  {
    return slot < m_Generations.size() && m_Generations[slot] == generation;
  }

private:
  std::vector<std::uint32_t> m_Generations;
  std::vector<std::uint32_t> m_Free;
};

// Objects in static storage may end after every other static object.
LifeTable& Table()
{
  static Meta::Immortal<LifeTable> table;
  return table.Get();
}
}

bool LifeHandle::IsAlive() const
{
  return m_Generation != 0 && Table().Holds(m_Slot, m_Generation);
}

ObjectLife::ObjectLife()
{
  LifeTable& table = Table();
  m_Handle.m_Slot = table.Take();
  m_Handle.m_Generation = table.Generation(m_Handle.m_Slot);
}

ObjectLife::~ObjectLife()
{
  Table().End(m_Handle.m_Slot, m_Handle.m_Generation);
}
}
