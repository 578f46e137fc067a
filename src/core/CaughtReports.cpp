/*
 * Keeps error texts per thread in nested scopes, chained from a thread-local head through m_Outer.
 * Scopes must end in the reverse order of their making, as the destructor just puts the outer one
 * back. Said teaches the whole chain a wording, while Keep and SaidOf apply what one scope has
 * learnt.
 */
#include "core/CaughtReports.h"

#include <initializer_list>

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

void CaughtReports::Keep(const std::string& text)
{
  for (auto said = m_Said.begin(); said != m_Said.end(); ++said)
    if (said->first == text)
    {
      m_Texts.push_back(std::move(said->second));
      // A wording serves one report; the same text kept again needs a new Said.
      m_Said.erase(said);
      return;
    }
  m_Texts.push_back(text);
}

void CaughtReports::KeepBeside(const std::string& text)
{
  m_Beside.push_back(text);
}

void CaughtReports::Said(const std::string& logged, std::string said)
{
  for (CaughtReports* caught = OnThisThread(); caught; caught = caught->m_Outer)
    caught->m_Said.emplace_back(logged, said);
}

std::string CaughtReports::SaidOf(std::string text)
{
  const CaughtReports* caught = OnThisThread();
  if (!caught)
    return text;
  for (const auto& [logged, said] : caught->m_Said)
  {
    if (logged.empty())
      continue;
    // The search goes on behind the inserted wording; one that contains the logged text would
    // otherwise be replaced forever.
    for (std::size_t at = text.find(logged); at != std::string::npos;
         at = text.find(logged, at + said.size()))
      text.replace(at, logged.size(), said);
  }
  return text;
}

std::string CaughtReports::Text() const
{
  std::string text;
  for (const std::vector<std::string>* texts : {&m_Texts, &m_Beside})
    for (const std::string& report : *texts)
      text += (text.empty() ? "" : "\n") + report;
  return text;
}
