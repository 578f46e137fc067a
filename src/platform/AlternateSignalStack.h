#pragma once
#include <csignal>
#include <cstddef>

namespace Platform
{
// A stack of its own on which the calling thread runs its signal handlers, so
// that a handler still runs after the thread's own stack has overflowed.
// Create and destroy it on the same thread.
class AlternateSignalStack
{
public:
  static constexpr std::size_t kSize = 256 * 1024;

  AlternateSignalStack();
  ~AlternateSignalStack();

  AlternateSignalStack(const AlternateSignalStack&) = delete;
  AlternateSignalStack& operator=(const AlternateSignalStack&) = delete;

  bool IsActive() const { return m_Active; }

private:
  void* m_Mapping = nullptr;
  std::size_t m_MappingSize = 0;
  stack_t m_Previous{};
  bool m_Active = false;
};
}
