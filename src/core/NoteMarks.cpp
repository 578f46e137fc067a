#include "core/NoteMarks.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "core/NoteFile.h"
#include "core/OpenFile.h"
#include "core/ReadFailure.h"
#include "core/TextFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Util
{
namespace
{
const char* KindWord(NoteMark mark)
{
  switch (mark)
  {
  case NoteMark::Settled: return "Settled";
  case NoteMark::Waiting: return "Waiting";
  case NoteMark::Untrusted: return "Untrusted";
  case NoteMark::Unsettled: return "Unsettled";
  case NoteMark::TooLarge: return "TooLarge";
  case NoteMark::Left: return "Left";
  }
  return "Settled";
}

// The mark's line, without its line feed.
std::string MarkLine(const std::string& note, unsigned long long made, NoteMark mark)
{
  return std::string(KindWord(mark)) + " " + std::to_string(made) + " " + OnOneLine(note);
}

// Where the note's path begins on a mark's line; npos for a line that is
// no mark.
std::size_t NoteStart(std::string_view line)
{
  const std::size_t kindEnd = line.find(' ');
  const std::size_t madeEnd =
    kindEnd == std::string_view::npos ? kindEnd : line.find(' ', kindEnd + 1);
  return madeEnd == std::string_view::npos ? madeEnd : madeEnd + 1;
}

// The note's path on a mark's line; empty for a line that is no mark.
std::string NoteOf(const std::string& line)
{
  const std::size_t start = NoteStart(line);
  return start == std::string::npos ? std::string() : FromOneLine(line.substr(start));
}

bool NoteStands(const std::string& note)
{
  struct stat status
  {
  };
  return !note.empty() && ::lstat(note.c_str(), &status) == 0;
}

// Every mark this run added, so that what is said of a note is said once a
// run at least, whatever becomes of the file (one that cannot be written
// or read); the marks of NoteMark::Left are kept nowhere else.  Rounds of
// settling may run on several threads.
class RunMarks
{
public:
  static RunMarks& Get()
  {
    static RunMarks marks;
    return marks;
  }
  void Add(const std::string& line)
  {
    const std::lock_guard<std::mutex> lock(m_Mutex);
    m_Lines.insert(line);
  }
  bool Has(const std::string& line) const
  {
    const std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Lines.count(line) != 0;
  }
  // Drops the marks whose note `stands` says is gone.
  void DropGone(const std::function<bool(const std::string& line)>& stands)
  {
    const std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto line = m_Lines.begin(); line != m_Lines.end();)
      line = stands(*line) ? std::next(line) : m_Lines.erase(line);
  }

private:
  mutable std::mutex m_Mutex;
  std::set<std::string> m_Lines;
};

// Says, once a run, that a mark could not be kept.
void SayNotKept(const std::string& why)
{
  static std::atomic<bool> said{false};
  if (said.exchange(true))
    return;
  EH_WARNING("The marks of settled notes could not be kept in the file " + NoteMarks::FilePath() +
             " (" + why + "); what is said of a note once may be said again at the next start.");
}

// A link to a regular file in the place of the marks file is replaced by a
// file of the marks, never written through: the file it leads to is none
// of the game's, and keeps its text.  Said once a run.  False when the
// link could not be removed (said as a mark not kept).
bool ReplaceLink(const std::string& path)
{
  const std::error_code refusal = OwnFileRefusal(path);
  if (!IsLinkRefusal(refusal))
    return true;
  std::error_code error;
  const std::string target = std::filesystem::read_symlink(path, error).string();
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
  {
    SayNotKept(refusal.message() + ", and it could not be removed: " + std::strerror(errno));
    return false;
  }
  static std::atomic<bool> said{false};
  if (!said.exchange(true))
    EH_WARNING("The file " + path + " of the marks of settled notes was a link to " + target +
               "; the marks are kept in a file of their own in its place, and the file the link "
               "led to is left as it was.");
  return true;
}

// Moves a marks file larger than any the game writes aside, unread, and
// says so; it is then said no more.
void MoveAside(const std::string& path, std::size_t size)
{
  const std::string stem = path.substr(0, path.size() - std::string(".txt").size());
  for (int n = 1; n <= 1000; ++n)
  {
    const std::string aside = stem + "-unused-" + std::to_string(n) + ".txt";
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
    {
      EH_WARNING("The file " + path + " of the marks of settled notes holds " +
                 std::to_string(size) + " bytes, more than any the game writes (" +
                 std::to_string(NoteMarks::kLargestFile) +
                 "); it is left unused, moved aside unread to " + aside + ".");
      return;
    }
    if (errno != EEXIST)
      break;
  }
  EH_WARNING("The file " + path + " of the marks of settled notes holds " + std::to_string(size) +
             " bytes, more than any the game writes (" + std::to_string(NoteMarks::kLargestFile) +
             "); it is left unused (" + std::strerror(errno) + ").");
}
}

std::set<std::string> NoteMarks::MarksOf(std::string_view bytes,
                                         const std::set<std::string, std::less<>>& wanted)
{
  std::set<std::string> marks;
  while (!bytes.empty())
  {
    const std::size_t feed = bytes.find('\n');
    // A line cut short by the file's end is no whole mark.
    if (feed == std::string_view::npos)
      break;
    const std::string_view line = bytes.substr(0, feed);
    bytes.remove_prefix(feed + 1);
    const std::size_t start = NoteStart(line);
    if (line.size() <= kLongestMark && start != std::string_view::npos &&
        wanted.count(line.substr(start)) != 0)
      marks.emplace(line);
  }
  return marks;
}

NoteMarks::NoteMarks(const std::vector<std::string>& notes)
{
  if (notes.empty())
    return;
  // The notes' paths as their marks write them.
  std::set<std::string, std::less<>> wanted;
  for (const std::string& note : notes)
    wanted.insert(OnOneLine(note));
  const std::string path = FilePath();
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  const OpenFile closer(descriptor);
  struct stat status
  {
  };
  if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
    return;
  const std::size_t size = static_cast<std::size_t>(status.st_size);
  std::string bytes;
  const int failure =
    size > kLargestFile ? EFBIG : ReadToEnd(descriptor, bytes, size, kLargestFile);
  if (failure == EFBIG)
    MoveAside(path, size);
  if (failure == 0)
    m_Lines = MarksOf(bytes, wanted);
}

bool NoteMarks::Has(const std::string& note, unsigned long long made, NoteMark mark) const
{
  const std::string line = MarkLine(note, made, mark);
  return m_Lines.count(line) != 0 || RunMarks::Get().Has(line);
}

bool NoteMarks::Add(const std::string& note, unsigned long long made, NoteMark mark)
{
  const std::string line = MarkLine(note, made, mark);
  RunMarks::Get().Add(line);
  if (mark == NoteMark::Left)
    return true;
  m_Lines.insert(line);
  if (line.size() > kLongestMark)
  {
    SayNotKept("the note's path is too long for a mark");
    return false;
  }
  if (!ReplaceLink(FilePath()))
    return false;
  struct stat status
  {
  };
  if (::stat(FilePath().c_str(), &status) == 0 &&
      static_cast<std::size_t>(status.st_size) + line.size() + 1 > kLargestFile)
  {
    SayNotKept("it holds as many marks as it may");
    return false;
  }
  if (const std::error_code error = AppendToFile(FilePath(), line + "\n"))
  {
    SayNotKept(error.message());
    return false;
  }
  return true;
}

void NoteMarks::DropGone() const
{
  RunMarks::Get().DropGone([](const std::string& line) { return NoteStands(NoteOf(line)); });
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
  if (!ReplaceLink(path))
    return;
  std::error_code error;
  if (kept.empty())
  {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
      SayNotKept(std::strerror(errno));
    return;
  }
  if (!WriteFileAtomically(path, kept, &error))
    SayNotKept(error.message());
}

std::string NoteMarks::FilePath()
{
  return GetAppDataDirectory() + "SettledRewrites.txt";
}
}
