/*
 * Gives the fuzz targets their surroundings: a table that registrations fill, a scratch folder
 * named after the process id, and a failure exit that aborts. Setup has to run before a target,
 * since it points the data folder and the application-data home into the scratch folder. The
 * current input's name is shared state that only the failure message reads.
 */
#include "fuzz/FuzzTarget.h"

#include "app/TypeList.h"
#include "core/Files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Fuzz
{
namespace
{
std::string& CurrentInput()
{
  static std::string name;
  return name;
}

// The first call clears whatever an earlier process with the same id left and creates the
// subfolders. The path ends in a slash, so names are simply appended.
const std::string& ScratchFolder()
{
  static const std::string folder = [] {
    const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("emberhollow-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path / "Data");
    std::filesystem::create_directories(path / "home");
    return path.string() + "/";
  }();
  return folder;
}

// The scratch folder goes when the process ends normally.
struct ScratchCleanup
{
  // Builds the path anew because the string inside ScratchFolder() may already be destroyed at
  // this point of the exit.
  ~ScratchCleanup()
  {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                  ("emberhollow-fuzz-" + std::to_string(::getpid())),
                                ignored);
  }
} g_Cleanup;
}

// A static inside the function exists from the first call, so registrations in other source files
// can run in whatever order their static objects are initialized.
std::vector<Target>& Targets()
{
  static std::vector<Target> targets;
  return targets;
}

Registration::Registration(const char* name, TargetFunction run)
{
  Targets().push_back(Target{name, run});
}

void Setup()
{
  static const bool done = [] {
    // Reports are answered without a dialog; the log is never opened, so
    // nothing is echoed.
    setenv("EMBERHOLLOW_REPORT_ANSWER", "ignore", 1);
    // The final 0 keeps a driver the caller has already chosen; the settings passed with 1 are
    // forced.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("XDG_DATA_HOME", (ScratchFolder() + "home").c_str(), 1);
    Util::File::SetDataDirectory(ScratchFolder() + "Data/");
    Meta::InitializeTypes();
    // The targets write settings and backups: never into a real home.
    if (Util::GetAppDataDirectory().rfind(ScratchFolder(), 0) != 0)
      Fail(__FILE__, __LINE__,
           "the application-data folder was fixed before the fuzz setup: " +
             Util::GetAppDataDirectory());
    return true;
  }();
  (void)done;
}

std::string ScratchPath(const std::string& name)
{
  return ScratchFolder() + name;
}

void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size)
{
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string ReadBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void SetCurrentInput(const std::string& name)
{
  CurrentInput() = name;
}

void Fail(const char* file, int line, const std::string& what)
{
  std::fprintf(stderr, "\nFuzz check failed at %s:%d%s%s\n%s\n", file, line,
               CurrentInput().empty() ? "" : " on input ", CurrentInput().c_str(), what.c_str());
  std::fflush(stderr);
  // Aborting skips static destructors, so the scratch folder stays behind after a failed check.
  std::abort();
}
}
