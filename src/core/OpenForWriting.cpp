#include "core/OpenForWriting.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Util
{
namespace
{
// How often the path is looked at again when what stands there changed
// between the look and the open; a path that keeps changing fails then.
constexpr int kMostLooks = 8;

int OpenRetried(const char* path, int flags, mode_t mode)
{
  int descriptor = -1;
  do
    descriptor = ::open(path, flags, mode);
  while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

bool SameFile(const struct stat& one, const struct stat& other)
{
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Opens the file that the link at the path leads to, which must be there
// already: -1 with errno for a link that leads nowhere, and with EAGAIN
// when the link changed since it was followed (the path is looked at
// again).
int OpenThroughLink(const char* path, int flags, mode_t mode)
{
  struct stat target
  {
  };
  if (::stat(path, &target) != 0)
    return -1;
  const int descriptor = OpenRetried(path, flags & ~(O_CREAT | O_EXCL), mode);
  if (descriptor < 0)
  {
    // The link led nowhere by the time of the open: looked at again.
    if (errno == ENOENT)
      errno = EAGAIN;
    return -1;
  }
  struct stat opened
  {
  };
  if (::fstat(descriptor, &opened) == 0 && SameFile(opened, target))
    return descriptor;
  ::close(descriptor);
  errno = EAGAIN;
  return -1;
}
}

int OpenForWriting(const char* path, int flags, mode_t mode)
{
  for (int look = 0; look < kMostLooks; ++look)
  {
    struct stat status
    {
    };
    if (::lstat(path, &status) == 0 && S_ISLNK(status.st_mode))
    {
      const int descriptor = OpenThroughLink(path, flags, mode);
      if (descriptor >= 0 || errno != EAGAIN)
        return descriptor;
      continue;
    }
    const int descriptor = OpenRetried(path, flags | O_NOFOLLOW, mode);
    // ELOOP: a link took the place since the look.
    if (descriptor >= 0 || errno != ELOOP)
      return descriptor;
  }
  return -1;
}
}
