#pragma once
#include <string>
#include <vector>

// Settling the notes of rewrites in place (RewriteNote) whose writer is no
// longer at work: a note locked by its writer is left alone (on a file
// system without locks, one that names a process that still runs).  A note
// is acted on only when the file it names is one of the game's (IsGameFile)
// and its backup lies in the player's folders for it (IsNoteKeptText); any
// other is left unused, said once in a WARNING naming the note and its
// file.  The notes of one file are settled together, oldest first, holding
// the file locked (LockForRewrite): a file at work elsewhere is left to
// that rewrite or settling.  A file is put back only when it is the very file its note
// was written for (device and inode; a link or another file at its path is
// left as it is) and it holds what the cut of a noted rewrite leaves: then
// what it holds is kept aside beside the note ("<note>.unfinished") and the
// text from before that rewrite is written back through the file itself
// (every name of it leads to the old text again), with one WARNING naming
// the file, the backup and the kept text.  That put-back has a note of its
// own (its backup the text kept aside), so that a put-back cut short is
// recognised and finished by the next start.  A backup that holds a torn text
// itself (what the cut of an older note of the file leaves) is never put
// back: the older note's text is.  A file that holds the new text whole, or
// still its old text, only loses its notes; any other text is left as it
// is, with one WARNING naming the file, the note's backup and why.  A file
// that cannot be read, or whose text cannot be kept aside or put back, is
// an ERROR saying so, and its notes stay for the next start.  A backup that
// is empty, unreadable or no longer holds the old text is never put back:
// an ERROR names it, and the note goes.  A note whose file is missing stays,
// and is said once.  A note that cannot be removed is said once and never
// acted on again.  A note of an earlier version of the game (which kept
// the new text's size and hash only) is settled as well when the file
// holds the new text's beginning whole; otherwise it stays, said once with
// the file and its backup named.  What is said once is kept in the notes'
// marks (NoteMarks), read once for each round of settling.
namespace Util
{
// At the start, before any data file is read: every note.  What was said
// of files put back or left as they are (each WARNING's and ERROR's text),
// for the Room Editor to say as well.
std::vector<std::string> PutBackUnfinishedRewrites();
// Before a file is saved (in place or by a new file): the notes of that
// file, so that none outlives the save and later undoes it.  What was said
// of the file is added to `said`, when given, for the person who saved.
void SettleRewritesOf(const std::string& path, std::vector<std::string>* said = nullptr);
// Within a rewrite in place of the file at the path, open in `descriptor`
// and held locked by the caller (LockForRewrite): the notes of that file,
// settled through that descriptor.  A note of the file held by another
// process's settling (which lets it go, the file being locked here) is
// waited for.
void SettleRewritesOfLockedFile(const std::string& path, int descriptor);
}
