#pragma once
#include <string>

// Why a data file or folder could not be read, and the one text in which
// every reader of data files reports it.
namespace Util
{
// The system's error of a failed read: its number (errno) and its text.
struct ReadFailure
{
  // 0 while nothing failed.
  int error = 0;

  bool Failed() const { return error != 0; }
  // The file or folder is not there at all (nothing in a folder of the path
  // has that name): a reader may then go on as without it, while any other
  // failure is a file that is there and cannot be read.
  bool Missing() const;
  // The system's own words: "Permission denied", "Is a directory", ...
  std::string Reason() const;
};

// Tries to read one byte of the file and returns what failed (a folder in
// the file's place: "Is a directory"); nothing for a file that can be read.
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
