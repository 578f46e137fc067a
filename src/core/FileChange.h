#pragma once
#include "core/MadeText.h"
#include "core/Replacement.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Util
{
struct FileStep;

// A change of one or several data files that is made whole or not at all,
// and the one way a data file of the game is written, moved or removed (a
// room's save, new room, copy, rename and delete, an archetype's save, new
// archetype, copy, rename and delete, the random presets, the settings, the
// editor's layout, the autocompletion file).
//
// The steps are gathered first.  Apply then runs within the installed
// ReplacementHooks (the file watcher's lock, so that the program's own
// change never comes back as a change to read again).  A change of these
// files that a process left unfinished is made whole first
// (SettleChangesOf); should that change a file this change writes, this
// change is refused for it as changed since, so that it never writes over
// what it did not read.  Then each step's text is made (its maker), every
// file the change touches is read and checked (nothing is written when one
// may not be, or when a file no longer holds the bytes a step was made
// from), and the steps are made in order (FileSteps): right before each,
// the file's bytes are compared with those read, and a file changed since
// by another program fails the step.  A step that fails on the way puts
// back every file the steps before it changed, newest first, each only
// while it holds what its step left, before Apply returns: what is
// reported in between goes to the log only (CaughtReports), so that no
// report box can end the program with the change half made.  Each file is
// backed up before it is changed.  A file of several names is written
// through itself, so that every name leads to the new text.  A file kept
// as a link is written through it; its step notes the link and where it
// leads, and reaches the file through that very link alone.
//
// A change of several steps, or with a file written through itself, is
// noted before its first step (JournalNote), with every step, what each
// file held and what it is to hold.  The note goes once the change is whole
// or put back, after what it wrote reached the disk.  A process killed part
// of the way leaves the note, and the next start makes the change whole
// (UnfinishedChanges); so does a way back that could not put every file
// back: its note stays.
class FileChange
{
public:
  // `what` names the change for a person, in the notes and what is said of
  // them ("the rename of the archetype Guard to Guard2").
  explicit FileChange(std::string what = std::string());

  // The file at the path is to hold the text (made when it is not there).
  void Write(const std::string& path, const std::string& text, Backup backup = Backup::Take);
  // The same, with the text made when the change is applied, within its
  // hooks; a text refused by its maker refuses the whole change.
  void Write(const std::string& path, TextMaker maker, Backup backup = Backup::Take);
  // The file is to hold `text`, made from the bytes `read` that it held
  // when they were read: a file that holds other bytes by then refuses the
  // change (another program saved it since), rather than lose that save.
  void Rewrite(const std::string& path, const std::string& read, const std::string& text);
  // The last step is made only while its file holds these bytes (none: no
  // file stands there); otherwise the change is refused, as for Rewrite.
  void Expect(const std::optional<std::string>& bytes);
  // The file is to move to the new path, where nothing may stand.
  void Move(const std::string& from, const std::string& to);
  // The file is to go.
  void Remove(const std::string& path);
  // A step known to fail (a file that could not even be read): the whole
  // change is refused, and the reason names it.
  void Refuse(const std::string& path, const std::string& reason);

  bool Empty() const { return m_Steps.empty(); }
  const std::string& What() const { return m_What; }
  // Every path that the change writes, removes, or moves from or to, in the
  // order of its steps.
  std::vector<std::string> Paths() const;

  // Why the change may not be made: the first step whose file may not be
  // written (read-only, no regular file, a folder where it cannot be
  // written or made, a file already where one is to move), or a refused
  // step; empty when every step may be made.  Makes no text.
  std::string Check() const;

  struct Result
  {
    // Every step was made.
    bool made = false;
    // Nothing was written: the check (or a maker) refused the change.
    bool refused = false;
    // Empty when made; otherwise why not (the refusal or the step that
    // failed), then, for a step that failed, what was put back, and every
    // file that could not be put back with the backup that holds it.
    std::string reason;
    // The error of the step that failed or was refused (the system's, or
    // ReadOnlyRefusal's); empty when made or refused for another reason.
    std::error_code error;
    // What became of the write that failed or was refused (Refused for a
    // refusal of the check, NotBackedUp for a step whose backup could not
    // be taken); Written when made.
    Replacement::Outcome outcome = Replacement::Outcome::Written;
    // The backups the steps took of the files as they stood, in step order.
    std::vector<std::string> backups;
    // What was said of notes of unfinished changes of its files, left by a
    // process that ended, which the change settled before its first step
    // (each also a WARNING or ERROR in the log, and kept by the caller's
    // CaughtReports beside its own reports, so that the window that asked
    // for the change says it too, after what became of the change).
    std::vector<std::string> said;
    explicit operator bool() const { return made; }
  };
  // Settles, checks and makes the change (see above).  With the test
  // switch EMBERHOLLOW_PAUSE_AFTER_CHECK=<file>, a change of several files
  // waits after its check until that file exists, having
  // written "<file>.paused" to say it waits; with
  // EMBERHOLLOW_PAUSE_AFTER_STEP=<n>:<file> it waits so after its n-th
  // step (its note written), for a test that ends the process there.
  Result Apply() const;

private:
  enum class Kind
  {
    Write,
    Move,
    Remove,
    Refuse,
  };
  struct Step
  {
    Kind kind;
    std::string path;
    // The text written, the path moved to, or the reason of a refusal.
    std::string text;
    Backup backup = Backup::Take;
    // The maker of the text written, when it is made at Apply.
    TextMaker maker;
    // The bytes the step was made from (none: no file), when the caller
    // read them: the step is made only while its file holds them.
    bool expects = false;
    std::optional<std::string> read;
  };

  static std::string CheckStep(const Step& step);
  // The test switches' waits (see Apply): after the check (step 0) or
  // after the step of that number.
  static void PauseAfter(std::size_t step);
  // Apply within the hooks.  `notOwn` gets the files left as another
  // program saved them.
  Result ApplyWithin(std::vector<Step>& steps, std::set<std::string>& notOwn) const;
  // The steps as they are made, with what each file holds now; false, with
  // the refusal in `result`, when a file cannot be read or no longer holds
  // what its step was made from.
  bool Plan(const std::vector<Step>& steps, std::vector<FileStep>& plan, Result& result,
            std::set<std::string>& notOwn) const;

  std::string m_What;
  std::vector<Step> m_Steps;
};

// The report of a change of files that was not made: the log says what was
// not done (`notDone`), then the change's reason, which names the file
// first, then what follows from it ("The archetype Guard is not renamed to
// Guard2: Could not write the file <path>: The file is read-only; it was
// left as it was before. No file was changed."); the window where the
// person acted, which knows what was not done, is told the reason why first
// and what follows ("The file is read-only: could not write the file
// <path>; it was left as it was before. No file was changed.",
// CaughtReports).  Every change of data files left unmade that a window
// reports is reported with this text.
std::string NotMadeText(const std::string& notDone, const FileChange::Result& result,
                        const std::string& follows = std::string());

// Says that a save wrote over newer text of its file, which another
// program or game saved there after the editor read it, since the person
// chose to keep the editor's changes over it ("Keep Changes"): a WARNING
// naming the file and the backup that keeps that text, kept for the window
// where the person saved (CaughtReports) as well.
void SayWrittenOverNewer(const std::string& path, const FileChange::Result& result);

// Copies the source's bytes to a new file at the target, written whole or
// not at all, as one change (`what` names it in the change's note).  Empty
// when copied, else why not: " (<reason>)" when the source could not be
// read, ": <reason>" when the copy was not made.
std::string CopyWhole(const std::string& source, const std::string& target,
                      const std::string& what);
}
