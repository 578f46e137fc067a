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

// A rewrite ended at a step, for a table of cases: the step, the sizes of
// the file's old text and of the new one (about; a text fills up to them),
// and MidWrite's file-size limit, below the new text's size.
struct CutShortRewrite
{
  const char* what;
  RewriteKill kill;
  std::size_t oldBytes;
  std::size_t newBytes;
  std::size_t limit;
};

// Replaces the text of the file at the path by `text` (ReplaceDataFile,
// after the file's backup) in a child process ended at the step; `limit`
// is MidWrite's file-size limit.  What ended the child (EndedBy), or what
// went wrong instead.
std::string RewriteKilled(const std::string& path, const std::string& text, RewriteKill kill,
                          std::size_t limit = 0);
// What RewriteKilled says of a child ended at the step: "ended by Bad
// system call", or for MidWrite "ended by File size limit exceeded".
std::string EndedBy(RewriteKill kill);
}
