#include "support/NamedPipe.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport
{
NamedPipe::NamedPipe(std::string path) : m_Path(std::move(path))
{
  std::remove(m_Path.c_str());
  m_Made = ::mkfifo(m_Path.c_str(), 0644) == 0;
  m_Guard = std::thread([this] {
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_Finished.wait_for(lock, std::chrono::seconds(20), [this] { return m_Done; }))
      return;
    // A reader comes too, for code that waits to write into the pipe: its
    // open ends, and its write fails once the reader has gone.
    const int reader = ::open(m_Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writer = ::open(m_Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0)
      ::close(writer);
    if (reader >= 0)
      ::close(reader);
  });
}

NamedPipe::~NamedPipe()
{
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Done = true;
  }
  m_Finished.notify_all();
  m_Guard.join();
  std::remove(m_Path.c_str());
}
}
