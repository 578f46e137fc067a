// Archetype files change while the game runs: an outside edit reloads the
// archetype under its id, the program's own saves cause no reload.  And the
// watcher itself: call-now, renames, removal, missing files, stopping, and
// files that are no regular files.
#include "ArchetypeTestSupport.h"

#include "core/ThreadStart.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "support/NamedPipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{
using ArchetypeTest::ReadFile;
using ArchetypeTest::UpdateWatcherUntil;
using ArchetypeTest::UpdateWatcherUntilCaughtUp;
using ArchetypeTest::WriteFile;
using std::chrono::milliseconds;

class ArchetypeReload : public ArchetypeTest::DataFolderTest
{
protected:
  // Loads the archetypes and lets the watcher take their files; the
  // archetype of the name as loaded (not null), and its id in `id`.
  const GameObject* LoadWatched(const std::string& name, unsigned& id)
  {
    Manager().LoadArchetypes();
    id = Engine::ArchetypeManager::Find(name);
    const GameObject* loaded = Manager().GetArchetype(id);
    EXPECT_NE(loaded, nullptr) << name;
    FileWatcher::Get().Update(0.0f); // the new entries join the watch list
    return loaded;
  }
};

TEST_F(ArchetypeReload, AnOutsideEditReloadsOnceUnderTheSameIdAndOwnSavesDoNot)
{
  unsigned id = 0;
  const GameObject* before = LoadWatched("Arm", id);
  ASSERT_NE(before, nullptr);

  // An outside editor saves the file.
  WriteFile(ArchetypePath("Arm.txt"), "Transform\n{\n  Position { 7 8 9 }\n}\n");
  int reloads = 0;
  const GameObject* seen = before;
  const auto count = [&] {
    const GameObject* now = Manager().GetArchetype(id);
    if (now != seen)
    {
      ++reloads;
      seen = now;
    }
    return false;
  };
  ASSERT_TRUE(UpdateWatcherUntil([&] {
    count();
    return reloads > 0;
  }))
    << "no reload";
  ASSERT_EQ(reloads, 1);
  EXPECT_EQ(Engine::ArchetypeManager::Find("Arm"), id);
  EXPECT_EQ(Manager().GetArchetypeCount(), 6u);
  const GameObject* reloaded = Manager().GetArchetype(id);
  EXPECT_EQ(reloaded->GetArchetype(), id);
  EXPECT_EQ(reloaded->GetName(), "Arm");
  ASSERT_NE(reloaded->GetComponent<Transform>(), nullptr);
  EXPECT_EQ(reloaded->GetComponent<Transform>()->m_Position, Math::Point3D(7, 8, 9));

  // Nothing more follows from that one edit.
  ASSERT_TRUE(UpdateWatcherUntilCaughtUp());
  count();
  EXPECT_EQ(reloads, 1);

  // The program's own save (through the write guard) is no change.
  Manager().GetArchetypeForEdit(id)->GetComponent<Transform>()->m_Position = Math::Point3D(3, 3, 3);
  ASSERT_TRUE(Manager().SaveArchetype("Arm"));
  EXPECT_EQ(ReadFile(ArchetypePath("Arm.txt")), "Transform \n{\n  Position { 3 3 3 }\n}\n");
  ASSERT_TRUE(UpdateWatcherUntilCaughtUp());
  count();
  EXPECT_EQ(reloads, 1);
}

TEST(FileWatcher, CallsNowFollowsRenamesForgetsRemovedFilesAndMissingFilesStayQuiet)
{
  const std::string folder = ArchetypeTest::DataHome() + "watched/";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "a.txt";
  const std::string moved = folder + "b.txt";
  const std::string missing = folder + "never.txt";
  WriteFile(path, "one");

  FileWatcher& watcher = FileWatcher::Get();
  std::vector<std::string> calls;
  const auto record = [&calls](const std::string& file) { calls.push_back(file); };
  watcher.AddFile(path, true, record);
  watcher.AddFile(missing, false, record);
  EXPECT_EQ(calls, std::vector<std::string>{path});
  EXPECT_TRUE(watcher.IsWatched(path));
  watcher.Update(0.0f);

  // A rename through the watcher keeps the callback and is no change; a
  // file that does not exist causes no callbacks poll after poll.
  {
    std::lock_guard<std::recursive_mutex> lock(watcher.GetMutex());
    std::filesystem::rename(path, moved);
    watcher.RenameFile(path, moved);
  }
  EXPECT_TRUE(UpdateWatcherUntilCaughtUp());
  EXPECT_EQ(calls, std::vector<std::string>{path});
  EXPECT_FALSE(watcher.IsWatched(path));
  EXPECT_TRUE(watcher.IsWatched(moved));

  WriteFile(moved, "two");
  EXPECT_TRUE(UpdateWatcherUntil([&] { return calls.size() == 2; }));
  EXPECT_EQ(calls.back(), moved);

  // A removed entry is never called again.
  watcher.RemoveFile(moved);
  watcher.RemoveFile(missing);
  EXPECT_FALSE(watcher.IsWatched(moved));
  WriteFile(moved, "three");
  EXPECT_TRUE(UpdateWatcherUntilCaughtUp());
  EXPECT_EQ(calls.size(), 2u);
}

TEST(FileWatcher, AWatcherStopsWhenAskedAndAnOwnWriteUnderTheGuardIsNoChange)
{
  const std::string path = ArchetypeTest::DataHome() + "guarded.txt";
  WriteFile(path, "one");
  FileWatcher watcher;
  std::atomic<int> calls{0};
  watcher.AddFile(path, false, [&calls](const std::string&) { ++calls; });
  watcher.Update(0.0f);
  {
    std::lock_guard<std::recursive_mutex> lock(watcher.GetMutex());
    WriteFile(path, "two, written by the program");
    watcher.ResetFileTime(path);
  }
  ASSERT_TRUE(UpdateWatcherUntilCaughtUp(watcher));
  EXPECT_EQ(calls.load(), 0);

  // The stop wakes the thread from its wait between two looks: it is waited
  // for by the tests' one deadline, never timed.
  std::future<void> stopped = std::async(std::launch::async, [&watcher] { watcher.Stop(); });
  ASSERT_EQ(stopped.wait_for(TestSupport::OutcomeDeadline()), std::future_status::ready)
    << "the watcher's thread did not stop";
  stopped.get();
  EXPECT_FALSE(watcher.IsRunning());
}

// A watcher whose thread the system refuses says so, and its updates look
// for changes themselves: an outside edit still reloads.
TEST(FileWatcher, AWatcherWithoutItsThreadLooksForChangesInItsUpdates)
{
  const std::string path = ArchetypeTest::DataHome() + "unthreaded.txt";
  WriteFile(path, "one");
  std::unique_ptr<FileWatcher> watcher;
  const std::string log = ArchetypeTest::DataFolderTest::CaptureLog([&watcher] {
    const Core::RefuseThreadStarts refuse;
    watcher = std::make_unique<FileWatcher>();
  });
  EXPECT_NE(log.find("[WARNING] The file watcher's thread could not start (Resource temporarily "
                     "unavailable); the main thread looks for changed data files instead."),
            std::string::npos)
    << log;
  EXPECT_FALSE(watcher->IsRunning());
  watcher->SetSettleTime(milliseconds(0));
  std::vector<std::string> calls;
  watcher->AddFile(path, false, [&calls](const std::string& file) { calls.push_back(file); });
  watcher->Update(0.0f);
  WriteFile(path, "two, written by another program");
  EXPECT_TRUE(UpdateWatcherUntilCaughtUp(*watcher));
  EXPECT_EQ(calls, std::vector<std::string>{path});
}

TEST(FileWatcher, AFileSavedInTwoHalvesIsReloadedWhole)
{
  const std::string path = ArchetypeTest::DataHome() + "halves.txt";
  const std::string first = "Transform\n{\n  Position { 1 2 3 }\n";
  const std::string second = "}\nHierarchy\n{\n}\n";
  WriteFile(path, "Hierarchy\n{\n}\n");
  FileWatcher watcher;
  watcher.Stop(); // the test polls itself, at the moments that matter
  std::vector<std::string> reads;
  watcher.AddFile(path, false,
                  [&reads](const std::string& file) { reads.push_back(ReadFile(file)); });
  watcher.Update(0.0f);

  // An outside editor writes the first half, pauses (for less than the
  // settle time: on a busy machine the pause of the test may take long, the
  // settle time is longer still), then writes the rest.
  watcher.SetSettleTime(TestSupport::OutcomeDeadline());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << first << std::flush;
    watcher.Poll();
    watcher.Update(0.0f);
    std::this_thread::sleep_for(milliseconds(100));
    watcher.Poll();
    watcher.Update(0.0f);
    out << second << std::flush;
  }
  watcher.Poll();
  watcher.Update(0.0f);
  EXPECT_TRUE(reads.empty()) << "a file still being written was read";

  // Once time and size have held for the settle time, it is read once, whole.
  watcher.SetSettleTime(milliseconds(200));
  std::this_thread::sleep_for(milliseconds(250));
  watcher.Poll();
  watcher.Update(0.0f);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads.front(), first + second);
  std::this_thread::sleep_for(milliseconds(250));
  watcher.Poll();
  watcher.Update(0.0f);
  EXPECT_EQ(reads.size(), 1u);
}
}

// Reproducer: a reload of a half-written file (an editor still writing it)
// replaced the archetype by what came before the cut, without a word.  The
// cut is reported, the archetype read before stays and is not saved over the
// file; the complete write then loads as usual.
TEST_F(ArchetypeReload, AHalfWrittenFileKeepsTheArchetypeReadBefore)
{
  Manager().LoadArchetypes();
  const unsigned id = Engine::ArchetypeManager::Find("Arm");
  const GameObject* before = Manager().GetArchetype(id);
  ASSERT_NE(before, nullptr);
  const std::string path = ArchetypePath("Arm.txt");
  const std::string whole = "Transform\n{\n  Position { 7 8 9 }\n}\nHierarchy\n{\n}\n";

  WriteFile(path, whole.substr(0, whole.find("Hierarchy") + 12));
  const std::string log = CaptureLog([&] { Manager().ReloadArchetype(path); });
  EXPECT_NE(log.find("[ERROR] The archetype file ends inside the block that opens at line 6: it "
                     "was cut short.\nFile: " +
                     path + "\nLine: 6\n"),
            std::string::npos)
    << log;
  EXPECT_NE(log.find("[WARNING] The archetype Arm keeps the version read before"), std::string::npos)
    << log;
  EXPECT_EQ(Manager().GetArchetype(id), before);
  ASSERT_NE(before->GetComponent<Transform>(), nullptr);
  EXPECT_EQ(before->GetComponent<Transform>()->m_Position, Math::Point3D(1, 2, 3));
  bool saved = true;
  CaptureLog([&] { saved = Manager().SaveArchetype("Arm"); });
  EXPECT_FALSE(saved);

  WriteFile(path, whole);
  Manager().ReloadArchetype(path);
  const GameObject* after = Manager().GetArchetype(id);
  ASSERT_NE(after, before);
  EXPECT_EQ(after->GetComponent<Transform>()->m_Position, Math::Point3D(7, 8, 9));
  EXPECT_TRUE(Manager().SaveArchetype("Arm"));
}

// Reproducer: Guard.txt saved again but cut right after "Patrol" loaded as
// whole, with a default Patrol and without what followed.  The hot reload
// through the file watcher reports the file and the line of the name, and
// the archetype read before stays; the whole file then loads as usual.
TEST_F(ArchetypeReload, AFileCutAfterAComponentNameKeepsTheArchetypeReadBefore)
{
  const std::string path = ArchetypePath("Guard.txt");
  WriteFile(path, "Transform\n{\n  Position { 1 2 3 }\n}\nHierarchy\n{\n}\n");
  unsigned id = 0;
  const GameObject* before = LoadWatched("Guard", id);
  ASSERT_NE(before, nullptr);

  WriteFile(path, "Transform\n{\n  Position { 7 8 9 }\n}\nHierarchy\n");
  const std::string log = CaptureLog([] { EXPECT_TRUE(UpdateWatcherUntilCaughtUp()); });
  EXPECT_NE(log.find("[ERROR] The archetype file ends right after a component's name, without its "
                     "block: it was cut short.\nFile: " +
                     path + "\nLine: 5\n"),
            std::string::npos)
    << log;
  EXPECT_NE(log.find("[WARNING] The archetype Guard keeps the version read before"),
            std::string::npos)
    << log;
  EXPECT_EQ(Manager().GetArchetype(id), before);
  EXPECT_EQ(before->GetComponent<Transform>()->m_Position, Math::Point3D(1, 2, 3));
  EXPECT_NE(before->FindComponentByName("Hierarchy"), nullptr);

  WriteFile(path, "Transform\n{\n  Position { 7 8 9 }\n}\nHierarchy\n{\n}\n");
  ASSERT_TRUE(UpdateWatcherUntil([&] { return Manager().GetArchetype(id) != before; }));
  EXPECT_EQ(Manager().GetArchetype(id)->GetComponent<Transform>()->m_Position,
            Math::Point3D(7, 8, 9));
}

namespace
{
// Makes the path a named pipe (nothing writes into it).
void MakePipe(const std::string& path)
{
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
}

// Makes the path a link to /dev/zero, which gives bytes without end.
void LinkToZero(const std::string& path)
{
  std::filesystem::create_symlink("/dev/zero", path);
}
}

// A watched file replaced by a named pipe (a reader would wait for a writer
// for ever) or by a link to a device such as /dev/zero (a reader would read
// without end) is not read: it is named once, however often it changes
// meanwhile and however many watches it has, and read again once a change
// makes it a regular file again.  The callbacks here only count, so that
// the test cannot hang when a callback does run.
TEST(FileWatcher, ANamedPipeOrADeviceInPlaceOfAFileIsNamedOnceAndNotRead)
{
  const struct
  {
    const char* name;
    void (*replace)(const std::string& path);
    std::string kind;
  } cases[] = {
    {"named pipe", &MakePipe, "A named pipe, not a regular file"},
    {"link to /dev/zero", &LinkToZero, "A character device, not a regular file"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string path = ArchetypeTest::DataHome() + "special.txt";
    std::filesystem::remove(path);
    WriteFile(path, "one");
    FileWatcher watcher;
    watcher.Stop(); // the test polls itself
    watcher.SetSettleTime(milliseconds(0));
    std::vector<std::string> calls;
    const auto record = [&calls](const std::string& file) { calls.push_back(file); };
    watcher.AddFile(path, false, record);
    watcher.AddFile(path, false, record);
    watcher.Update(0.0f);
    // A change counts at the second poll that finds the file as it is.
    const auto change = [&watcher] {
      watcher.Poll();
      watcher.Poll();
      watcher.Update(0.0f);
    };

    const std::string log = ArchetypeTest::DataFolderTest::CaptureLog([&] {
      std::filesystem::remove(path);
      c.replace(path);
      change();
      change();
      // Made anew (a new time for the pipe): still no regular file.
      std::this_thread::sleep_for(milliseconds(20));
      std::filesystem::remove(path);
      c.replace(path);
      change();
    });
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), 1u) << log;
    EXPECT_NE(log.find("[ERROR] Cannot read the data file \"" + path + "\": " + c.kind +
                       "; it is not read again until it is a regular file, and the game keeps "
                       "what it read of it before."),
              std::string::npos)
      << log;

    std::filesystem::remove(path);
    WriteFile(path, "two");
    change();
    EXPECT_EQ(calls, (std::vector<std::string>{path, path}));
  }
}

// Reproducer: Arm.txt replaced by a named pipe while the game ran kept the
// main thread waiting in the reload's open for ever, also after the file
// was back.  The pipe is named, the archetype read before stays, and the
// file back in its place reloads as usual.  (Should the reload open the
// pipe after all, the pipe's writer ends the wait after a while.)
TEST_F(ArchetypeReload, ANamedPipeInPlaceOfTheFileKeepsTheArchetypeReadBefore)
{
  unsigned id = 0;
  const GameObject* before = LoadWatched("Arm", id);
  ASSERT_NE(before, nullptr);
  const std::string path = ArchetypePath("Arm.txt");

  std::string log;
  {
    const TestSupport::NamedPipe pipe(path);
    ASSERT_TRUE(pipe.Made());
    log = CaptureLog([] { EXPECT_TRUE(UpdateWatcherUntilCaughtUp()); });
  }
  EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR] Cannot read the data file \"" + path +
                                            "\": A named pipe, not a regular file"),
            1u)
    << log;
  EXPECT_EQ(Manager().GetArchetype(id), before);

  WriteFile(path, "Transform\n{\n  Position { 7 8 9 }\n}\n");
  ASSERT_TRUE(UpdateWatcherUntil([&] { return Manager().GetArchetype(id) != before; }));
  EXPECT_EQ(Manager().GetArchetype(id)->GetComponent<Transform>()->m_Position,
            Math::Point3D(7, 8, 9));
}
