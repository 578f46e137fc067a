#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// A temporary data folder for a benchmark (with Archetypes/ and Rooms/),
// removed at the end of the run.  When no folder could be made, Path() is
// empty and nothing is written.
class BenchDataFolder
{
public:
  explicit BenchDataFolder(const std::string& name)
  {
    std::string pattern =
      (std::filesystem::temp_directory_path() / ("emberhollow-" + name + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
      return;
    m_Folder = pattern + "/";
    std::filesystem::create_directories(m_Folder + "Archetypes");
    std::filesystem::create_directories(m_Folder + "Rooms");
  }
  ~BenchDataFolder()
  {
    std::error_code ignored;
    if (Made())
      std::filesystem::remove_all(m_Folder, ignored);
  }
  BenchDataFolder(const BenchDataFolder&) = delete;
  BenchDataFolder& operator=(const BenchDataFolder&) = delete;

  // Writes a file below the folder, making the folders on its way, and
  // returns its full path.
  std::string Write(const std::string& relative, const std::string& text) const
  {
    if (!Made())
      return std::string();
    const std::string path = m_Folder + relative;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream(path) << text;
    return path;
  }
  // The folder, ending in '/'.
  const std::string& Path() const { return m_Folder; }
  bool Made() const { return !m_Folder.empty(); }

private:
  std::string m_Folder;
};
