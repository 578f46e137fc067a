/*
 * Counts faults by kind and keeps the lines of the first few; Report counts through Note, so a
 * fault goes to one of them, not both.
 */
#include "reflection/FaultTally.h"

#include "core/FilePlace.h"

namespace Util
{
bool FaultTally::Note(const std::string& kind, const std::function<std::size_t()>& lineOf)
{
  Kind& noted = m_Kinds[kind];
  // The count rises even past the limit: the tenth fault sees 9 and is named, the eleventh sees 10
  // and returns before lineOf is called.
  if (noted.count++ >= kNamed)
    return false;
  noted.lines.push_back(lineOf());
  return true;
}

std::string FaultTally::Report(const std::string& text, const std::string& more,
                               const std::string& file, const std::function<std::size_t()>& lineOf)
{
  const bool named = Note(more, lineOf);
  const std::vector<std::size_t>& lines = m_Kinds[more].lines;
  if (named)
    return text + PlaceText(file, lines.back());
  return more + ", after the first one at line " + std::to_string(lines.front()) + PlaceText(file);
}

unsigned FaultTally::Count(const std::string& kind) const
{
  const auto found = m_Kinds.find(kind);
  return found == m_Kinds.end() ? 0 : found->second.count;
}

std::vector<std::size_t> FaultTally::NamedLines(const std::string& kind) const
{
  const auto found = m_Kinds.find(kind);
  return found == m_Kinds.end() ? std::vector<std::size_t>() : found->second.lines;
}
}
