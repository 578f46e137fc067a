#pragma once
#include <string>
#include <system_error>

// What protects a file beside its text, which a writer that replaces the
// file keeps: its write permission as a person reads it (a read-only file
// is not written), its other names (a file of several hard links is
// written through itself, so that every name leads to the new text), and
// its owner, group, permission bits and extended attributes (given to the
// new file that takes its place).
namespace Util
{
// Why the file may not be written because it is read-only ("The file is
// read-only"); empty when it may be, and for anything but a regular file
// (links followed) or a path where nothing stands.  Read-only as a text
// editor shows it from the file's mode: no write permission bit is set at
// all, or this process's own class (owner, group or others, and access
// lists, as the system decides) has none.  Root, whom the system lets write
// any file, is held to the first only, so that a file another user owns
// and may write is saved by root as well.
std::error_code ReadOnlyRefusal(const std::string& path);
// True for an error made by ReadOnlyRefusal.
bool IsReadOnlyRefusal(const std::error_code& error);

// "Could not write the file <path>: <why>; it was left as it was before.":
// how a save that wrote nothing names its file and the reason.  A rewrite
// in place left torn (IsLeftTorn) is "Could not write the file <path>:
// <why>, and it could not be put back as it was either (<why>); its backup
// <backup> holds what it held."
std::string CannotWrite(const std::string& path, const std::error_code& why);

// True when the regular file at the path (links followed) has more than one
// name (hard link).
bool HasOtherNames(const std::string& path);

// Gives the new file open in `descriptor`, which is to replace the file at
// `original`, that file's owner and group, permission bits and extended
// attributes (every one the process may read: user.*, security.*, access
// lists, ...), where the process may.  What could not be given, in words
// ("its owner and group (user 1234, group 1234: Operation not permitted)"),
// for the writer's WARNING; empty when all was given or nothing stands at
// `original`.
std::string TakeProtection(const std::string& original, int descriptor);
}
