#include "support/TestFiles.h"

#include "core/Files.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace TestSupport
{
std::string MakeTemporaryFolder(const std::string& prefix)
{
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

TemporaryFolder::TemporaryFolder(const std::string& prefix)
  : m_Path(MakeTemporaryFolder(prefix)), m_Owner(::getpid())
{
  if (m_Path.empty())
    ADD_FAILURE() << "no temporary folder \"" << prefix << "-XXXXXX\" could be made";
}

TemporaryFolder::~TemporaryFolder()
{
  std::error_code ignored;
  if (!m_Path.empty() && ::getpid() == m_Owner)
    std::filesystem::remove_all(m_Path, ignored);
}

std::string TemporaryFolder::Write(const std::string& relative, const std::string& text) const
{
  const std::string path = *this / relative;
  WriteFile(path, text);
  return path;
}

ScopedDataHome::ScopedDataHome(const std::string& prefix) : m_Folder(prefix)
{
  if (const char* previous = std::getenv("XDG_DATA_HOME"))
  {
    m_HadPrevious = true;
    m_Previous = previous;
  }
  setenv("XDG_DATA_HOME", m_Folder.Path().c_str(), 1);
}

ScopedDataHome::~ScopedDataHome()
{
  if (m_HadPrevious)
    setenv("XDG_DATA_HOME", m_Previous.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

namespace
{
// The variable that names the application-data home a test program made
// for itself (ProcessDataHome).
constexpr char kProcessDataHome[] = "EMBERHOLLOW_TEST_DATA_HOME";

// The application-data home of the test program that started this one, when
// XDG_DATA_HOME still is that home; empty otherwise.
std::string InheritedDataHome()
{
  const char* made = std::getenv(kProcessDataHome);
  const char* home = std::getenv("XDG_DATA_HOME");
  std::error_code error;
  if (made && *made && home && std::string(made) == home &&
      std::filesystem::is_directory(made, error))
    return made;
  return std::string();
}
}

const std::string& ProcessDataHome(const std::string& prefix)
{
  // A program this one starts anew (a death test run in a program of its
  // own) keeps the home it finds and leaves it to its maker, as the scratch
  // home does: it ends without its static destructors, so a folder of its
  // own would stay behind.
  static const std::string home = [&prefix] {
    if (const std::string inherited = InheritedDataHome(); !inherited.empty())
      return inherited + "/";
    static const TemporaryFolder folder(prefix);
    setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
    setenv(kProcessDataHome, folder.Path().c_str(), 1);
    return folder.Slash();
  }();
  return home;
}

const std::string& RetryingDataHome(const std::string& prefix)
{
  static const bool retrying = setenv("EMBERHOLLOW_REPORT_ANSWER", "retry", 1) == 0;
  (void)retrying;
  return ProcessDataHome(prefix);
}

std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

unsigned long long BytesReadByThisProcess()
{
  std::istringstream io(ReadFile("/proc/self/io"));
  for (std::string key; io >> key;)
  {
    unsigned long long value = 0;
    io >> value;
    if (key == "rchar:")
      return value;
  }
  return 0;
}

void WriteFile(const std::string& path, const std::string& text)
{
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> BackupsOf(const std::string& path)
{
  // The backups' names begin with the file's name (shortened for a long
  // one) and "--": the name a backup stamped with "--" and a line feed has
  // up to the line feed.
  const std::filesystem::path pattern = Util::BackupFileName(path, "--\n");
  const std::filesystem::path folder = pattern.parent_path();
  const std::string marked = pattern.filename().string();
  const std::string prefix = marked.substr(0, marked.find('\n'));
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
  {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0)
      found.push_back(entry.path().string());
  }
  return found;
}
}

namespace TestSupport
{
std::map<std::string, std::string> FilesBelow(const std::string& folder)
{
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[entry.path().string()] = ReadFile(entry.path().string());
  return files;
}
}
