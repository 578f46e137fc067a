#pragma once
#include "core/JournalRecord.h"
#include "core/Replacement.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

// The steps of a change of data files as they are made and put back: by the
// door every change goes through (FileChange) and by the settling of a
// change that a process left unfinished (UnfinishedChanges).  Each step is
// made only while its file holds what the change found there, and put back
// only while it holds what the step left, so that neither ever writes over
// what another program saved in between.  A step reaches its file through
// no link but the one it noted at the file's place (FileReachedAt).
namespace Util
{
// A step as the note names it (the file's path, where it moves, the file
// written through itself, what it held before and what it is to hold),
// and whether the file as it stands goes to the backups first (a move and
// a removal always back the file up).  A step is made only while its file
// holds `before` (none: no file stands there; for a move, nothing stands
// at `to` either).
struct FileStep : JournalStep
{
  FileStep() = default;
  explicit FileStep(const JournalStep& step) : JournalStep(step) {}
  Backup backup = Backup::Take;
};

// What a way back did.
struct WayBack
{
  // Files that held neither what their step left nor what it found: another
  // program changed them since (or something else stands at their place),
  // and they keep their text.
  std::vector<std::string> changedSince;
  // A sentence for each file that could not be put back, naming the file,
  // why, and the backup that holds its text.
  std::vector<std::string> failed;
  // The files it put back (for a move, both paths), and their folders.
  std::vector<std::string> putBack;
  std::vector<std::string> folders;
  // Every file that is as it was before the change, one name for each
  // step (for a move, the path it is back at): those it put back, and
  // those it found so.
  std::vector<std::string> asBefore;

  bool Whole() const { return failed.empty(); }
  // What a person is told of it after the reason of the failure.  Whole:
  // " Every file changed before it was put back as it was.", or the files
  // changed since, which keep that text, and that every other file was put
  // back.  Otherwise each of the three apart: the files put back, the
  // files changed since, and a sentence for each file that could not be
  // put back.
  std::string Text() const;
};

// What stands at a place of a step (the file's path, or the path a file
// moves to) as the settling of a change and a way back look at it.
struct PlaceNow
{
  enum class Found
  {
    // Nothing stands there (`bytes` none), or a regular file that holds
    // `bytes`.
    Bytes,
    // Something that holds none of the step's texts (`word` says what): a
    // link the step did not note, another link where it noted one, a
    // folder, a named pipe, a device, a file larger than its texts.
    Other,
    // It could not be read (`word` says why).
    Unreadable,
  };
  Found found = Found::Bytes;
  std::optional<std::string> bytes;
  std::string word;
};

// The file that the step reads and writes at the place: the place itself
// where the step noted no link and none stands there (or nothing does);
// the file the noted link leads to while that very link stands there (the
// same text, leading to the same file).  Empty where any other link stands
// there, or anything but the noted link; `word` then says which.
std::string FileReachedAt(const JournalStep& step, const std::string& place, std::string& word);
// Looks at the place of the step without following any link but the one
// it noted (FileReachedAt), reading no more than `most` bytes.
PlaceNow LookAtPlace(const JournalStep& step, const std::string& place, std::size_t most);
// The size of the step's largest text, at most kLargestNotedText: no file
// of it is read further.
std::size_t LargestTextOf(const JournalStep& step);

// What making the steps did.
struct StepsMade
{
  // How many steps were made, from the first: all of them, or those before
  // the step that failed or was refused.
  std::size_t made = 0;
  // Why the step that failed was not made (the file named first); empty
  // when every step was made.
  std::string reason;
  // The error of that step (the system's, or ReadOnlyRefusal's).
  std::error_code error;
  // What became of it (Refused for a file changed since, or that may not
  // be written).
  Replacement::Outcome outcome = Replacement::Outcome::Written;
  // The backups the steps took, in step order.
  std::vector<std::string> backups;
  // Files found as another program saved them.
  std::vector<std::string> notOwn;
  // The folders whose files the steps moved, made, removed or backed up.
  std::vector<std::string> folders;
  // The way back of the steps made before the one that failed.
  WayBack wayBack;
};

// Why the step may not be made, looked at without reading its file: what
// stands at its place may not be written (read-only, no regular file, a
// loop of links), no file may be made in its folder, a file stands where
// one is to move, or none where one is to move from.  Empty when it may.
std::string CheckFileStep(const FileStep& step);

// Makes the steps in order, each only while its file holds `before`, as
// LookAtPlace finds it (otherwise the step is refused: "It was changed
// since it was read").  A
// step that fails or is refused ends the run; with `putBack` the steps
// made before it are put back, newest first (PutBackSteps), before this
// returns.  `afterEach`, when given, is called with the number of steps
// made after each one (the test switches' pauses).
StepsMade MakeSteps(const std::vector<FileStep>& steps, bool putBack,
                    const std::function<void(std::size_t)>& afterEach = {});

// Puts back steps that were made (given in the order they were made),
// newest first: each file is given back what it held before, only while
// it holds what the step left (`after` for a write; for a move, the file at
// `to` holds `before` and nothing stands at `path`; for a removal, nothing
// stands at `path`), each place looked at as the settling looks at it
// (LookAtPlace).  A file that holds what its step found already is left;
// one that holds anything else (or a link the step did not note, a folder,
// a named pipe, a device at its place) was changed since and keeps its
// text; the way back goes on either way.
WayBack PutBackSteps(const std::vector<FileStep>& made);

// What the file of the step holds now, in words for what is said of a
// change ("its new text", "its text from before", "part new, part old",
// "moved to <to>", "not yet moved to <to>", "removed", "changed since").
std::string StepStandsNow(const FileStep& step);

// The sentences that name a file a step left as it was, the file first,
// then why, then what became of it ("Could not move the file <from> to
// <to>: <why>; it was left as it was before.").
std::string CannotMoveText(const std::string& from, const std::string& to, const std::string& why);
std::string CannotRemoveText(const std::string& path, const std::string& why);
std::string CannotWriteText(const std::string& path, const std::string& why);
// "Could not write the file <path>: It was changed since it was read
// (another program or game saved it); it was left as it is.": a file that
// holds other bytes than the change read, whose other save is kept.
std::string ChangedSinceText(const std::string& path);

// The file's bytes: none when nothing stands there.  False when it cannot
// be read (`why`, when given, says why).
bool BytesOfFile(const std::string& path, std::optional<std::string>& bytes,
                 std::string* why = nullptr);
}
