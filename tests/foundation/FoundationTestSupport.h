#pragma once
// Helpers shared by the foundation tests: temporary folders, small file
// helpers, and an application-data folder inside a temporary folder.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <unistd.h>

namespace FoundationTest
{
// A fresh folder below the system's temporary folder, removed with its
// content when the object goes away in the process that made it (a death
// test's child leaving through exit() keeps its parent's folders).  Path()
// ends without a separator.
class TempFolder
{
public:
  TempFolder() : m_Owner(getpid())
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "emberhollow-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data()))
      m_Path = made;
  }
  ~TempFolder()
  {
    std::error_code ignored;
    if (!m_Path.empty() && getpid() == m_Owner)
      std::filesystem::remove_all(m_Path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return m_Path; }
  std::string operator/(const std::string& relative) const { return m_Path + "/" + relative; }

private:
  pid_t m_Owner;
  std::string m_Path;
};

inline std::string ReadWholeFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::string& text)
{
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Points the application-data folder of this test process into a temporary
// folder (before anything computes it) and returns that data home.
inline const std::string& TestDataHome()
{
  static TempFolder home;
  static const bool set = (setenv("XDG_DATA_HOME", home.Path().c_str(), 1) == 0);
  (void)set;
  static const std::string path = home.Path() + "/";
  return path;
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnvironment
{
public:
  ScopedEnvironment(const char* name, const char* value) : m_Name(name)
  {
    if (const char* old = std::getenv(name))
    {
      m_HadValue = true;
      m_Old = old;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnvironment()
  {
    if (m_HadValue)
      setenv(m_Name.c_str(), m_Old.c_str(), 1);
    else
      unsetenv(m_Name.c_str());
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
  std::string m_Name;
  std::string m_Old;
  bool m_HadValue = false;
};
}
