#pragma once
#include <string>
#include <system_error>

namespace Util
{
// Replaces the regular file's bytes by `text` through the file itself
// rather than by a new file (WriteThrough), keeping its inode and with it
// every name, owner and attribute it has: how a writer that replaces files
// (AtomicFileWriter) writes a file of several names.  A file that holds the
// text already is left untouched.  The file is held locked throughout
// (LockForRewrite): a file another process writes is waited for, and one
// that cannot be locked is not written.  Otherwise a backup of the file
// (BackupFile) is made first, unless `backupTaken` (the one its writer
// took) holds its bytes, and without a backup nothing is written; then the
// write is noted as a change of one step (JournalNote), so that a process
// killed in the middle of it leaves what the next start makes whole, and
// without the note nothing is written either.  A write that fails (a full
// disk, the file-size limit) puts the old bytes back and the note goes;
// should that fail as well, the error says so (IsLeftTorn) and the note
// stays for the next start.  Empty, or why the file has its old text (or,
// IsLeftTorn, is left torn).
std::error_code RewriteInPlace(const std::string& path, const std::string& text,
                               const std::string& backupTaken = std::string());
}
