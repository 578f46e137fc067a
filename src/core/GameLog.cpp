#include "core/GameLog.h"

#include "core/CaughtReports.h"
#include "core/Debugger.h"
#include "core/FatalEnding.h"
#include "core/Files.h"
#include "core/FinalWrite.h"
#include "core/Immortal.h"
#include "core/OpenForWriting.h"
#include "core/ReadFailure.h"
#include "core/ReportDialog.h"
#include "core/WriteAll.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::unique_ptr<GameLog>& Instance()
{
  static std::unique_ptr<GameLog> instance;
  return instance;
}

// The counts at which a repeated report is written again: 1 (its first
// entry), 10, 100, 1000, ...
bool IsShownCount(unsigned count)
{
  while (count >= 10 && count % 10 == 0)
    count /= 10;
  return count == 1;
}

std::string WithCount(unsigned count, const char* when, const std::string& message)
{
  return "(" + std::to_string(count) + " times " + when + ") " + message;
}

// How many instances on one folder get a log of their own; later ones
// write to standard output only.
constexpr unsigned kMostInstances = 100;

// The outcome of taking a log file for this process.
enum class FileClaim
{
  Taken,    // the file is this process's own (the descriptor holds its lock)
  Busy,     // another process holds the file
  Unusable, // the file cannot be opened at all
};

// Opens (creating it) for appending and locks the file without waiting.  A
// file system without locks leaves the file taken, as if no other process
// could hold it.  Only a regular file is taken: a named pipe would fill and
// then hold every entry's write, a device or a socket is no log (both are
// looked at before the open and again once it is open, which does not
// wait).  A link to a regular file is not taken either: the log is emptied
// when it is taken, and the file the link leads to is another's.  Why a
// file is unusable goes into `refusal`.
FileClaim ClaimFile(const std::string& path, int& descriptor, std::error_code& refusal)
{
  descriptor = -1;
  refusal = Util::OwnFileRefusal(path);
  if (refusal)
    return FileClaim::Unusable;
  // A link that leads nowhere, put in the file's place since the look, is
  // not followed (OpenForWriting).
  descriptor = Util::OpenForWriting(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC |
                                                    O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0)
  {
    // A socket that took the file's place since the look cannot be opened
    // at all, and a link that leads nowhere is not followed: each is named
    // by its kind, as at the look.
    refusal = std::error_code(errno, std::generic_category());
    if (const std::error_code kind = Util::WriteRefusal(path); Util::IsNotRegularFile(kind))
      refusal = kind;
    return FileClaim::Unusable;
  }
  refusal = Util::WriteRefusal(descriptor);
  if (refusal)
  {
    ::close(descriptor);
    descriptor = -1;
    return FileClaim::Unusable;
  }
  int result = 0;
  do
    result = ::flock(descriptor, LOCK_EX | LOCK_NB);
  while (result != 0 && errno == EINTR);
  if (result == 0 || errno != EWOULDBLOCK)
    return FileClaim::Taken;
  ::close(descriptor);
  descriptor = -1;
  return FileClaim::Busy;
}

// Appends all of the text, or nothing: an entry that the disk cuts short
// is taken back, so that the next entry does not follow a torn one; where
// another writer's lines followed it (a signal handler's) it stays, and the
// next entry starts on a new line.  False when a write fails, with the
// reason in `failure`.
bool WriteText(int descriptor, const std::string& text, Util::AppendLockState& lock,
               std::string* failure = nullptr)
{
  std::size_t leftBehind = 0;
  if (Util::AppendLines(descriptor, text.data(), text.size(), &leftBehind, &lock))
    return true;
  if (failure)
  {
    *failure = std::strerror(errno);
    if (leftBehind != 0)
      *failure += "; the first " + std::to_string(leftBehind) +
                  " bytes of an entry stay at its end, cut short, since another writer writes "
                  "to it too";
  }
  return false;
}
}

GameLog& GameLog::Get()
{
  std::unique_ptr<GameLog>& instance = Instance();
  if (!instance)
    instance.reset(new GameLog());
  return *instance;
}

void GameLog::Destroy()
{
  Instance().reset();
}

GameLog::~GameLog()
{
  WriteRepeatCounts();
  // Flags registered through AddReportFlag are owned by their sites here;
  // the log only forgets them.
  m_ReportFlags.clear();
  CloseFile();
}

void GameLog::CloseFile()
{
  std::lock_guard<std::mutex> lock(m_FileMutex);
  if (m_File >= 0)
    ::close(m_File);
  m_File = -1;
  m_FilePath.clear();
}

void GameLog::ReportUnwritableFile(const std::string& path, const std::string& reason)
{
  if (m_UnwritableReported)
    return;
  m_UnwritableReported = true;
  std::cerr << "The log file " << path << " cannot be written (" << reason
            << "); its entries still go to standard output.\n"
            << std::flush;
}

std::string GameLog::InstanceLogPath(const std::string& path, unsigned instance)
{
  if (instance <= 1)
    return path;
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= nameStart)
    dot = path.size();
  return path.substr(0, dot) + "-" + std::to_string(instance) + path.substr(dot);
}

void GameLog::Open(const std::string& path)
{
  CloseFile();
  m_Echo = true;
  m_UnwritableReported = false;
  if (path.empty())
    return;
  // Each process writes a file of its own, so that two instances of the
  // game on one folder never empty or mix each other's logs.
  unsigned instance = 1;
  for (; instance <= kMostInstances; ++instance)
  {
    const std::string candidate = InstanceLogPath(path, instance);
    int descriptor = -1;
    std::error_code refusal;
    const FileClaim claim = ClaimFile(candidate, descriptor, refusal);
    if (claim == FileClaim::Busy)
      continue;
    if (claim == FileClaim::Unusable)
    {
      ReportUnwritableFile(candidate, refusal.message());
      break;
    }
    // The file is this process's own now: what an earlier run left in it
    // goes.
    if (::ftruncate(descriptor, 0) != 0)
    {
      ReportUnwritableFile(candidate, std::strerror(errno));
      ::close(descriptor);
      break;
    }
    m_File = descriptor;
    m_FilePath = candidate;
    m_Lock = Util::AppendLockState();
    break;
  }
  if (instance == 1)
    return;
  if (m_File >= 0)
    Write("WARNING",
          "Another instance of the game is writing its log " + path + "; this one writes " +
            m_FilePath + ".",
          nullptr, nullptr, 0);
  else
    Write("WARNING",
          "Other instances of the game are writing the logs beside " + path +
            "; this one writes its log to standard output only.",
          nullptr, nullptr, 0);
}

std::string GameLog::CutLongText(const std::string& text)
{
  if (text.size() <= kLongestText)
    return text;
  const std::string kept = Util::CutAtCharacter(text, kLongestText);
  return kept + "\n[" + std::to_string(text.size() - kept.size()) +
         " more bytes of this text are left out]";
}

std::string GameLog::FormatEntry(const std::string& tag, const std::string& message,
                                 const char* function, const char* file, unsigned line)
{
  std::string entry;
  if (!tag.empty())
    entry += "[" + tag + "] ";
  entry += CutLongText(message);
  if (function)
    entry += std::string("\nFunction: ") + function;
  if (file)
    entry += std::string("\n") + file;
  if (line != 0)
    entry += "\nLine: " + std::to_string(line);
  entry += "\n";
  return EscapeControlCharacters(entry);
}

std::string GameLog::EscapeControlCharacters(const std::string& text)
{
  static const char kDigits[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text)
  {
    const auto code = static_cast<unsigned char>(c);
    if ((code < 0x20 && c != '\n' && c != '\t') || code == 0x7F)
    {
      escaped += "\\x";
      escaped += kDigits[code >> 4];
      escaped += kDigits[code & 0xF];
    }
    else
      escaped += c;
  }
  return escaped;
}

void GameLog::Write(const std::string& tag, const std::string& message, const char* function,
                    const char* file, unsigned line)
{
  const std::string entry = FormatEntry(tag, message, function, file, line);
  const std::string note = AppendText(entry);
  if (m_Echo)
    std::cout << entry << note << std::flush;
}

void GameLog::WriteToFile(const std::string& text)
{
  const std::string note = AppendText(text);
  if (m_Echo && !note.empty())
    std::cout << note << std::flush;
}

std::string GameLog::AppendText(const std::string& text)
{
  std::lock_guard<std::mutex> lock(m_FileMutex);
  if (m_File < 0)
    return std::string();
  RemakeRemovedFile();
  // The log goes on after a failed write: a disk that was full may have
  // room again for the next entry.
  const bool lockWasHeld = m_Lock.heldElsewhere;
  std::string failure;
  if (!WriteText(m_File, text, m_Lock, &failure))
    ReportUnwritableFile(m_FilePath, failure);
  if (!m_Lock.heldElsewhere || lockWasHeld)
    return std::string();
  // The text waited for the lock; the next ones do not while another
  // program holds it, and the log says why once.
  const std::string note =
    FormatEntry("WARNING", Util::HeldLockText(m_FilePath), nullptr, nullptr, 0);
  WriteText(m_File, note, m_Lock);
  return note;
}

void GameLog::RemakeRemovedFile()
{
  struct stat info
  {
  };
  if (m_File < 0 || ::fstat(m_File, &info) != 0 || info.st_nlink != 0)
    return;
  // The removed file is still open: its text goes into the new one, so the
  // run's log stays whole.  Until the folder can be made again the log goes
  // on in the removed file.
  Util::CreateDirectories(m_FilePath);
  int descriptor = -1;
  std::error_code refusal;
  if (ClaimFile(m_FilePath, descriptor, refusal) != FileClaim::Taken)
    return;
  // The entries are appended whatever the read position, so the copy reads
  // the removed file from its start.
  const bool copied = ::ftruncate(descriptor, 0) == 0 && ::lseek(m_File, 0, SEEK_SET) == 0 &&
                      Util::CopyFileContents(m_File, descriptor) == 0;
  if (!copied)
  {
    ::close(descriptor);
    return;
  }
  ::close(m_File);
  m_File = descriptor;
  m_Lock = Util::AppendLockState();
  WriteText(m_File,
            FormatEntry("WARNING",
                        "The log file " + m_FilePath +
                          " was removed while the game ran; it is made again with what it held.",
                        nullptr, nullptr, 0),
            m_Lock);
}

namespace
{
// Held by a FATAL report from its entry to its answer, and for ever by a
// report that ends the process: a second thread's FATAL (two threads out of
// memory at once) waits, so that the log gets one FATAL and the process's
// exit handlers run once (two exits at once run them together, which
// crashes).  Recursive: a report made while one is asked may be another.
// Never destroyed: a thread may still wait on it while the process ends.
std::recursive_mutex& FatalReports()
{
  static Meta::Immortal<std::recursive_mutex> reports;
  return reports.Get();
}

// A library may end the process with exit() while a FATAL is asked (Xlib
// does when the box's connection fails inside its opening, as it does
// when memory runs out): the objects of the program would then be
// destroyed under the threads that still use them, and the first that
// fails (GLib's allocator aborts) leaves a crash dump instead of the
// FATAL's end.  Registered at the first FATAL, after every object of the
// program that is destroyed at exit, this runs first and ends the program
// as the FATAL would.
void EndAsTheFatalAsked()
{
  if (Core::FatalAsked())
    GameLog::Get().EndProgram(EXIT_FAILURE);
}
}

bool GameLog::Caught(const std::string& message, const char* function, const char* file,
                     unsigned line, bool asked)
{
  CaughtReports* caught = CaughtReports::OnThisThread();
  if (!caught)
    return false;
  if (asked)
  {
    CountReport("ERROR", message, function, file, line, true);
    Write("ERROR", message, function, file, line);
  }
  else
    RecordSilentReport(message, false, function, file, line);
  caught->Keep(CutLongText(message));
  return true;
}

int GameLog::ReportError(const std::string& message, bool fatal, const char* function,
                         const char* file, unsigned line)
{
  if (!fatal && Caught(message, function, file, line, true))
    return kCaught;
  std::unique_lock<std::recursive_mutex> fatalReport(FatalReports(), std::defer_lock);
  if (fatal)
    fatalReport.lock();
  // From here until it is answered, another thread's crash ends the
  // program as this report would.
  std::optional<Core::FatalBeingAsked> asking;
  if (fatal)
  {
    static const bool endsAsTheFatal = std::atexit(&EndAsTheFatalAsked) == 0;
    (void)endsAsTheFatal;
    asking.emplace();
  }
  const std::string tag = fatal ? "FATAL" : "ERROR";
  CountReport(tag, message, function, file, line, true);
  Write(tag, message, function, file, line);

  using Core::ReportAnswer;
  const ReportAnswer fallback = fatal ? ReportAnswer::Abort : ReportAnswer::Ignore;
  const ReportAnswer answer =
    Core::AskReport(tag, FormatEntry(tag, message, function, file, line), fallback);
  switch (answer)
  {
  case ReportAnswer::Abort:
    // What the program holds unsaved is asked about first.
    Core::AskBeforeEnd();
    // The process ends here, once: the lock is kept (an ERROR answered
    // Abort takes it first).  Ending by a report is a failure.
    if (!fatalReport.owns_lock())
      fatalReport.lock();
    fatalReport.release();
    EndProgram(EXIT_FAILURE);
  case ReportAnswer::Retry: Platform::BreakIntoDebugger(); return kRetry;
  case ReportAnswer::Ignore: return kIgnore;
  default: return kRetry;
  }
}

void GameLog::EndProgram(int status)
{
  // What the program keeps as a crash would (a recording's last frames).
  Core::RunFinalWrite();
  WriteRepeatCounts();
  CloseFile();
  std::cout.flush();
  std::_Exit(status);
}

char* GameLog::AddReportFlag(char* flag)
{
  m_ReportFlags.push_back(flag);
  *flag = 1;
  return flag;
}

int GameLog::ReportOnce(char* flag, const std::string& message, bool fatal, const char* function,
                        const char* file, unsigned line)
{
  if (!fatal && Caught(message, function, file, line, *flag == 1))
    return kCaught;
  if (*flag != 1)
  {
    RecordSilentReport(message, fatal, function, file, line);
    return 0;
  }
  const int answer = ReportError(message, fatal, function, file, line);
  if (answer == kIgnore)
    *flag = 0;
  return answer;
}

void GameLog::RecordSilentReport(const std::string& message, bool fatal, const char* function,
                                 const char* file, unsigned line)
{
  RecordCounted(fatal ? "FATAL" : "ERROR", message, function, file, line);
}

void GameLog::WriteCountedWarning(const std::string& message, const char* function,
                                  const char* file, unsigned line)
{
  RecordCounted("WARNING", message, function, file, line);
}

void GameLog::RecordCounted(const std::string& tag, const std::string& message,
                            const char* function, const char* file, unsigned line)
{
  const unsigned count = CountReport(tag, message, function, file, line, false);
  if (count == 0)
    return;
  if (count == 1)
    Write(tag, message, function, file, line);
  else if (IsShownCount(count))
    Write(tag, WithCount(count, "so far", message), function, file, line);
}

unsigned GameLog::CountReport(const std::string& tag, const std::string& message,
                              const char* function, const char* file, unsigned line, bool asked)
{
  const std::string key = FormatEntry(tag, message, function, file, line);
  std::lock_guard<std::mutex> lock(m_CountsMutex);
  auto found = m_ReportCounts.find(key);
  if (found == m_ReportCounts.end())
  {
    ReportCount report;
    report.tag = tag;
    report.message = message;
    report.hasFunction = function != nullptr;
    report.function = function ? function : "";
    report.hasFile = file != nullptr;
    report.file = file ? file : "";
    report.line = line;
    const std::string site = FormatEntry(tag, std::string(), function, file, line);
    if (!asked && !m_SiteBudget.Admit(site, message))
    {
      report.message.clear();
      m_SitesPastBudget.emplace(site, std::move(report));
      return 0;
    }
    found = m_ReportCounts.emplace(key, std::move(report)).first;
  }
  ReportCount& report = found->second;
  ++report.count;
  if (asked || IsShownCount(report.count))
    report.shown = report.count;
  return report.count;
}

void GameLog::WriteRepeatCounts()
{
  std::map<std::string, ReportCount> counts;
  std::map<std::string, ReportCount> places;
  std::vector<ReportSiteBudget::Unwritten> unwritten;
  {
    std::lock_guard<std::mutex> lock(m_CountsMutex);
    counts.swap(m_ReportCounts);
    places.swap(m_SitesPastBudget);
    unwritten = m_SiteBudget.TakeUnwritten();
  }
  const auto writeAt = [this](const ReportCount& place, const std::string& message) {
    Write(place.tag, message, place.hasFunction ? place.function.c_str() : nullptr,
          place.hasFile ? place.file.c_str() : nullptr, place.line);
  };
  for (const auto& entry : counts)
  {
    const ReportCount& report = entry.second;
    if (report.count != report.shown)
      writeAt(report, WithCount(report.count, "in all", report.message));
  }
  for (const ReportSiteBudget::Unwritten& site : unwritten)
    writeAt(places[site.site], ReportSiteBudget::Summary(site));
}

std::string GameLog::QualifiedName(const char* prettyFunction)
{
  // "void Engine::MemoryManager::AllocatePage(int)" -> "Engine::MemoryManager::AllocatePage"
  std::string text(prettyFunction);
  const std::size_t paren = text.find('(');
  if (paren != std::string::npos)
    text.erase(paren);
  int depth = 0;
  for (std::size_t i = text.size(); i-- > 0;)
  {
    const char c = text[i];
    if (c == '>')
      ++depth;
    else if (c == '<')
      --depth;
    else if (c == ' ' && depth == 0)
      return text.substr(i + 1);
  }
  return text;
}

std::string GameLog::SourceName(const char* path)
{
  std::string name(path);
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos)
    name.erase(0, slash + 1);
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos)
    name.erase(dot);
  return name;
}
