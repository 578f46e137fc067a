#pragma once
#include <string>

// Which files a note of an unfinished write may make the game touch.  A
// note lies in the player's folder, where whatever can put a file there (a
// copied or synced profile, another program) can put one: it is acted on
// only when the file it names is one of the game's own, and the text it
// would put back or keep lies in the player's folders for such texts.
// Paths are compared as the system follows them, every link of a folder
// followed: a folder link that leads out lies outside, and a path with a
// "." or ".." part (which the game never writes) is none of the game's.
namespace Util
{
// True when the file at the absolute path lies below the data folder
// (File::GetDataDirectory()) or the player's folder (GetAppDataDirectory()),
// its folders resolved.  A link at the file's own place is taken as it
// stands, not followed: it is the game's, and what it leads to is written
// through it only where the note's step noted that very link (its text and
// the file it leads to, JournalStep), and only while it stands there so,
// as the game's own save writes through it.
bool IsGameFile(const std::string& path);
// True when the file at the absolute path, every link followed, lies below
// the player's backups ("<app data>/Backup/") or notes' folder
// ("<app data>/Rewrites/"): a text that is read to be put back.
bool IsNoteKeptText(const std::string& path);
}
