#pragma once
#include "core/FileWriteBuffer.h"
#include "core/ReadFailure.h"
#include "core/WriteTarget.h"

#include <fstream>
#include <iosfwd>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

// Reading and writing the program's text data files.  Files may come with
// CR LF line ends and with a UTF-8 byte-order mark at their start (as
// several editors write them); every reader sees plain LF and no mark, and
// the files the program writes carry none.  Writers never leave a
// half-written file behind: they write a temporary file in the same folder
// and rename it over the target only once everything was written.  Paths
// may use either separator.
namespace Util
{
// The folder descriptor that stands for the working folder (AT_FDCWD).
constexpr int kCurrentFolder = -100;

// The text with every CR LF (and a CR at the very end) turned into LF.
std::string NormalizeLineEnds(const std::string& text);

// Reads a whole file's bytes as they are (a binary file, or a text whose
// exact bytes count, such as one that is hashed or put back later).
// Returns false, leaving `bytes` empty, when it cannot be read; `failure`,
// when given, gets what failed (nothing after a whole read).
bool ReadFileBytes(const std::string& path, std::string& bytes, ReadFailure* failure = nullptr);
// Reads the open file's bytes from where the descriptor stands to its end
// into `bytes` (`expected`: its size, when known, so that one read takes
// it).  0, or the error of the read that failed (`bytes` then holds what
// came before it).  A file that holds more than `limit` bytes is read no
// further: EFBIG, with `bytes` empty.
int ReadToEnd(int descriptor, std::string& bytes, std::size_t expected = 0,
              std::size_t limit = static_cast<std::size_t>(-1));

// True when the file can be read and holds exactly these bytes: a writer
// that finds it so has nothing to write (and nothing to back up).
bool FileHoldsBytes(const std::string& path, const std::string& bytes);

// True when the text begins with a UTF-8 byte-order mark (EF BB BF).
bool BeginsWithByteOrderMark(const std::string& text);
// Removes a UTF-8 byte-order mark from the start of the text; a text
// without one stays as it is.
void DropByteOrderMark(std::string& text);

// Reads a whole file without its byte-order mark and with its line ends
// normalized: the one read of every text file the program takes data from.
// Returns false, leaving `text` empty, when it cannot be read, with
// `failure` as above.
bool ReadTextFile(const std::string& path, std::string& text, ReadFailure* failure = nullptr);

// The text ReadTextFile gives for a file of these bytes, for a reader that
// also needs the file's exact bytes (a shader include file, whose bytes the
// shader cache compares).
std::string TextOfFileBytes(std::string bytes);

// std::getline that drops the CR of a CR LF line end.
std::istream& ReadLine(std::istream& in, std::string& line);

// Writes a file through a temporary file in the same folder.  Write to
// Stream(), then Commit(): the target is replaced only when everything was
// written; otherwise (or without Commit) the target stays as it was and the
// temporary file is removed.
// Only a regular file is replaced (or made where nothing stands): what
// stands at the target is looked at, without opening it, when the writer
// is made and again just before the rename, and anything else (a named
// pipe, a device, a socket, a folder, a broken link) is refused with
// WriteRefusal's error and left untouched.  A link to a regular file is
// written through: the file it leads to (its real path, every link on the
// way followed) is replaced, with the temporary file beside it, and the
// link itself stays as it was, leading to the new text.  The temporary
// file is created exclusively, so it never opens anything that stood at
// its name.
// What protects the file is kept (FileProtection.h): a read-only file is
// refused (ReadOnlyRefusal's error) and left untouched; the new file gets
// the owner, group, permission bits and extended attributes of the one it
// replaces, and where the process may not give them all, Commit's WARNING
// names the file and what it lacks.  A file of more than one name (hard
// links) is not replaced but rewritten through itself (RewriteInPlace,
// after its backup), so that every name leads to the new text: its text is
// gathered in memory until Commit, and no temporary file is made.
class AtomicFileWriter
{
public:
  explicit AtomicFileWriter(const std::string& path);
  // For a target its writer has looked at already (WriteTarget::Of): its
  // refusal and its kind are taken from there, not looked at again.
  explicit AtomicFileWriter(const WriteTarget& target);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  bool IsOpen() const { return m_InPlace || m_Buffer.IsOpen(); }
  std::ostream& Stream() { return m_Stream; }
  const std::string& TargetPath() const { return m_Target; }
  // The temporary file written until Commit; empty when none could be made
  // or the target is rewritten in place.
  const std::string& TemporaryPath() const { return m_Temporary; }

  // The backup its writer took of the target: a target rewritten in place
  // takes no other when this one holds its text (RewriteInPlace).
  void UseBackup(const std::string& backup) { m_Backup = backup; }
  // Finishes the temporary file and renames it over the target (or
  // rewrites a target of several names in place).
  bool Commit();
  // Why the target was refused (IsNotRegularFile: its kind; read-only), or
  // the temporary file could not be made, written (the error of the write
  // that failed: "No space left on device" for a full disk) or could not
  // replace the target (the system's error), or the rewrite in place
  // failed (the target then holds its old text); empty while nothing
  // failed.
  const std::error_code& Error() const { return m_Error; }

private:
  void Discard();

  std::string m_Target;
  std::string m_Temporary;
  FileWriteBuffer m_Buffer;
  // The text of a target rewritten in place, while m_InPlace.
  std::stringbuf m_InPlaceText;
  bool m_InPlace = false;
  std::string m_Backup;
  std::ostream m_Stream{&m_Buffer};
  bool m_Committed = false;
  std::error_code m_Error;
  // What of the target's protection the temporary file could not be given
  // (TakeProtection), for the WARNING after the rename.
  std::string m_NotKept;
};

// Makes a fresh file beside the target, named as the temporary files of
// AtomicFileWriter (created exclusively, so no other file is ever
// overwritten by accident), open for writing in `descriptor`.  Its path;
// empty, with errno set, when none could be made.  The target's path may
// be taken from an open folder (`folder`, a descriptor as openat takes it),
// so that the temporary file is made in that folder whatever its path
// leads to meanwhile; the path given back is then from that folder too.
std::string CreateTemporaryBeside(const std::string& target, int& descriptor,
                                  int folder = kCurrentFolder);

// Writes the whole text through an AtomicFileWriter; on failure `reason`,
// when given, says why.
bool WriteFileAtomically(const std::string& path, const std::string& text,
                         std::error_code* reason = nullptr);

// True only when no process of the id exists (one of another user counts as
// running): whether what a process left behind while it worked is left
// over.
bool ProcessHasEnded(int process);

// The temporary files AtomicFileWriter leaves when its process is killed
// before the rename ("<target>.tmp<pid>-<n>"; the target itself is whole):
// removes those in the folder and its sub-folders whose process has ended.
// Temporaries of a running process (this one, another instance of the game)
// and files of any other name are left alone.  `removed` and `failed` get
// the paths removed and those that could not be removed.
void RemoveStaleTemporaries(const std::string& folder, std::vector<std::string>& removed,
                            std::vector<std::string>& failed);
}
