// Six writers of data files took the file watcher's lock by hand around
// their replacement of a file, so that their own save did not come back as
// a change to read again; a writer that forgot it had its save read back.
// The replacement of a data file takes that lock itself.
#include "ArchetypeTestSupport.h"

#include "core/Replacement.h"
#include "engine/FileWatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

TEST(FileWatcher, AReplacedDataFileIsNoChangeWithoutAGuardOfItsWriter)
{
  const std::string path = ArchetypeTest::DataHome() + "replaced.txt";
  ArchetypeTest::WriteFile(path, "one");
  FileWatcher watcher;
  std::atomic<int> calls{0};
  watcher.AddFile(path, false, [&calls](const std::string&) { ++calls; });
  watcher.Update(0.0f);
  ASSERT_TRUE(Util::ReplaceDataFile(path, "two, saved by the program", Util::Backup::None));
  ASSERT_TRUE(ArchetypeTest::UpdateWatcherUntilCaughtUp(watcher));
  EXPECT_EQ(calls.load(), 0);
  EXPECT_EQ(ArchetypeTest::ReadFile(path), "two, saved by the program");
}
