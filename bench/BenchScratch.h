#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

// The scratch folder of a benchmark that starts the program: its data
// copies and the program's home (whose shader cache a first run fills, as
// every start of the game after its first finds it).  Removed at the end.
class BenchScratch
{
public:
  explicit BenchScratch(const std::string& name)
    : m_Root(std::filesystem::temp_directory_path() /
             ("eh-" + name + "-" + std::to_string(::getpid())))
  {
    std::filesystem::remove_all(m_Root);
    std::filesystem::create_directories(Home());
  }
  ~BenchScratch()
  {
    std::error_code ignored;
    std::filesystem::remove_all(m_Root, ignored);
  }
  BenchScratch(const BenchScratch&) = delete;
  BenchScratch& operator=(const BenchScratch&) = delete;

  const std::filesystem::path& Root() const { return m_Root; }
  std::filesystem::path Home() const { return m_Root / "home"; }

private:
  std::filesystem::path m_Root;
};
