#include "core/WriteAll.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace Util
{
bool WriteAll(int descriptor, const char* data, std::size_t length)
{
  while (length > 0)
  {
    const ssize_t written = ::write(descriptor, data, length);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
    {
      if (written == 0)
        errno = EIO;
      return false;
    }
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

bool AppendWhole(int descriptor, const char* data, std::size_t length)
{
  struct stat before
  {
  };
  const bool regular = ::fstat(descriptor, &before) == 0 && S_ISREG(before.st_mode);
  if (WriteAll(descriptor, data, length))
    return true;
  const int error = errno;
  if (regular)
    while (::ftruncate(descriptor, before.st_size) != 0 && errno == EINTR)
    {
    }
  errno = error;
  return false;
}
}
