/*
 * Writes, reads and removes the note that describes a change of several files while it is under
 * way. The constructor stamps the record with this process and the time, turns it into text with
 * ChangeNoteBytes and writes it through m_File; Finish takes it away once the change is complete.
 * ReadChangeNote is the exact counterpart of ChangeNoteBytes: keys, their order and the blocks per
 * kind of step must be changed in both together. A file's contents stand in the note with their
 * size in front, while names and descriptions are folded onto one line.
 */
#include "core/ChangeNote.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "core/NoteFile.h"
#include "core/NoteMarks.h"

#include <cstring>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace Util
{
namespace
{
constexpr char kNotePrefix[] = "Change-";

// The opening line of every note, for a person who finds one.
constexpr char kNoteHeading[] =
  "A change of several files below has not finished; should its process end first, the next "
  "start makes it whole (completes it, or puts every file back), when each file holds what "
  "the change found or left.";

const char* KindName(NotedStep::Kind kind)
{
  switch (kind)
  {
  case NotedStep::Kind::Write: return "Write";
  case NotedStep::Kind::Move: return "Move";
  case NotedStep::Kind::Remove: return "Remove";
  }
  return "Write";
}

bool KindOf(const std::string& name, NotedStep::Kind& kind)
{
  // Compares with the names KindName writes, so both directions share one table. An unknown name
  // is refused and leaves kind as it was.
  for (const NotedStep::Kind each :
       {NotedStep::Kind::Write, NotedStep::Kind::Move, NotedStep::Kind::Remove})
    if (name == KindName(each))
    {
      kind = each;
      return true;
    }
  return false;
}

// "<key> none", or "<key> <size>" with the bytes on the lines after it and
// a line end after them.
std::string Block(const char* key, const std::optional<std::string>& bytes)
{
  if (!bytes)
    return std::string(key) + " none\n";
  // The size lets the bytes hold line ends or text that looks like a key. The three bytes "ab" and
  // a line end become "Before: 3", then the bytes, then one more line end.
  return std::string(key) + " " + std::to_string(bytes->size()) + "\n" + *bytes + "\n";
}

// Reads the note's lines and blocks in order.
class NoteReader
{
public:
  explicit NoteReader(const std::string& bytes) : m_Bytes(bytes) {}

  // The next line's key and value ("File: x" gives "File:" and "x").
  bool Line(std::string& key, std::string& value)
  {
    // A last line without its line end counts as cut off and is refused.
    const std::size_t end = m_Bytes.find('\n', m_At);
    if (end == std::string::npos)
      return false;
    const std::string line = m_Bytes.substr(m_At, end - m_At);
    m_At = end + 1;
    const std::size_t space = line.find(' ');
    // Without a space the whole line is the key and the value is empty, which is how the closing
    // "End" is matched.
    key = line.substr(0, space);
    value = space == std::string::npos ? std::string() : line.substr(space + 1);
    return true;
  }
  // The line of the key, with its value.
  bool Expect(const std::string& wanted, std::string& value)
  {
    std::string key;
    // The line is used up even when its key is another one, so a caller cannot try a second key on
    // it and has to give up.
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
    std::istringstream words(value);
    if (!(words >> size) || m_Bytes.size() - m_At < size + 1 || m_Bytes[m_At + size] != '\n')
      return false;
    bytes.emplace(m_Bytes.substr(m_At, size));
    // Steps over the bytes and the line end Block put after them: a size of 3 moves on by 4.
    m_At += size + 1;
    return true;
  }
  bool AtEnd() const { return m_At == m_Bytes.size(); }

private:
  // Only a reference is held, so the text must outlive the reader.
  const std::string& m_Bytes;
  std::size_t m_At = 0;
};

std::string NoteError(const std::string& folder, int error)
{
  return "No note of the change could be written in the folder " + folder + " (" +
         std::strerror(error != 0 ? error : EIO) + ")";
}
}

std::string AbsolutePath(const std::string& path)
{
  std::error_code error;
  // The normal form is worked out from the text alone, so "a/../b" becomes "b" without a look at
  // the disk. When no absolute path can be formed the result is empty.
  return std::filesystem::absolute(NormalizePath(path), error).lexically_normal().string();
}

bool IsChangeNoteName(const std::string& name)
{
  return IsNoteName(name, kNotePrefix);
}

std::vector<std::string> ChangeNotePaths()
{
  return NotePaths(kNotePrefix);
}

std::string ChangeNoteBytes(const ChangeRecord& record)
{
  // Free text goes through OnOneLine because the reader splits at line ends; a line end inside a
  // description would shift every key after it.
  std::string bytes = std::string(kNoteHeading) + "\nChange: " + OnOneLine(record.what) +
                      "\nProcess: " + record.writer.Text() +
                      "\nMade: " + std::to_string(record.made) +
                      "\nSteps: " + std::to_string(record.steps.size()) + "\n";
  for (const NotedStep& step : record.steps)
  {
    bytes += std::string("Step: ") + KindName(step.kind) + "\nFile: " + OnOneLine(step.path) + "\n";
    // Only a move has a target and only a write has new contents. The reader makes the same two
    // choices by kind, so a line added for one kind has to be added there too.
    if (step.kind == NotedStep::Kind::Move)
      bytes += "To: " + OnOneLine(step.to) + "\n";
    bytes += Block("Before:", step.before);
    if (step.kind == NotedStep::Kind::Write)
      bytes += Block("After:", step.after);
  }
  return bytes + "End\n";
}

bool ReadChangeNote(const std::string& bytes, ChangeRecord& record)
{
  NoteReader reader(bytes);
  // Everything is gathered in a local record and handed over at the very end, so the caller's
  // record is untouched when the note is refused.
  ChangeRecord read;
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
  if (!reader.Expect("Made:", value) || !(std::istringstream(value) >> read.made) ||
      !reader.Expect("Steps:", value) || !(std::istringstream(value) >> steps))
    return false;
  // A count larger than the steps present fails at the first missing line; one that is too small
  // fails at the "End" test below.
  for (std::size_t i = 0; i < steps; ++i)
  {
    NotedStep step;
    if (!reader.Expect("Step:", value) || !KindOf(value, step.kind) ||
        !reader.Expect("File:", value))
      return false;
    step.path = FromOneLine(value);
    if (step.kind == NotedStep::Kind::Move)
    {
      if (!reader.Expect("To:", value))
        return false;
      step.to = FromOneLine(value);
    }
    if (!reader.Bytes("Before:", step.before))
      return false;
    if (step.kind == NotedStep::Kind::Write)
    {
      std::optional<std::string> after;
      // A write must say what it leaves, so "none" is refused here, though it is accepted for the
      // contents before.
      if (!reader.Bytes("After:", after) || !after)
        return false;
      step.after = std::move(*after);
    }
    if (step.path.empty() || (step.kind == NotedStep::Kind::Move && step.to.empty()))
      return false;
    read.steps.push_back(std::move(step));
  }
  // The closing line shows that the note was written to its end. Bytes after it, or a note without
  // steps, are refused as well.
  if (!reader.Expect("End", value) || !reader.AtEnd() || read.steps.empty())
    return false;
  record = std::move(read);
  return true;
}

ChangeNote::ChangeNote(const ChangeRecord& given)
{
  ChangeRecord record = given;
  // The writer and time given by the caller are replaced. m_Made keeps the same time that stands
  // in the note, for Finish to use in its mark.
  record.writer = ProcessIdentity::OfThisProcess();
  record.made = NoteTime();
  m_Made = record.made;
  const std::string folder = NotesFolder();
  CreateDirectories(folder);
  // Without a lock no one could tell the note from one its writer left
  // behind: the change is not made then.
  const std::string stem = folder + kNotePrefix + std::to_string(::getpid()) + "-";
  // Zero means success; any other value is the error number that NoteError puts into words. The
  // constructor does not throw for it but leaves the reason in m_Error.
  if (const int failure = m_File.Write(folder, stem, ChangeNoteBytes(record)))
    m_Error = NoteError(folder, failure);
}

ChangeNote::~ChangeNote() = default;

void ChangeNote::Finish()
{
  // Taken before the removal, since both the mark and the warning need it afterwards.
  const std::string path = m_File.Path();
  if (const int failure = m_File.Remove())
  {
    // The change itself is complete, so a note that stays behind is marked as settled under its
    // path and time rather than treated as a failed change.
    NoteMarks().Add(path, m_Made, NoteMark::Settled);
    EH_WARNING("The note " + path +
               " of a finished change of several files could not be "
               "removed (" +
               std::strerror(failure) + "); it is not acted on again.");
  }
}
}
