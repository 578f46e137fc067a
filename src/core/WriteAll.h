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

// Appends all `length` bytes to a file open for appending, whole or not at
// all: a write cut short (a full disk, the file-size limit) cuts a regular
// file back to the length it had before, so that no torn piece stays at its
// end.  False when a write fails, with errno saying why.  Only system calls
// that a signal handler may make.
bool AppendWhole(int descriptor, const char* data, std::size_t length);
}
