#include "core/NoteMarks.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "core/NoteFile.h"
#include "core/OpenFile.h"
#include "core/TextFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Util
{
namespace
{
// The longest line a mark may have: its kind, a number and a path.
constexpr std::size_t kLongestLine = 16384;

const char* KindWord(NoteMark mark)
{
  switch (mark)
  {
  case NoteMark::Settled: return "Settled";
  case NoteMark::Waiting: return "Waiting";
  case NoteMark::Untrusted: return "Untrusted";
  case NoteMark::Unsettled: return "Unsettled";
  }
  return "Settled";
}

// The mark's line, without its line feed.
std::string MarkLine(const std::string& note, unsigned long long made, NoteMark mark)
{
  return std::string(KindWord(mark)) + " " + std::to_string(made) + " " + OnOneLine(note);
}

// The note's path on a mark's line; empty for a line that is no mark.
std::string NoteOf(const std::string& line)
{
  const std::size_t kindEnd = line.find(' ');
  const std::size_t madeEnd =
    kindEnd == std::string::npos ? std::string::npos : line.find(' ', kindEnd + 1);
  return madeEnd == std::string::npos ? std::string() : FromOneLine(line.substr(madeEnd + 1));
}

bool NoteStands(const std::string& note)
{
  struct stat status
  {
  };
  return !note.empty() && ::lstat(note.c_str(), &status) == 0;
}

// Says, once a run, that a mark could not be kept.
void SayNotKept(const std::error_code& why)
{
  static std::atomic<bool> said{false};
  if (said.exchange(true))
    return;
  EH_WARNING("The marks of settled rewrites could not be kept in the file " +
             NoteMarks::FilePath() + " (" + why.message() +
             "); what is said of a note once may be said again at the next start.");
}
}

NoteMarks::NoteMarks(const std::vector<std::string>& notes)
{
  if (notes.empty())
    return;
  // The notes' paths as their marks write them.
  std::set<std::string, std::less<>> wanted;
  for (const std::string& note : notes)
    wanted.insert(OnOneLine(note));
  const int descriptor = ::open(FilePath().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  const OpenFile closer(descriptor);
  struct stat status
  {
  };
  if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
    return;
  // Read in pieces, keeping only the marks of the notes asked for: a marks
  // file grown large takes no more memory than those.  A line longer than
  // any mark is no mark.
  const auto take = [&](std::string_view line) {
    const std::size_t kindEnd = line.find(' ');
    const std::size_t madeEnd =
      kindEnd == std::string_view::npos ? kindEnd : line.find(' ', kindEnd + 1);
    if (madeEnd != std::string_view::npos && wanted.count(line.substr(madeEnd + 1)) != 0)
      m_Lines.emplace(line);
  };
  std::string carried;
  bool tooLong = false;
  std::vector<char> piece(1 << 20);
  for (;;)
  {
    const ssize_t got = ::read(descriptor, piece.data(), piece.size());
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    const char* at = piece.data();
    const char* const end = at + got;
    while (at < end)
    {
      const char* feed = static_cast<const char*>(std::memchr(at, '\n', end - at));
      const char* const stop = feed ? feed : end;
      const std::string_view part(at, static_cast<std::size_t>(stop - at));
      at = feed ? feed + 1 : end;
      // A line that goes on in the next piece is carried over to it.
      if (carried.size() + part.size() > kLongestLine)
      {
        tooLong = true;
        carried.clear();
      }
      else if (!feed || !carried.empty())
        carried.append(part);
      if (!feed)
        continue;
      if (!tooLong)
        take(carried.empty() ? part : std::string_view(carried));
      carried.clear();
      tooLong = false;
    }
  }
}

bool NoteMarks::Has(const std::string& note, unsigned long long made, NoteMark mark) const
{
  return m_Lines.count(MarkLine(note, made, mark)) != 0;
}

bool NoteMarks::Add(const std::string& note, unsigned long long made, NoteMark mark)
{
  const std::string line = MarkLine(note, made, mark);
  m_Lines.insert(line);
  if (const std::error_code error = AppendToFile(FilePath(), line + "\n"))
  {
    SayNotKept(error);
    return false;
  }
  return true;
}

void NoteMarks::DropGone() const
{
  std::string kept;
  for (const std::string& line : m_Lines)
    if (NoteStands(NoteOf(line)))
      kept += line + "\n";
  const std::string path = FilePath();
  struct stat status
  {
  };
  if (::lstat(path.c_str(), &status) != 0)
  {
    if (kept.empty())
      return;
  }
  else if (S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) == kept.size() &&
           FileHoldsBytes(path, kept))
    return;
  std::error_code error;
  if (kept.empty())
  {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
      SayNotKept(std::error_code(errno, std::generic_category()));
    return;
  }
  if (!WriteFileAtomically(path, kept, &error))
    SayNotKept(error);
}

std::string NoteMarks::FilePath()
{
  return GetAppDataDirectory() + "SettledRewrites.txt";
}
}
