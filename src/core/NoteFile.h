#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The files of the notes of unfinished changes of data files: their
// folder and names, their texts on one line, the time they were made, their
// bound, and their writing, whole and held locked by their writer.
namespace Util
{
// The folder of every note, in the player's folder ("<app data>/Rewrites/").
std::string NotesFolder();
// True for the file name of a note of a change ("Change-<process>-<n>.txt").
bool IsChangeNoteName(const std::string& name);
// True for the file name of a note an earlier version of the game wrote
// for a rewrite in place ("Rewrite-<process>-<n>.txt").
bool IsRewriteNoteName(const std::string& name);
// The beginning of the names of this process's notes of changes
// ("<notes' folder>/Change-<process>-"), for LockedNoteFile.
std::string ChangeNoteStem();
// The paths of every note in the notes' folder, of either name, in order of
// their names; listed once for a round of settling.
std::vector<std::string> NotePaths();

// The largest note the game writes.  A note holds every text its change
// finds and leaves, so that the next start can make the change whole from
// it; 256 MiB holds the change of many dozens of the largest rooms (a room
// of the largest grid, full of objects, takes about 5 MB) and of thousands
// of ordinary ones.  A change whose note would be larger is refused before
// its first step, so that a larger file in the notes' folder is none of the
// game's: it is never read, only said.
constexpr std::size_t kLargestNote = std::size_t(256) << 20;
// The largest text of a data file that a note may name, and so the most
// bytes of a file that the settling of a note reads: every text the game
// writes through a file, or in a change of several files, is held in the
// change's note, which is never larger than kLargestNote.  No size written
// in a note raises a read above it (the earliest notes named the new text
// by its size alone): a larger file holds no text of a note, and is changed
// since.
constexpr std::size_t kLargestNotedText = kLargestNote;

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
  // The note stays for the next start, unlocked (its change could not be
  // made whole here).
  void Leave();

private:
  std::string m_Path;
  int m_Descriptor = -1;
};

// A folder whose names could not be made to reach the disk.
struct UnsyncedFolder
{
  // Empty when every folder was synced.
  std::string folder;
  // The system's error of its open or its sync.
  int error = 0;

  explicit operator bool() const { return !folder.empty(); }
  // "The folder <folder> could not be synced to the disk (<reason>)".
  std::string Text() const;
};

// Makes the names of the files in the folders reach the disk (fsync of
// each folder): what a change made, moved or removed there, and its
// backups, before the note that stands for them goes.  Every folder is
// synced; the first one that could not be opened or synced is given back,
// and the note that stands for it must then stay.  A folder that is gone
// holds nothing to sync, and a file system that cannot sync a folder
// (EINVAL) keeps its names as it may.
UnsyncedFolder SyncFolders(const std::vector<std::string>& folders);
}
