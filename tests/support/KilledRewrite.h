#pragma once
// A rewrite of a file through itself (a file of several names) whose
// process is ended at one exact step, in a child process of the test, so
// that what the next start finds can be checked.
#include <cstddef>
#include <string>

namespace TestSupport
{
// Where the child is ended.
enum class RewriteKill
{
  // Between the write of the new text and the cut of the file to the new
  // text's length (at its ftruncate): the new text, then the old text's
  // tail.
  AtTheCut,
  // Part of the way through the write of the new text: files may grow to
  // the limit only, and the limit's signal ends the child.  The file's
  // backup is taken before the limit, which it would not pass.
  MidWrite,
  // With the new text whole and synced, before its note goes (at the first
  // removal of a file).
  BeforeTheNoteGoes,
};

// Replaces the text of the file at the path by `text` (ReplaceDataFile,
// after the file's backup) in a child process ended at the step; `limit`
// is MidWrite's file-size limit.  What ended the child: "ended by Bad
// system call" for the first and last steps, "ended by File size limit
// exceeded" for MidWrite; any other text is what went wrong instead.
std::string RewriteKilled(const std::string& path, const std::string& text, RewriteKill kill,
                          std::size_t limit = 0);
}
