#pragma once
#include <set>
#include <string>
#include <vector>

// Marks that notes of unfinished writes carry in "<app data>/SettledRewrites.txt",
// so that what is said of a note is said once, and what was done to it is
// not done again: one mark a line, "<kind> <made> <note's path>", the note
// told from a later one of the same name by when it was made.  The file is
// read once for a round of notes, and only the marks of the notes that
// stand are kept: a mark of a note that is gone is dropped.
namespace Util
{
enum class NoteMark
{
  // Settled, but the note could not be removed: never acted on again.
  Settled,
  // The note's file is missing: said once, the note waits for it.
  Waiting,
  // The note names a file that is not the game's, or keeps its text
  // outside the player's folders for it: said once, left unused.
  Untrusted,
  // The note cannot be read, or what became of its file cannot be told
  // from it: said once, kept.
  Unsettled,
};

class NoteMarks
{
public:
  // No marks read: for a writer that only adds one.
  NoteMarks() = default;
  // The marks of the notes at the paths, read from the marks file once;
  // nothing is read when there are none.
  explicit NoteMarks(const std::vector<std::string>& notes);

  bool Has(const std::string& note, unsigned long long made, NoteMark mark) const;
  // Marks the note, in the file and here.  False when the mark could not
  // be kept; the first such failure of a run is one WARNING naming the
  // file and why.
  bool Add(const std::string& note, unsigned long long made, NoteMark mark);
  // Writes the marks file anew with the marks of the notes that stand now
  // (removing it when none is left), so that it holds no mark of a note
  // that is gone.
  void DropGone() const;

  // "<app data>/SettledRewrites.txt".
  static std::string FilePath();

private:
  std::set<std::string> m_Lines;
};
}
