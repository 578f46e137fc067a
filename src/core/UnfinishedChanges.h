#pragma once
#include <string>
#include <vector>

// Settling the notes of changes of several files (ChangeNote) whose writer
// is no longer at work: a note locked by its writer (or, where the note
// cannot be locked, naming a process that still runs) is left alone.
//
// Each file of the change holds what the change found there, what it
// left, or something else.  When every file holds one of the first two,
// the change is completed: the steps not made yet are made (each file
// backed up first, and written only while it holds what the note found),
// since the person asked for the change and every file the change still
// writes is as the change found it.  Should a step fail, every step of the
// change is undone instead, each file given back what it held before.  A
// file changed since (a hand edit, another save) leaves every file of the
// change as it is.  Either way one WARNING names the change, every file and
// what was done; a change found whole (its process ended after its last
// step) only loses its note.  A change that could neither be completed nor
// undone is an ERROR naming its files, and its note stays for the next
// start.  A note that cannot be read is said once and left as it is.
namespace Util
{
// At the start, after the rewrites in place were put back and before any
// data file is read: every note.  What was said (each WARNING's and
// ERROR's text), for the Room Editor to say as well.
std::vector<std::string> CompleteUnfinishedChanges();
// Before a change writes, moves or removes the files at the paths: the
// notes that name any of them.  What was said is added to `said`.
void SettleChangesOf(const std::vector<std::string>& paths, std::vector<std::string>& said);
}
