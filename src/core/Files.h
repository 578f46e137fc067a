#pragma once
#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

// The program's folders and file names.  Folder strings carry their trailing
// separator, so paths are joined by plain concatenation.  Every function
// accepts both "\" and "/" as separators; paths the functions build use "/".
// Code above this library neither normalises the paths it hands to these
// functions nor those it builds from them: a path is made "/" once, where it
// enters the program (the data folder and the folders read here, a script
// argument, an option), and is compared and stored as it is after that.
namespace Util
{
struct AppendLockState;

// The data folder, from which all game data is read ("../Data/" unless the
// option "datadir" names another).  Scripts see the class as "File".
class File
{
public:
  static const std::string& GetDataDirectory();
  // Stores the folder (separators made "/") with a final "/" added unless it
  // already ends with one.
  static void SetDataDirectory(const std::string& folder);
};

// The per-user application-data folder "<XDG data home>/Halvick/VornGame/",
// in which the program writes its log, settings, crash dumps, backups and
// reports.  The first call creates it (and its "MiniDumps/" sub-folder).
// Later calls return the stored text; when the folder has gone meanwhile (a
// cleaning tool or the user removed it while the game runs), they first make
// it again with every missing level (a WARNING says so; a folder that cannot
// be made again is one ERROR with the reason), so that a writer that asks
// for it just before it writes finds it.
const std::string& GetAppDataDirectory();

// The process-wide remove-file-errors flag (option "RemoveFileErrors"): the
// text and archetype readers then skip unknown names without a report.
bool RemoveFileErrors();
void SetRemoveFileErrors(bool on);

// The path with every "\" turned into "/".
std::string NormalizePath(const std::string& path);
bool IsPathSeparator(char c);

// The path up to and including its last separator; empty when it has none.
std::string GetDirectory(const std::string& path);
// The file name without folders, up to its first ".".
std::string GetFileName(const std::string& path);
// The file name's extension from its last "." ("Cave.txt" gives ".txt");
// empty when the file name has no ".", dots in folder names do not count.
std::string GetExtension(const std::string& path);
// The file of the name beside the file at the path, with its extension
// ("Rooms/Cave.txt" and "Lair" give "Rooms/Lair.txt"): where a copy or a
// renamed file goes.
std::string PathBeside(const std::string& path, const std::string& name);

// Creates every folder of the path: the parts before each separator.  The
// text after the last separator is not a folder.  Existing folders and
// failures are ignored.
void CreateDirectories(const std::string& path);

// The files (not folders) in a folder, sorted by name, appended to `files`,
// each prefixed with the folder when `withPrefix` is set.  A folder that
// is not there yields nothing.  One that is there but cannot be listed
// ("Permission denied", a file in its place) yields nothing and is an ERROR
// naming it and the reason; the result is then false (true otherwise).
bool GetFilesInDirectory(const std::string& folder, std::vector<std::string>& files,
                         bool withPrefix);
// The data files of a folder that a reader takes by their names: the
// regular files (links to them included) whose names end with `suffix`
// (".txt"; empty: every file), appended to `files` as GetFilesInDirectory
// does.  An entry of such a name that is no regular file (a named pipe, a
// device, a socket, a folder, a link to one, a link that leads nowhere, or
// links that lead round in a circle) would be passed over without a word:
// each is left out with one ERROR naming it and its kind (or the system's
// words for the circle), "Cannot read the <what> "<path>": A named pipe,
// not a regular file; it is left out.".  With an empty suffix a folder counts as such an entry
// only when its name has an extension ("Stone.png"); names that begin
// with "." are never data files.  The result is GetFilesInDirectory's.
bool GetDataFiles(const std::string& folder, std::vector<std::string>& files, bool withPrefix,
                  const std::string& what, const std::string& suffix = std::string());
// GetDataFiles for the folder and every sub-folder below it, in the order
// of GetFilesRecursive, with the folder prefix.
void GetDataFilesRecursive(const std::string& folder, std::vector<std::string>& files,
                           const std::string& what, const std::string& suffix);
// Every sub-folder below a folder, depth first (each folder before its own
// sub-folders, siblings sorted by name), as folder + name + "/".  Folders
// whose names begin with "." are left out, and so are sub-folders that
// cannot be listed (each an ERROR as above, so that listing the folders
// given back reports none of them again).  False (reported) when the folder
// itself is there but cannot be listed.
bool GetSubDirectories(const std::string& folder, std::vector<std::string>& folders);
// The files of every sub-folder (in the order above), then those of the
// folder itself, all with their folder prefix; each folder that cannot be
// listed is reported once.
void GetFilesRecursive(const std::string& folder, std::vector<std::string>& files);
// Keeps the names that end with `suffix`: appended to `output`, or, when
// `output` is `input`, the other names are removed in place (order kept).
void FilterFiles(std::vector<std::string>& input, const std::string& suffix,
                 std::vector<std::string>& output);

// Renames the file to its own folder followed by the new file name.  An
// existing file of the new name is never replaced; returns false when the
// rename did not happen.
bool RenameFile(const std::string& path, const std::string& newName);
// The same to a new path, in another folder of the same file system too;
// `reason`, when given, says why the move did not happen.
bool MoveFile(const std::string& path, const std::string& newPath,
              std::error_code* reason = nullptr);

// Where a backup of the file taken at the given time stamp goes: the
// application-data folder, "Backup/", the path's folders without the
// parent-folder steps, then the file name, the time stamp and the extension.
// "../Data/Rooms/Cave.txt" at --2016-03-01--14-05-09 gives
// "<app data>/Backup/Data/Rooms/Cave--2016-03-01--14-05-09.txt".  A file of
// the application-data folder is named by its folders below that folder:
// "<app data>/Settings.txt" gives "<app data>/Backup/Settings--...txt".  A file
// name too long for that (over 224 bytes) is shortened in its backups'
// names, so that they fit the file system's limit of 255 bytes: its
// extension to 32 bytes and its name to what fits, followed by "~" and
// eight hex digits of a hash of the whole file name.
std::string BackupFileName(const std::string& path, const std::string& timestamp);
// FNV-1a of the text, as eight hex digits: tells apart long file names
// whose beginnings are the same, and a file's text from another of its
// size.
std::string TextHash(const std::string& text);
// The first `bytes` bytes of UTF-8 text, not ending inside a character (a
// file name cut to fit the file system's limit).
std::string CutAtCharacter(const std::string& text, std::size_t bytes);

// The backups kept of one file; BackupFile deletes older ones.
constexpr std::size_t kKeptBackups = 20;

// Copies what is left to read of one open file into another, going on after
// interrupted reads and writes; the buffer lies on the heap.  0, or the
// error number of the read or write that failed.
int CopyFileContents(int from, int to);

// Copies the file to a new backup (time stamp of now; a second backup within
// the same second adds "-2", "-3", ... to the time stamp, so none replaces
// another).  The copy is whole or not at all: reads and writes interrupted
// by a signal go on, the copy is written under a temporary name, synced to
// the disk and only then renamed to the backup's name, so a copy that
// fails or is cut short (its process killed) never stands under the name of
// a backup.  Only a regular file (or a link to one) is copied; anything
// else fails with WriteRefusal's reason, unread.  Afterwards only the newest kKeptBackups backups of
// the file are kept.  Returns the backup's path, or empty when no backup
// could be made: callers then leave the file as it is, and `reason`, when
// given, says why.
std::string BackupFile(const std::string& path, std::error_code* reason = nullptr);
// The backup taken before a data file is renamed or deleted (a data file
// whose text is replaced takes its backup in ReplaceDataFile): true when it
// was made or when there is no file to lose; otherwise an ERROR names the
// file and the reason, and the caller leaves the file as it is (no backup,
// no rewrite).  Anything but a regular file or a link to one in the file's
// place (WriteRefusal) is neither copied nor replaced: an ERROR names it
// and its kind (CannotReplace).
bool BackupBeforeReplacing(const std::string& path);

// The newest backup kept of the file (BackupFile); empty when none is.
std::string NewestBackup(const std::string& path);
// What the report of a data file that does not read whole adds to name
// where its last whole text may be: "\nNewest backup: " and the newest
// backup's path; empty when the file has none.
std::string NewestBackupText(const std::string& path);

// "The file <path> could not be backed up to <app data>/Backup/: <why>; it
// is left as it is.": how a file that is left alone for want of a backup
// is named.
std::string CannotBackUp(const std::string& path, const std::error_code& reason);

// "The file <path> is not written: <why>; it is left as it is.": how a
// file that WriteRefusal refuses (a named pipe, a device, a folder, ...)
// is named when a writer leaves it alone.
std::string CannotReplace(const std::string& path, const std::error_code& refusal);

// Appends the bytes, lines of text, to the file (made when it is not
// there), whole or not at all, beside other writers of the file
// (AppendLines).  What stands at the path is looked at first and only a
// regular file (or a link to one) is written (WriteRefusal: a named pipe
// would keep the write waiting, a device is no file of the game; one that
// takes the file's place between the look and the open is named by its
// kind too).  A write cut short (a full disk, the file-size limit) takes
// back what it wrote, unless other writes followed it: then that torn piece
// stays, `leftBehind` (when given) says how many bytes it has, and the next
// append starts on a new line.  A link that leads nowhere, there at the
// look or put there after it, never gets its target made
// (OpenForWriting).  `lock`, kept by the file's writer from one append to
// the next, spares the appends a wait for a lock that another program
// keeps (AppendLockState).  Empty, or why the bytes were not appended.
std::error_code AppendToFile(const std::string& path, const std::string& bytes,
                             std::size_t* leftBehind = nullptr, AppendLockState* lock = nullptr);
// The WARNING that says, once, why an append to the file waited for its
// lock and why the next ones do not (AppendLockState::heldElsewhere):
// "Another program holds the lock of the file <path>; ...".
std::string HeldLockText(const std::string& path);

// True when the file may be rewritten in normalised form by a reader of the
// data folder: a regular file (not a link) whose real path lies inside the
// real data folder.  Otherwise a WARNING names the file and where it leads,
// and the result is false.
bool IsRewritableDataFile(const std::string& path);
}
