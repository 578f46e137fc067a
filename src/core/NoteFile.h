#pragma once
#include <string>
#include <vector>

// What the notes of unfinished writes (a rewrite in place, a change of
// several files) share: their texts on one line, the time they were made,
// and their files, written whole and held locked by their writer.
namespace Util
{
// The folder of every note, in the player's folder ("<app data>/Rewrites/").
std::string NotesFolder();
// True for the file name of a note of that kind ("<prefix><...>.txt").
bool IsNoteName(const std::string& name, const std::string& prefix);
// The paths of the notes of that kind in the notes' folder, in order of
// their names.
std::vector<std::string> NotePaths(const std::string& prefix);

// A path or a name on one line of a note: a line feed and a backslash in
// it are written "\n" and "\\"; and back.
std::string OnOneLine(const std::string& text);
std::string FromOneLine(const std::string& line);

// When a note is made: nanoseconds of the system's clock, which orders the
// notes of one file.
unsigned long long NoteTime();

// A note's file: made as a temporary file in its folder, locked (flock)
// before it has a name, so that it is never seen unlocked while its writer
// runs, written and synced, then given the first name
// "<stem><n>.txt" that no file has (a note its writer's process
// left, a process of the same id before, stays as it is), its name synced
// with the folder.  The lock holds while this object lives.
class LockedNoteFile
{
public:
  LockedNoteFile() = default;
  ~LockedNoteFile();
  LockedNoteFile(const LockedNoteFile&) = delete;
  LockedNoteFile& operator=(const LockedNoteFile&) = delete;

  // 0, or the system's error number of the step that failed: then nothing
  // of the note stands (a file system without locks fails it as well: a
  // note that cannot be locked would be taken for one its writer left).
  int Write(const std::string& folder, const std::string& stem, const std::string& bytes);
  // The note's path; empty before it is written or after it went.
  const std::string& Path() const { return m_Path; }
  // The note goes: 0, or the error number of its removal.
  int Remove();

private:
  std::string m_Path;
  int m_Descriptor = -1;
};
}
