#pragma once
// Files and folders of the tests: temporary folders, whole files read and
// written, and the application-data home of a test program.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace TestSupport
{
// A new empty folder "<prefix>-XXXXXX" in the temporary folder; empty when
// none could be made.
std::string MakeTemporaryFolder(const std::string& prefix);

// A new empty folder "<prefix>-XXXXXX" in the temporary folder for as long
// as the object lives; then it goes with all it holds, in the process that
// made it only (a death test's or a forked child leaves it to its parent).
// The test fails when none could be made (Path() is empty then).  Path()
// ends without a separator.
class TemporaryFolder
{
public:
  explicit TemporaryFolder(const std::string& prefix);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& Path() const { return m_Path; }
  // The folder's path ending in "/".
  std::string Slash() const { return m_Path + "/"; }
  // The path of `relative` inside the folder.
  std::string operator/(const std::string& relative) const { return Slash() + relative; }
  // Replaces the file `relative` by `text`, making its folder first; its path.
  std::string Write(const std::string& relative, const std::string& text) const;

private:
  std::string m_Path;
  pid_t m_Owner;
};

// While it lives, a new temporary folder "<prefix>-XXXXXX" is the
// application-data home (XDG_DATA_HOME) of the process; the former home
// comes back afterwards and the folder goes.
class ScopedDataHome
{
public:
  explicit ScopedDataHome(const std::string& prefix);
  ~ScopedDataHome();
  ScopedDataHome(const ScopedDataHome&) = delete;
  ScopedDataHome& operator=(const ScopedDataHome&) = delete;

  const std::string& Path() const { return m_Folder.Path(); }

private:
  TemporaryFolder m_Folder;
  bool m_HadPrevious = false;
  std::string m_Previous;
};
// The application-data home of a test program: on the first call a new
// temporary folder "<prefix>-XXXXXX" becomes the application-data home
// (XDG_DATA_HOME) of the process, removed when the process ends; a program
// it starts anew (a death test in a program of its own) keeps that home.
// That folder's path, ending in "/"; later calls return the same.
const std::string& ProcessDataHome(const std::string& prefix);
// ProcessDataHome of a test program whose reports stay on: from the first
// call on, every report is answered Retry (the site stays on).
const std::string& RetryingDataHome(const std::string& prefix);

// The whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// The bytes this process has read so far (read and pread, of any file).
unsigned long long BytesReadByThisProcess();
// Replaces the file by `text`, making its folder first.
void WriteFile(const std::string& path, const std::string& text);
// The backups made of a file so far (in the application-data folder).
std::vector<std::string> BackupsOf(const std::string& path);
// Every regular file below the folder, with its bytes: what a test compares
// before and after an action that must leave every file as it was.
std::map<std::string, std::string> FilesBelow(const std::string& folder);
}
