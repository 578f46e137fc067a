/*
 * Puts something other than a regular file at a path, checks later that it is unchanged, and
 * removes it at the end. The constructor clears the path, makes the chosen kind and records in
 * m_Made whether that worked. For links it also keeps the exact target in m_Device, which
 * Untouched compares with what the link says now. Link targets lie in a temporary folder held by
 * the object, except where DeviceNode falls back to the machine's devices.
 */
#include "support/SpecialFile.h"

#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace TestSupport
{
namespace
{
namespace fs = std::filesystem;

bool IsZero(SpecialKind kind)
{
  return kind == SpecialKind::LinkToZero;
}

// The device numbers of the machine's null and zero devices.
dev_t DeviceNumber(bool zero)
{
  // On Linux, major 1 has null as minor 3 and zero as minor 5. The same numbers serve to make a
  // node and to check it in Untouched.
  return makedev(1, zero ? 5 : 3);
}

int MakeSocket(const std::string& path)
{
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must fit with its terminating zero: where sun_path has 108 bytes, 107 characters pass
  // and 108 are refused.
  if (path.size() >= sizeof address.sun_path)
    return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int made = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (made < 0)
    return -1;
  // bind is what creates the socket's file. Closing the descriptor does not remove that file, so
  // the destructor does both.
  if (::bind(made, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
  {
    ::close(made);
    return -1;
  }
  return made;
}
}

std::string DeviceNode(const std::string& folder, bool zero)
{
  const std::string node = folder + (zero ? "/zero" : "/null");
  // mknod fails without the rights to make devices, and the machine's own device is returned
  // instead. A caller must therefore not treat the result as a file of its own to delete.
  if (::mknod(node.c_str(), S_IFCHR | 0666, DeviceNumber(zero)) == 0)
    return node;
  return zero ? "/dev/zero" : "/dev/null";
}

SpecialFile::SpecialFile(std::string path, SpecialKind kind) : m_Path(std::move(path)), m_Kind(kind)
{
  std::error_code ignored;
  // Removes a link itself, not what it leads to. Errors here go unreported; what counts is whether
  // the making below succeeds.
  fs::remove_all(m_Path, ignored);
  fs::create_directories(fs::path(m_Path).parent_path(), ignored);
  switch (kind)
  {
  case SpecialKind::NamedPipe:
    m_Pipe = std::make_unique<NamedPipe>(m_Path);
    m_Made = m_Pipe->Made();
    break;
  case SpecialKind::Socket:
    m_Socket = MakeSocket(m_Path);
    m_Made = m_Socket >= 0;
    break;
  // create_directory returns false for a folder that already exists, so one that could not be
  // cleared away does not count as made.
  case SpecialKind::Folder: m_Made = fs::create_directory(m_Path, ignored); break;
  case SpecialKind::LinkToNull:
  case SpecialKind::LinkToZero:
    m_Devices = std::make_unique<TemporaryFolder>("eh-devices");
    m_Device = DeviceNode(m_Devices->Path(), IsZero(kind));
    fs::create_symlink(m_Device, m_Path, ignored);
    // create_symlink clears the error code on success, so a failure of the earlier steps does not
    // linger in it.
    m_Made = !ignored;
    break;
  case SpecialKind::BrokenLink:
    m_Devices = std::make_unique<TemporaryFolder>("eh-nowhere");
    // For a path ending in "save.dat" the target is "<folder>/gone/save.dat". As "gone" is not
    // made, opening the link for writing cannot create a file there either.
    m_Device = m_Devices->Path() + "/gone/" + fs::path(m_Path).filename().string();
    fs::create_symlink(m_Device, m_Path, ignored);
    m_Made = !ignored;
    break;
  }
}

SpecialFile::~SpecialFile()
{
  if (m_Socket >= 0)
    ::close(m_Socket);
  // Ends the pipe's object before its path is removed; left to member destruction it would go
  // afterwards.
  m_Pipe.reset();
  std::error_code ignored;
  // A folder may have been filled meanwhile and goes with its contents. Otherwise just the entry
  // at the path goes, for a link the link itself; the folder with its target follows when the
  // members are destroyed.
  if (m_Kind == SpecialKind::Folder)
    fs::remove_all(m_Path, ignored);
  else
    fs::remove(m_Path, ignored);
}

std::string SpecialFile::Description() const
{
  switch (m_Kind)
  {
  case SpecialKind::NamedPipe: return "a named pipe";
  case SpecialKind::Socket: return "a socket";
  case SpecialKind::Folder: return "a folder";
  case SpecialKind::LinkToNull: return "a link to a null device (" + m_Device + ")";
  case SpecialKind::LinkToZero: return "a link to a zero device (" + m_Device + ")";
  case SpecialKind::BrokenLink: return "a link that leads nowhere (" + m_Device + ")";
  }
  return std::string();
}

std::string SpecialFile::Reason() const
{
  // A link to a device is described by what it leads to, a broken link as the link it is.
  switch (m_Kind)
  {
  case SpecialKind::NamedPipe: return "A named pipe, not a regular file";
  case SpecialKind::Socket: return "A socket, not a regular file";
  case SpecialKind::Folder: return "Is a directory";
  case SpecialKind::LinkToNull:
  case SpecialKind::LinkToZero: return "A character device, not a regular file";
  case SpecialKind::BrokenLink: return "A broken link, not a regular file";
  }
  return std::string();
}

bool SpecialFile::Untouched(std::string* what) const
{
  std::string differs;
  struct stat link
  {
  };
  // lstat looks at the entry itself; stat would follow a link and report its target.
  if (::lstat(m_Path.c_str(), &link) != 0)
    differs = "it is gone";
  else
    switch (m_Kind)
    {
    case SpecialKind::NamedPipe:
      if (!S_ISFIFO(link.st_mode))
        differs = "no named pipe any more";
      break;
    case SpecialKind::Socket:
      if (!S_ISSOCK(link.st_mode))
        differs = "no socket any more";
      break;
    case SpecialKind::Folder: {
      std::error_code error;
      // is_empty returns false on an error, so a folder that cannot be read counts as changed.
      if (!S_ISDIR(link.st_mode) || !fs::is_empty(m_Path, error))
        differs = "no empty folder any more";
      break;
    }
    case SpecialKind::LinkToNull:
    case SpecialKind::LinkToZero: {
      std::error_code error;
      struct stat device
      {
      };
      // A link that cannot be read gives an empty path, which differs from m_Device and so counts
      // as changed.
      if (!S_ISLNK(link.st_mode) || fs::read_symlink(m_Path, error).string() != m_Device)
        differs = "no link to " + m_Device + " any more";
      else if (::lstat(m_Device.c_str(), &device) != 0 || !S_ISCHR(device.st_mode) ||
               device.st_rdev != DeviceNumber(IsZero(m_Kind)))
        differs = "the device " + m_Device + " it leads to is no such device any more";
      break;
    }
    case SpecialKind::BrokenLink: {
      std::error_code error;
      struct stat target
      {
      };
      // For the target's folder the test is reversed: finding it is the failure, since a file
      // could be made at the target only after that folder.
      if (!S_ISLNK(link.st_mode) || fs::read_symlink(m_Path, error).string() != m_Device)
        differs = "no link to " + m_Device + " any more";
      else if (::lstat(fs::path(m_Device).parent_path().c_str(), &target) == 0)
        differs = "the folder of " + m_Device + ", where it leads, was made";
      break;
    }
    }
  // Written on success as well, so a text left from an earlier call is cleared.
  if (what)
    *what = differs;
  return differs.empty();
}
}
