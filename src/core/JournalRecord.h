#pragma once
#include "core/ProcessIdentity.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What a note of a change of data files holds: the change, the process
// that makes it, and every step with what its file held before and what
// it is to hold, so that the next start can make a change whole that its
// process left half made (UnfinishedChanges).  Every change of data files
// is noted so (FileChange, RewriteInPlace): a file written through itself
// (a file of several names) is a step of its own kind, since a process
// killed in the middle of it leaves the file part new, part old.
//
// The note's bytes are lines and blocks of bytes:
//   <a line for a person who finds the note>
//   Change: <what>
//   Process: <id> <start> <boot id> <process-id namespace>
//   Made: <nanoseconds of the system's clock>
//   Steps: <n>
//   Step: Write|Through|Move|Remove      (n times, each with:)
//   File: <path>
//   To: <path>                            (Move)
//   Inode: <device> <inode>               (Through)
//   Link: <the link's text>               (a link at the file's place)
//   Leads: <path>                         (with Link: the file it leads to)
//   Before: none | <size>, then the bytes and a line feed
//   After: <size>, then the bytes and a line feed   (Write, Through)
//   End
// Notes of changes of several files written before steps through a file
// were noted so have the same form without Through steps; notes written
// before the links at the files' places were noted have no Link: lines, and
// notes written before the writer's namespace was named have no namespace.
// Notes that
// earlier versions wrote for a rewrite in place alone ("Rewrite-...")
// named the file, the backup that kept its old text, and the new text (or,
// in the earliest form, the new text's size and hash); they are read as a
// change of one Through step.
namespace Util
{
// The text a file held before an earlier version's rewrite in place, kept
// in a file of its own (a backup) rather than in the note.
struct KeptText
{
  // The backup's absolute path; empty when the note holds the text itself.
  std::string path;
  // The text's size and hash (TextHash), where the note names them.
  bool sized = false;
  std::size_t size = 0;
  std::string hash;
};

// One step of a noted change.
struct JournalStep
{
  enum class Kind
  {
    // The file is replaced by a new file that holds `after` (or made).
    Write,
    // The file of several names, `device` and `inode`, is written through
    // itself to hold `after`.
    Through,
    // The file moves to `to`.
    Move,
    // The file goes.
    Remove,
  };
  Kind kind = Kind::Write;
  // The file's absolute path, and for a move the path it moves to.
  std::string path;
  std::string to;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  // The link that stood at `path` when the change was noted, which the
  // step writes through (or, for a move or a removal, moves or removes):
  // its text, and the file it led to (its real path, every link
  // followed).  Both empty where no link stood there.  The file it leads
  // to is written only while that very link stands at the step's place.
  std::string link;
  std::string leads;
  // What the file held before the step; none when no file stood there
  // (or, for a note of an earlier version, when `kept` holds it).
  std::optional<std::string> before;
  KeptText kept;
  // What a write makes the file hold.
  std::string after;
  // A note of the earliest form names the new text by its size and hash
  // only: then `after` is empty until the file tells it.
  bool afterByHash = false;
  std::size_t afterSize = 0;
  std::string afterHash;
};

// What a note holds.
struct JournalRecord
{
  // The change, for a person ("the rename of the archetype Guard to Guard2").
  std::string what;
  // The process that makes the change, and when it made the note
  // (nanoseconds of the system's clock): notes are settled in that order.
  // A writer that could not be named has a start of 0.
  ProcessIdentity writer;
  unsigned long long made = 0;
  std::vector<JournalStep> steps;
  // A note of an earlier version's start, which put a file back through
  // itself after a rewrite cut short: it settles that rewrite's own note.
  bool putBack = false;
};

// The note's bytes in the form above.
std::string JournalBytes(const JournalRecord& record);
// Reads a note of any form the game has written; false for bytes that are
// no whole note.  Reads nothing but the bytes given.
bool ReadJournal(const std::string& bytes, JournalRecord& record);
// Reads the note in the open file of `size` bytes in the same way, its
// texts straight into the record.  Without `texts`, its lines alone: the
// change, its writer, when it was made and the files of its steps, each
// text (what a file held, and is to hold) passed over unread and left
// empty, so that a look at which files a note names reads little more than
// their names, however large the note.  0, the system's error of a read
// that failed, or EBADMSG for a file that holds no whole note.
int ReadJournalFile(int descriptor, std::size_t size, bool texts, JournalRecord& record);

// The path as notes name a file: absolute, without "." and ".." steps
// ("/" separators).
std::string AbsolutePath(const std::string& path);
}
