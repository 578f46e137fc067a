#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Engine
{
// Tells which of a set of address ranges (the memory manager's pages) holds
// an address, in a few steps and without a lock, and hands back the record
// the owner keeps with that range.
//
// Ranges never overlap, are added by one thread at a time (under the owner's
// lock) and never removed.  A lookup may run on any thread at any time: it
// reads only what was published before it, and an address handed out from a
// range was always published before anyone can look it up.
//
// Every range is kept in a list; most are also entered in a hash table of
// 128 KiB granules, each granule naming the (at most three) ranges that touch
// it.  A granule touched by more ranges, and every range once the table has no
// room for it, is found by walking the list.  A range's start, length and
// record share one entry, so that a lookup reads one table slot and one entry.
// Granules are small against pages of megabytes, so that nearly every granule
// touches one range and a lookup tries one candidate (the candidates of a
// shared granule cost a mispredicted branch each); the table holds 256 MiB of
// pages.
template <typename Record>
class PageMap
{
public:
  // Ranges beyond this many are not held at all.
  static constexpr std::size_t kCapacity = 64;

  struct Range
  {
    std::uintptr_t start = 0;
    std::uintptr_t bytes = 0;
    Record record{};
  };

  PageMap() = default;
  PageMap(const PageMap&) = delete;
  PageMap& operator=(const PageMap&) = delete;

  // Adds a range of `bytes` bytes from `start` with its record; false when
  // the map is full and the range is not held.
  bool Add(std::uintptr_t start, std::size_t bytes, const Record& record)
  {
    const std::size_t index = m_Count.load(std::memory_order_relaxed);
    if (index == kCapacity)
    {
      m_Full.store(true, std::memory_order_release);
      m_AllEntered.store(false, std::memory_order_release);
      return false;
    }
    m_Ranges[index] = Range{start, bytes, record};
    if (bytes != 0)
    {
      const std::uintptr_t first = start >> kGranuleShift;
      const std::uintptr_t last = (start + bytes - 1) >> kGranuleShift;
      const std::size_t granules = static_cast<std::size_t>(last - first) + 1;
      if (m_Granules + granules > kMaxGranules)
        m_AllEntered.store(false, std::memory_order_release);
      else
      {
        for (std::uintptr_t granule = first; granule <= last; ++granule)
          Enter(granule, index);
      }
    }
    m_Count.store(index + 1, std::memory_order_release);
    return true;
  }

  // The range holding `address`, or null.  `complete` is set to false when
  // the address may lie in a range the full map could not hold.
  const Range* Find(std::uintptr_t address, bool& complete) const
  {
    const std::uintptr_t granule = address >> kGranuleShift;
    for (std::size_t slot = SlotOf(granule);; slot = (slot + 1) % kSlotCount)
    {
      const std::uintptr_t key = m_Slots[slot].key.load(std::memory_order_acquire);
      if (key == 0)
        break;
      if (key != granule + 1)
        continue;
      std::uint32_t candidates = m_Slots[slot].candidates.load(std::memory_order_acquire);
      if (candidates == kCrowded)
        return FindInList(address, complete);
      for (; candidates != 0; candidates >>= 8)
      {
        const Range& range = m_Ranges[(candidates & 0xFF) - 1];
        if (address - range.start < range.bytes)
          return &range;
      }
      break;
    }
    // Not found in the table: in no range, unless some range could not be entered.
    if (m_AllEntered.load(std::memory_order_acquire))
      return nullptr;
    return FindInList(address, complete);
  }

  std::size_t Count() const { return m_Count.load(std::memory_order_acquire); }

private:
  static constexpr int kGranuleShift = 17;
  static constexpr int kSlotBits = 12;
  static constexpr std::size_t kSlotCount = std::size_t(1) << kSlotBits;
  // The table is kept at most half full, so that a search ends soon.
  static constexpr std::size_t kMaxGranules = kSlotCount / 2;
  static constexpr std::uint32_t kCrowded = 0xFFFFFFFFu;

  struct Slot
  {
    std::atomic<std::uintptr_t> key{0}; // granule + 1; 0 for a free slot
    // Up to three range indices + 1, one per byte from the lowest; kCrowded
    // when more ranges touch the granule.
    std::atomic<std::uint32_t> candidates{0};
  };

  static std::size_t SlotOf(std::uintptr_t granule)
  {
    return static_cast<std::size_t>((granule * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
  }

  const Range* FindInList(std::uintptr_t address, bool& complete) const
  {
    const std::size_t count = m_Count.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < count; ++i)
    {
      if (address - m_Ranges[i].start < m_Ranges[i].bytes)
        return &m_Ranges[i];
    }
    complete = !m_Full.load(std::memory_order_acquire);
    return nullptr;
  }

  void Enter(std::uintptr_t granule, std::size_t range)
  {
    const std::uint32_t candidate = static_cast<std::uint32_t>(range + 1);
    for (std::size_t slot = SlotOf(granule);; slot = (slot + 1) % kSlotCount)
    {
      Slot& entry = m_Slots[slot];
      const std::uintptr_t key = entry.key.load(std::memory_order_relaxed);
      if (key == 0)
      {
        ++m_Granules;
        entry.candidates.store(candidate, std::memory_order_relaxed);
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

  std::array<Range, kCapacity> m_Ranges{};
  std::atomic<std::size_t> m_Count{0};
  std::array<Slot, kSlotCount> m_Slots{};
  std::size_t m_Granules = 0;
  std::atomic<bool> m_AllEntered{true};
  // Set when a range was refused because the list was full.
  std::atomic<bool> m_Full{false};
};
}
