#include "core/CaughtReports.h"

namespace
{
thread_local CaughtReports* t_Innermost = nullptr;
}

CaughtReports::CaughtReports() : m_Outer(t_Innermost)
{
  t_Innermost = this;
}

CaughtReports::~CaughtReports()
{
  t_Innermost = m_Outer;
}

CaughtReports* CaughtReports::OnThisThread()
{
  return t_Innermost;
}

std::string CaughtReports::Text() const
{
  std::string text;
  for (const std::string& report : m_Texts)
    text += (text.empty() ? "" : "\n") + report;
  return text;
}
