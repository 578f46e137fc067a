#pragma once
#include <string>
#include <vector>

namespace Meta
{
class Data;
}

// One room's play-test record: its name, difficulty, the time spent in it
// and the damage (and kills) of each player, in player order.
class RoomStatistic
{
public:
  RoomStatistic() = default;
  RoomStatistic(const RoomStatistic&) = default;
  RoomStatistic& operator=(const RoomStatistic&) = default;
  virtual ~RoomStatistic() = default;
  virtual const Meta::Data* GetType() const;

  void AddDamageStat(float damage) { m_Damage.push_back(damage); }
  void AddKillsStat(int kills) { m_Kills.push_back(kills); }

  std::string m_RoomName;
  float m_TotalTime = 0.0f;
  int m_PlayerCount = 0;
  float m_RoomDifficulty = 0.0f;
  std::vector<float> m_Damage;
  std::vector<int> m_Kills;
};

// The play-test statistics of the run: a process-wide store of room records
// that the scripts fill and write as one block of comma-separated text,
// appended to "Playtest.csv" in the application-data folder.
class GameStatistics
{
public:
  GameStatistics() = default;
  virtual ~GameStatistics() = default;
  virtual const Meta::Data* GetType() const;

  // Appends a copy of the record to the store.
  static void AddData(const RoomStatistic& record);
  // Appends the store as one block to "Playtest.csv"; nothing (and no file)
  // when the store is empty.  The store is kept.
  static void SerializeStats();
  static void ClearStats();

  static const std::vector<RoomStatistic>& GetStats();
  // The file SerializeStats appends to.
  static std::string GetStatsPath();
  // The block of the records under the time stamp (already in its "_" form).
  static std::string FormatBlock(const std::vector<RoomStatistic>& records,
                                 const std::string& stamp);
  // Appends the store's block under the stamp to the file; false (with an
  // error naming the file and why) when it cannot be written: a write cut
  // short (a full disk, the file-size limit) leaves the file as it was, or,
  // when another program's writes followed it, leaves its torn piece and
  // says so; and a named pipe, a device, a socket or a folder in its place
  // is named with its kind and left untouched (Util::AppendToFile).  When
  // another program keeps the file's lock, the first block waits for it
  // and one WARNING says so; the next blocks do not wait while it keeps it.
  // An empty store writes nothing and succeeds.
  static bool AppendStats(const std::string& path, const std::string& stamp);
  // Util::GetTimestamp with every "-" made "_".
  static std::string StatsTimestamp();
};
