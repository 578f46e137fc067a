#include "support/ScratchHome.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace TestSupport
{
namespace fs = std::filesystem;

namespace
{
// The scratch home of the program that started this one, when HOME still
// is that home; empty otherwise.
std::string InheritedHome()
{
  const char* scratch = std::getenv(ScratchHome::kVariable);
  const char* home = std::getenv("HOME");
  std::error_code error;
  if (scratch && *scratch && home && std::strcmp(scratch, home) == 0 &&
      fs::is_directory(scratch, error))
    return scratch;
  return std::string();
}
}

ScratchHome::ScratchHome(const std::string& prefix) : m_Path(InheritedHome())
{
  if (!m_Path.empty())
    return;
  std::error_code error;
  const fs::path temporary = fs::temp_directory_path(error);
  std::string pattern = (temporary / (prefix + "-XXXXXX")).string();
  if (error || !mkdtemp(pattern.data()))
  {
    std::fprintf(stderr,
                 "No scratch home \"%s-XXXXXX\" could be made in the temporary folder: %s\n",
                 prefix.c_str(), error ? error.message().c_str() : std::strerror(errno));
    std::exit(1);
  }
  m_Path = pattern;
  m_Owner = ::getpid();
  // The XDG folders are where they would be by default under this HOME,
  // so that a test that unsets one finds the same place.
  setenv("HOME", m_Path.c_str(), 1);
  setenv("XDG_DATA_HOME", (m_Path + "/.local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (m_Path + "/.cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (m_Path + "/.config").c_str(), 1);
  setenv(kVariable, m_Path.c_str(), 1);
}

ScratchHome::~ScratchHome()
{
  std::error_code ignored;
  if (m_Owner == ::getpid())
    fs::remove_all(m_Path, ignored);
}
}
