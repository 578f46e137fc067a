// The global allocation operators of the program.  Every form goes to the
// global memory manager, except over-aligned requests (more than the pools'
// 16 bytes), which go to aligned_alloc and come back through free().
//
// With EMBERHOLLOW_SYSTEM_MALLOC (sanitizer builds) the runtime's own
// operators stay in place: they pass straight to malloc and free, and a
// sanitizer can check every allocation.
#include "core/MemoryManager.h"

#if !defined(EMBERHOLLOW_SYSTEM_MALLOC)

#include <cstdlib>
#include <new>

namespace
{
using Engine::MemoryManager;

void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept
{
  if (alignment <= MemoryManager::kPayloadAlignment)
    return MemoryManager::GlobalAllocate(size);
  const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
  return std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
}

// operator new's contract: on failure call the new-handler and try again, or
// throw std::bad_alloc when there is none.
void* AllocateOrThrow(std::size_t size, std::size_t alignment)
{
  for (;;)
  {
    if (void* payload = AllocateOrNull(size, alignment))
      return payload;
    const std::new_handler handler = std::get_new_handler();
    if (!handler)
      throw std::bad_alloc();
    handler();
  }
}

void* AllocateNoThrow(std::size_t size, std::size_t alignment) noexcept
{
  try
  {
    return AllocateOrThrow(size, alignment);
  }
  catch (...)
  {
    return nullptr;
  }
}

constexpr std::size_t kDefaultAlignment = MemoryManager::kPayloadAlignment;
}

void* operator new(std::size_t size)
{
  return AllocateOrThrow(size, kDefaultAlignment);
}
void* operator new[](std::size_t size)
{
  return AllocateOrThrow(size, kDefaultAlignment);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  return AllocateNoThrow(size, kDefaultAlignment);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
  return AllocateNoThrow(size, kDefaultAlignment);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
  return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
  return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
  return AllocateNoThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
  return AllocateNoThrow(size, static_cast<std::size_t>(alignment));
}

// Every release goes to the manager: it frees what it did not hand out itself
// (large and over-aligned blocks) with free().
// clang-format off
void operator delete(void* payload) noexcept { MemoryManager::GlobalRelease(payload); }
void operator delete[](void* payload) noexcept { MemoryManager::GlobalRelease(payload); }
void operator delete(void* payload, std::size_t) noexcept { MemoryManager::GlobalRelease(payload); }
void operator delete[](void* payload, std::size_t) noexcept { MemoryManager::GlobalRelease(payload); }
// clang-format on
void operator delete(void* payload, const std::nothrow_t&) noexcept
{
  MemoryManager::GlobalRelease(payload);
}
void operator delete[](void* payload, const std::nothrow_t&) noexcept
{
  MemoryManager::GlobalRelease(payload);
}
void operator delete(void* payload, std::align_val_t) noexcept
{
  MemoryManager::GlobalRelease(payload);
}
void operator delete[](void* payload, std::align_val_t) noexcept
{
  MemoryManager::GlobalRelease(payload);
}
void operator delete(void* payload, std::size_t, std::align_val_t) noexcept
{
  MemoryManager::GlobalRelease(payload);
}
void operator delete[](void* payload, std::size_t, std::align_val_t) noexcept
{
  MemoryManager::GlobalRelease(payload);
}
void operator delete(void* payload, std::align_val_t, const std::nothrow_t&) noexcept
{
  MemoryManager::GlobalRelease(payload);
}
void operator delete[](void* payload, std::align_val_t, const std::nothrow_t&) noexcept
{
  MemoryManager::GlobalRelease(payload);
}

#endif
