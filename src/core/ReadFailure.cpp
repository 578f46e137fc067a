#include "core/ReadFailure.h"

#include "core/Files.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Util
{
bool ReadFailure::Missing() const
{
  return error == ENOENT;
}

std::string ReadFailure::Reason() const
{
  if (!specialKind.empty())
  {
    std::string reason = specialKind + ", not a regular file";
    reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
    return reason;
  }
  return error == 0 ? std::string() : std::string(std::strerror(error));
}

namespace
{
std::string KindOfMode(mode_t mode)
{
  if (S_ISREG(mode) || S_ISDIR(mode))
    return std::string();
  if (S_ISFIFO(mode))
    return "a named pipe";
  if (S_ISCHR(mode))
    return "a character device";
  if (S_ISBLK(mode))
    return "a block device";
  if (S_ISSOCK(mode))
    return "a socket";
  return "a special file";
}
}

std::string SpecialFileKind(const std::string& path)
{
  struct stat status
  {
  };
  if (::stat(NormalizePath(path).c_str(), &status) != 0)
    return std::string();
  return KindOfMode(status.st_mode);
}

int OpenForReading(const std::string& path, ReadFailure& failure, std::size_t* size)
{
  failure = ReadFailure();
  if (size)
    *size = 0;
  const std::string file = NormalizePath(path);
  int descriptor = -1;
  do
    descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0)
  {
    failure.error = errno;
    return -1;
  }
  struct stat status
  {
  };
  if (::fstat(descriptor, &status) != 0)
    return descriptor;
  failure.specialKind = KindOfMode(status.st_mode);
  if (failure.Failed())
  {
    ::close(descriptor);
    return -1;
  }
  if (size && S_ISREG(status.st_mode))
    *size = static_cast<std::size_t>(status.st_size);
  return descriptor;
}

ReadFailure ProbeRead(const std::string& path)
{
  ReadFailure failure;
  const int descriptor = OpenForReading(path, failure);
  if (descriptor < 0)
    return failure;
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
