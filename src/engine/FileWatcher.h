#pragma once
#include "core/HookInstallation.h"
#include "core/Replacement.h"
#include "engine/System.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Watches data files for changes made outside the program and runs their
// reload callbacks on the main thread.  A background thread looks at the
// modification time and size of every watched file once a second; Update (on
// the main thread) runs the callback of every file that changed.  A change
// counts only once the file has kept its time and size for the settle time
// (200 ms; the thread looks more often meanwhile), so that a file an outside
// editor is still writing is not read half-written.
//
// The program's own writes of watched files must not come back as reloads:
// every change of data files (Util::FileChange, whose write steps are
// replacements, Util::ReplaceDataFile) holds the watcher's mutex through
// the hooks the watcher installs, from before it makes its texts until
// after its last step, and records the new modification time of every
// file it touched before it lets go.  Since the thread polls under the same
// mutex, it never sees the time in between.
//
// A changed file is read again only when it is a regular file (or a
// folder, or gone: its reader tells those apart): a named pipe or a device
// in its place (a link to /dev/zero) could keep a reader waiting for ever
// or reading without end.  Such a file is named once, and read again once
// a change makes it a regular file again.
//
// The polling thread ("FileWatcher", kThreadName) starts with the watcher
// and runs until Stop (the entry point calls Shutdown before it returns) or
// the destructor.  When the
// system refuses that thread (a WARNING says so), Update looks itself, as
// often as the thread would.
class FileWatcher : public System
{
public:
  using Callback = std::function<void(const std::string& path)>;
  // The name of the polling thread.
  static constexpr const char* kThreadName = "FileWatcher";
  // A file's modification time; 0 for a file that does not exist or cannot
  // be read, so a missing file is one steady state rather than a change at
  // every poll.
  using FileTime = std::int64_t;

  static FileWatcher& Get();
  static bool Exists();
  // Stops and joins the polling thread of the single instance, if it exists.
  static void Shutdown();

  FileWatcher();
  ~FileWatcher() override;

  // Adds the new entries of the last frame to the watch list, then runs the
  // callback of every entry whose file changed (without holding the mutex).
  void Update(float dt) override;
  const Meta::Data* GetType() const override;

  // How the reading of a changed file runs (its look at what stands there
  // and its callback): a higher library may run each in a scope of its own
  // (the editor, while it edits: what the reading reports is said in the
  // editor rather than asked in a box).  Main thread only.
  using ReadRunner =
    std::function<void(const std::string& path, const std::function<void()>& read)>;
  // Installs the runner; an empty one lets each reading run as it is.
  void SetReadRunner(ReadRunner runner) { m_ReadRunner = std::move(runner); }

  // Watches a file.  Its current time is taken now; the entry is polled from
  // the next Update on.  With callNow the callback runs at once with the
  // path, on the caller's thread (this is how archetypes and scripts load).
  // A path may be watched several times, each watch with its own callback;
  // the owner (any address, or null) names the object that the callback
  // works on, so that RemoveOwner can end all of its watches at once.
  void AddFile(const std::string& path, bool callNow, Callback callback,
               const void* owner = nullptr);
  // Stops every watch of the file (new entries not yet taken into the watch
  // list included).
  void RemoveFile(const std::string& path);
  // Stops every watch of the owner.  A callback of the owner that is due in
  // the running Update is not called any more either.
  void RemoveOwner(const void* owner);
  // The watched file was moved: its entries keep their callbacks, take the
  // new path and its time, and do not count as changed.
  void RenameFile(const std::string& oldPath, const std::string& newPath);
  // Takes the file's current time as the last seen time of its entries and
  // clears their change.  The caller holds the mutex.
  void ResetFileTime(const std::string& path);
  // The same, taking the mutex itself.
  void ResetFileTimeLocked(const std::string& path);

  // True while the file is watched (pending entries included).
  bool IsWatched(const std::string& path);

  // One look at every watched file now, as the thread takes once a second.
  void Poll();
  // How long a changed file must keep its time and size before it counts as
  // changed.
  void SetSettleTime(std::chrono::milliseconds settleTime);

  // Ends the polling thread and waits for it; returns at once (not after a
  // whole poll interval) and may be called more than once.
  void Stop();
  bool IsRunning() const { return m_Thread.joinable(); }

  // The watcher's lock, which every change of data files holds from its
  // first look to its end (through the hooks below).
  std::recursive_mutex& GetMutex() { return m_Mutex; }

  // The modification time of a file as the watcher sees it.
  static FileTime QueryFileTime(const std::string& path);

private:
  struct WatchedFile
  {
    std::string path;
    FileTime lastTime = 0;
    FileTime currentTime = 0;
    // The size at the last poll (-1 for a missing file).
    std::int64_t lastSize = -1;
    // Set while a change waits for the file to keep its time and size.
    bool settling = false;
    std::chrono::steady_clock::time_point settlingSince;
    Callback callback;
    const void* owner = nullptr;
    // Tells the entry apart from other watches of the same path.
    std::uint64_t serial = 0;
    bool changed = false;
  };

  void PollThread();
  // The thread's work on the main thread, for a watcher without its thread:
  // a poll whenever the thread would poll, until Stop.
  void PollWhenDue();
  // How long the thread waits after a poll.
  std::chrono::milliseconds PollWait();
  // True while a change of some file waits to settle (caller holds the lock).
  bool AnySettling() const;
  // Whether an entry of that serial is still watched.  Caller holds the lock.
  bool IsLive(std::uint64_t serial) const;
  // Whether a changed file may be read again (see above); names a refused
  // one when it was not refused before.  Main thread (Update) only.
  bool ReadableAgain(const std::string& path);
  void Reset(WatchedFile& file);
  // Removes the entries (watched and pending) for which `match` holds.
  template <class Match>
  void EraseIf(Match match);

  // Every change of data files (Util::FileChange, whose write steps are
  // replacements) runs under the watcher's lock and takes the new time of
  // each file it touched as its own.
  class OwnWrites : public Util::ReplacementHooks
  {
  public:
    explicit OwnWrites(FileWatcher& watcher) : m_Watcher(watcher) {}
    void BeforeReplacing(const std::string& path) override;
    void AfterReplacing(const std::string& path, bool own) override;

  private:
    FileWatcher& m_Watcher;
  };

  std::recursive_mutex m_Mutex;
  OwnWrites m_OwnWrites{*this};
  Util::HookInstallation<Util::ReplacementHooks> m_OwnWritesInstalled{m_OwnWrites};
  std::vector<WatchedFile> m_Files;
  std::vector<WatchedFile> m_Pending;
  // The paths refused since their last change to a regular file.
  std::set<std::string> m_Refused;
  std::uint64_t m_NextSerial = 1;
  std::chrono::milliseconds m_SettleTime{200};

  std::mutex m_StopMutex;
  std::condition_variable m_StopSignal;
  bool m_Stop = false;
  std::thread m_Thread;
  // When the next poll of a watcher without its thread is due.
  std::chrono::steady_clock::time_point m_NextPoll;
  ReadRunner m_ReadRunner;
};
