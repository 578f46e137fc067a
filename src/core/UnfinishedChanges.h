#pragma once
#include <set>
#include <string>
#include <vector>

// Settling the notes of changes of data files (JournalNote, and the notes
// earlier versions wrote) whose process ended part of the way.
//
// A round reads the lines of every note (which files it names), and each
// note's texts only when it settles it, one note at a time, so that memory
// holds one note at most; a save's round settles only the notes that name
// its files.
//
// A note is acted on only when its writer has ended: a writer the note
// names (its process in its own process-id namespace, that namespace, its
// start time and machine start) that still runs is left alone, whatever
// the note's lock, and said once a run; where the writer cannot be named,
// or its namespace cannot be looked into from here, a note its writer
// holds locked is.  A note is acted on only when every file it names is
// one of the game's (IsGameFile), and a text it keeps elsewhere lies in
// the player's folders for it (IsNoteKeptText); any other is left unused,
// said once.  A file in the notes' folder larger than any note the game
// writes (kLargestNote) is never read, said once; so is a note that
// cannot be read; one that cannot be opened is said once a run.
//
// Each file of the change holds what the change found there, what it
// left, a text written through it part of the way (part new, part old), or
// something else.  When every file holds one of the first three, the
// change is completed: the steps not made yet are made (each file backed
// up first, and changed only while it holds what was found), since the
// person asked for the change.  Should a step fail, every step of the
// change is undone instead, each file given back what it held before, only
// while it holds what the change left.  A file kept as a link is read and
// written through the link its step noted, while that very link stands at
// its place.  A file changed since (a hand edit, another save, another
// file at its place, a link the note does not name or another than the one
// it names) leaves every file of the change as it is.  Either way one
// WARNING names the change, every file and what was done; a change found
// whole only loses its note.  A file that cannot be read, and a change that
// could neither be completed nor undone, are an ERROR, and the note stays
// for the next start.  A note goes only after what its settling wrote
// reached the disk: a folder of it that cannot be opened or synced keeps
// the note for the next start, said (WARNING).
namespace Util
{
// What a round of settling did.
struct Settling
{
  // What was said (each WARNING's and ERROR's text), for the window where
  // the person acted, or the Room Editor at the start.
  std::vector<std::string> said;
  // Every file (absolute path, as notes name them) that the round wrote,
  // moved or removed: a change of the round's own files was made from
  // what they held before.
  std::set<std::string> changed;
  // A note the round took but had to leave (it could not be settled now).
  struct Left
  {
    std::string note;
    // The files it writes whole, when it does nothing else; empty
    // otherwise.
    std::vector<std::string> written;
  };
  std::vector<Left> left;
};

// At the start, before any data file is read: every note.  What was said.
std::vector<std::string> SettleUnfinishedChanges();
// Before a change writes, moves or removes the files at the paths: the
// notes that name any of them.
Settling SettleChangesOf(const std::vector<std::string>& paths);
}
