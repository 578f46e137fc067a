#pragma once
#include "engine/System.h"

#include <condition_variable>
#include <mutex>
#include <thread>

// Watches data files for changes made outside the program and runs their
// reload callbacks on the main thread.  A background thread polls the watched
// files once a second; it is started by the constructor and stopped and
// joined by Stop (the entry point calls it before it returns) or by the
// destructor.
class FileWatcher : public System
{
public:
  static FileWatcher& Get();
  static bool Exists();
  // Stops and joins the polling thread of the single instance, if it exists.
  static void Shutdown();

  FileWatcher();
  ~FileWatcher() override;

  void Update(float dt) override;
  const Meta::Data* GetType() const override;

  // Ends the polling thread and waits for it; returns at once (not after a
  // whole poll interval) and may be called more than once.
  void Stop();
  bool IsRunning() const { return m_Thread.joinable(); }

  // The watcher's lock; writers of watched files hold it while they write.
  std::recursive_mutex& GetMutex() { return m_Mutex; }

private:
  void PollThread();
  // One look at every watched file (under the lock).
  void Poll();

  std::recursive_mutex m_Mutex;
  std::mutex m_StopMutex;
  std::condition_variable m_StopSignal;
  bool m_Stop = false;
  std::thread m_Thread;
};
