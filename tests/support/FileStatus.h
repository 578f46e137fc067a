#pragma once
// What protects a file beside its text (owner, mode, extended attributes),
// a file-size limit and another program's lock, for tests of the writers
// that must keep the one and meet the others.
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

// A lock of the whole file, held while the object lives as another program
// would hold it (the lock of an open file description, which the game's
// own appends meet as they meet another process's); the file is made when
// it is not there.  A lock that cannot be had fails the test.
class HeldFileLock
{
public:
  explicit HeldFileLock(const std::string& path);
  ~HeldFileLock();
  HeldFileLock(const HeldFileLock&) = delete;
  HeldFileLock& operator=(const HeldFileLock&) = delete;

private:
  int m_File;
};
}
