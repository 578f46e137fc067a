#pragma once
#include <cstddef>
#include <string>

// Why a data file or folder could not be read, and the one text in which
// every reader of data files reports it.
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
};

// What kind of file other than a regular file or a folder the path names,
// links followed: "a named pipe", "a character device", "a block device" or
// "a socket"; empty for a regular file, a folder and a path that names
// nothing.  Such a file holds no data of the game: reading it could wait
// for ever (a pipe that no program writes) or never end (/dev/zero), so
// readers refuse it.
std::string SpecialFileKind(const std::string& path);

// Opens the file for reading as the readers of data files do: without
// waiting (a named pipe that no program writes would keep the open waiting
// for ever), and refusing a file that is neither a regular file nor a
// folder (SpecialFileKind: a device such as /dev/zero would be read without
// end).  The open descriptor, which the caller closes, with a regular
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
