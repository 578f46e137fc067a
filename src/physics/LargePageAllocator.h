#pragma once
#include <cstddef>
#include <new>

namespace Physics
{
// Takes memory of at least `bytes`, aligned to `alignment`, from the C heap;
// a block of a large page or more is aligned to large pages and offered to
// the system as one, so that a structure walked at random (the broad-phase
// tree's nodes) takes a few address translations rather than hundreds.
// Null when there is no memory.
void* TakeLargePageBlock(std::size_t bytes, std::size_t alignment);
void ReturnLargePageBlock(void* block);

// A standard allocator over those blocks.
template <class T>
struct LargePageAllocator
{
  using value_type = T;

  LargePageAllocator() noexcept = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U>&) noexcept
  {
  }

  T* allocate(std::size_t count)
  {
    if (count > static_cast<std::size_t>(-1) / sizeof(T))
      throw std::bad_alloc();
    void* memory = TakeLargePageBlock(count * sizeof(T), alignof(T));
    if (!memory)
      throw std::bad_alloc();
    return static_cast<T*>(memory);
  }

  void deallocate(T* memory, std::size_t) noexcept { ReturnLargePageBlock(memory); }

  template <class U>
  bool operator==(const LargePageAllocator<U>&) const noexcept
  {
    return true;
  }
  template <class U>
  bool operator!=(const LargePageAllocator<U>&) const noexcept
  {
    return false;
  }
};
}
