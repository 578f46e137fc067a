#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Engine
{
// Tells which of a set of address ranges (the memory manager's pages) holds
// an address, in a few steps and without a lock.
//
// Ranges never overlap, are added by one thread at a time (under the owner's
// lock) and never removed.  A lookup may run on any thread at any time: it
// reads only what was published before it, and an address handed out from a
// range was always published before anyone can look it up.
//
// Every range is kept in a list; most are also entered in a hash table of
// 1 MiB granules, each granule naming the (at most three) ranges that touch
// it.  A granule touched by more ranges, and every range once the table has no
// room for it, is found by walking the list.
class PageMap
{
public:
  // Ranges beyond this many are not held at all.
  static constexpr std::size_t kCapacity = 64;
  // Find's answers besides a range's index.
  static constexpr int kNone = -1;    // in no range
  static constexpr int kUnknown = -2; // in none of the ranges held; the map is full

  PageMap() = default;
  PageMap(const PageMap&) = delete;
  PageMap& operator=(const PageMap&) = delete;

  // Adds a range of `bytes` bytes from `start`; its index, or kNone when the
  // map is full.
  int Add(std::uintptr_t start, std::size_t bytes);
  int Find(std::uintptr_t address) const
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
        return FindInList(address);
      for (; candidates != 0; candidates >>= 8)
      {
        const std::size_t range = (candidates & 0xFF) - 1;
        if (address - m_Starts[range] < m_Spans[range])
          return static_cast<int>(range);
      }
      break;
    }
    // Not found in the table: in no range, unless some range could not be entered.
    if (m_AllEntered.load(std::memory_order_acquire))
      return kNone;
    return FindInList(address);
  }
  std::size_t Count() const { return m_Count.load(std::memory_order_acquire); }

private:
  static constexpr int kGranuleShift = 20;
  static constexpr std::size_t kSlotCount = 1024;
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
    return static_cast<std::size_t>((granule * 0x9E3779B97F4A7C15ull) >> 54) % kSlotCount;
  }
  int FindInList(std::uintptr_t address) const;
  void Enter(std::uintptr_t granule, std::size_t range);

  std::array<std::uintptr_t, kCapacity> m_Starts{};
  std::array<std::uintptr_t, kCapacity> m_Spans{};
  std::atomic<std::size_t> m_Count{0};
  std::array<Slot, kSlotCount> m_Slots{};
  std::size_t m_Granules = 0;
  std::atomic<bool> m_AllEntered{true};
  // Set when a range was refused because the list was full.
  std::atomic<bool> m_Full{false};
};
}
