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

namespace
{
// The kinds of what may stand where a file is expected, other than a
// regular file or a folder, by their names; the index is the error value
// of the file-kind category.
enum KindCode
{
  kNoKind,
  kNamedPipe,
  kCharacterDevice,
  kBlockDevice,
  kSocket,
  kSpecialFile,
  kBrokenLink,
  // A link to a regular file, in the place of a file of the game's own.
  kLink,
};

const char* const kKindNames[] = {
  "",         "a named pipe",   "a character device", "a block device",
  "a socket", "a special file", "a broken link",      "a link",
};

// The one classification of a file's mode: kNoKind for a regular file and a
// folder (which readers and writers tell apart by the system's errors).
KindCode KindOfMode(mode_t mode)
{
  if (S_ISREG(mode) || S_ISDIR(mode))
    return kNoKind;
  if (S_ISFIFO(mode))
    return kNamedPipe;
  if (S_ISCHR(mode))
    return kCharacterDevice;
  if (S_ISBLK(mode))
    return kBlockDevice;
  if (S_ISSOCK(mode))
    return kSocket;
  return kSpecialFile;
}

// "A named pipe, not a regular file": how a refused file is named.
std::string NotRegularText(const std::string& kind)
{
  if (kind.empty())
    return std::string();
  std::string text = kind + ", not a regular file";
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

class FileKindCategory : public std::error_category
{
public:
  const char* name() const noexcept override { return "file kind"; }
  std::string message(int code) const override
  {
    return code > kNoKind && code <= kLink ? NotRegularText(kKindNames[code])
                                           : std::string("Not a regular file");
  }
};

const std::error_category& FileKind()
{
  static const FileKindCategory category;
  return category;
}

// Why nothing may be written to what the status describes: a special
// file's kind, EISDIR for a folder; nothing for a regular file.
std::error_code RefusalOf(const struct stat& status)
{
  if (S_ISDIR(status.st_mode))
    return std::error_code(EISDIR, std::generic_category());
  const KindCode kind = KindOfMode(status.st_mode);
  return kind == kNoKind ? std::error_code() : std::error_code(kind, FileKind());
}

// After a look at the path that found nothing there (`error`, the look's
// errno): whether a link stands there that leads nowhere, which is no
// missing file but one that cannot be read or written.  (Links that lead
// round in a circle are named by the system's own words, ELOOP's "Too many
// levels of symbolic links".)
bool IsBrokenLink(const std::string& file, int error)
{
  struct stat status
  {
  };
  return error == ENOENT && ::lstat(file.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// What stands at the path, links followed (stat), without opening it; the
// kind (a broken link's included), or the errno of a path that cannot be
// looked at, or EISDIR.
int LookAt(const std::string& file, KindCode& kind)
{
  kind = kNoKind;
  struct stat status
  {
  };
  if (::stat(file.c_str(), &status) != 0)
  {
    const int error = errno;
    if (!IsBrokenLink(file, error))
      return error;
    kind = kBrokenLink;
    return 0;
  }
  kind = KindOfMode(status.st_mode);
  return S_ISDIR(status.st_mode) ? EISDIR : 0;
}
}

std::string ReadFailure::Reason() const
{
  if (!specialKind.empty())
    return NotRegularText(specialKind);
  return error == 0 ? std::string() : std::string(std::strerror(error));
}

std::error_code ReadFailure::Error() const
{
  if (!specialKind.empty())
  {
    for (int kind = kNamedPipe; kind <= kBrokenLink; ++kind)
      if (specialKind == kKindNames[kind])
        return std::error_code(kind, FileKind());
    return std::error_code(kSpecialFile, FileKind());
  }
  return error == 0 ? std::error_code() : std::error_code(error, std::generic_category());
}

std::string SpecialFileKind(const std::string& path)
{
  KindCode kind = kNoKind;
  LookAt(NormalizePath(path), kind);
  return kKindNames[kind];
}

ReadFailure CheckRegularFile(const std::string& path)
{
  ReadFailure failure;
  KindCode kind = kNoKind;
  failure.error = LookAt(NormalizePath(path), kind);
  failure.specialKind = kKindNames[kind];
  return failure;
}

std::error_code WriteRefusal(const std::string& path)
{
  const std::string file = NormalizePath(path);
  struct stat status
  {
  };
  if (::stat(file.c_str(), &status) == 0)
    return RefusalOf(status);
  // Nothing stands there, unless a link that leads nowhere does, or links
  // that lead round in a circle.  A path that cannot be looked at for
  // another reason (a folder of it not searchable) is for the write itself
  // to fail on, with the system's reason.
  const int error = errno;
  if (error == ELOOP)
    return std::error_code(ELOOP, std::generic_category());
  if (IsBrokenLink(file, error))
    return std::error_code(kBrokenLink, FileKind());
  return std::error_code();
}

std::error_code WriteRefusal(int descriptor)
{
  struct stat status
  {
  };
  if (::fstat(descriptor, &status) != 0)
    return std::error_code(errno, std::generic_category());
  return RefusalOf(status);
}

bool IsNotRegularFile(const std::error_code& error)
{
  return error.category() == FileKind();
}

std::error_code OwnFileRefusal(const std::string& path)
{
  if (const std::error_code refusal = WriteRefusal(path))
    return refusal;
  struct stat status
  {
  };
  if (::lstat(NormalizePath(path).c_str(), &status) == 0 && S_ISLNK(status.st_mode))
    return std::error_code(kLink, FileKind());
  return std::error_code();
}

bool IsLinkRefusal(const std::error_code& error)
{
  return error == std::error_code(kLink, FileKind());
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
    // A socket cannot be opened at all ("No such device or address"), nor
    // can a link that leads nowhere ("No such file or directory"): each is
    // named by its kind, as every special file is.
    failure.error = errno;
    KindCode kind = kNoKind;
    LookAt(file, kind);
    if (kind != kNoKind)
    {
      failure.error = 0;
      failure.specialKind = kKindNames[kind];
    }
    return -1;
  }
  struct stat status
  {
  };
  if (::fstat(descriptor, &status) != 0)
    return descriptor;
  failure.specialKind = kKindNames[KindOfMode(status.st_mode)];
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
