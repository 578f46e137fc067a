/*
 * Keeps a change's note on disk for as long as the change is under way. The constructor stamps and
 * serialises the record, then writes it. A failure is only stored in m_Error, so the caller has to
 * check Error() before its first step. Finish syncs the changed folders before it removes the
 * note, because a note removed first could leave lost writes with nothing to restore them from.
 */
#include "core/JournalNote.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "core/NoteMarks.h"

#include <cerrno>
#include <cstring>

namespace Util
{
namespace
{
class NoteErrorCategory : public std::error_category
{
public:
  const char* name() const noexcept override { return "note of a change"; }
  std::string message(int error) const override
  {
    const std::string why = error == EFBIG
                              ? "it would take more than the " +
                                  std::to_string(kLargestNote >> 20) + " MiB a note may take"
                              : std::strerror(error);
    return "No note of the change could be written in the folder " + NotesFolder() + " (" + why +
           ")";
  }
};

const std::error_category& NoteErrors()
{
  // Error categories compare by address, so IsNoteError depends on this being the one instance.
  static const NoteErrorCategory category;
  return category;
}
}

bool IsNoteError(const std::error_code& error)
{
  return error.category() == NoteErrors();
}

JournalNote::JournalNote(const JournalRecord& given)
{
  JournalRecord record = given;
  record.writer = ProcessIdentity::OfThisProcess();
  record.made = NoteTime();
  m_Made = record.made;
  const std::string bytes = JournalBytes(record);
  // Checked before the folder is created, so a refused note leaves nothing on disk.
  if (bytes.size() > kLargestNote)
  {
    m_Error = std::error_code(EFBIG, NoteErrors());
    return;
  }
  const std::string folder = NotesFolder();
  CreateDirectories(folder);
  // Without a lock no one could tell the note from one its writer left
  // behind: the change is not made then.
  if (const int failure = m_File.Write(folder, ChangeNoteStem(), bytes))
    m_Error = std::error_code(failure, NoteErrors());
}

JournalNote::~JournalNote() = default;

void JournalNote::Finish(const std::vector<std::string>& folders)
{
  // Copied, because the file's path is empty once the note is gone and the last warning still
  // names it.
  const std::string path = m_File.Path();
  if (const UnsyncedFolder unsynced = SyncFolders(folders))
  {
    EH_WARNING(unsynced.Text() +
               ", so what the change of data files wrote, moved or removed there may not be on "
               "the disk yet; its note " +
               path + " stays, and the next start makes the change whole from it.");
    m_File.Leave();
    return;
  }
  if (const int failure = m_File.Remove())
  {
    NoteMarks().Add(path, m_Made, NoteMark::Settled);
    EH_WARNING("The note " + path + " of a finished change of data files could not be removed (" +
               std::strerror(failure) + "); it is not acted on again.");
  }
}
}
