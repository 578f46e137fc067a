// A note of a change of data files, in the form this version writes (and
// the one before it wrote, without steps written through a file): read,
// and what reads is written and read again to the same record.
#include "fuzz/FuzzTarget.h"

#include "core/JournalRecord.h"

namespace
{
bool SameSteps(const Util::JournalRecord& a, const Util::JournalRecord& b)
{
  if (a.steps.size() != b.steps.size())
    return false;
  for (std::size_t i = 0; i < a.steps.size(); ++i)
  {
    const Util::JournalStep& x = a.steps[i];
    const Util::JournalStep& y = b.steps[i];
    if (x.kind != y.kind || x.path != y.path || x.to != y.to || x.device != y.device ||
        x.inode != y.inode || x.link != y.link || x.leads != y.leads || x.before != y.before ||
        x.after != y.after)
      return false;
  }
  return true;
}
}

EH_FUZZ_TARGET(change_note)
{
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Util::JournalRecord record;
  if (!Util::ReadJournal(bytes, record) || !record.steps.front().kept.path.empty())
    return;
  FUZZ_CHECK(!record.steps.empty(), "a note of no step was read");
  const std::string written = Util::JournalBytes(record);
  Util::JournalRecord again;
  FUZZ_CHECK(Util::ReadJournal(written, again), "a note read does not read again once written");
  FUZZ_CHECK(again.what == record.what && again.made == record.made &&
               again.writer.Text() == record.writer.Text() && SameSteps(again, record),
             "a note read changed once written and read again");
  FUZZ_CHECK(Util::JournalBytes(again) == written, "a note written twice differs");
}
