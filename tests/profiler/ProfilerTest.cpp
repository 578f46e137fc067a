// The profile store and its "ProfileResults.csv" report.
#include "engine/Profiler.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ProfilerTests
{
// Checks the profile store from both ends: calls are added with given times or measured through
// Enter and Leave, then read back as records or as the semicolon-separated report. The function
// here is never called; its address is recorded so that the default resolver has a real symbol to
// name. The report tests run in a temporary working folder, because WriteReport without a stream
// puts its file into the current one.
[[gnu::noinline]] int ProfiledFunction(int value)
{
  return value * 2 + 1;
}
}

namespace
{
// The "sep=;" line tells spreadsheet programs which separator follows. The header names the nine
// columns that the expected lines below fill in order.
const std::string kFirstLines =
  "sep=;\n"
  "File;Function;Average Exclusive Time;Exclusive Percentage;Total Exclusive Time;"
  "Average Inclusive Time;Inclusive Percentage;Total Inclusive Time;Times Called\n";

using TestSupport::ReadFile;

// Runs each test in a temporary working folder.
class ProfilerReport : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The old folder has to be remembered before the switch, as TearDown returns to it. That
    // happens before m_Folder is destroyed, so the temporary folder is no longer the working
    // folder when it is removed.
    m_Previous = std::filesystem::current_path();
    std::filesystem::current_path(m_Folder.Path());
  }
  void TearDown() override { std::filesystem::current_path(m_Previous); }

  std::filesystem::path m_Previous;
  const TestSupport::TemporaryFolder m_Folder{"eh-profiler"};
};

TEST_F(ProfilerReport, NothingRecordedWritesNoFile)
{
  Profiler profiler;
  EXPECT_FALSE(profiler.HasRecords());
  // With no records the call reports false and must not leave even an empty file behind.
  EXPECT_FALSE(profiler.WriteReport());
  EXPECT_TRUE(std::filesystem::is_empty(m_Folder.Path()));
}

TEST_F(ProfilerReport, WritesHeaderAndOneLinePerFunctionByExclusiveTime)
{
  Profiler profiler;
  const void* native = reinterpret_cast<const void*>(&ProfilerTests::ProfiledFunction);
  // The two times are inclusive, then exclusive. Both calls add up in one record: exclusive 400,
  // on average 200, and inclusive 600, on average 300.
  profiler.AddLuaCall("LuaScripts/Player.lua", "Update", 300, 200);
  profiler.AddLuaCall("LuaScripts/Player.lua", "Update", 300, 200);
  profiler.AddNativeCall(native, 100, 100);
  profiler.AddLuaCall("LuaScripts/Menu.lua", "Draw", 50, 50);

  std::ostringstream report;
  // The second argument is the total time that percentages refer to: 400 of 1000 is 40%.
  profiler.WriteReport(report, 1000);
  EXPECT_EQ(report.str(),
            kFirstLines +
              "Lua: LuaScripts/Player.lua;Update;200;40%;400;300;60%;600;2\n"
              "No filename;ProfilerTests::ProfiledFunction(int);100;10%;100;100;10%;100;1\n"
              "Lua: LuaScripts/Menu.lua;Draw;50;5%;50;50;5%;50;1\n");

  ASSERT_TRUE(profiler.WriteReport());
  const std::string file = ReadFile(m_Folder / "ProfileResults.csv");
  EXPECT_EQ(file.rfind(kFirstLines, 0), 0u) << file;
  // The comparison stops after the average exclusive time, because the percentages depend on a
  // total that this call is not given.
  EXPECT_NE(file.find("Lua: LuaScripts/Player.lua;Update;200;"), std::string::npos) << file;
  EXPECT_FALSE(std::filesystem::exists(m_Folder / "ProfileResults.csv.tmp"));
}

// Percentages use six significant digits; a native function without a
// symbol has no line.
TEST_F(ProfilerReport, PercentagesAndUnresolvedFunctions)
{
  Profiler profiler;
  // The addresses are mere keys and are never followed, so made-up ones will do. An empty name
  // means that no symbol was found.
  profiler.SetSymbolResolver([](const void* function) {
    return function == reinterpret_cast<const void*>(0x1000) ? std::string("Known") : std::string();
  });
  profiler.AddNativeCall(reinterpret_cast<const void*>(0x1000), 2, 1);
  profiler.AddNativeCall(reinterpret_cast<const void*>(0x2000), 5, 5);
  std::ostringstream report;
  profiler.WriteReport(report, 3);
  // Of a total of 3, exclusive 1 is 33.3333% and inclusive 2 is 66.6667%. The unnamed function is
  // left out although it took longer.
  EXPECT_EQ(report.str(), kFirstLines + "No filename;Known;1;33.3333%;1;2;66.6667%;2;1\n");
}

TEST_F(ProfilerReport, GlobalPointerIsDetachedWhileReporting)
{
  Profiler profiler;
  Profiler::SetGlobal(&profiler);
  // Starts as non-null, so that the test also fails if the resolver is never called.
  Profiler* seenDuringReport = &profiler;
  profiler.SetSymbolResolver([&seenDuringReport](const void*) {
    seenDuringReport = Profiler::Global();
    return std::string("Function");
  });
  profiler.AddNativeCall(reinterpret_cast<const void*>(0x10), 1, 1);
  EXPECT_TRUE(profiler.WriteReport());
  EXPECT_EQ(seenDuringReport, nullptr);
  // Detaching lasts only as long as the report: the same profiler is back afterwards.
  EXPECT_EQ(Profiler::Global(), &profiler);
  // The profiler is a local object, so the global pointer must be cleared before it goes out of
  // scope.
  Profiler::SetGlobal(nullptr);
}

TEST_F(ProfilerReport, ReplacesAnEarlierReportWhole)
{
  {
    std::ofstream old(m_Folder / "ProfileResults.csv");
    // Far longer than the new report, so that writing over the old file without shortening it
    // would leave a tail of x. The block closes the file first.
    old << std::string(10000, 'x');
  }
  Profiler profiler;
  profiler.AddLuaCall("a.lua", "f", 1, 1);
  ASSERT_TRUE(profiler.WriteReport());
  const std::string file = ReadFile(m_Folder / "ProfileResults.csv");
  EXPECT_EQ(file.find(std::string(20, 'x')), std::string::npos);
  EXPECT_EQ(file.rfind(kFirstLines, 0), 0u);
}

// Nested calls: the callee's time is inclusive time of the caller, but not
// its exclusive time.
TEST(Profiler, RecorderSeparatesInclusiveAndExclusiveTime)
{
  Profiler profiler;
  const void* outer = reinterpret_cast<const void*>(0x100);
  const void* inner = reinterpret_cast<const void*>(0x200);
  profiler.EnterNative(outer);
  for (int i = 0; i < 3; ++i)
  {
    profiler.EnterNative(inner);
    // Being volatile keeps the compiler from removing the loop, which gives the inner calls some
    // time to measure.
    volatile int spin = 0;
    for (int j = 0; j < 10000; ++j)
      spin = spin + j;
    profiler.Leave();
  }
  profiler.EnterLua("LuaScripts/AI.lua", "Think");
  // The three inner calls have left again; the outer function and the Lua function are still open.
  EXPECT_EQ(profiler.Depth(), 2u);
  profiler.Leave();
  profiler.Leave();
  profiler.Leave(); // one Leave too many is ignored
  EXPECT_EQ(profiler.Depth(), 0u);

  const Profiler::FunctionRecord* outerRecord = profiler.FindNative(outer);
  const Profiler::FunctionRecord* innerRecord = profiler.FindNative(inner);
  const Profiler::FunctionRecord* luaRecord = profiler.FindLua("LuaScripts/AI.lua", "Think");
  ASSERT_TRUE(outerRecord && innerRecord && luaRecord);
  EXPECT_EQ(outerRecord->timesCalled, 1u);
  EXPECT_EQ(innerRecord->timesCalled, 3u);
  EXPECT_EQ(luaRecord->timesCalled, 1u);
  EXPECT_TRUE(luaRecord->isLua);
  // The inner function calls nothing, so all of its time is its own.
  EXPECT_EQ(innerRecord->totalInclusive, innerRecord->totalExclusive);
  EXPECT_EQ(innerRecord->averageInclusive, innerRecord->totalInclusive / 3);
  // The sum must match exactly: with 60 spent in the inner calls and 10 in the Lua call, an outer
  // inclusive time of 100 leaves 30 exclusive.
  EXPECT_EQ(outerRecord->totalExclusive + innerRecord->totalInclusive + luaRecord->totalInclusive,
            outerRecord->totalInclusive);
  EXPECT_EQ(profiler.FindNative(reinterpret_cast<const void*>(0x300)), nullptr);
}
}
