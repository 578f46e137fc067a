#pragma once
// A rewrite of a file through itself (a file of several names) whose
// process is ended at one exact step, in a child process of the test, so
// that what the next start finds can be checked.
#include "support/Fork.h"

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace TestSupport
{
// Where the child is ended.
enum class RewriteKill
{
  // Between the write of the new text and the cut of the file to the new
  // text's length (at its ftruncate to that length, so that a put-back the
  // save makes first is made): the new text, then the old text's tail.
  AtTheCut,
  // Part of the way through the write of the new text, `limit` bytes into
  // it: the new text's beginning, then the old text's remainder.  A note
  // holds the whole new text, so a file-size limit stops the save at its
  // note, before the file is touched; what a kill in the middle of the
  // write (a signal, the end of the machine's power) leaves is made from
  // the kill at the cut, through the file itself.
  MidWrite,
  // With the new text whole and synced, before its note goes (at the first
  // removal of a file).
  BeforeTheNoteGoes,
};

// A rewrite ended at a step, for a table of cases: the step, the sizes of
// the file's old text and of the new one (about; a text fills up to them),
// and how far MidWrite's write came, below the new text's size.
struct CutShortRewrite
{
  const char* what;
  RewriteKill kill;
  std::size_t oldBytes;
  std::size_t newBytes;
  std::size_t limit;
};

// Replaces the text of the file at the path by `text` (ReplaceDataFile,
// after the file's backup: a file of several names is written through
// itself, noted) in a child process ended at the step; `limit` is how far
// MidWrite's write came.  What ended the child (EndedBy), or what went
// wrong instead.
std::string RewriteKilled(const std::string& path, const std::string& text, RewriteKill kill,
                          std::size_t limit = 0);
// RewriteKilled's AtTheCut started in its child process and left to run,
// for a test that acts while it runs (ends another rewrite that it waits
// for); its Outcome() is what RewriteKilled says.
TestSupport::ChildWork StartRewriteKilledAtTheCut(const std::string& path, const std::string& text);
// A save of the file at the path as the game makes one (a change of data
// files, FileChange, which writes a file of several names through itself,
// through the link at the path where one stands) in a child process ended
// at its cut of the file to the length of `text`.  What ended the child
// (EndedBy(RewriteKill::AtTheCut)), or what went wrong instead.
std::string SaveKilledAtTheCut(const std::string& path, const std::string& text);
// Waits until the process waits for the lock of the file at the path
// (another process's rewrite of it): asleep with the file open, since the
// pause between its tries is the only sleep on a rewrite's way.  False when
// it ends first, or is still not there after the tests' deadline for an
// outcome.
bool WaitsForTheLockOf(pid_t process, const std::string& path);
// The start's settling of unfinished changes (SettleUnfinishedChanges) in
// a child process ended at its cut of a file to `length` bytes (a write
// through the file of that length).  What ended the child
// (EndedBy(RewriteKill::AtTheCut)), or what went wrong instead.
std::string SettleKilledAtItsCut(std::size_t length);
// What RewriteKilled says of a child ended at the step: "ended by Bad
// system call".
std::string EndedBy(RewriteKill kill);

// Two saves of the file at the path (each a change of data files,
// FileChange, after the file's backup) in a child process: the first, of
// `failing` (longer than the file's text), fails at its cut and at the cut
// of its put-back (an I/O error), which leaves the file torn and its note
// standing; the second, of `saved`, succeeds.  "first failed, second
// written", or what happened instead.
std::string SaveFailsThenSucceeds(const std::string& path, const std::string& failing,
                                  const std::string& saved);

// What the log says of a save of the file at the path (ReplaceDataFile,
// with its backup) in a child process whose write of `failing` (longer
// than the file's text) fails at its cut and at the cut of its put-back
// (an I/O error), which leaves the file torn; or what went wrong instead.
std::string SavedTwiceFailingLog(const std::string& path, const std::string& failing);

// Gives the line of the key ("Process:") of the note at the path the value.
void SetNoteLine(const std::string& note, const std::string& key, const std::string& value);
// Writes the note of a change of one file written through itself (at the
// path) anew as the earliest version of the game wrote it, a rewrite's
// own note (its file and backup, the newest backup of the file, the new
// text's size and hash, the writer's id), under that version's name.  Its
// path.
std::string AsEarlierVersionsNote(const std::string& note);
// The same in the form of the version before this one's notes: the file,
// its inode, its backup, the old text's size and hash, the writer, when it
// was made and the new text; with `putBack`, as that version's start wrote
// the put-back of a rewrite cut short.  `backup` names the file that keeps
// the text from before (empty: the file's newest backup).  Its path.
std::string AsRewriteNoteOfTheVersionBefore(const std::string& note, bool putBack,
                                            const std::string& backup = std::string());

// The forms of a note that earlier starts could not read, or earlier
// versions wrote, each a rewrite of a note just written: its writer not
// named (written where /proc could not be read, under the name it then
// had), and the forms of the two versions before.
struct NoteForm
{
  const char* what;
  std::function<void(const std::string& note)> rewrite;
};
std::vector<NoteForm> NoteFormsOnceUnread();

// A rewrite like RewriteKilled's AtTheCut whose child is held at the cut
// rather than ended: a game at work on the file, its note held, until the
// test ends it (Kill, or when the object goes).
class HeldRewrite
{
public:
  HeldRewrite(const std::string& path, const std::string& text);
  ~HeldRewrite();
  HeldRewrite(const HeldRewrite&) = delete;
  HeldRewrite& operator=(const HeldRewrite&) = delete;

  // "held at the cut" once the child is there, else what went wrong.
  const std::string& State() const { return m_State; }
  // Ends the child (SIGKILL) and waits for it.
  void Kill();

private:
  pid_t m_Child = -1;
  std::string m_State;
};
}
