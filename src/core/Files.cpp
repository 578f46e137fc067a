#include "core/Files.h"

#include "core/FileFault.h"
#include "core/Folders.h"
#include "core/GameLog.h"
#include "core/OpenFile.h"
#include "core/OpenForWriting.h"
#include "core/Random.h"
#include "core/ReadFailure.h"
#include "core/TextFile.h"
#include "core/WriteAll.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace Util
{
namespace
{
std::string& DataDirectory()
{
  static std::string folder = "../Data/";
  return folder;
}

std::atomic<bool> g_RemoveFileErrors{false};

std::string WithTrailingSeparator(const std::string& folder)
{
  std::string normalized = NormalizePath(folder);
  if (!normalized.empty() && normalized.back() != '/')
    normalized += '/';
  return normalized;
}

bool CreateFolder(const std::string& folder)
{
  std::error_code error;
  fs::create_directory(folder, error);
  return fs::is_directory(folder, error);
}

// The application-data folder below the user's data folder.
constexpr char kAppDataBelowUserData[] = "Halvick/VornGame/";

// Makes the application-data folder with every missing level above it, and
// its "MiniDumps/".  Empty when the folder is there afterwards, otherwise
// why it could not be made.
std::error_code MakeAppDataFolder(const std::string& folder)
{
  std::error_code error;
  fs::create_directories(folder, error);
  CreateFolder(folder + "MiniDumps/");
  std::error_code ignored;
  if (fs::is_directory(folder, ignored))
    return {};
  return error ? error : std::make_error_code(std::errc::not_a_directory);
}

std::string ComputeAppDataDirectory()
{
  const std::string folder = Platform::UserDataFolder() + kAppDataBelowUserData;
  if (MakeAppDataFolder(folder))
    EH_ERROR("Could not create or get the AppData folder");
  return folder;
}

// True when the name ends with the suffix (an empty suffix ends every name).
bool EndsWith(const std::string& name, const std::string& suffix)
{
  return name.size() >= suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The entries of a folder sorted by name, so that everything derived from a
// listing (ids, load orders) is the same on every machine.  A folder that
// is there but cannot be listed is reported (every folder listed here holds
// game data, backups or settings) and sets `listed` false; one that is not
// there lists nothing.
std::vector<fs::directory_entry> SortedEntries(const std::string& folder, bool& listed)
{
  std::vector<fs::directory_entry> entries;
  std::error_code error;
  fs::directory_iterator it(folder.empty() ? std::string(".") : folder, error);
  listed = true;
  if (error)
  {
    ReadFailure failure;
    failure.error = error.value();
    listed = failure.Missing();
    if (!listed)
      EH_ERROR(CannotRead("folder", folder, failure) + "; the files in it are left out.");
    return entries;
  }
  for (const fs::directory_entry& entry : it)
    entries.push_back(entry);
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) {
              return a.path().filename().string() < b.path().filename().string();
            });
  return entries;
}

// Appends the sub-folders below the folder, depth first; false when the
// folder is there but cannot be listed (reported).  A sub-folder that cannot
// be listed is reported and left out, so that no later listing of the
// caller reports it again.
bool CollectSubDirectories(const std::string& folder, std::vector<std::string>& folders,
                           std::set<fs::path>& visited)
{
  std::error_code error;
  // A folder reached twice through links is listed once and never re-entered.
  if (!visited.insert(fs::canonical(folder.empty() ? "." : folder, error)).second)
    return true;
  bool listed = true;
  const std::vector<fs::directory_entry> entries = SortedEntries(folder, listed);
  if (!listed)
    return false;
  for (const fs::directory_entry& entry : entries)
  {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.' || !entry.is_directory(error))
      continue;
    const std::string sub = folder + name + "/";
    if (visited.count(fs::canonical(sub, error)))
      continue;
    std::vector<std::string> below;
    if (!CollectSubDirectories(sub, below, visited))
      continue;
    folders.push_back(sub);
    folders.insert(folders.end(), below.begin(), below.end());
  }
  return true;
}
}

const std::string& File::GetDataDirectory()
{
  return DataDirectory();
}

void File::SetDataDirectory(const std::string& folder)
{
  DataDirectory() = WithTrailingSeparator(folder);
}

const std::string& GetAppDataDirectory()
{
  static const std::string folder = ComputeAppDataDirectory();
  // A cleaning tool or the user may remove the folder while the game runs:
  // whoever asks for it next (a writer, just before it writes) finds it made
  // again.  A folder that cannot be made again is reported once.
  static std::atomic<bool> reportedLoss{false};
  std::error_code error;
  if (fs::is_directory(folder + "MiniDumps/", error))
    return folder;
  const bool removed = !fs::is_directory(folder, error);
  error = MakeAppDataFolder(folder);
  if (!error && removed)
    EH_WARNING("The application-data folder " + folder +
               " was removed while the game ran; it is made again.");
  else if (error && !reportedLoss.exchange(true))
    EH_ERROR("The application-data folder " + folder +
             " was removed while the game ran and could not be made again: " + error.message() +
             ".");
  return folder;
}

bool RemoveFileErrors()
{
  return g_RemoveFileErrors.load();
}

void SetRemoveFileErrors(bool on)
{
  g_RemoveFileErrors.store(on);
}

bool IsPathSeparator(char c)
{
  return c == '/' || c == '\\';
}

std::string NormalizePath(const std::string& path)
{
  std::string normalized(path);
  std::replace(normalized.begin(), normalized.end(), '\\', '/');
  return normalized;
}

std::string GetDirectory(const std::string& path)
{
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string GetFileName(const std::string& path)
{
  const std::size_t separator = path.find_last_of("/\\");
  const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
  return name.substr(0, name.find('.'));
}

std::string GetExtension(const std::string& path)
{
  const std::size_t separator = path.find_last_of("/\\");
  const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < nameStart)
    return std::string();
  return path.substr(dot);
}

std::string PathBeside(const std::string& path, const std::string& name)
{
  return GetDirectory(path) + name + GetExtension(path);
}

void CreateDirectories(const std::string& path)
{
  std::string folder;
  std::size_t partStart = 0;
  for (std::size_t i = 0; i < path.size(); ++i)
  {
    if (!IsPathSeparator(path[i]))
      continue;
    folder += path.substr(partStart, i - partStart) + "/";
    std::error_code ignored;
    fs::create_directory(folder, ignored);
    partStart = i + 1;
  }
}

bool GetFilesInDirectory(const std::string& folder, std::vector<std::string>& files,
                         bool withPrefix)
{
  const std::string prefix = WithTrailingSeparator(folder);
  bool listed = true;
  for (const fs::directory_entry& entry : SortedEntries(prefix, listed))
  {
    std::error_code error;
    if (!entry.is_regular_file(error))
      continue;
    const std::string name = entry.path().filename().string();
    files.push_back(withPrefix ? prefix + name : name);
  }
  return listed;
}

bool GetDataFiles(const std::string& folder, std::vector<std::string>& files, bool withPrefix,
                  const std::string& what, const std::string& suffix)
{
  const std::string prefix = WithTrailingSeparator(folder);
  bool listed = true;
  for (const fs::directory_entry& entry : SortedEntries(prefix, listed))
  {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.' || !EndsWith(name, suffix))
      continue;
    std::error_code error;
    if (entry.is_regular_file(error))
    {
      files.push_back(withPrefix ? prefix + name : name);
      continue;
    }
    // Looked at, never opened: what stands there and why it is left out.
    const ReadFailure failure = CheckRegularFile(prefix + name);
    // A folder stands in a file's place only under a file's name: the
    // suffix, or an extension when every file is taken.
    const bool folderUnderAFileName =
      failure.error == EISDIR && (!suffix.empty() || !GetExtension(name).empty());
    if (failure.specialKind.empty() && !folderUnderAFileName && failure.error != ELOOP)
      continue;
    EH_ERROR(CannotRead(what, prefix + name, failure) + "; it is left out.");
  }
  return listed;
}

void GetDataFilesRecursive(const std::string& folder, std::vector<std::string>& files,
                           const std::string& what, const std::string& suffix)
{
  std::vector<std::string> folders;
  if (!GetSubDirectories(folder, folders))
    return;
  folders.push_back(WithTrailingSeparator(folder));
  for (const std::string& sub : folders)
    GetDataFiles(sub, files, true, what, suffix);
}

bool GetSubDirectories(const std::string& folder, std::vector<std::string>& folders)
{
  std::set<fs::path> visited;
  return CollectSubDirectories(WithTrailingSeparator(folder), folders, visited);
}

void GetFilesRecursive(const std::string& folder, std::vector<std::string>& files)
{
  std::vector<std::string> folders;
  if (!GetSubDirectories(folder, folders))
    return;
  for (const std::string& sub : folders)
    GetFilesInDirectory(sub, files, true);
  GetFilesInDirectory(folder, files, true);
}

void FilterFiles(std::vector<std::string>& input, const std::string& suffix,
                 std::vector<std::string>& output)
{
  if (&input == &output)
  {
    input.erase(std::remove_if(input.begin(), input.end(),
                               [&](const std::string& name) { return !EndsWith(name, suffix); }),
                input.end());
    return;
  }
  for (const std::string& name : input)
  {
    if (EndsWith(name, suffix))
      output.push_back(name);
  }
}

std::string TextHash(const std::string& text)
{
  std::uint32_t hash = 2166136261u;
  for (const char c : text)
  {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string digits(8, '0');
  for (int i = 7; i >= 0; --i, hash >>= 4)
    digits[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
  return digits;
}

namespace
{
// The longest file name the file systems take, in bytes.
constexpr std::size_t kLongestFileName = NAME_MAX;
// What a backup adds to the name: the time stamp "--YYYY-MM-DD--hh-mm-ss"
// and room for a counter "-N" of up to eight digits.
constexpr std::size_t kBackupMarks = 22 + 9;
// The longest extension a backup name keeps whole.
constexpr std::size_t kLongestKeptExtension = 32;
// What a shortened name ends with: "~" and eight hex digits.
constexpr std::size_t kShortenedMark = 9;

// The name and extension a backup of the file is named by: the file's own
// (GetFileName, GetExtension), unless the backup's name would then be longer
// than a file name may be.  Then the extension is cut to its first 32 bytes
// and the name to what fits, followed by "~" and a hash of the whole file
// name, so that the backups of two long names never share a name.
std::pair<std::string, std::string> BackupNameParts(const std::string& path)
{
  std::string name = GetFileName(path);
  std::string extension = GetExtension(path);
  if (name.size() + extension.size() + kBackupMarks <= kLongestFileName)
    return {name, extension};
  const std::string whole = NormalizePath(path).substr(GetDirectory(path).size());
  extension = CutAtCharacter(extension, kLongestKeptExtension);
  const std::size_t room = kLongestFileName - kBackupMarks - kShortenedMark - extension.size();
  return {CutAtCharacter(name, room) + "~" + TextHash(whole), extension};
}
}

std::string CutAtCharacter(const std::string& text, std::size_t bytes)
{
  if (bytes >= text.size())
    return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
    --bytes;
  return text.substr(0, bytes);
}

std::string BackupFileName(const std::string& path, const std::string& timestamp)
{
  const std::string& appData = GetAppDataDirectory();
  std::string folder = appData + "Backup/";
  // Mirror the path's folders below "Backup/", without parent-folder steps;
  // a file of the application-data folder by its folders below that one.
  std::string directory = NormalizePath(GetDirectory(path));
  if (directory.compare(0, appData.size(), appData) == 0)
    directory.erase(0, appData.size());
  std::size_t partStart = 0;
  for (std::size_t i = 0; i < directory.size(); ++i)
  {
    if (directory[i] != '/')
      continue;
    const std::string part = directory.substr(partStart, i - partStart);
    if (!part.empty() && part != "." && part != "..")
      folder += part + "/";
    partStart = i + 1;
  }
  const auto [name, extension] = BackupNameParts(path);
  return folder + name + timestamp + extension;
}

namespace
{
// Retries a system call that a signal interrupted.
template <class Call>
auto RetryInterrupted(Call call)
{
  for (;;)
  {
    const auto result = call();
    if (result >= 0 || errno != EINTR)
      return result;
  }
}

// Makes a copy of the file beside `beside` (a name in the open folder
// `folder`), in a new temporary file of the kind AtomicFileWriter writes (so
// that one left by a killed process is removed at the next start), synced
// to the disk.  Returns nothing with the copy's name in that folder in
// `copy`, or the error of the step that failed, and then no copy is left.
std::error_code CopyToTemporary(const std::string& from, int folder, const std::string& beside,
                                std::string& copy)
{
  copy.clear();
  // Opened as the readers of data files open a file: without waiting at a
  // named pipe, and never a device (a copy of /dev/zero would fill the
  // disk).  A folder fails at the read.  (BackupFile has refused such a
  // file before; should one take the file's place meanwhile, it is named by
  // its kind all the same.)
  ReadFailure refusal;
  const int in = OpenForReading(from, refusal);
  if (in < 0)
    return refusal.Error();
  errno = 0;
  int out = -1;
  const std::string temporary = CreateTemporaryBeside(beside, out, folder);
  if (temporary.empty())
  {
    const int createError = errno != 0 ? errno : EIO;
    ::close(in);
    return std::error_code(createError, std::generic_category());
  }
  int failure = CopyFileContents(in, out);
  if (failure == 0 && RetryInterrupted([&] { return ::fsync(out); }) != 0 && errno != EINVAL)
    failure = errno;
  if (::close(out) != 0 && failure == 0)
    failure = errno;
  ::close(in);
  if (failure != 0)
    ::unlinkat(folder, temporary.c_str(), 0);
  else
    copy = temporary;
  return std::error_code(failure, std::generic_category());
}

// Gives the file the new name unless a file of that name exists; both
// names are taken from the open folder `folder` (or the working folder).
// 0, or the error (EEXIST: the name is taken).
int RenameWithoutReplacing(const std::string& from, const std::string& to, int folder = AT_FDCWD)
{
  if (renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS)
    return errno;
  // File systems without no-replace renames: a second link to the file is
  // made only under a free name; without links, check, then rename.
  if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0)
    return ::unlinkat(folder, from.c_str(), 0) == 0 ? 0 : errno;
  if (errno == EEXIST)
    return EEXIST;
  struct stat status
  {
  };
  if (::fstatat(folder, to.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
    return EEXIST;
  return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}
}

int CopyFileContents(int from, int to)
{
  constexpr std::size_t kPiece = 1 << 16;
  const std::unique_ptr<char[]> buffer = std::make_unique<char[]>(kPiece);
  for (;;)
  {
    const ssize_t got = RetryInterrupted([&] { return ::read(from, buffer.get(), kPiece); });
    if (got == 0)
      return 0;
    if (got < 0 || !WriteAll(to, buffer.get(), static_cast<std::size_t>(got)))
      return errno != 0 ? errno : EIO;
  }
}

namespace
{
// The order of a backup among the backups of its file, from the part of its
// name between "<name>" and the extension: "--YYYY-MM-DD--HH-MM-SS" and an
// optional "-N".  False for a name that is no backup of the file.
bool BackupOrder(const std::string& fileName, const std::string& name, const std::string& extension,
                 std::pair<std::string, unsigned>& order)
{
  const std::string stampShape = "--dddd-dd-dd--dd-dd-dd";
  if (fileName.size() < name.size() + stampShape.size() + extension.size() ||
      fileName.compare(0, name.size(), name) != 0 ||
      fileName.compare(fileName.size() - extension.size(), extension.size(), extension) != 0)
    return false;
  const std::string middle =
    fileName.substr(name.size(), fileName.size() - name.size() - extension.size());
  for (std::size_t i = 0; i < stampShape.size(); ++i)
  {
    const bool digit = middle[i] >= '0' && middle[i] <= '9';
    if (stampShape[i] == 'd' ? !digit : middle[i] != stampShape[i])
      return false;
  }
  unsigned counter = 1;
  const std::string suffix = middle.substr(stampShape.size());
  if (!suffix.empty())
  {
    if (suffix.size() < 2 || suffix[0] != '-' ||
        suffix.find_first_not_of("0123456789", 1) != std::string::npos || suffix.size() > 9)
      return false;
    counter = static_cast<unsigned>(std::stoul(suffix.substr(1)));
  }
  order = {middle.substr(0, stampShape.size()), counter};
  return true;
}

// The names of the file's backups in the backup folder, oldest first.
std::vector<std::string> BackupsByAge(const std::string& path, const std::string& backupFolder)
{
  const auto [name, extension] = BackupNameParts(path);
  std::vector<std::pair<std::pair<std::string, unsigned>, std::string>> backups;
  std::vector<std::string> files;
  GetFilesInDirectory(backupFolder, files, false);
  for (const std::string& file : files)
  {
    std::pair<std::string, unsigned> order;
    if (BackupOrder(file, name, extension, order))
      backups.emplace_back(order, file);
  }
  std::sort(backups.begin(), backups.end());
  std::vector<std::string> names;
  for (const auto& backup : backups)
    names.push_back(backup.second);
  return names;
}

// Deletes the oldest backups of the file beyond kKeptBackups.
void PruneBackups(const std::string& path, const std::string& backupFolder)
{
  const std::vector<std::string> backups = BackupsByAge(path, backupFolder);
  for (std::size_t i = 0; i + kKeptBackups < backups.size(); ++i)
  {
    std::error_code ignored;
    fs::remove(backupFolder + backups[i], ignored);
  }
}
}

std::string NewestBackup(const std::string& path)
{
  const std::string folder = GetDirectory(BackupFileName(path, std::string()));
  const std::vector<std::string> backups = BackupsByAge(path, folder);
  return backups.empty() ? std::string() : folder + backups.back();
}

std::string NewestBackupText(const std::string& path)
{
  const std::string backup = NewestBackup(path);
  return backup.empty() ? std::string() : "\nNewest backup: " + backup;
}

std::string BackupFile(const std::string& path, std::error_code* reason)
{
  const std::string source = NormalizePath(path);
  const std::string stamp = GetTimestamp();
  const std::string first = BackupFileName(path, stamp);
  const std::string folder = GetDirectory(first);
  const auto [name, extension] = BackupNameParts(path);
  CreateDirectories(first);
  // A later backup of the same second counts on from the newest one kept,
  // so that it also sorts as the newest.
  unsigned counter = 0;
  std::vector<std::string> files;
  GetFilesInDirectory(folder, files, false);
  for (const std::string& file : files)
  {
    std::pair<std::string, unsigned> order;
    if (BackupOrder(file, name, extension, order) && order.first == stamp)
      counter = std::max(counter, order.second);
  }
  // Only a regular file is copied: a named pipe would keep the copy
  // waiting, a device would be copied without end.
  if (const std::error_code refusal = WriteRefusal(source))
  {
    if (reason)
      *reason = refusal;
    return std::string();
  }
  // The copy is made under a temporary name and only then given a backup's
  // name, so that a copy cut short (a full disk, the file-size limit, the
  // process killed) never stands under a backup's name.  Both happen in the
  // backup folder as it was opened: should its path lead elsewhere
  // meanwhile (a folder swapped for a link), the copy is still renamed, or
  // removed, where it was made.
  const auto nameInFolder = [&folder](const std::string& backup) {
    return backup.substr(folder.size());
  };
  const OpenFile backupFolder(
    RetryInterrupted([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  std::string copy;
  std::error_code failure =
    backupFolder.Get() < 0 ? std::error_code(errno, std::generic_category())
                           : CopyToTemporary(source, backupFolder.Get(), nameInFolder(first), copy);
  for (unsigned attempt = 0; attempt < 1000 && !failure; ++attempt)
  {
    ++counter;
    const std::string backup =
      counter == 1 ? first : BackupFileName(path, stamp + "-" + std::to_string(counter));
    const int renamed = RenameWithoutReplacing(copy, nameInFolder(backup), backupFolder.Get());
    if (renamed == 0)
    {
      PruneBackups(path, folder);
      if (reason)
        reason->clear();
      return backup;
    }
    if (renamed != EEXIST)
      failure = std::error_code(renamed, std::generic_category());
  }
  if (!copy.empty())
    ::unlinkat(backupFolder.Get(), copy.c_str(), 0);
  if (reason)
    *reason = failure ? failure : std::error_code(EEXIST, std::generic_category());
  return std::string();
}

bool RenameFile(const std::string& path, const std::string& newName)
{
  return MoveFile(path, GetDirectory(path) + newName);
}

bool MoveFile(const std::string& path, const std::string& newPath, std::error_code* reason)
{
  const int failed = RenameWithoutReplacing(NormalizePath(path), NormalizePath(newPath));
  if (reason)
    *reason = failed == 0 ? std::error_code() : std::error_code(failed, std::generic_category());
  return failed == 0;
}

bool BackupBeforeReplacing(const std::string& path)
{
  std::error_code error;
  if (!fs::exists(fs::symlink_status(NormalizePath(path), error)))
    return true;
  // A named pipe, a device, a socket, a folder or a broken link in the
  // file's place is neither copied nor replaced: the caller leaves it.
  if (const std::error_code refusal = WriteRefusal(path))
  {
    EH_ERROR(CannotReplace(path, refusal));
    return false;
  }
  if (!BackupFile(path, &error).empty())
    return true;
  EH_ERROR(CannotBackUp(path, error));
  return false;
}

std::string CannotBackUp(const std::string& path, const std::error_code& reason)
{
  return FileFault{"The file " + NormalizePath(path) + " could not be backed up to " +
                     GetAppDataDirectory() + "Backup/",
                   reason.message(), "it is left as it is"}
    .Text();
}

std::string CannotReplace(const std::string& path, const std::error_code& refusal)
{
  return FileFault{"The file " + NormalizePath(path) + " is not written", refusal.message(),
                   "it is left as it is"}
    .Text();
}

std::error_code AppendToFile(const std::string& path, const std::string& bytes,
                             std::size_t* leftBehind, AppendLockState* lock)
{
  if (leftBehind)
    *leftBehind = 0;
  if (const std::error_code refusal = WriteRefusal(path))
    return refusal;
  // Without waiting, and open for reading too, for the look at the file's
  // last byte (AppendLines), which also opens a named pipe that took the
  // file's place meanwhile: it is then named by its kind below, never
  // written.  A file that may be written but not read is appended to as it
  // is.  A link that leads nowhere, put in the file's place meanwhile, gets
  // nothing made where it leads (OpenForWriting).
  const std::string file = NormalizePath(path);
  const int flags = O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int descriptor = OpenForWriting(file.c_str(), O_RDWR | flags);
  if (descriptor < 0 && errno == EACCES)
    descriptor = OpenForWriting(file.c_str(), O_WRONLY | flags);
  if (descriptor < 0)
  {
    // A socket that took the file's place meanwhile cannot be opened at
    // all, and a link that leads nowhere is not followed: each is named by
    // its kind too.
    const std::error_code error(errno, std::generic_category());
    const std::error_code refusal = WriteRefusal(path);
    return IsNotRegularFile(refusal) ? refusal : error;
  }
  std::error_code error = WriteRefusal(descriptor);
  if (!error && !AppendLines(descriptor, bytes.data(), bytes.size(), leftBehind, lock))
    error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
  if (::close(descriptor) != 0 && !error && errno != EINTR)
    error = std::error_code(errno, std::generic_category());
  return error;
}

std::string HeldLockText(const std::string& path)
{
  return "Another program holds the lock of the file " + NormalizePath(path) +
         "; appends to it go on without waiting for the lock while that program holds it.";
}

bool IsRewritableDataFile(const std::string& path)
{
  const std::string file = NormalizePath(path);
  std::error_code error;
  const fs::file_status status = fs::symlink_status(file, error);
  if (error || !fs::is_regular_file(status))
  {
    const fs::path target = fs::weakly_canonical(file, error);
    EH_WARNING("The file " + file + " is " +
               (fs::is_symlink(status) ? "a link to " + target.string()
                                       : std::string("not a regular file")) +
               "; it is read but not rewritten.");
    return false;
  }
  const fs::path real = fs::canonical(file, error);
  const fs::path data = fs::canonical(File::GetDataDirectory(), error);
  if (error)
    return false;
  // Inside: the data folder's parts are a prefix of the file's.
  const auto mismatch = std::mismatch(data.begin(), data.end(), real.begin(), real.end());
  if (mismatch.first != data.end())
  {
    EH_WARNING("The file " + file + " lies at " + real.string() +
               ", outside the data folder (through a folder link); it is read but not rewritten.");
    return false;
  }
  return true;
}
}
