/*
 * Polls the modification time and size of registered files and runs their callbacks once a change
 * has settled. Poll, run by a background thread or by Update when that thread did not start, only
 * marks entries as changed; Update collects the marked ones and runs their callbacks, through the
 * read runner if one is set. New entries wait in m_Pending until an Update moves them to m_Files,
 * the list Poll walks. m_Mutex guards both lists, m_StopMutex the stop flag. OwnWrites holds
 * m_Mutex across a file replacement so that the program's own write is not reported.
 */
#include "engine/FileWatcher.h"

#include "core/GameLog.h"
#include "core/ReadFailure.h"
#include "core/SingleInstance.h"
#include "core/ThreadStart.h"
#include "engine/TypeRecord.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <pthread.h>
#include <sys/stat.h>

namespace
{
Engine::SingleInstance<FileWatcher> g_Instance;
constexpr std::chrono::milliseconds kPollInterval{1000};
// How often the thread looks while a change settles.
constexpr std::chrono::milliseconds kSettleInterval{50};

std::int64_t QueryFileSize(const std::string& path)
{
  struct stat status
  {
  };
  // -1 is no real size, so a missing file differs from an empty one of size 0.
  if (::stat(path.c_str(), &status) != 0)
    return -1;
  return static_cast<std::int64_t>(status.st_size);
}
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

FileWatcher::FileWatcher()
{
  std::string reason;
  m_Thread = Core::StartThread([this] { PollThread(); }, reason);
  if (!m_Thread.joinable())
    EH_WARNING("The file watcher's thread could not start (" + reason +
               "); the main thread looks for changed data files instead.");
  // The thread must never outlive main: if the entry point did not stop it,
  // it is joined when the process exits.
  static const bool joinAtExit = (std::atexit(&FileWatcher::Shutdown) == 0);
  (void)joinAtExit;
}

FileWatcher::~FileWatcher()
{
  Stop();
}

const Meta::Data* FileWatcher::GetType() const
{
  return &Meta::TypeOf<FileWatcher>();
}

FileWatcher::FileTime FileWatcher::QueryFileTime(const std::string& path)
{
  struct stat status
  {
  };
  if (::stat(path.c_str(), &status) != 0)
    return 0;
  // Nanoseconds, so that two writes within one second still differ.
  return static_cast<FileTime>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

void FileWatcher::Stop()
{
  {
    // Set under the mutex, so the thread cannot test the flag, miss the notification and then
    // sleep a whole interval.
    std::lock_guard<std::mutex> lock(m_StopMutex);
    m_Stop = true;
  }
  m_StopSignal.notify_all();
  if (m_Thread.joinable() && m_Thread.get_id() != std::this_thread::get_id())
    m_Thread.join();
}

void FileWatcher::PollThread()
{
  // Named, so that a crash dump (and a look at the process) tells it from
  // the other threads.
  pthread_setname_np(pthread_self(), kThreadName);
  std::unique_lock<std::mutex> lock(m_StopMutex);
  while (!m_Stop)
  {
    // Released while polling, so that Stop can set the flag without waiting for the file queries.
    lock.unlock();
    Poll();
    const std::chrono::milliseconds wait = PollWait();
    lock.lock();
    m_StopSignal.wait_for(lock, wait, [this] { return m_Stop; });
  }
}

std::chrono::milliseconds FileWatcher::PollWait()
{
  std::lock_guard<std::recursive_mutex> files(m_Mutex);
  return AnySettling() ? kSettleInterval : kPollInterval;
}

void FileWatcher::PollWhenDue()
{
  {
    std::lock_guard<std::mutex> lock(m_StopMutex);
    // Stop leaves the thread unjoinable, which sends Update here; the flag keeps polling from
    // starting again.
    if (m_Stop)
      return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (now < m_NextPoll)
    return;
  Poll();
  m_NextPoll = now + PollWait();
}

void FileWatcher::Poll()
{
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  const auto now = std::chrono::steady_clock::now();
  for (WatchedFile& file : m_Files)
  {
    file.currentTime = QueryFileTime(file.path);
    const std::int64_t size = QueryFileSize(file.path);
    // Each difference restarts the wait: with a settle time of 200 ms and changes seen at 0 and 50
    // ms, the file is marked at the first unchanged poll from 250 ms on.
    if (file.currentTime != file.lastTime || size != file.lastSize)
    {
      // Still being written, perhaps: the change waits until it settles.
      file.settling = true;
      file.settlingSince = now;
    }
    else if (file.settling && now - file.settlingSince >= m_SettleTime)
    {
      file.settling = false;
      file.changed = true;
    }
    // The next poll compares with this one, not with the state last reported, so a file put back
    // as it was is still reported.
    file.lastTime = file.currentTime;
    file.lastSize = size;
  }
}

bool FileWatcher::AnySettling() const
{
  for (const WatchedFile& file : m_Files)
    if (file.settling)
      return true;
  return false;
}

void FileWatcher::SetSettleTime(std::chrono::milliseconds settleTime)
{
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  m_SettleTime = settleTime;
}

void FileWatcher::Update(float)
{
  // Take the new entries and the changes under the lock, then run the
  // callbacks without it: a callback may load files, add or remove entries.
  struct Due
  {
    std::uint64_t serial;
    std::string path;
    Callback callback;
  };
  std::vector<Due> due;
  if (!m_Thread.joinable())
    PollWhenDue();
  {
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Their times date from AddFile, so a write made while they waited still shows at the next
    // poll.
    for (WatchedFile& file : m_Pending)
      m_Files.push_back(std::move(file));
    m_Pending.clear();
    for (WatchedFile& file : m_Files)
    {
      if (!file.changed)
        continue;
      file.changed = false;
      due.push_back(Due{file.serial, file.path, file.callback});
    }
  }
  // A reading may change the runner: this update keeps the one it began with.
  const ReadRunner runner = m_ReadRunner;
  for (const Due& entry : due)
  {
    // An earlier callback may have ended this watch (its owner gone).
    {
      std::lock_guard<std::recursive_mutex> lock(m_Mutex);
      if (!IsLive(entry.serial))
        continue;
    }
    // Refers to an element of due, so a runner must not call it after Update returns.
    const auto read = [this, &entry] {
      if (entry.callback && ReadableAgain(entry.path))
        entry.callback(entry.path);
    };
    if (runner)
      runner(entry.path, read);
    else
      read();
  }
}

bool FileWatcher::ReadableAgain(const std::string& path)
{
  Util::ReadFailure refusal;
  refusal.specialKind = Util::SpecialFileKind(path);
  if (!refusal.Failed())
  {
    // Forgotten once readable, so that a later refusal is logged again; repeated refusals in
    // between are logged once.
    m_Refused.erase(path);
    return true;
  }
  if (m_Refused.insert(path).second)
    EH_ERROR(Util::CannotRead("data file", path, refusal) +
             "; it is not read again until it is a regular file, and the game keeps what it "
             "read of it before.");
  return false;
}

void FileWatcher::AddFile(const std::string& path, bool callNow, Callback callback,
                          const void* owner)
{
  // Held through the callNow callback too; the mutex is recursive, so that callback may add or
  // remove entries on this thread.
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  WatchedFile file;
  file.path = path;
  file.lastTime = QueryFileTime(path);
  file.currentTime = file.lastTime;
  file.lastSize = QueryFileSize(path);
  file.callback = std::move(callback);
  file.owner = owner;
  file.serial = m_NextSerial++;
  m_Pending.push_back(file);
  if (callNow && file.callback)
    file.callback(path);
}

// The caller holds m_Mutex. Serials are compared because several entries may share a path.
bool FileWatcher::IsLive(std::uint64_t serial) const
{
  for (const std::vector<WatchedFile>* files : {&m_Files, &m_Pending})
    for (const WatchedFile& file : *files)
      if (file.serial == serial)
        return true;
  return false;
}

template <class Match>
void FileWatcher::EraseIf(Match match)
{
  for (std::vector<WatchedFile>* files : {&m_Files, &m_Pending})
    files->erase(std::remove_if(files->begin(), files->end(), match), files->end());
}

void FileWatcher::RemoveFile(const std::string& path)
{
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  EraseIf([&path](const WatchedFile& file) { return file.path == path; });
}

void FileWatcher::RemoveOwner(const void* owner)
{
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  // Update checks IsLive before each callback, so an entry removed by an earlier callback is
  // skipped even if already collected.
  EraseIf([owner](const WatchedFile& file) { return file.owner == owner; });
}

void FileWatcher::RenameFile(const std::string& oldPath, const std::string& newPath)
{
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  for (std::vector<WatchedFile>* files : {&m_Files, &m_Pending})
    for (WatchedFile& file : *files)
      if (file.path == oldPath)
      {
        file.path = newPath;
        // Takes the new path's state as the starting point, or the difference between the two
        // files would pass for a change.
        Reset(file);
      }
}

void FileWatcher::Reset(WatchedFile& file)
{
  file.lastTime = QueryFileTime(file.path);
  file.currentTime = file.lastTime;
  file.lastSize = QueryFileSize(file.path);
  // Also drops a change that is settling, or marked but not yet collected by Update.
  file.settling = false;
  file.changed = false;
}

// Takes no lock itself: the caller holds m_Mutex, as ResetFileTimeLocked and AfterReplacing do.
void FileWatcher::ResetFileTime(const std::string& path)
{
  for (std::vector<WatchedFile>* files : {&m_Files, &m_Pending})
    for (WatchedFile& file : *files)
      if (file.path == path)
        Reset(file);
}

void FileWatcher::ResetFileTimeLocked(const std::string& path)
{
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  ResetFileTime(path);
}

bool FileWatcher::IsWatched(const std::string& path)
{
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  for (const std::vector<WatchedFile>* files : {&m_Files, &m_Pending})
    for (const WatchedFile& file : *files)
      if (file.path == path)
        return true;
  return false;
}

void FileWatcher::OwnWrites::BeforeReplacing(const std::string&)
{
  // Stays locked until AfterReplacing, which must follow on the same thread; no poll can see the
  // new file before its times are reset.
  m_Watcher.m_Mutex.lock();
}

void FileWatcher::OwnWrites::AfterReplacing(const std::string& path, bool own)
{
  // Without own the recorded times stay, so polling can still notice the change.
  if (own)
    m_Watcher.ResetFileTime(path);
  m_Watcher.m_Mutex.unlock();
}
