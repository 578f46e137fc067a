// A note an earlier version of the game wrote for a rewrite of a file
// through itself ("Rewrite-<process>-<n>.txt", in either of its forms):
// read as a change of one step written through the file, whose text from
// before is kept in a backup.
#include "fuzz/FuzzTarget.h"

#include "core/JournalRecord.h"

EH_FUZZ_TARGET(rewrite_note)
{
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Util::JournalRecord record;
  if (!Util::ReadJournal(bytes, record) || record.steps.front().kept.path.empty())
    return;
  FUZZ_CHECK(record.steps.size() == 1, "a rewrite's note read as a change of several steps");
  const Util::JournalStep& step = record.steps.front();
  FUZZ_CHECK(step.kind == Util::JournalStep::Kind::Through && !step.path.empty() && !step.before,
             "a rewrite's note read as another step");
  FUZZ_CHECK(step.afterByHash != step.kept.sized, "a rewrite's note read as neither of its forms");
  FUZZ_CHECK(!step.afterByHash || step.after.empty(), "the earliest form read with a new text");
}
