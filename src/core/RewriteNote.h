#pragma once
#include "core/ProcessIdentity.h"

#include <cstddef>
#include <string>
#include <system_error>

// A file of several names is rewritten through itself (RewriteInPlace):
// its new text replaces the old where it stands, so a process killed
// between the first write and the cut to the new length leaves the file
// part new, part old, which no reader takes whole.  Before such a rewrite a
// note in the player's folder ("<app data>/Rewrites/") names the file (its
// path, device and inode), the backup that holds its old text (with that
// text's size and hash) and the process that writes it, and holds the new
// text; it goes once the file holds the new text whole and synced, or its
// old text again.  A note its writer left behind names a rewrite that did
// not finish: UnfinishedRewrites settles it.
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
  ProcessIdentity writer;
  unsigned long long made = 0;
  // The new text.
  std::string text;
};

// The notes' folder: "<app data>/Rewrites/".
std::string RewriteNotesFolder();
// True for the file name of a note ("Rewrite-<process>-<n>.txt").
bool IsRewriteNoteName(const std::string& name);
// The note's bytes, and back: false for bytes that are no whole note.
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
  // no other note has, and holds it locked (flock) while this note lives,
  // so that no one takes it for a note its writer left behind.
  explicit RewriteNote(const RewriteRecord& record);
  ~RewriteNote();
  RewriteNote(const RewriteNote&) = delete;
  RewriteNote& operator=(const RewriteNote&) = delete;

  // Empty, or why the note could not be written (IsRewriteNoteError): then
  // the file is not rewritten.
  const std::error_code& Error() const { return m_Error; }
  // The file holds the new text whole and synced, or its old text again:
  // the note goes.  One that cannot be removed is recorded as settled
  // (MarkNote) and said in one WARNING.
  void Finish();

private:
  std::string m_Path;
  int m_Descriptor = -1;
  std::error_code m_Error;
};

// Marks that notes carry in "<app data>/SettledRewrites.txt", so that
// what was said of a note is said once: a note that was settled but could
// not be removed (never acted on again), a note that waits for its file.
enum class NoteMark
{
  Settled,
  Waiting,
};
// Marks the note; false when the mark could not be kept.
bool MarkNote(const std::string& notePath, const RewriteRecord& record, NoteMark mark);
bool IsNoteMarked(const std::string& notePath, const RewriteRecord& record, NoteMark mark);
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
// nothing is written either.  A write that fails (a full disk, the
// file-size limit) puts the old bytes back; should that fail as well, an
// ERROR says so and names the backup.  Either way the rewrite ends, and its
// note goes.  Empty, or why the file has its old text.
std::error_code RewriteInPlace(const std::string& path, const std::string& text,
                               const std::string& backupTaken = std::string());
}
