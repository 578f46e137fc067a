#pragma once
// The scratch home of a test or benchmark program: the folders a program
// and the libraries under it write into on behalf of the account (the
// game's application-data folder, fontconfig's and Mesa's caches) lie in a
// folder of the program's own, never in the account's.
#include <sys/types.h>

#include <string>

namespace TestSupport
{
// For as long as it lives, HOME of the process is a new folder
// "<prefix>-XXXXXX" in the temporary folder, with XDG_DATA_HOME,
// XDG_CACHE_HOME and XDG_CONFIG_HOME below it; then the folder goes with
// all it holds, in the process that made it only.  A program started by
// one that has a scratch home (a death test run anew, a second run of the
// same test program) finds that home in its environment as HOME and keeps
// it, leaving it to its maker.  When no folder can be made the process ends
// at once with status 1 and a message, rather than run in the account's
// own folders.
class ScratchHome
{
public:
  explicit ScratchHome(const std::string& prefix);
  ~ScratchHome();
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;

  // The folder that is HOME, without a separator at its end.
  const std::string& Path() const { return m_Path; }

  // The variable that names the scratch home of the running programs.
  static constexpr char kVariable[] = "EMBERHOLLOW_SCRATCH_HOME";

private:
  std::string m_Path;
  // The process that made the folder; 0 when it came from the environment.
  pid_t m_Owner = 0;
};
}
