#pragma once
// What may stand in a file's place other than a regular file, made by a
// test for as long as the object lives: a named pipe (with NamedPipe's
// guard, so that code that waits at it is let go and the test fails rather
// than hangs), a socket, a folder, a link to a device, or a link that
// leads nowhere (to a name in a temporary folder of the object's own, which
// nothing may make).  A link to a
// device leads to a device node of the object's own in a temporary folder
// when the test may make one (as root), so that code that wrongly replaced
// or wrote the device harms only that node; otherwise to the machine's
// /dev/null or /dev/zero, which a test without those rights cannot replace.
#include "support/NamedPipe.h"
#include "support/TestFiles.h"

#include <memory>
#include <string>

namespace TestSupport
{
enum class SpecialKind
{
  NamedPipe,
  Socket,
  Folder,
  LinkToNull,
  LinkToZero,
  BrokenLink,
};

// Every kind, for tables of cases.
inline constexpr SpecialKind kSpecialKinds[] = {SpecialKind::NamedPipe,  SpecialKind::Socket,
                                                SpecialKind::Folder,     SpecialKind::LinkToNull,
                                                SpecialKind::LinkToZero, SpecialKind::BrokenLink};

class SpecialFile
{
public:
  // Replaces whatever is at the path (ASSERT_TRUE(Made())).
  SpecialFile(std::string path, SpecialKind kind);
  // Takes it away again.
  ~SpecialFile();
  SpecialFile(const SpecialFile&) = delete;
  SpecialFile& operator=(const SpecialFile&) = delete;

  const std::string& Path() const { return m_Path; }
  SpecialKind Kind() const { return m_Kind; }
  bool Made() const { return m_Made; }
  // "a named pipe", "a socket", "a folder", "a link to /dev/null", ...: for
  // the traces of a table of cases.
  std::string Description() const;
  // How the game names what stands there: "A named pipe, not a regular
  // file", "A socket, not a regular file", "Is a directory", "A character
  // device, not a regular file", "A broken link, not a regular file".
  std::string Reason() const;
  // True while the path holds what was made, as it was made: the same kind,
  // a link that still leads to the same device node, that node still a
  // character device of the same numbers, a folder still empty, a broken
  // link still leading to the same name, where nothing was made; otherwise
  // false, with what differs in `what`.
  bool Untouched(std::string* what = nullptr) const;

private:
  std::string m_Path;
  SpecialKind m_Kind;
  bool m_Made = false;
  std::unique_ptr<NamedPipe> m_Pipe;
  std::unique_ptr<TemporaryFolder> m_Devices;
  std::string m_Device;
  int m_Socket = -1;
};

// Where a device node of the test's own stands for /dev/null or /dev/zero
// (SpecialFile's): the node's path in `folder`, or the machine's own device
// when no node can be made there.
std::string DeviceNode(const std::string& folder, bool zero);
}
