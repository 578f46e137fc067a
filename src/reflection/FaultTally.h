#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Util
{
// The faults of one read of a data file, by kind, so that a fault the file
// repeats thousands of times (an unknown name in every block) makes reports
// of a bounded size: the first kNamed of a kind are named each by its line,
// and every later one is only counted.  Reported one by one (Report), the
// later ones share one text, which the log counts instead of writing each.
class FaultTally
{
public:
  // How many faults of one kind are named by their lines.
  static constexpr unsigned kNamed = 10;

  // Notes one more fault of the kind; true when it is one of the first
  // kNamed, whose lines are kept.  `lineOf` gives the fault's line and is
  // asked for those only: counting the lines before each fault of a long
  // file is what would cost.
  bool Note(const std::string& kind, const std::function<std::size_t()>& lineOf);

  // Notes one more fault of the kind that `more` names and returns its
  // report: for the first kNamed, `text` with the file and the fault's
  // line; for each later one `more`, ", after the first one at line N" and
  // the file, one text for all of them.
  std::string Report(const std::string& text, const std::string& more, const std::string& file,
                     const std::function<std::size_t()>& lineOf);

  // How many faults of the kind were noted.
  unsigned Count(const std::string& kind) const;
  // The lines of the named faults of the kind, in the order noted.
  std::vector<std::size_t> NamedLines(const std::string& kind) const;

  void Clear() { m_Kinds.clear(); }

private:
  struct Kind
  {
    unsigned count = 0;
    std::vector<std::size_t> lines;
  };
  std::map<std::string, Kind> m_Kinds;
};
}
