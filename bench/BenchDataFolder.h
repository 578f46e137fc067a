#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// A temporary data folder for a benchmark (with Archetypes/ and Rooms/),
// removed at the end of the run.
class BenchDataFolder
{
public:
  explicit BenchDataFolder(const std::string& name)
  {
    std::string pattern =
      (std::filesystem::temp_directory_path() / ("emberhollow-" + name + "-XXXXXX")).string();
    m_Folder = mkdtemp(pattern.data()) ? pattern + "/" : std::string();
    std::filesystem::create_directories(m_Folder + "Archetypes");
    std::filesystem::create_directories(m_Folder + "Rooms");
  }
  ~BenchDataFolder()
  {
    std::error_code ignored;
    std::filesystem::remove_all(m_Folder, ignored);
  }
  BenchDataFolder(const BenchDataFolder&) = delete;
  BenchDataFolder& operator=(const BenchDataFolder&) = delete;

  // Writes a file below the folder and returns its full path.
  std::string Write(const std::string& relative, const std::string& text) const
  {
    const std::string path = m_Folder + relative;
    std::ofstream(path) << text;
    return path;
  }
  const std::string& Path() const { return m_Folder; }

private:
  std::string m_Folder;
};
