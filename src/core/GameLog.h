#pragma once
#include "core/ReportSiteBudget.h"
#include "core/WriteAll.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The program's log and error reporter.  Entries go to "GameLog.log" in the
// application-data folder and, once the log is opened, to standard output.
// Error reports also ask Abort / Retry / Ignore; Ignore spares the user the
// question at that report site for the rest of the run, but its reports
// still reach the log: each new one in full, repeats of one entry counted.
class GameLog
{
public:
  // Answers of ReportError.
  static constexpr int kRetry = 1;
  static constexpr int kIgnore = 2;
  // An ERROR made while a CaughtReports scope lives on its thread: logged
  // and kept there for the caller, nobody asked.
  static constexpr int kCaught = 3;

  static GameLog& Get();
  // Destroys the single log (shutdown): writes the final count of every
  // report repeated since its last entry, forgets the report flags and
  // closes the file.
  static void Destroy();

  GameLog(const GameLog&) = delete;
  GameLog& operator=(const GameLog&) = delete;
  ~GameLog();

  // Opens (and empties) the log file when the path is not empty, then turns
  // on the echo to standard output.  A file that cannot be opened (a folder
  // in its place) leaves the log working without it, and so does one whose
  // writes fail (a full disk): standard error gets one line naming the file
  // and the system's reason.  Only a regular file is taken: a named pipe,
  // a device or a socket in its place is named so with its kind and left
  // untouched, and so is a link (Util::OwnFileRefusal), so that the file it
  // leads to is never emptied.  An entry that a full disk cuts short is
  // taken back off the file's end (Util::AppendLines: unless lines of
  // another writer followed it; the next entry then starts on a new line,
  // and standard error says so).  The file stays locked as this process's own
  // until the log closes: when another process (a second instance of the
  // game on the same folder) holds it, that log is left alone and this one
  // goes to the first free "<name>-2<extension>", "<name>-3<extension>", ...
  // beside it, which a WARNING names.  Each entry also locks the file for
  // its append (Util::AppendWhole); when another program keeps that lock,
  // the first entry waits for it and a WARNING says so once, and the next
  // entries go on without waiting while it keeps it.  A link that leads
  // nowhere in the file's place is never followed to make a file.
  void Open(const std::string& path);
  bool IsFileOpen() const { return m_File >= 0; }
  // The file the log writes to; empty while none is open.
  const std::string& GetFilePath() const { return m_FilePath; }

  // The name of the log of the n-th instance that shares a folder: the path
  // itself for the first, "GameLog-2.log" beside "GameLog.log" for the second.
  static std::string InstanceLogPath(const std::string& path, unsigned instance);

  // Writes one entry; every entry goes to the file at once (no buffer of
  // the process holds it), so a crash or an end at once keeps it.
  // When the file was removed since it was opened (its folder removed by a
  // cleaning tool or the user while the game runs), the folder and the file
  // are made again first, with what the log held so far, and the log goes
  // on there.
  void Write(const std::string& tag, const std::string& message, const char* function,
             const char* file, unsigned line);

  // Writes text to the log file only, as it is: for messages that their
  // reporter has already shown on standard output in a form of its own.
  // (The WARNING that another program holds the file's lock, which may
  // follow it, goes to both.)
  void WriteToFile(const std::string& text);

  // Writes an "ERROR" or "FATAL" entry and asks the user.  Abort ends the
  // program at once with a failure status (EndProgram), after what the
  // program must ask before it ends (Core::AskBeforeEnd); Retry traps into
  // an attached debugger and returns kRetry; Ignore returns kIgnore.  An
  // ERROR made while a CaughtReports scope lives on the thread asks nothing
  // and returns kCaught.
  int ReportError(const std::string& message, bool fatal, const char* function, const char* file,
                  unsigned line);

  // Ends the program at once with the status, from any thread and with any
  // lock held: the final write runs (Core::FinalWrite, as at a crash), the
  // counts of repeated reports are written, the log's file
  // is closed (an entry another thread makes after that goes to standard
  // output only), standard output is flushed, and the process exits without
  // running its exit handlers.  One of those may join a thread that waits
  // on a lock the ending thread holds (the file watcher's poll waits on the
  // lock of a save under way), which would hold the process for ever.
  [[noreturn]] void EndProgram(int status);

  // Registers a report site's flag with the log, sets it to 1 and returns it.
  char* AddReportFlag(char* flag);

  // Reports while the site's flag is 1 and clears it when the user ignores.
  // Once cleared, the report only goes to the log (RecordSilentReport) and
  // 0 is returned.  An ERROR caught by a CaughtReports scope is kept there
  // whatever the flag (and logged as the flag has it), and leaves the flag
  // as it is.
  int ReportOnce(char* flag, const std::string& message, bool fatal, const char* function,
                 const char* file, unsigned line);

  // The text of one entry: "[tag] message", then the optional function, file
  // and line parts, then a line feed; control characters escaped, and the
  // message cut as CutLongText cuts it.
  static std::string FormatEntry(const std::string& tag, const std::string& message,
                                 const char* function, const char* file, unsigned line);

  // The text with every control character but the line feed and the tab (the
  // escape character of terminal sequences, a CR, DEL, ...) written as "\x"
  // and two hex digits, so that text from data files cannot act on the
  // terminal or hide parts of a report.  Entries pass through it.
  static std::string EscapeControlCharacters(const std::string& text);

  // The most bytes of one report's text that reach the log, standard output
  // and the report's question.
  static constexpr std::size_t kLongestText = 64 * 1024;
  // The text itself when it is at most kLongestText bytes long; otherwise
  // its first kLongestText bytes (not ending inside a UTF-8 character) and
  // a line saying how many bytes were left out.
  static std::string CutLongText(const std::string& text);

  // Turns __PRETTY_FUNCTION__ into the qualified name ("Space::Class::Function").
  static std::string QualifiedName(const char* prettyFunction);
  // Turns __FILE__ into the source file's name without folders and extension.
  static std::string SourceName(const char* path);

  // Logs an error report of a site whose question the user ignored: an
  // entry not logged before is written whole; a repeat is only counted,
  // and written again with its count at 10, 100, 1000, ... repeats.  A site
  // whose texts keep changing writes them in full only within its budget
  // (ReportSiteBudget); past it its reports are counted, and the count is
  // written, naming the site, when the log closes.
  void RecordSilentReport(const std::string& message, bool fatal, const char* function,
                          const char* file, unsigned line);

  // Writes a WARNING as RecordSilentReport logs an error report: a text not
  // written before in full, a repeat only counted.  For warnings about data
  // that a file can repeat by the thousand (a second block in every one).
  void WriteCountedWarning(const std::string& message, const char* function, const char* file,
                           unsigned line);

private:
  GameLog() = default;

  // One distinct error report entry: how often it came and how many of
  // those the log has shown (in full or by its count).
  struct ReportCount
  {
    std::string tag;
    std::string message;
    std::string function;
    std::string file;
    bool hasFunction = false;
    bool hasFile = false;
    unsigned line = 0;
    unsigned count = 0;
    unsigned shown = 0;
  };
  // Counts one report of the entry and returns how often it came so far.
  // `asked`: the report is written (and asked) in full whatever its count;
  // otherwise it is noted as shown when its count is one the log shows, and
  // a new text past its site's budget is only counted for the site (0).
  unsigned CountReport(const std::string& tag, const std::string& message, const char* function,
                       const char* file, unsigned line, bool asked);
  // Keeps an ERROR in the CaughtReports scope of the thread, logged in full
  // (`asked`) or as a silent report; false when no scope lives.
  bool Caught(const std::string& message, const char* function, const char* file, unsigned line,
              bool asked);
  // Writes the entry when it is new, or with its count at a count the log
  // shows (RecordSilentReport).
  void RecordCounted(const std::string& tag, const std::string& message, const char* function,
                     const char* file, unsigned line);
  // Appends the text to the file, when one is open.  When the append had
  // to wait for the lock that another program holds, the WARNING that says
  // so follows it in the file, and is returned for the echo (empty
  // otherwise).
  std::string AppendText(const std::string& text);
  // Writes the count of every report repeated since it was last shown.
  void WriteRepeatCounts();
  // Closes the file and gives up its lock (under the file's mutex: another
  // thread may be writing an entry).
  void CloseFile();
  // Makes the file again at its path when it was removed while open.
  void RemakeRemovedFile();
  // Says once on standard error that the file cannot be written, and why
  // (the system's reason, or the kind of what stands in the file's place).
  void ReportUnwritableFile(const std::string& path, const std::string& reason);

  std::vector<char*> m_ReportFlags;
  std::mutex m_CountsMutex;
  std::map<std::string, ReportCount> m_ReportCounts;
  ReportSiteBudget m_SiteBudget;
  // The sites past their budget, by their budget's key: where they are.
  std::map<std::string, ReportCount> m_SitesPastBudget;
  bool m_Echo = false;
  // Guards the file while an entry is written or the file is made again.
  std::mutex m_FileMutex;
  // The file, open for appending; its descriptor also holds the lock on it
  // (-1: none).
  int m_File = -1;
  // What the entries found of the lock that each takes for its append.
  Util::AppendLockState m_Lock;
  std::string m_FilePath;
  // Standard error has said that the log file cannot be written.
  bool m_UnwritableReported = false;
};

// A report site: each expansion owns one flag, on while the user has not
// chosen Ignore for it (after that its reports are only logged).  A report
// names its site: the function, source file and line it stands at, which
// EH_REPORT_SITE (and so EH_ERROR and EH_FATAL) fills in where it stands.
// The _AT form takes those texts; it is for a helper that reports on behalf
// of the function that called it, and the texts name a site of this source.
#define EH_REPORT_SITE_AT(fatal, message, function, file, line)                                    \
  do                                                                                               \
  {                                                                                                \
    static char eh_report_flag_ = 1;                                                               \
    GameLog::Get().ReportOnce(&eh_report_flag_, (message), (fatal), (function), (file), (line));   \
  } while (0)
#define EH_REPORT_SITE(fatal, message)                                                             \
  EH_REPORT_SITE_AT(fatal, message, GameLog::QualifiedName(__PRETTY_FUNCTION__).c_str(),           \
                    GameLog::SourceName(__FILE__).c_str(), __LINE__)

#define EH_ERROR(message) EH_REPORT_SITE(false, message)
#define EH_FATAL(message) EH_REPORT_SITE(true, message)
#define EH_ERROR_IF(condition, message)                                                            \
  do                                                                                               \
  {                                                                                                \
    if (condition)                                                                                 \
      EH_REPORT_SITE(false, message);                                                              \
  } while (0)
#define EH_WARNING(message)                                                                        \
  GameLog::Get().Write("WARNING", (message), GameLog::QualifiedName(__PRETTY_FUNCTION__).c_str(),  \
                       GameLog::SourceName(__FILE__).c_str(), __LINE__)
#define EH_COUNTED_WARNING(message)                                                                \
  GameLog::Get().WriteCountedWarning((message),                                                    \
                                     GameLog::QualifiedName(__PRETTY_FUNCTION__).c_str(),          \
                                     GameLog::SourceName(__FILE__).c_str(), __LINE__)
