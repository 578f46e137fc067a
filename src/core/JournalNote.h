#pragma once
#include "core/JournalRecord.h"
#include "core/NoteFile.h"

#include <string>
#include <system_error>
#include <vector>

// The note of a change of data files while the change is made: written in
// the player's folder ("<app data>/Rewrites/Change-<process>-<n>.txt")
// before the change's first step, it stands until the change is whole or
// put back.  A process killed part of the way leaves it, and the next start
// makes the change whole from it (UnfinishedChanges).  Its writer holds it
// locked (flock) from before it has its name, so that no one takes it for a
// note its writer left behind.
namespace Util
{
class JournalNote
{
public:
  // Writes the note of the change, with this process as its writer and the
  // time of now, whole (through a temporary file, synced, its name synced
  // with its folder) under a name no other note has, and holds it locked
  // while this note lives.  A note larger than kLargestNote is not written.
  explicit JournalNote(const JournalRecord& record);
  ~JournalNote();
  JournalNote(const JournalNote&) = delete;
  JournalNote& operator=(const JournalNote&) = delete;

  // Empty, or why the note could not be written (IsNoteError): then no
  // step of the change is made.
  const std::error_code& Error() const { return m_Error; }
  // The note's path; empty when it was not written, or is gone.
  const std::string& Path() const { return m_File.Path(); }

  // The change is whole or put back: what it wrote in the folders (each
  // file's folder, its backups' folders) reaches the disk first, then the
  // note goes.  One that cannot be removed is marked as settled
  // (NoteMarks), said in one WARNING and never acted on again.  When a
  // folder cannot be opened or synced, the note stays, unlocked, said in
  // one WARNING naming the folder and why: the next start (or the next
  // change of its files) syncs the folders again and makes the change
  // whole from it.
  void Finish(const std::vector<std::string>& folders);
  // The change could be neither made nor put back whole: the note stays,
  // unlocked, and the next start makes the change whole from it.
  void Leave() { m_File.Leave(); }

private:
  LockedNoteFile m_File;
  std::error_code m_Error;
  // When the note was made, which its mark names.
  unsigned long long m_Made = 0;
};

// True for the error of a note that could not be written: its message
// names the notes' folder and why ("No note of the change could be written
// in the folder <folder> (Permission denied)").
bool IsNoteError(const std::error_code& error);
}
