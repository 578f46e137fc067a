#pragma once
#include "core/NoteFile.h"
#include "core/ProcessIdentity.h"

#include <optional>
#include <string>
#include <system_error>
#include <vector>

// A change of several data files (Util::FileChange) is noted before its
// first step, in the player's folder beside the notes of rewrites in place
// ("<app data>/Rewrites/Change-<process>-<n>.txt"): what the change is,
// the process that makes it, and every step with what its file held
// before and what it is to hold.  The note goes once the change is whole
// or put back; a process killed part of the way leaves it, and the next
// start makes the change whole from it (UnfinishedChanges).  Its writer
// holds it locked (flock) from before it has its name, so that no one takes
// it for a note its writer left behind.
namespace Util
{
// One step of a noted change.
struct NotedStep
{
  enum class Kind
  {
    Write,
    Move,
    Remove,
  };
  Kind kind = Kind::Write;
  // The file's absolute path, and for a move the path it moves to.
  std::string path;
  std::string to;
  // What the file held before the step; none when no file stood there.
  std::optional<std::string> before;
  // What a write makes it hold.
  std::string after;
};

// What a note holds.
struct ChangeRecord
{
  // The change, for a person ("the rename of the archetype Guard to Guard2").
  std::string what;
  // The process that makes the change, and when it made the note
  // (nanoseconds of the system's clock).
  ProcessIdentity writer;
  unsigned long long made = 0;
  std::vector<NotedStep> steps;
};

// The path as notes name a file: absolute, without "." and ".." steps
// ("/" separators).
std::string AbsolutePath(const std::string& path);

// True for the file name of a note of a change ("Change-<process>-<n>.txt").
bool IsChangeNoteName(const std::string& name);
// The paths of the notes of changes in the notes' folder, in order of
// their names.
std::vector<std::string> ChangeNotePaths();
// The note's bytes, and back: false for bytes that are no whole note.
std::string ChangeNoteBytes(const ChangeRecord& record);
bool ReadChangeNote(const std::string& bytes, ChangeRecord& record);

class ChangeNote
{
public:
  // Writes the note, whole (through a temporary file, synced, its name
  // synced with its folder) under a name no other note has, and holds it
  // locked while this note lives.
  explicit ChangeNote(const ChangeRecord& record);
  ~ChangeNote();
  ChangeNote(const ChangeNote&) = delete;
  ChangeNote& operator=(const ChangeNote&) = delete;

  // Empty, or why the note could not be written ("No note of the change
  // could be written in the folder <folder> (<why>)"): then no step is made.
  const std::string& Error() const { return m_Error; }
  // The change is whole or put back: the note goes.  One that cannot be
  // removed is marked as settled (NoteMarks), said in one WARNING and never
  // acted on again.
  void Finish();

private:
  LockedNoteFile m_File;
  std::string m_Error;
  // When the note was made, which its mark names.
  unsigned long long m_Made = 0;
};
}
