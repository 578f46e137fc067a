#pragma once
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Marks that notes of unfinished changes carry in "<app data>/SettledRewrites.txt",
// so that what is said of a note is said once, and what was done to it is
// not done again: one mark a line, "<kind> <made> <note's path>", the note
// told from a later one of the same name by when it was made.  The file is
// read once for a round of notes, and only the marks of the notes that
// stand are kept: a mark of a note that is gone is dropped.  Every mark is
// kept for the rest of the run as well, so that what is said of a note is
// said once a run at most, also where the file cannot keep it.  A link to a
// regular file in its place is replaced by a file of the marks before they
// are written (said once), never written through: the file it leads to
// keeps its text.
namespace Util
{
enum class NoteMark
{
  // Settled, but the note could not be removed: never acted on again.
  Settled,
  // A file of the note's change is missing: said once, the note waits for
  // it.
  Waiting,
  // The note names a file that is not the game's, or keeps its text
  // outside the player's folders for it: said once, left unused.
  Untrusted,
  // The note cannot be read, or what became of its file cannot be told
  // from it: said once, kept.
  Unsettled,
  // The note is larger than any the game writes (kLargestNote): said once,
  // never read.
  TooLarge,
  // The note is left as it is for this run (its writer still runs, or it
  // cannot be opened): said once a run, and kept for the run only, never in
  // the file, so that the next start says it again.
  Left,
};

class NoteMarks
{
public:
  // The largest marks file that is read: a mark takes a line of at most
  // kLongestMark bytes, and marks are kept only for the notes that stand,
  // so that 4 MiB hold hundreds of marks of the longest paths and tens of
  // thousands of ordinary ones.  A mark that would make the file larger is
  // not kept (said once a run); a larger file is none the game wrote: it is
  // moved aside unread ("SettledRewrites-unused-<n>.txt") and said once.
  static constexpr std::size_t kLargestFile = std::size_t(4) << 20;
  // The longest line a mark may have: its kind, a number and a path.
  static constexpr std::size_t kLongestMark = 16384;

  // No marks read: for a writer that only adds one.
  NoteMarks() = default;
  // The marks of the notes at the paths, read from the marks file once;
  // nothing is read when there are none.
  explicit NoteMarks(const std::vector<std::string>& notes);

  // True when the note carries the mark, in the file or for this run.
  bool Has(const std::string& note, unsigned long long made, NoteMark mark) const;
  // Marks the note, in the file and for the run (a mark of NoteMark::Left
  // for the run alone).  False when the mark could not be kept in the file;
  // the first such failure of a run is one WARNING naming the file and
  // why.
  bool Add(const std::string& note, unsigned long long made, NoteMark mark);
  // Writes the marks file anew with the marks of the notes that stand now
  // (removing it when none is left), so that it holds no mark of a note
  // that is gone; the run's marks of such notes go too.
  void DropGone() const;

  // "<app data>/SettledRewrites.txt".
  static std::string FilePath();
  // The marks among the bytes of a marks file that are of the notes
  // `wanted` names (each path as a mark writes it, OnOneLine); a line
  // longer than a mark, and one of another note, is left out.
  static std::set<std::string> MarksOf(std::string_view bytes,
                                       const std::set<std::string, std::less<>>& wanted);

private:
  std::set<std::string> m_Lines;
};
}
