#include "engine/FileWatcher.h"

#include "engine/SingleInstance.h"
#include "engine/TypeRecord.h"

#include <chrono>

namespace
{
Engine::SingleInstance<FileWatcher> g_Instance;
constexpr std::chrono::milliseconds kPollInterval{1000};
}

FileWatcher& FileWatcher::Get()
{
  return g_Instance.Get();
}

bool FileWatcher::Exists()
{
  return g_Instance.Exists();
}

void FileWatcher::Shutdown()
{
  if (g_Instance.Exists())
    g_Instance.Get().Stop();
}

FileWatcher::FileWatcher() : m_Thread([this] { PollThread(); })
{
}

FileWatcher::~FileWatcher()
{
  Stop();
}

const Meta::Data* FileWatcher::GetType() const
{
  return &Meta::TypeOf<FileWatcher>();
}

void FileWatcher::Stop()
{
  {
    std::lock_guard<std::mutex> lock(m_StopMutex);
    m_Stop = true;
  }
  m_StopSignal.notify_all();
  if (m_Thread.joinable() && m_Thread.get_id() != std::this_thread::get_id())
    m_Thread.join();
}

void FileWatcher::PollThread()
{
  std::unique_lock<std::mutex> lock(m_StopMutex);
  while (!m_Stop)
  {
    lock.unlock();
    Poll();
    lock.lock();
    m_StopSignal.wait_for(lock, kPollInterval, [this] { return m_Stop; });
  }
}

void FileWatcher::Poll()
{
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  // The watch list and its reload callbacks come with the file watcher's own
  // work; until then there is nothing to look at.
}

void FileWatcher::Update(float)
{
}
