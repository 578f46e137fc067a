#pragma once
#include <string>
#include <system_error>

namespace Util
{
// What stands where a file is to be written and whether it may be written,
// looked at once, without opening it: the one look of a writer that
// replaces a file (AtomicFileWriter, ReplaceDataFile), which every later
// step of the write takes from here.
struct WriteTarget
{
  // Looks at the path, links followed.
  static WriteTarget Of(const std::string& path);

  // The path as given, with "/" separators.
  std::string path;
  // The file that is written: the path's own, or, for a link to a regular
  // file, the file it leads to (its real path, every link on the way
  // followed), so that the link stays and leads to the new text.
  std::string file;
  // The text of the link at the path's own place, where `file` is reached
  // through one; empty otherwise.  A change notes it with its step, so
  // that the file is written through that very link alone.
  std::string link;
  // Why nothing may be written there: WriteRefusal's (what stands there is
  // no regular file, or a loop of links), else ReadOnlyRefusal's; empty
  // when the file may be written.
  std::error_code refusal;
  // A regular file stands there; otherwise nothing does and the write
  // makes the file.
  bool exists = false;
  // The file has more than one name (hard links): it is rewritten through
  // itself, so that every name leads to the new text.
  bool otherNames = false;

  // The one sentence for the refusal, naming the file: for anything but a
  // regular file CannotReplace's ("The file <path> is not written: A named
  // pipe, not a regular file; it is left as it is."), for a read-only file
  // CannotWrite's, naming the read-only file itself where a link leads to
  // it ("Could not write the file <file> (reached through <path>): The
  // file is read-only; it was left as it was before."), since that file is
  // where a person must look.
  std::string RefusalText() const;
};
}
