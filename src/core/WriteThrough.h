#pragma once
#include <string>
#include <system_error>

// Writing a regular file through itself rather than replacing it by a new
// file, so that its inode and with it every name, owner and attribute it
// has stay: how a file of several names (hard links) is written.  A process
// killed in the middle of it leaves the file part new, part old, which is
// why such a write is always a noted step of a change (JournalRecord).
namespace Util
{
// Makes the open regular file hold exactly the bytes, from its start, and
// makes that reach the disk: 0, or the error of the step that failed.  It
// writes the bytes from the start over the old ones, then cuts the file to
// their length (ftruncate), then syncs it.
int WriteWholeThrough(int descriptor, const std::string& bytes);

// Opens the regular file at the path for its write through itself, without
// following a link at its place and without waiting (a named pipe that took
// the file's place fails the open or the check after it).  -1 in
// `descriptor` when it fails.  Empty, or why not.
std::error_code OpenToWriteThrough(const std::string& path, int& descriptor);

// How long a write through a file waits for another one of the same file
// (in this game or another) to end before it gives up.
constexpr int kRewriteLockWaitMilliseconds = 10000;

// Locks the open file for its write through itself (flock, exclusive), so
// that no two such writes of one file, nor their settling, run at once;
// waits at most `milliseconds` for one that holds it.  Empty, or why not:
// the file is written by another process (IsRewriteBusy), or it cannot be
// locked at all (a file system without locks).
std::error_code LockForRewrite(int descriptor, int milliseconds);
// True for LockForRewrite's error of a file another process writes.
bool IsRewriteBusy(const std::error_code& error);

// The error of a write through a file that failed (`failure`) and whose
// old text could not be put back either (`putBack`): the file is left torn,
// and its backup holds its old text.  Its message gives both reasons.
std::error_code LeftTorn(int failure, int putBack);
bool IsLeftTorn(const std::error_code& error);
}
