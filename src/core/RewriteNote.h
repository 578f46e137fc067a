#pragma once
#include "core/NoteFile.h"
#include "core/ProcessIdentity.h"

#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

// A file of several names is rewritten through itself (RewriteInPlace):
// its new text replaces the old where it stands, so a process killed
// between the first write and the cut to the new length leaves the file
// part new, part old, which no reader takes whole.  Before such a rewrite a
// note in the player's folder ("<app data>/Rewrites/") names the file (its
// path, device and inode), the backup that holds its old text (with that
// text's size and hash) and the process that writes it, and holds the new
// text; it goes once the file holds the new text whole and synced, or its
// old text again.  The note is held locked by its writer: an unlocked note
// was left behind and names a rewrite that did not finish, which
// UnfinishedRewrites settles.  The file itself is held locked (flock) by
// its rewrite and by the settling of its notes, so that no two of them run
// at once, in one game or two.
namespace Util
{
// What a note holds.
struct RewriteRecord
{
  // The rewritten file: its absolute path, device and inode.
  std::string file;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  // The backup of the file's old text, and that text's size and hash.
  std::string backup;
  std::size_t oldSize = 0;
  std::string oldHash;
  // The process that writes the file, and when it made the note
  // (nanoseconds of the system's clock): notes of one file are settled in
  // the order they were made.
  // The writer is named by its process id alone where the system does not
  // tell more (no /proc): the note's lock, not its writer, tells whether
  // the rewrite is at work.
  ProcessIdentity writer;
  unsigned long long made = 0;
  // The new text.
  std::string text;
  // A put-back (the settling of an unfinished rewrite, which writes the
  // old text back through the file): its backup is the text the file held
  // then, kept aside in the notes' folder.
  bool putBack = false;
  // A note of an earlier version of the game, which named the file and the
  // backup, and the new text by its size and hash only (the text, the
  // file's device and inode and the old text's size and hash are then
  // empty or 0).
  bool earlierForm = false;
  std::size_t newSize = 0;
  std::string newHash;
};

// True for the file name of a note ("Rewrite-<process>-<n>.txt").
bool IsRewriteNoteName(const std::string& name);
// The paths of the notes of rewrites in the notes' folder (NotesFolder),
// in order of their names.
std::vector<std::string> RewriteNotePaths();
// The note's bytes, and back: false for bytes that are no whole note.  A
// note of an earlier version ("File:", "Backup:", "Written: <size> <hash>",
// "Process: <id>") is read with `earlierForm` set.
std::string RewriteNoteBytes(const RewriteRecord& record);
bool ReadRewriteNote(const std::string& bytes, RewriteRecord& record);

// True for the error of a note that could not be written: its message
// names the notes' folder and why ("No note of the rewrite could be
// written in the folder <folder> (Permission denied)").
bool IsRewriteNoteError(const std::error_code& error);

class RewriteNote
{
public:
  // Writes the note, whole (through a temporary file, synced) under a name
  // no other note has ("Rewrite-<this process's id>-<n>.txt"), and holds it
  // locked (flock) while this note lives, so that no one takes it for a
  // note its writer left behind.  A note that cannot be locked is not
  // written (Error()).
  explicit RewriteNote(const RewriteRecord& record);
  ~RewriteNote();
  RewriteNote(const RewriteNote&) = delete;
  RewriteNote& operator=(const RewriteNote&) = delete;

  // Empty, or why the note could not be written (IsRewriteNoteError): then
  // the file is not rewritten.
  const std::error_code& Error() const { return m_Error; }
  // The file holds the new text whole and synced, or its old text again:
  // the note goes.  One that cannot be removed is marked as settled
  // (NoteMarks) and said in one WARNING.
  void Finish();
  // The note's path; empty when it was not written, or is finished.
  const std::string& Path() const { return m_File.Path(); }

private:
  LockedNoteFile m_File;
  std::error_code m_Error;
};

// How long a rewrite in place, or the settling of a file's notes, waits
// for another one of the same file to end before it gives up.
constexpr int kRewriteLockWaitMilliseconds = 10000;

// Locks the open file for its rewrite in place (flock, exclusive), waiting
// at most `milliseconds` for one that holds it.  Empty, or why not: the
// file is rewritten by another process (IsRewriteBusy), or it cannot be
// locked at all (a file system without locks).
std::error_code LockForRewrite(int descriptor, int milliseconds);
// True for LockForRewrite's error of a file another process rewrites.
bool IsRewriteBusy(const std::error_code& error);

// True for RewriteInPlace's error of a rewrite whose write failed and
// whose old text could not be put back either: the file is left torn, and
// its backup holds its old text.  Its message gives both reasons.
bool IsLeftTorn(const std::error_code& error);
}

namespace Util
{
// Makes the open regular file hold exactly the bytes, from its start, and
// makes that reach the disk: how a file is rewritten through itself, and
// put back.  0, or the error of the step that failed.
int WriteWholeThrough(int descriptor, const std::string& bytes);

// Replaces the regular file's bytes by `text` through the file itself
// rather than by a new file, keeping its inode and with it every name,
// owner and attribute it has.  A file that holds the text already is left
// untouched.  Otherwise a backup of the file (BackupFile) is made first,
// unless `backupTaken` (the one its writer took) holds its bytes, and
// without a backup nothing is written; then a note names that backup until the file holds
// the new text whole and synced (RewriteNote: a process killed in between
// leaves the file to be put back at the next start), and without the note
// nothing is written either.  The file is held locked throughout
// (LockForRewrite), and the notes of its unfinished rewrites are settled
// under that lock before anything else: a file another process rewrites
// is waited for, and one that cannot be locked is not written.  A write
// that fails (a full disk, the file-size limit) puts the old bytes back;
// should that fail as well, the error says so (IsLeftTorn).  Either way the
// rewrite ends, and its note goes.  Empty, or why the file has its old
// text (or, IsLeftTorn, is left torn).
std::error_code RewriteInPlace(const std::string& path, const std::string& text,
                               const std::string& backupTaken = std::string());
}
