/*
 * Keeps each thread's scopes as a stack linked through m_Outer, so they must end innermost first.
 */
#include "core/PasteRead.h"

namespace Util
{
namespace
{
thread_local PasteRead* t_Innermost = nullptr;
}

PasteRead::PasteRead(std::size_t mostBytes) : m_Outer(t_Innermost), m_MostBytes(mostBytes)
{
  t_Innermost = this;
}

PasteRead::~PasteRead()
{
  t_Innermost = m_Outer;
}

PasteRead* PasteRead::OnThisThread()
{
  return t_Innermost;
}
}
