#pragma once
#include <cstddef>
#include <cstdlib>
#include <new>

namespace Engine
{
// A standard allocator that takes its memory from the C heap (malloc and
// free) instead of the program's memory manager, for bookkeeping that must
// not disturb or depend on the pools (the profiler's records).
template <class T>
struct CHeapAllocator
{
  using value_type = T;

  CHeapAllocator() noexcept = default;
  template <class U>
  CHeapAllocator(const CHeapAllocator<U>&) noexcept
  {
  }

  T* allocate(std::size_t count)
  {
    if (count > static_cast<std::size_t>(-1) / sizeof(T))
      throw std::bad_alloc();
    void* memory = std::malloc(count * sizeof(T));
    if (!memory)
      throw std::bad_alloc();
    return static_cast<T*>(memory);
  }

  void deallocate(T* memory, std::size_t) noexcept { std::free(memory); }

  template <class U>
  bool operator==(const CHeapAllocator<U>&) const noexcept
  {
    return true;
  }
  template <class U>
  bool operator!=(const CHeapAllocator<U>&) const noexcept
  {
    return false;
  }
};
}
