#pragma once
#include <string>
#include <system_error>

// The one way a data file's text is replaced (a room, an archetype, the
// random presets, the settings, the editor's layout).
namespace Util
{
// Whether the file as it stands goes to the backups before it is written
// (Take), nothing does (None), or the file as written does once it is
// written (AsWritten: a new file's first text, which no backup before it
// holds).
enum class Backup
{
  Take,
  None,
  AsWritten,
};

// Whether a refusal or a failure is an ERROR in the log, or only given
// back, for a caller that reports it in its own words.
enum class Reports
{
  Logged,
  ToCaller,
};

// What became of a replacement.
struct Replacement
{
  enum class Outcome
  {
    // The file holds the new text.
    Written,
    // What stands there may not be written (below), and was left as it was.
    Refused,
    // No backup could be taken, and the file was left as it was.
    NotBackedUp,
    // The write failed, and the file was left as it was.
    NotWritten,
  };
  Outcome outcome = Outcome::Written;
  // Empty when the file holds the new text; otherwise why it was left as
  // it was: what stands there is no regular file (IsNotRegularFile, or
  // "Is a directory", or a loop of links), the file is read-only
  // (IsReadOnlyRefusal), the backup's error or the write's.
  std::error_code error;
  // The sentence that says so, naming the file (the ERROR's text when the
  // refusal is logged); empty when the file was written.  A caller shows
  // it where the person asked for the write.
  std::string reason;
  // The backup that holds the file's old text; empty when none was taken.
  std::string backup;

  bool Written() const { return outcome == Outcome::Written; }
  explicit operator bool() const { return Written(); }
};

// What a library above lends the replacement of a data file (through a
// HookInstallation): the file watcher holds its lock from before the file
// is looked at until its new time is taken as the watched one, so that the
// program's own save never comes back as a change to read again.
class ReplacementHooks
{
public:
  virtual void BeforeReplacing(const std::string& path) = 0;
  // After the replacement, whatever became of it.  `own` is false for a
  // file left as another program saved it (a change that found it changed
  // since it read it): that save is a change to read.
  virtual void AfterReplacing(const std::string& path, bool own = true) = 0;

protected:
  ~ReplacementHooks() = default;
};

// Replaces the text of the data file at the path by `text`: what stands
// there and whether it may be written is looked at once (WriteTarget); a
// named pipe, a device, a socket, a folder, a broken link or a loop of
// links is refused and left as it is ("The file <path> is not written:
// <kind>; it is left as it is."), and so is a read-only file ("Could not
// write the file <file>: The file is read-only; it was left as it was
// before.", naming the file a link leads to).  With Backup::Take the file
// as it stands is copied to the backups first (BackupFile), and without a
// backup nothing is written ("The file <path> could not be backed up to
// <app data>/Backup/: <why>; it is left as it is.").  Then the text is
// written whole or not at all, keeping what protects the file
// (AtomicFileWriter): by a new file renamed over it, or for a file of
// several names through itself, noted until it is whole (RewriteInPlace).  A write that fails is "Could not write the
// file <path>: <why>; it was left as it was before."  Refusals and failures
// are each one ERROR unless Reports::ToCaller; either way the result says
// why.  The whole replacement runs within the installed ReplacementHooks.
// It is a step of a change of data files (FileChange), which settles what
// a process left unfinished of the file first.
Replacement ReplaceDataFile(const std::string& path, const std::string& text, Backup backup,
                            Reports reports = Reports::Logged);
}
