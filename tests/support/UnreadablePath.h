#pragma once
// A file or folder that cannot be read (mode 000) while the object lives.
// Tests run as root as well, whose file-permission overrides would read it
// anyway, so those are lowered for the calling thread meanwhile (they stay
// permitted and come back with the mode).  Where the process still reads
// it (overrides it cannot lower), IsUnreadable is false and a test skips.
#include <string>

namespace TestSupport
{
class UnreadablePath
{
public:
  explicit UnreadablePath(const std::string& path);
  ~UnreadablePath();
  UnreadablePath(const UnreadablePath&) = delete;
  UnreadablePath& operator=(const UnreadablePath&) = delete;

  // True when this thread really cannot read (or list) the path.
  bool IsUnreadable() const;

private:
  std::string m_Path;
  unsigned m_Mode = 0;
  bool m_Changed = false;
  bool m_LoweredOverride = false;
  bool m_LoweredSearch = false;
};
}
