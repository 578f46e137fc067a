#pragma once
// What protects a file beside its text (owner, mode, extended attributes)
// and a file-size limit, for tests of the writers that must keep the one and
// meet the other.
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace TestSupport
{
// An owner and group that no account of the test machine needs to have.
constexpr uid_t kOtherUser = 4321;
constexpr gid_t kOtherGroup = 4322;

// The file's status (a failed look fails the test).
struct stat StatusOf(const std::string& path);
// Sets the extended attribute; errno of the failure, or 0.
int SetAttribute(const std::string& path, const std::string& name, const std::string& value);
// The attribute's value; "(none)" when the file has none of that name.
std::string Attribute(const std::string& path, const std::string& name);

// Files may grow to `bytes` only while the object lives, as under
// "ulimit -f": a write past that fails with "File too large" (the limit's
// signal ignored, as the game ignores it).
class FileSizeLimit
{
public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit m_Before{};
  void (*m_Handler)(int);
};
}
