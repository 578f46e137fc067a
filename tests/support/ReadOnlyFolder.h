#pragma once
// A folder made read-only, with every folder below it, for the calling
// thread while the object lives: nothing can be created, renamed or removed
// in them.  Tests run as root as well, whose file-permission override would
// ignore the folders' modes, so that override is lowered for the thread
// meanwhile (it stays permitted and comes back with the modes).
#include <string>
#include <utility>
#include <vector>

namespace TestSupport
{
class ReadOnlyFolder
{
public:
  explicit ReadOnlyFolder(const std::string& folder);
  ~ReadOnlyFolder();
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
  // Each folder made read-only with the mode it had.
  std::vector<std::pair<std::string, unsigned>> m_Modes;
  bool m_LoweredOverride = false;
};
}
