#include "gameplay/GameStatistics.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "core/Random.h"
#include "core/WriteAll.h"
#include "reflection/Registrar.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace
{
std::vector<RoomStatistic>& Store()
{
  static std::vector<RoomStatistic> store;
  return store;
}

// What the appends to the statistics file found of its lock: kept from one
// block to the next for the file last appended to.
struct StatsFileLock
{
  std::string path;
  Util::AppendLockState state;
};

Util::AppendLockState& LockOf(const std::string& path)
{
  static StatsFileLock lock;
  if (lock.path != path)
    lock = StatsFileLock{path, Util::AppendLockState()};
  return lock.state;
}

// A float in the C "%f" form: six digits after the point.
std::string Fixed(float value)
{
  char text[64];
  std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
  return text;
}

// The text as one field of comma-separated text: as it is, or, when it holds
// a comma, a quotation mark or a line break, in quotation marks with every
// quotation mark doubled, as CSV readers expect.
std::string CsvField(const std::string& text)
{
  if (text.find_first_of(",\"\r\n") == std::string::npos)
    return text;
  std::string quoted = "\"";
  for (const char c : text)
  {
    if (c == '"')
      quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// The number of player rows in a block, whatever the player counts.
constexpr int kPlayerRows = 4;
}

const Meta::Data* RoomStatistic::GetType() const
{
  return &Meta::TypeOf<RoomStatistic>();
}

const Meta::Data* GameStatistics::GetType() const
{
  return &Meta::TypeOf<GameStatistics>();
}

void GameStatistics::AddData(const RoomStatistic& record)
{
  Store().push_back(record);
}

void GameStatistics::ClearStats()
{
  Store().clear();
}

const std::vector<RoomStatistic>& GameStatistics::GetStats()
{
  return Store();
}

std::string GameStatistics::GetStatsPath()
{
  return Util::GetAppDataDirectory() + "Playtest.csv";
}

std::string GameStatistics::StatsTimestamp()
{
  std::string stamp = Util::GetTimestamp();
  std::replace(stamp.begin(), stamp.end(), '-', '_');
  return stamp;
}

std::string GameStatistics::FormatBlock(const std::vector<RoomStatistic>& records,
                                        const std::string& stamp)
{
  std::string block = "Playtest Time:," + stamp + "\n";
  block += ",";
  for (const RoomStatistic& record : records)
    block += CsvField(record.m_RoomName + " " + Fixed(record.m_RoomDifficulty)) +
             ",Time: " + Util::FormatMinutesSeconds(record.m_TotalTime) + ",";
  block += "\nPlayer Num,";
  for (std::size_t i = 0; i < records.size(); ++i)
    block += "Damage Taken,,";
  block += "\n";
  for (int p = 1; p <= kPlayerRows; ++p)
  {
    block += std::to_string(p) + ",";
    for (const RoomStatistic& record : records)
    {
      // A damage list shorter than the player count shows "-" where it has
      // no value.
      const std::size_t index = static_cast<std::size_t>(p - 1);
      if (p - 1 < record.m_PlayerCount && index < record.m_Damage.size())
        block += Fixed(record.m_Damage[index]) + ",,";
      else
        block += "-,,";
    }
    block += "\n";
  }
  float totalTime = 0.0f;
  float totalDamage = 0.0f;
  for (const RoomStatistic& record : records)
  {
    totalTime += record.m_TotalTime;
    for (const float damage : record.m_Damage)
      totalDamage += damage;
  }
  block += "\nTotal Time,Total Damage Taken\n";
  block += Util::FormatMinutesSeconds(totalTime) + "," + Fixed(totalDamage) + "\n\n";
  return block;
}

bool GameStatistics::AppendStats(const std::string& path, const std::string& stamp)
{
  if (Store().empty())
    return true;
  // The block goes on whole or not at all (a full disk takes it back off
  // the blocks the file held), and only into a regular file: a named pipe
  // in its place would hold the end of play.
  // Another program that keeps the file's lock costs one wait, said once.
  std::size_t leftBehind = 0;
  Util::AppendLockState& lock = LockOf(path);
  const bool lockWasHeld = lock.heldElsewhere;
  const std::error_code error =
    Util::AppendToFile(path, FormatBlock(Store(), stamp), &leftBehind, &lock);
  if (lock.heldElsewhere && !lockWasHeld)
    EH_WARNING(Util::HeldLockText(path));
  if (error)
  {
    // What another writer appended after the torn piece stays whole.
    const std::string torn =
      leftBehind == 0 ? std::string()
                      : "; the first " + std::to_string(leftBehind) +
                          " bytes of its block stay at the end of the file, cut short, since "
                          "another writer writes to it too; the next block starts on a new line";
    EH_ERROR("The play-test statistics could not be written to \"" + path +
             "\": " + error.message() + torn);
    return false;
  }
  return true;
}

void GameStatistics::SerializeStats()
{
  if (Store().empty())
    return;
  AppendStats(GetStatsPath(), StatsTimestamp());
}

template <>
void Meta::Register<RoomStatistic>(Meta::Data& record)
{
  Meta::Registrar<RoomStatistic> r(record, "RoomStatistic");
  r.ValueHandler();
  r.Category("Rooms");
  r.Description("One room's play-test record.");
  r.Constructor<>();
  r.Comment("Appends a player's damage (one value per player, in player order).");
  r.AddMethod("AddDamageStat", &RoomStatistic::AddDamageStat).SetExpose();
  r.Comment("Appends a player's kills (kept, not written).");
  r.AddMethod("AddKillsStat", &RoomStatistic::AddKillsStat).SetExpose();
  r.AddMember("m_RoomName", &RoomStatistic::m_RoomName).SetExpose();
  r.AddMember("m_RoomDifficulty", &RoomStatistic::m_RoomDifficulty).SetExpose();
  r.Comment("Seconds spent in the room.");
  r.AddMember("m_TotalTime", &RoomStatistic::m_TotalTime).SetExpose();
  r.AddMember("m_PlayerCount", &RoomStatistic::m_PlayerCount).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<GameStatistics>(Meta::Data& record)
{
  Meta::Registrar<GameStatistics> r(record, "GameStatistics");
  r.ValueHandler();
  r.Category("Rooms");
  r.Description("The run's play-test records, written to \"Playtest.csv\".");
  r.Comment("Appends a copy of a room's record to the store.");
  r.AddStaticMethod("AddData", &GameStatistics::AddData).SetExpose();
  r.Comment("Appends the store as one block to \"Playtest.csv\" (nothing when empty).");
  r.AddStaticMethod("SerializeStats", &GameStatistics::SerializeStats).SetExpose();
  r.Comment("Empties the store.");
  r.AddStaticMethod("ClearStats", &GameStatistics::ClearStats).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
