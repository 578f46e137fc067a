#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

// How much of one report site reaches the log: a site (a place in the code
// that reports, or a place in a script that raises errors) writes each new
// text in full until its texts add up to kBytesInFull; past that a report
// with a new text is only counted, and the count, with the last of those
// texts, is written when the log closes.  So a site that fires every frame
// with a different text (naming the frame) keeps the log within bounds,
// while every site is still named.  Not thread-safe: its owner locks.
class ReportSiteBudget
{
public:
  static constexpr std::size_t kBytesInFull = 128 * 1024;

  // Notes a report of the site whose text was not written before: true when
  // it is to be written in full, false when it is only counted.
  bool Admit(const std::string& site, const std::string& text);

  // A site with reports only counted.
  struct Unwritten
  {
    std::string site;
    unsigned count = 0;
    std::string last;
  };
  // The sites with reports only counted, in the order of their keys; the
  // budget starts again.
  std::vector<Unwritten> TakeUnwritten();

  // The text that sums up a site's counted reports: "(N times in all) ...",
  // naming the last of their texts.
  static std::string Summary(const Unwritten& site);

private:
  struct Site
  {
    std::size_t written = 0;
    unsigned unwritten = 0;
    std::string last;
  };
  std::map<std::string, Site> m_Sites;
};
