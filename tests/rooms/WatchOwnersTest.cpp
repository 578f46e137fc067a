// File watches by owner: several watches of one path, and the end of every
// watch of an owner at once, even of a callback that is already due.
#include "RoomsTestSupport.h"

#include <thread>

namespace RoomsTest
{
namespace
{
using std::chrono::milliseconds;
}

TEST(WatchOwners, SeveralWatchesOfAPathEachCallAndRemovingAnOwnerEndsOnlyItsOwn)
{
  const std::string folder = DataHome() + "owners/";
  const std::string shared = folder + "shared.txt";
  const std::string other = folder + "other.txt";
  WriteFile(shared, "one");
  WriteFile(other, "one");

  FileWatcher& watcher = FileWatcher::Get();
  const int first = 0, second = 0;
  std::vector<std::string> calls;
  watcher.AddFile(
    shared, true, [&calls](const std::string&) { calls.push_back("first"); }, &first);
  watcher.AddFile(
    shared, true, [&calls](const std::string&) { calls.push_back("second"); }, &second);
  watcher.AddFile(
    other, false, [&calls](const std::string&) { calls.push_back("first other"); }, &first);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  watcher.Update(0.0f);
  std::this_thread::sleep_for(milliseconds(20));

  // An own write of the path is no change for any of its watches.
  {
    std::lock_guard<std::recursive_mutex> lock(watcher.GetMutex());
    WriteFile(shared, "two");
    watcher.ResetFileTime(shared);
  }
  EXPECT_TRUE(UpdateWatcherUntilCaughtUp());
  EXPECT_EQ(calls.size(), 2u);

  calls.clear();
  WriteFile(shared, "three");
  ASSERT_TRUE(UpdateWatcherUntil([&] { return calls.size() == 2; }));
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

  calls.clear();
  watcher.RemoveOwner(&first);
  EXPECT_TRUE(watcher.IsWatched(shared));
  EXPECT_FALSE(watcher.IsWatched(other));
  WriteFile(shared, "four");
  WriteFile(other, "four");
  ASSERT_TRUE(UpdateWatcherUntil([&] { return !calls.empty(); }));
  EXPECT_TRUE(UpdateWatcherUntilCaughtUp());
  EXPECT_EQ(calls, std::vector<std::string>{"second"});

  watcher.RemoveFile(shared);
  EXPECT_FALSE(watcher.IsWatched(shared));
}

TEST(WatchOwners, ACallbackThatEndsAnotherOwnersWatchesStopsItsDueCallbackToo)
{
  const std::string path = DataHome() + "owners/due.txt";
  WriteFile(path, "one");
  FileWatcher& watcher = FileWatcher::Get();
  const int killer = 0, victim = 0;
  std::vector<std::string> calls;
  // Both watches see the same change; the first ends the second's owner.
  watcher.AddFile(
    path, false,
    [&](const std::string&) {
      calls.push_back("killer");
      watcher.RemoveOwner(&victim);
    },
    &killer);
  watcher.AddFile(
    path, false, [&](const std::string&) { calls.push_back("victim"); }, &victim);
  watcher.Update(0.0f);
  std::this_thread::sleep_for(milliseconds(20));
  WriteFile(path, "two");
  ASSERT_TRUE(UpdateWatcherUntil([&] { return !calls.empty(); }));
  EXPECT_EQ(calls, std::vector<std::string>{"killer"});
  watcher.RemoveOwner(&killer);
  EXPECT_FALSE(watcher.IsWatched(path));
}
}
