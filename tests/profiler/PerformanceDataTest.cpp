// Named frame timers, smoothed from frame to frame, and their log dump.
#include "engine/PerformanceData.h"
#include "core/GameLog.h"
#include "reflection/Registrar.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace
{
// Feeds the frame timers stretches of known length and checks the smoothed value per name, the
// plain total, and the usage lines that the dump writes to the game log. Most lengths come from
// made-up counter values, so the expected numbers are exact; one test sleeps to exercise the real
// counter. The timers live in one global instance, which is why the fixture destroys it around
// every test. The test of the reflection record stands outside the fixture and has to clean up by
// itself.
class PerformanceDataTest : public ::testing::Test
{
protected:
  void SetUp() override { PerformanceData::Destroy(); }
  void TearDown() override { PerformanceData::Destroy(); }

  // Times one stretch of the given length with made-up counter values.
  static void TimeStretch(PerformanceData& data, const std::string& name, double seconds)
  {
    // The start value is arbitrary, as only the difference between stop and start counts.
    const std::int64_t begin = 1000;
    data.StartAt(name, begin);
    // The cast cuts off the fraction, so adding 0.5 rounds to the nearest tick: a product of
    // 9.9999 gives 10 ticks, not 9.
    data.StopAt(begin + static_cast<std::int64_t>(seconds * data.GetFrequency() + 0.5));
  }
};

TEST_F(PerformanceDataTest, NewInstanceTimesNothing)
{
  PerformanceData& data = PerformanceData::Get();
  EXPECT_EQ(data.GetCurrentName(), "NONE");
  EXPECT_TRUE(data.GetTimerNames().empty());
  EXPECT_EQ(data.GetTotal(), 0.0f);
  EXPECT_GT(data.GetFrequency(), 0.0f);
  EXPECT_TRUE(data.UsageLines().empty());
}

TEST_F(PerformanceDataTest, TwoTenMillisecondStretchesSmoothToPointZeroZeroOneNine)
{
  PerformanceData& data = PerformanceData::Get();
  TimeStretch(data, "PhysicsSystem", 0.010);
  // Each stretch enters with a tenth of its length and the old value keeps nine tenths: 0.1 *
  // 0.010 = 0.001, then 0.9 * 0.001 + 0.1 * 0.010 = 0.0019.
  EXPECT_NEAR(data.GetTimer("PhysicsSystem"), 0.001f, 1e-7f);
  TimeStretch(data, "PhysicsSystem", 0.010);
  EXPECT_NEAR(data.GetTimer("PhysicsSystem"), 0.0019f, 1e-7f);
  // The total is not smoothed: it is the plain sum of both stretches.
  EXPECT_NEAR(data.GetTotal(), 0.020f, 1e-7f);
  // The name stays current after the stop.
  EXPECT_EQ(data.GetCurrentName(), "PhysicsSystem");
}

TEST_F(PerformanceDataTest, ListsTimersInNameOrder)
{
  PerformanceData& data = PerformanceData::Get();
  TimeStretch(data, "Level Space GraphicsSpace", 0.03);
  TimeStretch(data, "LuaSystem", 0.01);
  TimeStretch(data, "Level Space Logic Update", 0.02);
  // Names and values are parallel lists, both sorted by name and not by the order of timing:
  // LuaSystem was timed second but comes last.
  const std::vector<std::string> names = data.GetTimerNames();
  const std::vector<float> values = data.GetTimerValues();
  ASSERT_EQ(names, (std::vector<std::string>{"Level Space GraphicsSpace",
                                             "Level Space Logic Update", "LuaSystem"}));
  ASSERT_EQ(values.size(), 3u);
  EXPECT_NEAR(values[0], 0.003f, 1e-7f);
  EXPECT_NEAR(values[1], 0.002f, 1e-7f);
  EXPECT_NEAR(values[2], 0.001f, 1e-7f);
  // Asking for a name that was never timed gives 0 rather than an error.
  EXPECT_EQ(data.GetTimer("NotTimed"), 0.0f);
}

// Start and Stop read the performance counter: a stretch that sleeps 10 ms
// lasts at least that long.
TEST_F(PerformanceDataTest, StartAndStopUseThePerformanceCounter)
{
  PerformanceData& data = PerformanceData::Get();
  data.Start("Sleep");
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  data.Stop();
  // Only lower bounds are checked, since a sleep may last longer than asked; they lie slightly
  // under 10 ms and its tenth to leave room for rounding.
  EXPECT_GE(data.GetTotal(), 0.0099f);
  EXPECT_GE(data.GetTimer("Sleep"), 0.00099f);
}

TEST_F(PerformanceDataTest, DumpLogsUsageOfEachTimerInNameOrder)
{
  PerformanceData& data = PerformanceData::Get();
  // A at 0.002, B at 0.001, and a total of 0.5.
  TimeStretch(data, "B", 0.010);
  TimeStretch(data, "A", 0.020);
  TimeStretch(data, "Rest", 0.470);
  EXPECT_NEAR(data.GetTotal(), 0.5f, 1e-6f);

  const TestSupport::TemporaryFolder folder("eh-performance");
  const std::string log = folder / "GameLog.log";
  GameLog::Get().Open(log);
  PerformanceData::Dump();
  // The log instance goes before the file is read, so the comparison does not depend on output
  // that is still buffered.
  GameLog::Destroy();

  // Usage is the smoothed value as a percentage of the total: 0.002 / 0.5 is 0.4 and 0.047 / 0.5
  // is 9.4. The lines add up to 10 and not 100, because a first stretch counts only a tenth in its
  // timer but fully in the total.
  EXPECT_EQ(TestSupport::ReadFile(log), "[Performance] A (Usage: 0.4)\n"
                                        "[Performance] B (Usage: 0.2)\n"
                                        "[Performance] Rest (Usage: 9.4)\n");
}
}

namespace
{
// The record that scripts reach the dump through.
TEST(PerformanceDataRecord, OffersTheDumpToScripts)
{
  Meta::Data& record = Meta::TypeOf<PerformanceData>();
  // The record is shared by the whole program, so it is filled only if nothing has registered the
  // type yet.
  if (record.GetName().empty())
    Meta::Register<PerformanceData>(record);
  EXPECT_EQ(record.GetName(), "PerformanceData");
  EXPECT_EQ(PerformanceData::Get().GetType(), &record);
  const Meta::Method* dump = record.GetMethod("PerformanceDataDump");
  ASSERT_NE(dump, nullptr);
  EXPECT_TRUE(dump->IsExposed());
  EXPECT_EQ(dump->GetParameterCount(), 0u);
  // No instance can be made through the record; Get is the way to the one that exists.
  EXPECT_EQ(record.GetClassInfo()->New(), nullptr);

  // Calling it through the record writes the log entries.
  PerformanceData::Get().StartAt("Scripted", 0);
  PerformanceData::Get().StopAt(1000);
  const TestSupport::TemporaryFolder folder("eh-performance-record");
  const std::string log = folder / "GameLog.log";
  GameLog::Get().Open(log);
  const_cast<Meta::Method*>(dump)->Invoke();
  GameLog::Destroy();
  // With a single stretch the usage is 10 at any counter frequency: the timer holds a tenth of
  // what the total holds.
  EXPECT_EQ(TestSupport::ReadFile(log), "[Performance] Scripted (Usage: 10)\n");
  // No fixture does this here, and a leftover timer would show up in later tests.
  PerformanceData::Destroy();
}
}
