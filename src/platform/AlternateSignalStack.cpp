#include "platform/AlternateSignalStack.h"

#include <sys/mman.h>
#include <unistd.h>

namespace Platform
{
AlternateSignalStack::AlternateSignalStack()
{
  // One guard page below the stack turns an overflow of the handler itself
  // into a fault instead of silent corruption.
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  m_MappingSize = kSize + page;
  void* mapping = mmap(nullptr, m_MappingSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED)
    return;
  m_Mapping = mapping;
  mprotect(m_Mapping, page, PROT_NONE);

  stack_t stack{};
  stack.ss_sp = static_cast<char*>(m_Mapping) + page;
  stack.ss_size = kSize;
  stack.ss_flags = 0;
  m_Active = sigaltstack(&stack, &m_Previous) == 0;
}

AlternateSignalStack::~AlternateSignalStack()
{
  if (!m_Mapping)
    return;
  if (m_Active)
  {
    // Only the owning thread may take the stack back; on any other thread
    // (say, exit() called elsewhere) the memory stays mapped for its owner.
    stack_t current{};
    sigaltstack(nullptr, &current);
    const char* base = static_cast<const char*>(m_Mapping);
    const char* top = base + m_MappingSize;
    const char* used = static_cast<const char*>(current.ss_sp);
    if (used < base || used >= top || (current.ss_flags & SS_ONSTACK))
      return;
    stack_t restored = m_Previous;
    restored.ss_flags &= ~SS_ONSTACK;
    if (restored.ss_sp == nullptr)
      restored.ss_flags = SS_DISABLE;
    sigaltstack(&restored, nullptr);
  }
  munmap(m_Mapping, m_MappingSize);
}
}
