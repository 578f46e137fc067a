#include "core/FileProtection.h"

#include "core/FileFault.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/OpenFile.h"
#include "core/ReadFailure.h"
#include "core/TextFile.h"
#include "core/Wording.h"
#include "core/WriteAll.h"
#include "core/WriteThrough.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace Util
{
namespace
{
enum ProtectionCode
{
  kReadOnly = 1,
};

class FileProtectionCategory : public std::error_category
{
public:
  const char* name() const noexcept override { return "file protection"; }
  std::string message(int) const override { return "The file is read-only"; }
};

const std::error_category& FileProtection()
{
  static const FileProtectionCategory category;
  return category;
}

std::error_code SystemError(int error)
{
  return std::error_code(error != 0 ? error : EIO, std::generic_category());
}

std::string Reason(int error)
{
  return SystemError(error).message();
}

// The names of the file's extended attributes that this process may read;
// none on a file system without them.
std::vector<std::string> AttributeNames(const std::string& path)
{
  std::vector<char> list;
  for (;;)
  {
    const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
    if (size <= 0)
      return {};
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::listxattr(path.c_str(), list.data(), list.size());
    if (got >= 0)
    {
      list.resize(static_cast<std::size_t>(got));
      break;
    }
    // ERANGE: the list grew meanwhile.
    if (errno != ERANGE)
      return {};
  }
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list.size();)
  {
    const std::string name(&list[at]);
    if (!name.empty())
      names.push_back(name);
    at += name.size() + 1;
  }
  return names;
}

// The attribute's value, read by `get` (getxattr of a path or fgetxattr of
// a descriptor, given where to put the value and its room).  0, or why it
// cannot be read.
template <class Get>
int ReadAttribute(std::string& value, Get get)
{
  for (;;)
  {
    const ssize_t size = get(nullptr, 0);
    if (size < 0)
      return errno;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = get(&value[0], value.size());
    if (got >= 0)
    {
      value.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE)
      return errno;
  }
}

// Gives the open file the attribute of the file at `path`, unless it holds
// that value already (a security label the new file was made with: setting
// it again may take a permission the process lacks).  0, or why not.
int GiveAttribute(const std::string& path, const std::string& name, int descriptor)
{
  std::string value;
  if (const int error = ReadAttribute(value, [&](char* to, std::size_t room) {
        return ::getxattr(path.c_str(), name.c_str(), to, room);
      }))
    return error;
  std::string own;
  if (ReadAttribute(own,
                    [&](char* to, std::size_t room) {
                      return ::fgetxattr(descriptor, name.c_str(), to, room);
                    }) == 0 &&
      own == value)
    return 0;
  return ::fsetxattr(descriptor, name.c_str(), value.data(), value.size(), 0) == 0 ? 0 : errno;
}

// What of the owner and group could not be given; empty when both were.
std::string GiveOwner(const struct stat& original, int descriptor)
{
  struct stat own
  {
  };
  if (::fstat(descriptor, &own) != 0)
    return "its owner and group (" + Reason(errno) + ")";
  if (own.st_uid == original.st_uid && own.st_gid == original.st_gid)
    return std::string();
  if (::fchown(descriptor, original.st_uid, original.st_gid) == 0)
    return std::string();
  const int error = errno;
  // Where the owner cannot be given, the group may still be (one of the
  // process's own groups).
  const bool groupGiven = own.st_gid == original.st_gid ||
                          ::fchown(descriptor, static_cast<uid_t>(-1), original.st_gid) == 0;
  const std::string user = "user " + std::to_string(original.st_uid);
  const std::string group = "group " + std::to_string(original.st_gid);
  if (own.st_uid == original.st_uid)
    return "its group (" + group + ": " + Reason(error) + ")";
  if (groupGiven)
    return "its owner (" + user + ": " + Reason(error) + ")";
  return "its owner and group (" + user + ", " + group + ": " + Reason(error) + ")";
}
}

std::error_code ReadOnlyRefusal(const std::string& path)
{
  const std::string file = NormalizePath(path);
  struct stat status
  {
  };
  if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return std::error_code();
  const bool noWriteBit = (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  const bool notOurs = ::geteuid() != 0 &&
                       ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 &&
                       errno == EACCES;
  return noWriteBit || notOurs ? std::error_code(kReadOnly, FileProtection()) : std::error_code();
}

bool IsReadOnlyRefusal(const std::error_code& error)
{
  return error.category() == FileProtection() && error.value() == kReadOnly;
}

std::string CannotWrite(const std::string& path, const std::error_code& why)
{
  const std::string file = NormalizePath(path);
  // A rewrite in place whose old text could not be put back either left
  // the file torn: its backup, the newest, holds what it held.
  if (IsLeftTorn(why))
    return FileFault{"Could not write the file " + file, why.message(),
                     "its backup " + NewestBackup(file) + " holds what it held"}
      .Text();
  return FileFault{"Could not write the file " + file, why.message(),
                   "it was left as it was before"}
    .Text();
}

bool HasOtherNames(const std::string& path)
{
  struct stat status
  {
  };
  return ::stat(NormalizePath(path).c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         status.st_nlink > 1;
}

std::string TakeProtection(const std::string& original, int descriptor)
{
  const std::string file = NormalizePath(original);
  struct stat status
  {
  };
  if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return std::string();
  std::vector<std::string> notGiven;
  // The owner first: a change of owner clears the set-user-ID bits and
  // file capabilities, which the mode and the attributes then bring back.
  const std::string owner = GiveOwner(status, descriptor);
  if (!owner.empty())
    notGiven.push_back(owner);
  if (::fchmod(descriptor, status.st_mode & 07777) != 0)
    notGiven.push_back("its permissions (" + Reason(errno) + ")");
  // The access lists are attributes as well; given after the mode, they
  // leave the mode as the original file has it.
  std::vector<std::string> attributes;
  for (const std::string& name : AttributeNames(file))
  {
    // ENODATA: removed since the list was read.
    const int error = GiveAttribute(file, name, descriptor);
    if (error != 0 && error != ENODATA)
      attributes.push_back(name + " (" + Reason(error) + ")");
  }
  if (!attributes.empty())
    notGiven.push_back(
      (attributes.size() == 1 ? "its extended attribute " : "its extended attributes ") +
      Listed(attributes));
  return Listed(notGiven);
}

}
