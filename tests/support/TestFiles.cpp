#include "support/TestFiles.h"

#include "core/Files.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace TestSupport
{
std::string MakeTemporaryFolder(const std::string& prefix)
{
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

const std::string& RetryingDataHome(const std::string& prefix)
{
  static const std::string home = [&] {
    setenv("EMBERHOLLOW_REPORT_ANSWER", "retry", 1);
    const std::string folder = MakeTemporaryFolder(prefix);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    return folder + "/";
  }();
  return home;
}

std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text)
{
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> BackupsOf(const std::string& path)
{
  const std::string pattern = Util::BackupFileName(path, "");
  const std::filesystem::path folder = std::filesystem::path(pattern).parent_path();
  const std::string stem = Util::GetFileName(path);
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
  {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, stem.size() + 2, stem + "--") == 0)
      found.push_back(entry.path().string());
  }
  return found;
}
}
