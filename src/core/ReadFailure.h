#pragma once
#include <cstddef>
#include <string>
#include <system_error>

// Why a data file or folder could not be read, and the one text in which
// every reader of data files reports it; and what the writers of files
// refuse to write, copy or replace.  Both tell what stands at a path by one
// classification, looking without waiting: a named pipe that no program
// opens at its other end would keep a blocking open waiting for ever, and
// a device such as /dev/zero gives bytes without end.
namespace Util
{
// The system's error of a failed read: its number (errno) and its text; or
// the kind of a file that is refused unread because it is no regular file.
struct ReadFailure
{
  // 0 while nothing failed.
  int error = 0;
  // What stands in the place of a data file that is neither a regular file
  // nor a folder (SpecialFileKind); empty otherwise.
  std::string specialKind;

  bool Failed() const { return error != 0 || !specialKind.empty(); }
  // The file or folder is not there at all (nothing in a folder of the path
  // has that name): a reader may then go on as without it, while any other
  // failure is a file that is there and cannot be read.
  bool Missing() const;
  // The system's own words: "Permission denied", "Is a directory", ...; for
  // a refused file its kind: "A named pipe, not a regular file".
  std::string Reason() const;
  // The same as an error, whose message is Reason(): for a refused file
  // the one WriteRefusal gives for its kind (IsNotRegularFile).
  std::error_code Error() const;
};

// What kind of file other than a regular file or a folder the path names,
// links followed: "a named pipe", "a character device", "a block device",
// "a socket" or, for a link that leads nowhere, "a broken link"; empty for
// a regular file, a folder, a path that names nothing and links that lead
// round in a circle (whose look fails with the system's ELOOP, "Too many
// levels of symbolic links").  Such a file
// holds no data of the game: reading it could wait for ever (a pipe that no
// program writes) or never end (/dev/zero), so readers refuse it, and a
// broken link is named as such rather than passed over as a missing file.
std::string SpecialFileKind(const std::string& path);

// What stands at the path, links followed, looked at without opening it:
// nothing has failed for a regular file; `error` is ENOENT (Missing) when
// nothing stands there, EISDIR for a folder, and the system's error when
// the path cannot be looked at; a named pipe, a device, a socket or a link
// that leads nowhere gives its specialKind.  The check of a file
// that the game hands to a library which opens it itself (a picture, a
// sound, a font): such a library would wait at a named pipe and read a
// device without end, so the file is refused before the library sees it.
ReadFailure CheckRegularFile(const std::string& path);

// Why no file may be written, appended to, copied or renamed at the path:
// empty when a regular file or nothing at all stands there, else the error
// whose message names what stands there: "A named pipe, not a regular file"
// (and so for a device, a socket and another special file), "A broken link,
// not a regular file" for a link that leads to nothing, "Too many levels
// of symbolic links" for links that lead round in a circle, and "Is a
// directory" for a folder.  Links are followed: a link to a regular file is
// written through (the file it leads to is written, the link stays), a
// link to anything else is refused, so that a device is never replaced by a
// regular file and never written or read by a writer.  Looked at without
// opening, so it never waits.
std::error_code WriteRefusal(const std::string& path);
// The same for a file already open (a write that opened whatever took the
// file's place after the look at its path).
std::error_code WriteRefusal(int descriptor);

// True for an error made by WriteRefusal for a file that is no regular file
// (the system's errors, EISDIR included, are not).
bool IsNotRegularFile(const std::error_code& error);

// Why the game may not write a file of its own at the path (its log, its
// settings, the editor's layout, the marks of settled notes, a recording):
// WriteRefusal's reasons, and a link to a regular file besides ("A link,
// not a regular file", IsLinkRefusal).  The game never writes a file of
// its own through a link: the file the link leads to is another's, and
// keeps its text.  Looked at without opening, so it never waits.
std::error_code OwnFileRefusal(const std::string& path);
// True for OwnFileRefusal's error for a link to a regular file.
bool IsLinkRefusal(const std::error_code& error);

// Opens the file for reading as the readers of data files do: without
// waiting (a named pipe that no program writes would keep the open waiting
// for ever), and refusing a file that is neither a regular file nor a
// folder (SpecialFileKind: a device such as /dev/zero would be read without
// end; a link that leads nowhere is named as a broken link, not missing).
// The open descriptor, which the caller closes, with a regular
// file's size in `size` when given; or -1, with `failure` saying why.
int OpenForReading(const std::string& path, ReadFailure& failure, std::size_t* size = nullptr);

// Tries to read one byte of the file and returns what failed (a folder in
// the file's place: "Is a directory"; a named pipe or a device, which it
// refuses unread); nothing for a file that can be read.
// For readers whose library opens the file itself and says no more than
// that it failed.
ReadFailure ProbeRead(const std::string& path);

// "Cannot read the <what> "<path>": <reason>" (what: "shader stage",
// "room file", ...): how a file or folder that cannot be read is named in
// the log, the consequence following in the caller's words.
std::string CannotRead(const std::string& what, const std::string& path,
                       const ReadFailure& failure);

// For a file that a library (a picture decoder, say) could not load: the
// CannotRead text and "." when the file itself cannot be read (ProbeRead),
// else `otherwise`, the library's own account.
std::string CannotLoad(const std::string& what, const std::string& path,
                       const std::string& otherwise);
}
