/*
 * Reads and sets a file's status and extended attributes, and puts a size limit or a lock in place
 * for the life of an object. The limit and the signal's handling belong to the whole process, the
 * lock to one open descriptor.
 */
#include "support/FileStatus.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace TestSupport
{
struct stat StatusOf(const std::string& path)
{
  struct stat status
  {
  };
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status;
}

int SetAttribute(const std::string& path, const std::string& name, const std::string& value)
{
  return ::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0 ? 0 : errno;
}

std::string Attribute(const std::string& path, const std::string& name)
{
  char value[256];
  const ssize_t size = ::getxattr(path.c_str(), name.c_str(), value, sizeof value);
  // An empty value gives an empty text; one longer than the 256 bytes of the buffer makes the call
  // fail and reads as "(none)".
  return size < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(size));
}

// The signal is ignored before the limit falls, since by default it ends the process.
FileSizeLimit::FileSizeLimit(rlim_t bytes) : m_Handler(std::signal(SIGXFSZ, SIG_IGN))
{
  getrlimit(RLIMIT_FSIZE, &m_Before);
  // Only the soft limit falls: a process without privileges could not raise the hard one again.
  const rlimit small{bytes, m_Before.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
}

FileSizeLimit::~FileSizeLimit()
{
  setrlimit(RLIMIT_FSIZE, &m_Before);
  std::signal(SIGXFSZ, m_Handler);
}

HeldFileLock::HeldFileLock(const std::string& path)
  : m_File(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
{
  // Zeroed, so start and length are 0, which covers the file to its end however it grows; an open
  // file description lock also needs l_pid 0.
  struct flock lock
  {
  };
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  EXPECT_TRUE(m_File >= 0 && ::fcntl(m_File, F_OFD_SETLK, &lock) == 0)
    << path << ": " << std::strerror(errno);
}

HeldFileLock::~HeldFileLock()
{
  if (m_File >= 0)
    ::close(m_File);
}
}
