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
}
