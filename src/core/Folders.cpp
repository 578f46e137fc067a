/*
 * Takes the per-user data folder from the environment or the password database and creates the
 * program's folder below it.
 */
#include "core/Folders.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace Platform
{
std::string UserDataFolder()
{
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string folder;
  if (xdg && *xdg)
    folder = xdg;
  else
  {
    const char* home = std::getenv("HOME");
    if (!home || !*home)
    {
      // A user without an entry ends up with "/tmp/.local/share/".
      const passwd* entry = getpwuid(getuid());
      home = entry ? entry->pw_dir : "/tmp";
    }
    folder = std::string(home) + "/.local/share";
  }
  // Both branches leave text here, so back() is valid.
  if (folder.back() != '/')
    folder += '/';
  return folder;
}

std::string AppDataFolder()
{
  const std::string folder = UserDataFolder() + "Halvick/VornGame/";
  std::error_code ignored;
  // A folder that cannot be made raises no exception; its path is still returned.
  std::filesystem::create_directories(folder, ignored);
  return folder;
}
}
