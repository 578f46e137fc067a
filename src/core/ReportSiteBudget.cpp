/*
 * Keeps a running byte count per site, which decides whether a new text is admitted or only
 * counted.
 */
#include "core/ReportSiteBudget.h"

bool ReportSiteBudget::Admit(const std::string& site, const std::string& text)
{
  Site& entry = m_Sites[site];
  // Tested before the text is added, so the last admitted text may overshoot: at 131071 bytes a
  // text of 500 is still admitted, and the next is counted.
  if (entry.written < kBytesInFull)
  {
    entry.written += text.size();
    return true;
  }
  ++entry.unwritten;
  entry.last = text;
  return false;
}

std::vector<ReportSiteBudget::Unwritten> ReportSiteBudget::TakeUnwritten()
{
  std::vector<Unwritten> unwritten;
  for (auto& [key, site] : m_Sites)
    if (site.unwritten > 0)
      unwritten.push_back(Unwritten{key, site.unwritten, std::move(site.last)});
  m_Sites.clear();
  return unwritten;
}

std::string ReportSiteBudget::Summary(const Unwritten& site)
{
  return "(" + std::to_string(site.count) +
         " times in all) reports of this site with texts not written one by one, after the " +
         std::to_string(kBytesInFull / 1024) +
         " KB of its texts written above; the last: " + site.last;
}
