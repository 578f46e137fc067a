#pragma once
#include <cstddef>

namespace Util
{
// Writes all `length` bytes to the descriptor, going on after partial writes
// and after writes that a signal interrupted.  False when a write fails,
// with errno saying why ("No space left on device", "File too large"; EIO
// for a write that took nothing).  It makes only write(2) calls and
// allocates nothing, so a signal handler may use it.
bool WriteAll(int descriptor, const char* data, std::size_t length);

// What the appends to one file found of its lock, kept by the file's writer
// from one append to the next.
struct AppendLockState
{
  // Another program held the file's lock through a whole wait of an append
  // (AppendWhole) and has not been seen to let it go since.  While this
  // holds, an append does not wait for the lock: it tries it once and goes
  // on without it when it is still held; once it gets the lock again, this
  // clears and the appends wait for it as before.  An append that sets it
  // is the only one that waited: its writer says once why.
  bool heldElsewhere = false;
};

// Appends all `length` bytes to a file open for appending, whole or not at
// all, beside other writers of the same file (another instance of the game,
// a program appending its own lines, a signal handler's line).  While it
// appends to a regular file it holds a lock on it, which every append of
// the game takes, so that no other such append comes between its pieces.
// With `lock`, the appends to the file wait for a lock that another program
// keeps only once (AppendLockState); without, every append waits for it.
// A write cut short (a full disk, the file-size limit) takes back the bytes
// this append wrote, and only those: nothing when none went in, and nothing
// either when something else follows them or the lock could not be had
// (another process or a frozen thread of this one held it for too long),
// since a cut would then remove bytes of another writer.  Such bytes stay
// as a torn piece at the end of this append's place: `leftBehind` (when
// given) says how many, 0 when nothing of the append is left.  False when a
// write fails, with errno saying why.  Only system calls that a signal
// handler may make; it allocates nothing.
bool AppendWhole(int descriptor, const char* data, std::size_t length,
                 std::size_t* leftBehind = nullptr, AppendLockState* lock = nullptr);

// AppendWhole for files of text lines (the log, the play-test statistics):
// when the file ends inside a line (a torn piece that could not be taken
// back), a line end goes first, so that the bytes start on a line of their
// own.  The look at the file's last byte needs a descriptor open for
// reading too; one open for writing only is appended to as it is.
bool AppendLines(int descriptor, const char* data, std::size_t length,
                 std::size_t* leftBehind = nullptr, AppendLockState* lock = nullptr);
}
