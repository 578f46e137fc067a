#include "core/WriteAll.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace Util
{
namespace
{
// Writes all the bytes, piece by piece, telling `wrote` the size of each
// piece that went in.
template <class Wrote>
bool WritePieces(int descriptor, const char* data, std::size_t length, Wrote wrote)
{
  while (length > 0)
  {
    const ssize_t written = ::write(descriptor, data, length);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
    {
      if (written == 0)
        errno = EIO;
      return false;
    }
    wrote(static_cast<std::size_t>(written));
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

// How long an append waits for the lock of another append to the same file.
// An append holds it for the time of its writes; longer only when its
// process or thread stopped inside one, and a signal handler that
// interrupted a thread of its own process inside an append would wait on
// that thread for ever.  Past the wait the append goes on without the lock.
constexpr long kLongestLockWaitNanoseconds = 500L * 1000 * 1000;
constexpr long kLockPollNanoseconds = 1000 * 1000;

enum class AppendLock
{
  Held,
  // The file system keeps no locks: no other append can hold one either.
  NoLocks,
  // Another append held it for the whole wait.
  Busy,
};

// A lock of the whole file, of the open file description (not of the
// process): two descriptors of one process exclude each other as two
// processes do, and closing another descriptor of the file frees nothing.
struct flock WholeFile(short type)
{
  struct flock lock
  {
  };
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

long NanosecondsSince(const timespec& start)
{
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000L * 1000 * 1000 + (now.tv_nsec - start.tv_nsec);
}

// Takes the lock, waiting for it up to the longest wait, or trying it once
// while `state` says that another program holds it; `state` learns what
// was found.
AppendLock LockForAppend(int descriptor, AppendLockState* state)
{
  struct flock lock = WholeFile(F_WRLCK);
  const bool waits = !state || !state->heldElsewhere;
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  AppendLock outcome = AppendLock::Held;
  for (;;)
  {
    if (::fcntl(descriptor, F_OFD_SETLK, &lock) == 0)
      break;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR)
    {
      outcome = AppendLock::NoLocks;
      break;
    }
    if (!waits || NanosecondsSince(start) >= kLongestLockWaitNanoseconds)
    {
      outcome = AppendLock::Busy;
      break;
    }
    const timespec pause{0, kLockPollNanoseconds};
    ::nanosleep(&pause, nullptr);
  }
  if (state)
    state->heldElsewhere = outcome == AppendLock::Busy;
  return outcome;
}

void Unlock(int descriptor)
{
  struct flock lock = WholeFile(F_UNLCK);
  ::fcntl(descriptor, F_OFD_SETLK, &lock);
}

// Where the bytes of one append went.  Each write to a file open for
// appending puts its bytes at the file's end and leaves the descriptor's
// offset just after them, so the offset tells them from another writer's.
struct OwnBytes
{
  off_t start = -1;
  off_t end = -1;
  std::size_t count = 0;
  // One stretch: nothing of another writer came between two pieces.
  bool together = true;

  void Wrote(int descriptor, std::size_t written)
  {
    count += written;
    const off_t after = ::lseek(descriptor, 0, SEEK_CUR);
    if (after < 0)
    {
      together = false;
      return;
    }
    const off_t before = after - static_cast<off_t>(written);
    if (start < 0)
      start = before;
    else if (before != end)
      together = false;
    end = after;
  }
};

// WriteAll, noting where each piece went.
bool WriteNoted(int descriptor, const char* data, std::size_t length, OwnBytes& own)
{
  return WritePieces(descriptor, data, length,
                     [&](std::size_t written) { own.Wrote(descriptor, written); });
}

// True when the file's last byte is there and is no line end.
bool EndsInsideALine(int descriptor)
{
  struct stat status
  {
  };
  if (::fstat(descriptor, &status) != 0 || status.st_size == 0)
    return false;
  char last = '\n';
  ssize_t got = 0;
  do
    got = ::pread(descriptor, &last, 1, status.st_size - 1);
  while (got < 0 && errno == EINTR);
  return got == 1 && last != '\n';
}

// Takes the append's own bytes back off the file's end when they are all of
// its end and no other append can add to it meanwhile; false when they stay.
bool TakeBack(int descriptor, const OwnBytes& own, AppendLock lock)
{
  struct stat now
  {
  };
  if (lock == AppendLock::Busy || !own.together || ::fstat(descriptor, &now) != 0 ||
      now.st_size != own.end)
    return false;
  int result = 0;
  do
    result = ::ftruncate(descriptor, own.start);
  while (result != 0 && errno == EINTR);
  return result == 0;
}

bool Append(int descriptor, const char* data, std::size_t length, bool onNewLine,
            std::size_t* leftBehind, AppendLockState* state)
{
  if (leftBehind)
    *leftBehind = 0;
  struct stat status
  {
  };
  // A pipe or a terminal keeps nothing that could be taken back.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
    return WritePieces(descriptor, data, length, [](std::size_t) {});
  const AppendLock lock = LockForAppend(descriptor, state);
  OwnBytes own;
  const bool whole =
    (!onNewLine || !EndsInsideALine(descriptor) || WriteNoted(descriptor, "\n", 1, own)) &&
    WriteNoted(descriptor, data, length, own);
  const int error = errno;
  if (!whole && own.count > 0 && !TakeBack(descriptor, own, lock) && leftBehind)
    *leftBehind = own.count;
  if (lock == AppendLock::Held)
    Unlock(descriptor);
  errno = error;
  return whole;
}
}

bool WriteAll(int descriptor, const char* data, std::size_t length)
{
  return WritePieces(descriptor, data, length, [](std::size_t) {});
}

bool AppendWhole(int descriptor, const char* data, std::size_t length, std::size_t* leftBehind,
                 AppendLockState* lock)
{
  return Append(descriptor, data, length, false, leftBehind, lock);
}

bool AppendLines(int descriptor, const char* data, std::size_t length, std::size_t* leftBehind,
                 AppendLockState* lock)
{
  return Append(descriptor, data, length, true, leftBehind, lock);
}
}
