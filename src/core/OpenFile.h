#pragma once
#include <unistd.h>

namespace Util
{
// Holds an open file descriptor and closes it when it goes (a negative
// one stands for none).
class OpenFile
{
public:
  explicit OpenFile(int descriptor) : m_Descriptor(descriptor) {}
  ~OpenFile()
  {
    if (m_Descriptor >= 0)
      ::close(m_Descriptor);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  int Get() const { return m_Descriptor; }

private:
  int m_Descriptor;
};
}
