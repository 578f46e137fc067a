// A file in the folder of the notes of changes, as the start finds it:
// read and settled (or left) without a crash, and nothing outside the
// game's folders is written.  The note's files lie in the scratch data
// folder, where a seed names them.
#include "fuzz/FuzzTarget.h"

#include "core/Files.h"
#include "core/NoteFile.h"
#include "core/UnfinishedChanges.h"

#include <filesystem>

EH_FUZZ_TARGET(unfinished_change)
{
  Fuzz::Setup();
  namespace fs = std::filesystem;
  std::error_code ignored;
  const std::string notes = Util::NotesFolder();
  fs::remove_all(notes, ignored);
  fs::create_directories(notes, ignored);
  Fuzz::WriteBytes(notes + "Change-1-0.txt", data, size);
  Util::SettleUnfinishedChanges();
  // What the settling wrote would pile up over a long run.
  fs::remove_all(notes, ignored);
  fs::remove_all(Util::GetAppDataDirectory() + "Backup", ignored);
  fs::remove(Util::GetAppDataDirectory() + "SettledRewrites.txt", ignored);
}
