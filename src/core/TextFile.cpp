#include "core/TextFile.h"

#include "core/FileProtection.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/RewriteInPlace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <istream>
#include <iterator>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace Util
{
namespace
{
// The UTF-8 byte-order mark.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t kByteOrderMarkSize = sizeof kByteOrderMark - 1;

// The temporary files' names: the target's name, ".tmp", the writing
// process's id, "-" and a number counted up by the process.
const char kTemporaryMark[] = ".tmp";

std::string TemporaryName(const std::string& target, pid_t process, unsigned number)
{
  return target + kTemporaryMark + std::to_string(process) + "-" + std::to_string(number);
}

bool AllDigits(const std::string& text, std::size_t from, std::size_t to)
{
  if (from >= to)
    return false;
  for (std::size_t i = from; i < to; ++i)
    if (text[i] < '0' || text[i] > '9')
      return false;
  return true;
}

// The process id in a file name of TemporaryName's form (with a target name
// before the mark); 0 for any other name.
pid_t TemporaryNameProcess(const std::string& name)
{
  const std::size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string::npos || mark == 0)
    return 0;
  const std::size_t digits = mark + sizeof kTemporaryMark - 1;
  const std::size_t dash = name.find('-', digits);
  if (dash == std::string::npos || !AllDigits(name, digits, dash) ||
      !AllDigits(name, dash + 1, name.size()) || dash - digits > 10)
    return 0;
  const long long process = std::stoll(name.substr(digits, dash - digits));
  return process > 0 && process <= INT_MAX ? static_cast<pid_t>(process) : 0;
}

// The target's path with its file name cut, where needed, so that the
// temporary name made of it (the mark, a process id and a count, each of up
// to ten digits, added) stays within the file system's limit of 255 bytes.  The
// temporary lies beside the target all the same, and its mark still ends
// its name.
std::string TemporaryStem(const std::string& target)
{
  constexpr std::size_t kLongestFileName = NAME_MAX;
  constexpr std::size_t kAdded = sizeof kTemporaryMark - 1 + 10 + 1 + 10;
  const std::size_t nameStart = target.find_last_of('/') + 1;
  return target.substr(0, nameStart) +
         CutAtCharacter(target.substr(nameStart), kLongestFileName - kAdded);
}

std::error_code LastError(int fallback = EIO)
{
  return std::error_code(errno != 0 ? errno : fallback, std::generic_category());
}
}

std::string CreateTemporaryBeside(const std::string& target, int& descriptor, int folder)
{
  static_assert(kCurrentFolder == AT_FDCWD, "the working folder's descriptor");
  static std::atomic<unsigned> counter{0};
  const std::string stem = TemporaryStem(target);
  for (int attempt = 0; attempt < 100; ++attempt)
  {
    const std::string candidate = TemporaryName(stem, getpid(), counter.fetch_add(1));
    descriptor = ::openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0)
      return candidate;
    if (errno != EEXIST)
      break;
  }
  return std::string();
}

std::string NormalizeLineEnds(const std::string& text)
{
  std::string result;
  result.reserve(text.size());
  // Runs up to the next CR are copied whole.
  std::size_t from = 0;
  for (std::size_t cr = text.find('\r'); cr != std::string::npos; cr = text.find('\r', cr + 1))
  {
    if (cr + 1 < text.size() && text[cr + 1] != '\n')
      continue;
    result.append(text, from, cr - from);
    from = cr + 1;
  }
  result.append(text, from, std::string::npos);
  return result;
}

bool BeginsWithByteOrderMark(const std::string& text)
{
  return text.compare(0, kByteOrderMarkSize, kByteOrderMark) == 0;
}

void DropByteOrderMark(std::string& text)
{
  if (BeginsWithByteOrderMark(text))
    text.erase(0, kByteOrderMarkSize);
}

bool ReadFileBytes(const std::string& path, std::string& bytes, ReadFailure* failure)
{
  bytes.clear();
  ReadFailure failed;
  // A folder in the file's place fails at the read, with the system's
  // reason.
  std::size_t expected = 0;
  const int descriptor = OpenForReading(path, failed, &expected);
  if (!failed.Failed())
    failed.error = ReadToEnd(descriptor, bytes, expected);
  if (descriptor >= 0)
    ::close(descriptor);
  if (failure)
    *failure = failed;
  if (failed.Failed())
    bytes.clear();
  return !failed.Failed();
}

int ReadToEnd(int descriptor, std::string& bytes, std::size_t expected, std::size_t limit)
{
  // Read straight into the result, one byte more than the expected size so
  // that the read that finds the end needs no more room; never more than
  // one byte past the limit, which tells a file that holds more.
  const std::size_t most = limit == static_cast<std::size_t>(-1) ? limit : limit + 1;
  bytes.resize(std::min(expected, limit) + 1);
  std::size_t used = 0;
  int error = 0;
  for (;;)
  {
    if (used == bytes.size())
      bytes.resize(std::min(most, bytes.size() + std::max<std::size_t>(bytes.size() / 2, 1 << 16)));
    const ssize_t got = ::read(descriptor, &bytes[used], bytes.size() - used);
    if (got > 0)
      used += static_cast<std::size_t>(got);
    if (used > limit)
    {
      bytes.clear();
      return EFBIG;
    }
    if (got > 0)
      continue;
    if (got == 0)
      break;
    if (errno != EINTR)
    {
      error = errno;
      break;
    }
  }
  bytes.resize(used);
  return error;
}

bool FileHoldsBytes(const std::string& path, const std::string& bytes)
{
  std::string stored;
  return ReadFileBytes(path, stored) && stored == bytes;
}

bool ReadTextFile(const std::string& path, std::string& text, ReadFailure* failure)
{
  text.clear();
  std::string raw;
  if (!ReadFileBytes(path, raw, failure))
    return false;
  text = TextOfFileBytes(std::move(raw));
  return true;
}

std::string TextOfFileBytes(std::string bytes)
{
  DropByteOrderMark(bytes);
  return NormalizeLineEnds(bytes);
}

std::istream& ReadLine(std::istream& in, std::string& line)
{
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  return in;
}

AtomicFileWriter::AtomicFileWriter(const std::string& path)
  : AtomicFileWriter(WriteTarget::Of(path))
{
}

AtomicFileWriter::AtomicFileWriter(const WriteTarget& target) : m_Target(target.file)
{
  // Only a regular file is replaced, and only a regular file is made where
  // nothing stands: a named pipe, a device, a socket, a folder or a broken
  // link in the target's place stays as it is, and nothing is written; so
  // does a read-only file.  Through a link to a regular file the file it
  // leads to is replaced (with the temporary file beside that file), so
  // that the link stays and leads to the new text.
  m_Error = target.refusal;
  if (m_Error)
    return;
  // A new file in the place of one of several names would give only this
  // name the new text, the others keeping the old: that file is rewritten
  // through itself instead.
  if (target.otherNames)
  {
    m_InPlace = true;
    m_Stream.rdbuf(&m_InPlaceText);
    return;
  }
  errno = 0;
  int descriptor = -1;
  m_Temporary = CreateTemporaryBeside(m_Target, descriptor);
  if (m_Temporary.empty())
  {
    m_Error = LastError();
    return;
  }
  m_NotKept = TakeProtection(m_Target, descriptor);
  m_Buffer.Attach(descriptor);
}

AtomicFileWriter::~AtomicFileWriter()
{
  if (!m_Committed)
    Discard();
}

void AtomicFileWriter::Discard()
{
  m_InPlace = false;
  m_InPlaceText.str(std::string());
  if (m_Buffer.IsOpen())
    m_Buffer.Close(false);
  if (!m_Temporary.empty())
    std::remove(m_Temporary.c_str());
  m_Temporary.clear();
}

bool AtomicFileWriter::Commit()
{
  if (m_Committed || !IsOpen())
    return false;
  if (m_InPlace)
  {
    m_Stream.flush();
    m_Error = RewriteInPlace(m_Target, m_InPlaceText.str(), m_Backup);
    Discard();
    m_Committed = !m_Error;
    return m_Committed;
  }
  // The error is the one of the step that failed, kept by the buffer: a
  // write that met a full disk, the sync or the close.
  m_Stream.flush();
  if (const int failure = m_Buffer.Close(true); failure != 0 || !m_Stream)
  {
    m_Error = std::error_code(failure != 0 ? failure : EIO, std::generic_category());
    Discard();
    return false;
  }
  // What stands at the target is looked at again just before the rename:
  // a named pipe or a device that took the file's place while the text was
  // written is never replaced.
  if (const std::error_code refusal = WriteRefusal(m_Target))
  {
    m_Error = refusal;
    Discard();
    return false;
  }
  if (std::rename(m_Temporary.c_str(), m_Target.c_str()) != 0)
  {
    m_Error = LastError();
    Discard();
    return false;
  }
  m_Temporary.clear();
  m_Committed = true;
  if (!m_NotKept.empty())
    EH_WARNING("The file " + m_Target + " was written without " + m_NotKept + ".");
  return true;
}

bool ProcessHasEnded(int process)
{
  return ::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
}

bool WriteFileAtomically(const std::string& path, const std::string& text, std::error_code* reason)
{
  AtomicFileWriter writer(path);
  bool written = false;
  if (writer.IsOpen())
  {
    writer.Stream() << text;
    written = writer.Commit();
  }
  if (reason)
    *reason = writer.Error();
  return written;
}

void RemoveStaleTemporaries(const std::string& folder, std::vector<std::string>& removed,
                            std::vector<std::string>& failed)
{
  std::error_code error;
  fs::recursive_directory_iterator entries(NormalizePath(folder),
                                           fs::directory_options::skip_permission_denied, error);
  for (; !error && entries != fs::recursive_directory_iterator(); entries.increment(error))
  {
    const fs::directory_entry& entry = *entries;
    std::error_code statusError;
    if (!entry.is_regular_file(statusError) || entry.is_symlink(statusError))
      continue;
    const pid_t process = TemporaryNameProcess(entry.path().filename().string());
    if (process == 0 || process == getpid() || !ProcessHasEnded(process))
      continue;
    std::error_code removeError;
    if (fs::remove(entry.path(), removeError))
      removed.push_back(entry.path().string());
    else
      failed.push_back(entry.path().string());
  }
}
}
