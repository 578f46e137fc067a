// Play-test statistics: the block appended to "Playtest.csv", its number
// forms, the short damage list and the empty store.
#include "gameplay/GameStatistics.h"
#include "core/Files.h"
#include "core/Random.h"
#include "support/EngineHelpers.h"
#include "support/FileStatus.h"
#include "support/LuaEval.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace
{
RoomStatistic Record(const std::string& name, float difficulty, float time,
                     std::initializer_list<float> damage, int players)
{
  RoomStatistic record;
  record.m_RoomName = name;
  record.m_RoomDifficulty = difficulty;
  record.m_TotalTime = time;
  record.m_PlayerCount = players;
  for (float value : damage)
    record.AddDamageStat(value);
  return record;
}

class GameStatisticsTest : public ::testing::Test
{
protected:
  void SetUp() override { GameStatistics::ClearStats(); }
  void TearDown() override { GameStatistics::ClearStats(); }

  const TestSupport::TemporaryFolder m_Folder{"eh-playtest"};
  const std::string m_Path = m_Folder / "Playtest.csv";
};

const char kTwoRecords[] = "Playtest Time:,__2026_03_14__09_05_07\n"
                           ",Cave1 2.000000,Time: 1:15.50,Ice2 3.500000,Time: 0:40.00,\n"
                           "Player Num,Damage Taken,,Damage Taken,,\n"
                           "1,10.000000,,7.000000,,\n"
                           "2,4.500000,,-,,\n"
                           "3,-,,-,,\n"
                           "4,-,,-,,\n"
                           "\n"
                           "Total Time,Total Damage Taken\n"
                           "1:55.50,21.500000\n"
                           "\n";

TEST_F(GameStatisticsTest, TwoRecordsAppendTheirBlockByteForByte)
{
  GameStatistics::AddData(Record("Cave1", 2, 75.5f, {10, 4.5f}, 2));
  GameStatistics::AddData(Record("Ice2", 3.5f, 40, {7}, 1));
  ASSERT_TRUE(GameStatistics::AppendStats(m_Path, "__2026_03_14__09_05_07"));
  EXPECT_EQ(TestSupport::ReadFile(m_Path), kTwoRecords);

  // The store stays: a second write appends the same block again.
  EXPECT_EQ(GameStatistics::GetStats().size(), 2u);
  ASSERT_TRUE(GameStatistics::AppendStats(m_Path, "__2026_03_14__09_05_07"));
  EXPECT_EQ(TestSupport::ReadFile(m_Path), std::string(kTwoRecords) + kTwoRecords);
}

// Splits comma-separated text as CSV readers do: fields in quotation marks
// may hold commas, line breaks and doubled quotation marks.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text)
{
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i)
  {
    const char c = text[i];
    std::string& field = rows.back().back();
    if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"')
      field += text[++i];
    else if (c == '"')
      quoted = !quoted;
    else if (quoted || (c != ',' && c != '\n'))
      field += c;
    else if (c == ',')
      rows.back().emplace_back();
    else
      rows.emplace_back(1);
  }
  return rows;
}

TEST_F(GameStatisticsTest, RoomNamesWithCommasQuotesOrLineBreaksKeepTheColumnsAligned)
{
  const std::vector<std::string> names = {"Pit, Crossing", "The \"Maw\"", "Two\nLines", "Plain"};
  std::vector<RoomStatistic> records;
  for (const std::string& name : names)
    records.push_back(Record(name, 2, 75.5f, {1}, 1));
  const std::string block = GameStatistics::FormatBlock(records, "S");
  // A plain name is written as it is.
  EXPECT_NE(block.find(",Plain 2.000000,Time: 1:15.50,\n"), std::string::npos) << block;
  EXPECT_NE(block.find(",\"Pit, Crossing 2.000000\",Time: 1:15.50,"), std::string::npos) << block;
  EXPECT_NE(block.find(",\"The \"\"Maw\"\" 2.000000\",Time: "), std::string::npos) << block;

  const std::vector<std::vector<std::string>> rows = ReadCsv(block);
  ASSERT_GE(rows.size(), 7u) << block;
  // The names row and the damage rows have a name column and a time column
  // per record, after the first column.
  for (std::size_t row = 1; row <= 6; ++row)
    EXPECT_EQ(rows[row].size(), 1 + 2 * names.size() + 1) << "row " << row << "\n" << block;
  for (std::size_t i = 0; i < names.size(); ++i)
  {
    EXPECT_EQ(rows[1][1 + 2 * i], names[i] + " 2.000000") << block;
    EXPECT_EQ(rows[1][2 + 2 * i], "Time: 1:15.50") << block;
    EXPECT_EQ(rows[2][1 + 2 * i], "Damage Taken") << block;
    EXPECT_EQ(rows[3][1 + 2 * i], "1.000000") << block;
  }
}

TEST_F(GameStatisticsTest, PlayerRowsShowFourPlayersAndDashesWhereNoValueIs)
{
  // Five players: four rows; the fifth's damage still counts in the total.
  // No players: dashes, the damage counts.  Three players with one value:
  // dashes where the list has none.
  const std::string block =
    GameStatistics::FormatBlock({Record("Five", 1, 1, {1, 2, 3, 4, 5}, 5),
                                 Record("None", 1, 1, {2}, 0), Record("Short", 1, 1, {6}, 3)},
                                "S");
  EXPECT_NE(block.find("\n1,1.000000,,-,,6.000000,,\n2,2.000000,,-,,-,,\n"
                       "3,3.000000,,-,,-,,\n4,4.000000,,-,,-,,\n\n"),
            std::string::npos)
    << block;
  EXPECT_NE(block.find("\n0:03.00,23.000000\n\n"), std::string::npos) << block;
}

TEST_F(GameStatisticsTest, TimesAreMinutesSecondsAndHundredths)
{
  const struct
  {
    float seconds;
    const char* text;
  } cases[] = {{59.999f, "0:59.99"}, {600.0f, "10:00.00"}, {0.05f, "0:00.05"}, {75.5f, "1:15.50"}};
  for (const auto& c : cases)
    EXPECT_EQ(Util::FormatMinutesSeconds(c.seconds), c.text) << c.seconds;
  const std::string stamp = GameStatistics::StatsTimestamp();
  EXPECT_EQ(stamp.size(), 22u);
  EXPECT_EQ(stamp.find('-'), std::string::npos) << stamp;
  EXPECT_EQ(stamp.compare(0, 2, "__"), 0) << stamp;
}

TEST_F(GameStatisticsTest, AnEmptyStoreWritesNoFile)
{
  EXPECT_TRUE(GameStatistics::AppendStats(m_Path, "S"));
  EXPECT_FALSE(std::filesystem::exists(m_Path));
  GameStatistics::SerializeStats();
  EXPECT_FALSE(std::filesystem::exists(GameStatistics::GetStatsPath()));
  EXPECT_EQ(GameStatistics::GetStatsPath(), Util::GetAppDataDirectory() + "Playtest.csv");
}

TEST_F(GameStatisticsTest, AnUnwritableFileIsReportedAndTheStoreKept)
{
  GameStatistics::AddData(Record("Cave1", 2, 1, {1}, 1));
  EXPECT_FALSE(GameStatistics::AppendStats(m_Folder / "missing/Playtest.csv", "S"));
  EXPECT_EQ(GameStatistics::GetStats().size(), 1u);
}

// A block that the file-size limit cuts short while another writer of the
// file holds its lock (another instance of the game stopped inside its
// append) cannot be told from that writer's bytes, so it is not taken back:
// what stays of it is said, and the next block starts on a line of its own
// instead of after the torn piece.
TEST_F(GameStatisticsTest, ABlockCutShortThatCannotBeTakenBackIsSaidAndTheNextStartsOnItsOwnLine)
{
  // Earlier sessions' blocks, more than the report's captured output takes
  // under the same limit.
  const std::string earlier = std::string(1 << 16, ',') + "\n";
  TestSupport::WriteFile(m_Path, earlier);
  GameStatistics::AddData(Record("Cave1", 2, 75.5f, {10, 4.5f}, 2));
  GameStatistics::AddData(Record("Ice2", 3.5f, 40, {7}, 1));
  const std::string stamp = "__2026_03_14__09_05_07";
  std::string log;
  {
    const int other = ::open(m_Path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    struct flock lock
    {
    };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &lock), 0);
    {
      const TestSupport::FileSizeLimit limit(earlier.size() + 100);
      log =
        TestSupport::CaptureLog([&] { EXPECT_FALSE(GameStatistics::AppendStats(m_Path, stamp)); });
    }
    ::close(other);
  }
  EXPECT_EQ(TestSupport::Occurrences(
              log, "[ERROR] The play-test statistics could not be written to \"" + m_Path +
                     "\": File too large; the first 100 bytes of its block stay at the end of the "
                     "file, cut short, since another writer writes to it too; the next block "
                     "starts on a new line"),
            1u)
    << log;
  const std::string torn = std::string(kTwoRecords).substr(0, 100);
  EXPECT_TRUE(TestSupport::ReadFile(m_Path) == earlier + torn);

  ASSERT_TRUE(GameStatistics::AppendStats(m_Path, stamp));
  const std::string text = TestSupport::ReadFile(m_Path);
  EXPECT_TRUE(text == earlier + torn + "\n" + kTwoRecords) << text.substr(earlier.size());
}

// Another program that kept a lock on the statistics for the whole run
// made every block wait half a second for it, without a word.  The first
// block waits, one WARNING says that another program holds the lock, and
// the next blocks go on without waiting while it holds it.  Every block is
// there, whole.
TEST_F(GameStatisticsTest, ALockAnotherProgramKeepsOnTheFileCostsOneWaitAndOneLine)
{
  GameStatistics::AddData(Record("Cave1", 2, 75.5f, {10, 4.5f}, 2));
  GameStatistics::AddData(Record("Ice2", 3.5f, 40, {7}, 1));
  std::string log;
  {
    const TestSupport::HeldFileLock other(m_Path);
    log = TestSupport::CaptureLog([&] {
      for (int block = 0; block < 10; ++block)
        EXPECT_TRUE(GameStatistics::AppendStats(m_Path, "__2026_03_14__09_05_07"));
    });
  }
  EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING] " + Util::HeldLockText(m_Path)), 1u) << log;
  EXPECT_EQ(TestSupport::Occurrences(log, "["), 1u) << log;
  std::string blocks;
  for (int block = 0; block < 10; ++block)
    blocks += kTwoRecords;
  EXPECT_TRUE(TestSupport::ReadFile(m_Path) == blocks);
}

TEST_F(GameStatisticsTest, ScriptsFillTheStore)
{
  TestSupport::LuaSystemState();
  EXPECT_EQ(TestSupport::EvalInLuaSystem(
              "(function() local r = RoomStatistic(); r.RoomName = 'Cave1'; "
              "r.RoomDifficulty = 2; r.TotalTime = 75.5; r.PlayerCount = 1; "
              "r:AddDamageStat(3); r:AddKillsStat(2); GameStatistics.AddData(r); "
              "return r.RoomName end)()"),
            "Cave1");
  ASSERT_EQ(GameStatistics::GetStats().size(), 1u);
  const RoomStatistic& stored = GameStatistics::GetStats()[0];
  EXPECT_EQ(stored.m_RoomName, "Cave1");
  EXPECT_EQ(stored.m_TotalTime, 75.5f);
  EXPECT_EQ(stored.m_Damage, std::vector<float>{3});
  EXPECT_EQ(stored.m_Kills, std::vector<int>{2});
  EXPECT_EQ(
    TestSupport::EvalInLuaSystem("(function() GameStatistics.ClearStats(); return 0 end)()"), "0");
  EXPECT_TRUE(GameStatistics::GetStats().empty());
}
}
