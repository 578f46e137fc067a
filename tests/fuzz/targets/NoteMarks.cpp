// The marks of settled notes ("<app data>/SettledRewrites.txt"): only whole
// lines of a mark's length that name a note asked for are taken.
#include "fuzz/FuzzTarget.h"

#include "core/NoteMarks.h"

#include <set>
#include <string>

EH_FUZZ_TARGET(note_marks)
{
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::set<std::string, std::less<>> wanted = {"/notes/Change-1-0.txt", "a", ""};
  for (const std::string& mark : Util::NoteMarks::MarksOf(bytes, wanted))
  {
    FUZZ_CHECK(mark.size() <= Util::NoteMarks::kLongestMark, "a mark longer than any was taken");
    FUZZ_CHECK(mark.find('\n') == std::string::npos, "a mark of two lines was taken");
    const std::size_t kind = mark.find(' ');
    const std::size_t made = kind == std::string::npos ? kind : mark.find(' ', kind + 1);
    FUZZ_CHECK(made != std::string::npos && wanted.count(mark.substr(made + 1)) != 0,
               "a mark of a note not asked for was taken: " + mark);
  }
}
