#pragma once
#include <sys/types.h>

namespace Util
{
// Opens the file at the path as open(2) does with the flags (O_WRONLY or
// O_RDWR, with O_APPEND, O_CREAT, O_TRUNC as the caller needs), but never
// makes a file through a link.  What stands at the path is looked at first
// (without following a link there):
// - a link is followed to the file that it leads to now, which is opened
//   without O_CREAT (nothing is made where a link leads) and must be the
//   file that the look found through the link;
// - otherwise the open follows no link (O_NOFOLLOW), so a link put in the
//   file's place after the look is not followed: the path is looked at
//   again and taken as what it is now.
// So a link that leads to a regular file is written through, while a link
// that leads nowhere, put there before the look or after it, never gets
// its target made.  The descriptor, or -1 with errno saying why (ENOENT
// for a link that leads nowhere).  What kind of file was opened is for the
// caller to check.  It allocates nothing and makes only system calls that a
// signal handler may make.
int OpenForWriting(const char* path, int flags, mode_t mode = 0644);
}
