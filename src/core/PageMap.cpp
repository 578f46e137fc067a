/*
 * Keeps address ranges in an append-only list and enters the granules they touch in an
 * open-addressed hash table, up to three candidate ranges a granule. Release stores publish
 * finished entries to readers that acquire them, while the relaxed loads and plain m_Granules need
 * one writer at a time. A range the table has no room for stays in the list, which FindInList
 * walks.
 */
#include "core/PageMap.h"

namespace Engine
{
int PageMap::Add(std::uintptr_t start, std::size_t bytes)
{
  const std::size_t index = m_Count.load(std::memory_order_relaxed);
  if (index == kCapacity)
  {
    m_Full.store(true, std::memory_order_release);
    m_AllEntered.store(false, std::memory_order_release);
    return kNone;
  }
  m_Starts[index] = start;
  m_Spans[index] = bytes;
  if (bytes != 0)
  {
    const std::uintptr_t first = start >> kGranuleShift;
    const std::uintptr_t last = (start + bytes - 1) >> kGranuleShift;
    const std::size_t granules = static_cast<std::size_t>(last - first) + 1;
    // Granules already entered count again here, so the check may refuse early, but never late.
    if (m_Granules + granules > kMaxGranules)
      m_AllEntered.store(false, std::memory_order_release);
    else
    {
      for (std::uintptr_t granule = first; granule <= last; ++granule)
        Enter(granule, index);
    }
  }
  m_Count.store(index + 1, std::memory_order_release);
  return static_cast<int>(index);
}

void PageMap::Enter(std::uintptr_t granule, std::size_t range)
{
  // One byte a candidate, plus one since 0 marks a free byte: ranges 0 and 4 give 0x0501; a fourth
  // range gives kCrowded.
  const std::uint32_t candidate = static_cast<std::uint32_t>(range + 1);
  for (std::size_t slot = SlotOf(granule);; slot = (slot + 1) % kSlotCount)
  {
    Slot& entry = m_Slots[slot];
    const std::uintptr_t key = entry.key.load(std::memory_order_relaxed);
    if (key == 0)
    {
      ++m_Granules;
      entry.candidates.store(candidate, std::memory_order_relaxed);
      // Stored after the candidates, so that whoever acquires the key finds them set.
      entry.key.store(granule + 1, std::memory_order_release);
      return;
    }
    if (key != granule + 1)
      continue;
    const std::uint32_t candidates = entry.candidates.load(std::memory_order_relaxed);
    if (candidates == kCrowded)
      return;
    int used = 0;
    while (used < 4 && ((candidates >> (8 * used)) & 0xFF) != 0)
      ++used;
    entry.candidates.store(used < 3 ? candidates | (candidate << (8 * used)) : kCrowded,
                           std::memory_order_release);
    return;
  }
}

int PageMap::FindInList(std::uintptr_t address) const
{
  const std::size_t count = m_Count.load(std::memory_order_acquire);
  for (std::size_t i = 0; i < count; ++i)
  {
    // Unsigned: an address below the start wraps to a huge value and fails too.
    if (address - m_Starts[i] < m_Spans[i])
      return static_cast<int>(i);
  }
  // Once a range was turned away, a miss proves nothing.
  return m_Full.load(std::memory_order_acquire) ? kUnknown : kNone;
}
}
