#include "core/JournalRecord.h"

#include "core/Files.h"
#include "core/NoteFile.h"

#include <filesystem>
#include <sstream>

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

// Reads the note's lines and blocks in order.
class NoteReader
{
public:
  explicit NoteReader(const std::string& bytes) : m_Bytes(bytes) {}

  // The next line's key and value ("File: x" gives "File:" and "x").
  bool Line(std::string& key, std::string& value)
  {
    const std::size_t end = m_Bytes.find('\n', m_At);
    if (end == std::string::npos)
      return false;
    const std::string line = m_Bytes.substr(m_At, end - m_At);
    m_At = end + 1;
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
    if (!NumberOf(value, size) || m_Bytes.size() - m_At < size + 1 || m_Bytes[m_At + size] != '\n')
      return false;
    bytes.emplace(m_Bytes.substr(m_At, size));
    m_At += size + 1;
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
  bool AtEnd() const { return m_At == m_Bytes.size(); }

private:
  const std::string& m_Bytes;
  std::size_t m_At = 0;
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
bool ReadChangeForm(const std::string& bytes, JournalRecord& record)
{
  NoteReader reader(bytes);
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
bool ReadRewriteForm(const std::string& bytes, JournalRecord& record)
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
  std::size_t at = 0;
  while (at < bytes.size())
  {
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos)
      return false;
    const std::string line = bytes.substr(at, end - at);
    at = end + 1;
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
      if (!NumberOf(value, size) || bytes.size() - at != size)
        return false;
      step.after = bytes.substr(at);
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
  // A change's note names the change on its second line; a rewrite's never
  // does.
  const std::size_t second = bytes.find('\n');
  if (second != std::string::npos && bytes.compare(second + 1, 8, "Change: ") == 0)
    return ReadChangeForm(bytes, record);
  return ReadRewriteForm(bytes, record);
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
