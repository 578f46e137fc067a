#include "core/RewriteNote.h"

#include "core/FileProtection.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/TextFile.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace Util
{
namespace
{
// The notes' folder in the player's folder.
std::string NotesFolder()
{
  return GetAppDataDirectory() + "Rewrites/";
}

constexpr char kNotePrefix[] = "Rewrite-";
constexpr char kNoteExtension[] = ".txt";

// The opening line of every note, for a person who finds one.
constexpr char kNoteHeading[] =
  "A rewrite in place of the file below has not finished; should its process end first, the "
  "next start puts the file back from the backup below.";

// A path on one line of the note: a line feed and a backslash in it are
// written "\n" and "\\".
std::string OnOneLine(const std::string& text)
{
  std::string line;
  for (const char c : text)
    line += c == '\n' ? std::string("\\n") : c == '\\' ? std::string("\\\\") : std::string(1, c);
  return line;
}

std::string FromOneLine(const std::string& line)
{
  std::string text;
  for (std::size_t i = 0; i < line.size(); ++i)
  {
    if (line[i] == '\\' && i + 1 < line.size())
      text += line[++i] == 'n' ? '\n' : line[i];
    else
      text += line[i];
  }
  return text;
}

// What a note holds.
struct Note
{
  std::string file;
  std::string backup;
  std::size_t size = 0;
  std::string hash;
  long process = 0;
};

std::string NoteText(const Note& note)
{
  return std::string(kNoteHeading) + "\nFile: " + OnOneLine(note.file) +
         "\nBackup: " + OnOneLine(note.backup) + "\nWritten: " + std::to_string(note.size) + " " +
         note.hash + "\nProcess: " + std::to_string(note.process) + "\n";
}

// The note's entries; false for a text that is no whole note.
bool ReadNote(const std::string& text, Note& note)
{
  std::istringstream lines(text);
  unsigned seen = 0;
  for (std::string line; std::getline(lines, line);)
  {
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos)
      continue;
    const std::string key = line.substr(0, colon);
    const std::string value = line.substr(colon + 2);
    std::istringstream words(value);
    if (key == "File")
    {
      note.file = FromOneLine(value);
      seen |= 1;
    }
    else if (key == "Backup")
    {
      note.backup = FromOneLine(value);
      seen |= 2;
    }
    else if (key == "Written" && words >> note.size >> note.hash)
      seen |= 4;
    else if (key == "Process" && words >> note.process)
      seen |= 8;
  }
  return seen == 15 && !note.file.empty() && !note.backup.empty() && note.process > 0;
}

// Puts right the file of a note whose process ended; false when the note
// must stay for the next start (the file could not be read or put back).
bool PutBack(const std::string& notePath, const Note& note)
{
  std::string now;
  ReadFailure failure;
  if (!ReadFileBytes(note.file, now, &failure))
  {
    // A file that has gone has nothing to put right.
    if (failure.Missing())
      return true;
    EH_ERROR("A rewrite of the file " + note.file +
             " did not finish, and the file cannot be read now (" + failure.Reason() +
             "); it is left as it is, and the next start tries again. Its backup " + note.backup +
             " holds its old text.");
    return false;
  }
  // Finished but for the note, or not begun.
  if (now.size() == note.size && TextHash(now) == note.hash)
    return true;
  // Without its backup the file cannot be put back, at this start or a
  // later one: it is left to the person the ERROR tells.
  std::string old;
  if (!ReadFileBytes(note.backup, old, &failure))
  {
    EH_ERROR("A rewrite of the file " + note.file + " did not finish, and its backup " +
             note.backup + " cannot be read (" + failure.Reason() +
             "); the file is left as it is.");
    return true;
  }
  if (now == old)
    return true;
  // What the file holds now (the new text's beginning, the old text's end)
  // is kept aside before the old text takes its place.
  const std::string aside =
    notePath.substr(0, notePath.size() - (sizeof kNoteExtension - 1)) + ".unfinished";
  std::error_code notKept;
  WriteFileAtomically(aside, now, &notKept);
  if (const std::error_code error = OverwriteInPlace(note.file, old))
  {
    EH_ERROR("A rewrite of the file " + note.file +
             " did not finish, and the file could not be put back from its backup " + note.backup +
             " (" + error.message() + "); it is left as it is, and the next start tries again.");
    return false;
  }
  EH_WARNING(
    "A rewrite of the file " + note.file +
    " did not finish (its process ended part of the way); the file is put back from its "
    "backup " +
    note.backup + ". What it held " +
    (notKept ? "could not be kept (" + notKept.message() + ")." : "is kept in " + aside + "."));
  return true;
}
}

RewriteNote::RewriteNote(const std::string& file, const std::string& backup,
                         const std::string& text)
{
  static std::atomic<unsigned> counter{0};
  Note note;
  std::error_code error;
  note.file = fs::absolute(NormalizePath(file), error).lexically_normal().string();
  note.backup = backup;
  note.size = text.size();
  note.hash = TextHash(text);
  note.process = static_cast<long>(::getpid());
  const std::string folder = NotesFolder();
  CreateDirectories(folder);
  const std::string path = folder + kNotePrefix + std::to_string(note.process) + "-" +
                           std::to_string(counter.fetch_add(1)) + kNoteExtension;
  if (WriteFileAtomically(path, NoteText(note), &m_Error))
    m_Path = path;
}

void RewriteNote::Finish()
{
  if (!m_Path.empty())
    std::remove(m_Path.c_str());
  m_Path.clear();
}

void PutBackUnfinishedRewrites()
{
  const std::string folder = NotesFolder();
  std::vector<std::string> names;
  GetFilesInDirectory(folder, names, false);
  for (const std::string& name : names)
  {
    const std::size_t prefix = sizeof kNotePrefix - 1;
    const std::size_t extension = sizeof kNoteExtension - 1;
    if (name.size() <= prefix + extension || name.compare(0, prefix, kNotePrefix) != 0 ||
        name.compare(name.size() - extension, extension, kNoteExtension) != 0)
      continue;
    const std::string path = folder + name;
    std::string text;
    Note note;
    if (!ReadTextFile(path, text) || !ReadNote(text, note))
    {
      EH_WARNING("The note " + path +
                 " of a rewrite in place could not be read; it is left as it is.");
      continue;
    }
    if (note.process == static_cast<long>(::getpid()) ||
        !ProcessHasEnded(static_cast<int>(note.process)))
      continue;
    if (PutBack(path, note))
      std::remove(path.c_str());
  }
}
}
