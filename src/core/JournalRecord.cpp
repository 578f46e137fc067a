#include "core/JournalRecord.h"

#include "core/Files.h"
#include "core/NoteFile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <unistd.h>

namespace Util
{
namespace
{
// The opening line of every note, for a person who finds one.
constexpr char kNoteHeading[] =
  "A change of the data files below has not finished; should its process end first, the next "
  "start makes it whole (completes it, or puts every file back), when each file holds what "
  "the change found or left.";

const char* KindName(JournalStep::Kind kind)
{
  switch (kind)
  {
  case JournalStep::Kind::Write: return "Write";
  case JournalStep::Kind::Through: return "Through";
  case JournalStep::Kind::Move: return "Move";
  case JournalStep::Kind::Remove: return "Remove";
  }
  return "Write";
}

bool KindOf(const std::string& name, JournalStep::Kind& kind)
{
  for (const JournalStep::Kind each : {JournalStep::Kind::Write, JournalStep::Kind::Through,
                                       JournalStep::Kind::Move, JournalStep::Kind::Remove})
    if (name == KindName(each))
    {
      kind = each;
      return true;
    }
  return false;
}

bool Writes(JournalStep::Kind kind)
{
  return kind == JournalStep::Kind::Write || kind == JournalStep::Kind::Through;
}

// "<key> none", or "<key> <size>" with the bytes on the lines after it and
// a line end after them.
std::string Block(const char* key, const std::optional<std::string>& bytes)
{
  if (!bytes)
    return std::string(key) + " none\n";
  return std::string(key) + " " + std::to_string(bytes->size()) + "\n" + *bytes + "\n";
}

// A whole number from the text, nothing else in it but blanks.
template <typename Number>
bool NumberOf(const std::string& text, Number& number)
{
  std::istringstream words(text);
  std::string rest;
  return static_cast<bool>(words >> number) && !(words >> rest);
}

// The longest line a note's file may have: the game writes a few words and
// a path (at most 4096 bytes, each written as two at most) or a name on a
// line.  A file with a longer line holds no note of the game's, and a look
// at its lines reads no further than that.
constexpr std::size_t kLongestLine = std::size_t(64) << 10;

// Reads the note's lines and blocks in order, from its bytes or from its
// open file.  Read from a file, its blocks of bytes (the texts of its
// steps) may be passed over unread: then each reads as an empty text.
class NoteReader
{
public:
  explicit NoteReader(const std::string& bytes) : m_Bytes(&bytes), m_Size(bytes.size()) {}
  NoteReader(int descriptor, std::size_t size, bool texts)
    : m_Descriptor(descriptor), m_Size(size), m_Texts(texts)
  {
  }

  // The next line, without its line feed (of a file, no longer than
  // kLongestLine).
  bool Line(std::string& line)
  {
    const std::size_t longest = m_Bytes ? m_Size : kLongestLine;
    for (std::size_t most = 4096;; most *= 2)
    {
      const std::size_t length = std::min({most, m_Size - m_At, longest + 1});
      std::string_view window;
      if (!Peek(length, window))
        return false;
      const std::size_t end = window.find('\n');
      if (end != std::string_view::npos)
      {
        if (end > longest)
          return false;
        line.assign(window.substr(0, end));
        m_At += end + 1;
        return true;
      }
      if (length == m_Size - m_At || length > longest)
        return false;
    }
  }
  // The next line's key and value ("File: x" gives "File:" and "x").
  bool Line(std::string& key, std::string& value)
  {
    std::string line;
    if (!Line(line))
      return false;
    const std::size_t space = line.find(' ');
    key = line.substr(0, space);
    value = space == std::string::npos ? std::string() : line.substr(space + 1);
    return true;
  }
  // The line of the key, with its value.
  bool Expect(const std::string& wanted, std::string& value)
  {
    std::string key;
    return Line(key, value) && key == wanted;
  }
  // A block written by Block.
  bool Bytes(const std::string& wanted, std::optional<std::string>& bytes)
  {
    std::string value;
    if (!Expect(wanted, value))
      return false;
    if (value == "none")
    {
      bytes.reset();
      return true;
    }
    std::size_t size = 0;
    if (!NumberOf(value, size) || size >= m_Size - m_At)
      return false;
    bytes.emplace();
    std::string_view feed;
    if (!Take(size, *bytes) || !Peek(1, feed) || feed != "\n")
      return false;
    ++m_At;
    return true;
  }
  // The line of the key, with its value, when the next line is one: a
  // line that notes of earlier versions lack.
  bool Optional(const std::string& wanted, std::string& value)
  {
    const std::size_t at = m_At;
    std::string key;
    if (Line(key, value) && key == wanted)
      return true;
    m_At = at;
    return false;
  }
  // The rest of the note, which holds exactly `size` bytes.
  bool Rest(std::size_t size, std::string& bytes)
  {
    return m_Size - m_At == size && Take(size, bytes);
  }
  bool AtEnd() const { return m_At == m_Size; }
  void Rewind() { m_At = 0; }
  // The system's error of a read of the file that failed; 0 when none did.
  int Error() const { return m_Error; }

private:
  // The next `size` bytes, without taking them (of a file, read ahead in
  // m_Ahead, which begins at m_AheadAt); false when the note is shorter.
  bool Peek(std::size_t size, std::string_view& window)
  {
    if (m_Size - m_At < size)
      return false;
    if (m_Bytes)
    {
      window = std::string_view(*m_Bytes).substr(m_At, size);
      return true;
    }
    if (m_At < m_AheadAt || m_At + size > m_AheadAt + m_Ahead.size())
    {
      m_Ahead.clear();
      m_AheadAt = m_At;
      if (!ReadAt(m_At, std::min(std::max<std::size_t>(size, 4096), m_Size - m_At), m_Ahead))
        return false;
    }
    window = std::string_view(m_Ahead).substr(m_At - m_AheadAt, size);
    return true;
  }
  // The next `size` bytes, into `bytes`; passed over (`bytes` empty) where
  // the texts are not read.
  bool Take(std::size_t size, std::string& bytes)
  {
    const std::size_t at = m_At;
    m_At += size;
    if (m_Bytes)
    {
      bytes = m_Bytes->substr(at, size);
      return true;
    }
    bytes.clear();
    return !m_Texts || ReadAt(at, size, bytes);
  }
  // Appends `size` bytes of the file at `at` to `bytes`.
  bool ReadAt(std::size_t at, std::size_t size, std::string& bytes)
  {
    const std::size_t start = bytes.size();
    bytes.resize(start + size);
    for (std::size_t done = 0; done < size;)
    {
      const ssize_t got =
        ::pread(m_Descriptor, &bytes[start + done], size - done, static_cast<off_t>(at + done));
      if (got < 0 && errno == EINTR)
        continue;
      if (got <= 0)
      {
        m_Error = got < 0 ? errno : 0;
        bytes.resize(start);
        return false;
      }
      done += static_cast<std::size_t>(got);
    }
    return true;
  }

  const std::string* m_Bytes = nullptr;
  int m_Descriptor = -1;
  std::size_t m_Size = 0;
  std::size_t m_At = 0;
  bool m_Texts = true;
  // Bytes read ahead for lines, and where in the note they begin.
  std::string m_Ahead;
  std::size_t m_AheadAt = 0;
  int m_Error = 0;
};

bool ReadStep(NoteReader& reader, JournalStep& step)
{
  std::string value;
  if (!reader.Expect("Step:", value) || !KindOf(value, step.kind) || !reader.Expect("File:", value))
    return false;
  step.path = FromOneLine(value);
  if (step.kind == JournalStep::Kind::Move)
  {
    if (!reader.Expect("To:", value))
      return false;
    step.to = FromOneLine(value);
  }
  if (step.kind == JournalStep::Kind::Through)
  {
    std::istringstream words;
    if (!reader.Expect("Inode:", value))
      return false;
    words.str(value);
    if (!(words >> step.device >> step.inode))
      return false;
  }
  if (reader.Optional("Link:", value))
  {
    step.link = FromOneLine(value);
    if (step.link.empty() || !reader.Expect("Leads:", value))
      return false;
    step.leads = FromOneLine(value);
    if (step.leads.empty())
      return false;
  }
  if (!reader.Bytes("Before:", step.before))
    return false;
  if (Writes(step.kind))
  {
    std::optional<std::string> after;
    if (!reader.Bytes("After:", after) || !after)
      return false;
    step.after = std::move(*after);
  }
  // A file written through itself stood there before, as a regular file.
  if (step.kind == JournalStep::Kind::Through && !step.before)
    return false;
  return !step.path.empty() && (step.kind != JournalStep::Kind::Move || !step.to.empty());
}

// The form of a change's note (this version's, and the one before it
// without Through steps).
bool ReadChangeForm(NoteReader& reader, JournalRecord& record)
{
  JournalRecord read;
  std::string key;
  std::string value;
  // The heading, for a person.
  if (!reader.Line(key, value) || !reader.Expect("Change:", value))
    return false;
  read.what = FromOneLine(value);
  // A writer that could not be named is read too: the note's lock tells
  // whether it still runs.
  if (!reader.Expect("Process:", value))
    return false;
  ProcessIdentity::FromText(value, read.writer);
  std::size_t steps = 0;
  if (!reader.Expect("Made:", value) || !NumberOf(value, read.made) ||
      !reader.Expect("Steps:", value) || !NumberOf(value, steps))
    return false;
  for (std::size_t i = 0; i < steps; ++i)
  {
    JournalStep step;
    if (!ReadStep(reader, step))
      return false;
    read.steps.push_back(std::move(step));
  }
  if (!reader.Expect("End", value) || !reader.AtEnd() || read.steps.empty())
    return false;
  record = std::move(read);
  return true;
}

// The writer as a rewrite's note names it: "<id> <start> <boot id>", where
// an id of 0 (a writer that could not name itself) and an id alone (the
// earliest form) are read as well.
bool ReadWriter(const std::string& value, ProcessIdentity& writer)
{
  std::istringstream words(value);
  ProcessIdentity read;
  if (!(words >> read.process) || read.process < 0)
    return false;
  if (words >> read.started)
  {
    if (!(words >> read.boot))
      return false;
    if (read.boot == "-")
      read.boot.clear();
  }
  writer = read;
  return true;
}

// The forms of the notes earlier versions wrote for a rewrite in place
// alone: lines "<key>: <value>" in any order, the new text last ("Text:
// <size>" and the bytes to the note's end); the earliest form named the
// file, the backup, the new text's size and hash ("Written:") and the
// writer's id.
bool ReadRewriteForm(NoteReader& reader, JournalRecord& record)
{
  JournalRecord read;
  JournalStep step;
  step.kind = JournalStep::Kind::Through;
  enum : unsigned
  {
    kFile = 1,
    kInode = 2,
    kBackup = 4,
    kOld = 8,
    kProcess = 16,
    kMade = 32,
    kText = 64,
    kWritten = 128,
  };
  unsigned seen = 0;
  std::string line;
  while (!reader.AtEnd())
  {
    if (!reader.Line(line))
      return false;
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos)
      continue;
    const std::string key = line.substr(0, colon + 1);
    const std::string value = line.substr(colon + 2);
    std::istringstream words(value);
    if (key == "File:")
    {
      step.path = FromOneLine(value);
      seen |= kFile;
    }
    else if (key == "Inode:" && words >> step.device >> step.inode)
      seen |= kInode;
    else if (key == "Backup:")
    {
      step.kept.path = FromOneLine(value);
      seen |= kBackup;
    }
    else if (key == "Old:" && words >> step.kept.size >> step.kept.hash)
      seen |= kOld;
    else if (key == "Process:" && ReadWriter(value, read.writer))
      seen |= kProcess;
    else if (key == "Made:" && words >> read.made)
      seen |= kMade;
    else if (key == "Written:" && words >> step.afterSize >> step.afterHash)
      seen |= kWritten;
    else if (key == "Kind:")
      read.putBack = value == "put-back";
    else if (key == "Text:")
    {
      std::size_t size = 0;
      if (!NumberOf(value, size) || !reader.Rest(size, step.after))
        return false;
      seen |= kText;
      break;
    }
  }
  constexpr unsigned kLater = kFile | kInode | kBackup | kOld | kProcess | kMade | kText;
  constexpr unsigned kEarliest = kFile | kBackup | kProcess | kWritten;
  if ((seen != kLater && seen != kEarliest) || step.path.empty() || step.kept.path.empty())
    return false;
  step.kept.sized = seen == kLater;
  step.afterByHash = seen == kEarliest;
  read.what =
    std::string(read.putBack ? "the put-back" : "the rewrite") + " of the file " + step.path;
  read.steps.push_back(std::move(step));
  record = std::move(read);
  return true;
}

// Reads a note of either form.
bool ReadAnyForm(NoteReader& reader, JournalRecord& record)
{
  // A change's note names the change on its second line; a rewrite's never
  // does.
  std::string heading;
  std::string second;
  const bool change =
    reader.Line(heading) && reader.Line(second) && second.compare(0, 8, "Change: ") == 0;
  reader.Rewind();
  return change ? ReadChangeForm(reader, record) : ReadRewriteForm(reader, record);
}
}

std::string JournalBytes(const JournalRecord& record)
{
  std::string bytes = std::string(kNoteHeading) + "\nChange: " + OnOneLine(record.what) +
                      "\nProcess: " + record.writer.Text() +
                      "\nMade: " + std::to_string(record.made) +
                      "\nSteps: " + std::to_string(record.steps.size()) + "\n";
  for (const JournalStep& step : record.steps)
  {
    bytes += std::string("Step: ") + KindName(step.kind) + "\nFile: " + OnOneLine(step.path) + "\n";
    if (step.kind == JournalStep::Kind::Move)
      bytes += "To: " + OnOneLine(step.to) + "\n";
    if (step.kind == JournalStep::Kind::Through)
      bytes += "Inode: " + std::to_string(step.device) + " " + std::to_string(step.inode) + "\n";
    if (!step.link.empty())
      bytes += "Link: " + OnOneLine(step.link) + "\nLeads: " + OnOneLine(step.leads) + "\n";
    bytes += Block("Before:", step.before);
    if (Writes(step.kind))
      bytes += Block("After:", step.after);
  }
  return bytes + "End\n";
}

bool ReadJournal(const std::string& bytes, JournalRecord& record)
{
  NoteReader reader(bytes);
  return ReadAnyForm(reader, record);
}

int ReadJournalFile(int descriptor, std::size_t size, bool texts, JournalRecord& record)
{
  NoteReader reader(descriptor, size, texts);
  if (ReadAnyForm(reader, record))
    return 0;
  return reader.Error() != 0 ? reader.Error() : EBADMSG;
}

std::string AbsolutePath(const std::string& path)
{
  // The folder as the system reaches it (a ".." after a link leads where
  // the link leads, not back beside it), the file's own name as it is: a
  // link there is named, not followed.
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path absolute = fs::absolute(NormalizePath(path), error);
  const fs::path name = absolute.filename();
  if (name.empty() || name == "." || name == "..")
  {
    const fs::path whole = fs::weakly_canonical(absolute, error);
    return (error ? absolute.lexically_normal() : whole).string();
  }
  const fs::path folder = fs::weakly_canonical(absolute.parent_path(), error);
  return error ? absolute.lexically_normal().string() : (folder / name).string();
}
}
