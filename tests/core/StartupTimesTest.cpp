/*
 * Runs short named phases as scoped objects and checks what the process-wide table returned by
 * StartupTimes::Get() holds afterwards, both in memory and as written to a file. Each phase sits
 * in a block of its own, since its time is read only after the object is destroyed. The tests
 * share that one table and none of them clears it, so they use distinct phase names and take line
 * counts from Entries() instead of fixed numbers.
 */
#include "core/StartupTimes.h"

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Core::StartupPhase;
using Core::StartupTimes;

void Sleep(int milliseconds)
{
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
}

// A phase inside another counts only for itself: the two add up to the
// outer phase's whole time, and neither counts the other's.
TEST(StartupTimes, NestedPhasesAreTakenOutOfTheEnclosingOne)
{
  const auto start = std::chrono::steady_clock::now();
  {
    StartupPhase outer("nesting outer");
    Sleep(20);
    {
      StartupPhase inner("nesting inner");
      Sleep(30);
    }
  }
  // Read after both phases have ended, with start taken before either began, so wall bounds their
  // sum. Had outer kept inner's 30 ms, the sum would be at least 80 ms against a wall time of
  // little over 50 ms.
  const double wall =
    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double outer = StartupTimes::Get().SecondsOf("nesting outer");
  const double inner = StartupTimes::Get().SecondsOf("nesting inner");
  EXPECT_GE(inner, 0.030);
  EXPECT_GE(outer, 0.020);
  EXPECT_LE(outer + inner, wall);
}

TEST(StartupTimes, APhaseRunTwiceAddsUpAndKeepsItsFirstPlace)
{
  {
    StartupPhase phase("repeated first");
    Sleep(5);
  }
  {
    StartupPhase phase("repeated second");
  }
  // Taken between the two runs, so the later check measures only what the second run added, at
  // least its 5 ms sleep.
  const double once = StartupTimes::Get().SecondsOf("repeated first");
  {
    StartupPhase phase("repeated first");
    Sleep(5);
  }
  EXPECT_GE(StartupTimes::Get().SecondsOf("repeated first"), once + 0.005);
  const auto& entries = StartupTimes::Get().Entries();
  // The size stands for "not found": second below the size and first below second together prove
  // that both names are present.
  std::size_t first = entries.size();
  std::size_t second = entries.size();
  for (std::size_t i = 0; i < entries.size(); ++i)
  {
    if (entries[i].Name == "repeated first")
      first = i;
    if (entries[i].Name == "repeated second")
      second = i;
  }
  ASSERT_LT(second, entries.size());
  EXPECT_LT(first, second);
  EXPECT_EQ(StartupTimes::Get().SecondsOf("never run"), 0.0);
}

TEST(StartupTimes, TheTableIsOneNameTabSecondsLinePerPhase)
{
  {
    StartupPhase phase("written phase");
  }
  const TestSupport::TemporaryFolder folder("eh-startup-times");
  const std::string path = folder / "times.txt";
  ASSERT_TRUE(StartupTimes::Get().Write(path));
  std::ifstream in(path);
  std::string line;
  bool found = false;
  std::size_t lines = 0;
  while (std::getline(in, line))
  {
    ++lines;
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    // Nothing after the tab leaves -1.0 in place, which fails the check below.
    double seconds = -1.0;
    std::istringstream(line.substr(tab + 1)) >> seconds;
    EXPECT_GE(seconds, 0.0) << line;
    found = found || line.substr(0, tab) == "written phase";
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(lines, StartupTimes::Get().Entries().size());
}

// Asked through the environment, the table goes to the named file; a launch
// moment adds a last line with the seconds since then, and a launch moment
// that is no number adds nothing.
TEST(StartupTimes, ALaunchMomentAddsTheSecondsSinceTheLaunchAsTheLastLine)
{
  {
    StartupPhase phase("asked phase");
  }
  const TestSupport::TemporaryFolder folder("eh-startup-asked");
  const std::string path = folder / "times.txt";
  // Two seconds back, so the added line must give at least 2.0 without the test waiting; the bound
  // of 60 catches a wrong unit or clock.
  const auto launch = std::chrono::steady_clock::now() - std::chrono::seconds(2);
  const std::string nanoseconds = std::to_string(
    std::chrono::duration_cast<std::chrono::nanoseconds>(launch.time_since_epoch()).count());
  CoreTest::ScopedEnvironment file("EMBERHOLLOW_STARTUP_TIMES", path.c_str());
  const std::size_t phases = StartupTimes::Get().Entries().size();
  const struct
  {
    const char* launch;
    bool lineAdded;
  } cases[] = {{nanoseconds.c_str(), true}, {"soon", false}, {"12x", false}, {nullptr, false}};
  for (const auto& c : cases)
  {
    CoreTest::ScopedEnvironment moment("EMBERHOLLOW_LAUNCH_TIME", c.launch);
    // Without this, a case that wrote nothing would pass on the table left by the case before it.
    std::remove(path.c_str());
    StartupTimes::Get().WriteIfAsked();
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    ASSERT_EQ(lines.size(), phases + (c.lineAdded ? 1 : 0)) << (c.launch ? c.launch : "(unset)");
    if (!c.lineAdded)
      continue;
    const std::string& last = lines.back();
    ASSERT_EQ(last.substr(0, last.find('\t')), StartupTimes::kLaunchLine);
    const double seconds = std::stod(last.substr(last.find('\t') + 1));
    EXPECT_GE(seconds, 2.0);
    EXPECT_LT(seconds, 60.0);
  }
}
