/*
 * Rewrites an open file in place and packs what can go wrong into std::error_code. Opening yields
 * the descriptor that locking and writing then work on; none of these functions closes it or
 * releases the lock. Plain system errors keep the generic category, while busy, unlockable and
 * torn files get values of a private category, which the two Is functions recognise.
 */
#include "core/WriteThrough.h"

#include "core/ReadFailure.h"
#include "core/WriteAll.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace Util
{
namespace
{
std::string Reason(int error)
{
  return std::error_code(error != 0 ? error : EIO, std::generic_category()).message();
}

// The errors of a write through a file beside the system's: a file another
// process writes, one that cannot be locked (with the system's error), and
// one left torn (with the errors of the write and of the put-back).
constexpr int kBusy = 1;
constexpr int kNoLock = 0x100;
constexpr int kTorn = 0x10000;

class ThroughCategory : public std::error_category
{
public:
  const char* name() const noexcept override { return "write through a file"; }
  std::string message(int error) const override
  {
    if (error == kBusy)
      return "Another process is rewriting the file";
    // A torn value has bit 16 set, so it cannot match here, even with a put-back error of 1
    // (0x101xx).
    if ((error & ~0xff) == kNoLock)
      return "The file cannot be locked for its rewrite (" + Reason(error & 0xff) + ")";
    if ((error & kTorn) != 0)
      return Reason(error & 0xff) + ", and it could not be put back as it was either (" +
             Reason((error >> 8) & 0xff) + ")";
    return Reason(error);
  }
};

const std::error_category& ThroughErrors()
{
  // Error categories compare by address, so IsRewriteBusy and IsLeftTorn depend on this being the
  // one instance.
  static const ThroughCategory category;
  return category;
}

// An error number as one byte of the errors above.
int OneByte(int error)
{
  // Zero or a number above 255 would spill into or blur the packed fields, so it becomes EIO.
  return error > 0 && error < 0x100 ? error : EIO;
}
}

int WriteWholeThrough(int descriptor, const std::string& bytes)
{
  if (::lseek(descriptor, 0, SEEK_SET) != 0)
    return errno;
  // Cleared so that a failure which sets no errno is reported as EIO, not as a stale error.
  errno = 0;
  if (!WriteAll(descriptor, bytes.data(), bytes.size()))
    return errno != 0 ? errno : EIO;
  int result = 0;
  // With 10 old bytes and 4 new ones, the last 6 old bytes remain until this cut.
  do
    result = ::ftruncate(descriptor, static_cast<off_t>(bytes.size()));
  while (result != 0 && errno == EINTR);
  if (result != 0)
    return errno;
  // EINVAL means the descriptor does not support syncing, which is not counted as a failed write.
  if (::fsync(descriptor) != 0 && errno != EINVAL)
    return errno;
  return 0;
}

std::error_code OpenToWriteThrough(const std::string& path, int& descriptor)
{
  do
    descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0)
    return std::error_code(errno, std::generic_category());
  return WriteRefusal(descriptor);
}

std::error_code LockForRewrite(int descriptor, int milliseconds)
{
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;)
  {
    // Tried before the deadline is checked, so a wait of 0 still makes one attempt.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
      return std::error_code();
    if (errno == EINTR)
      continue;
    if (errno != EWOULDBLOCK)
      return std::error_code(kNoLock | OneByte(errno), ThroughErrors());
    if (std::chrono::steady_clock::now() >= until)
      return std::error_code(kBusy, ThroughErrors());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool IsRewriteBusy(const std::error_code& error)
{
  return error.category() == ThroughErrors() && error.value() == kBusy;
}

std::error_code LeftTorn(int failure, int putBack)
{
  // Failure 28 with put-back 5 packs to 0x1051c; message() takes both bytes out again.
  return std::error_code(kTorn | OneByte(failure) | OneByte(putBack) << 8, ThroughErrors());
}

bool IsLeftTorn(const std::error_code& error)
{
  return error.category() == ThroughErrors() && (error.value() & kTorn) != 0;
}
}
