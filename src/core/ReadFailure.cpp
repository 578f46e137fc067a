#include "core/ReadFailure.h"

#include "core/Files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Util
{
bool ReadFailure::Missing() const
{
  return error == ENOENT;
}

std::string ReadFailure::Reason() const
{
  return error == 0 ? std::string() : std::string(std::strerror(error));
}

ReadFailure ProbeRead(const std::string& path)
{
  const std::string file = NormalizePath(path);
  ReadFailure failure;
  int descriptor = -1;
  do
    descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0)
  {
    failure.error = errno;
    return failure;
  }
  char byte = 0;
  ssize_t got = 0;
  do
    got = ::read(descriptor, &byte, 1);
  while (got < 0 && errno == EINTR);
  if (got < 0 && errno != EAGAIN)
    failure.error = errno;
  ::close(descriptor);
  return failure;
}

std::string CannotRead(const std::string& what, const std::string& path, const ReadFailure& failure)
{
  return "Cannot read the " + what + " \"" + path + "\": " + failure.Reason();
}

std::string CannotLoad(const std::string& what, const std::string& path,
                       const std::string& otherwise)
{
  const ReadFailure failure = ProbeRead(path);
  return failure.Failed() ? CannotRead(what, path, failure) + "." : otherwise;
}
}
