// The run's choice of the next room (near the target difficulty, not among
// the recent rooms, the boss room after the set count) and of its biomes.
#include "RoomsTestSupport.h"

#include "core/Random.h"

#include <set>

namespace RoomsTest
{
namespace
{
class NextRoom : public RoomFolderTest
{
protected:
  // A catalogue of fresh rooms "R0", "R1", ... with these difficulties (in
  // this order), then the boss rooms "B0", "B1", ...
  void MakeRooms(const std::vector<float>& difficulties, const std::vector<float>& bosses = {})
  {
    for (std::size_t i = 0; i < difficulties.size(); ++i)
      Add("R" + std::to_string(i), difficulties[i], false);
    for (std::size_t i = 0; i < bosses.size(); ++i)
      Add("B" + std::to_string(i), bosses[i], true);
  }
  void Add(const std::string& name, float difficulty, bool boss)
  {
    ASSERT_TRUE(Rooms().NewRoom(name));
    Rooms().GetRoom(name)->m_Difficulty = difficulty;
    Rooms().GetRoom(name)->m_BossRoom = boss;
  }
  std::string Current() const
  {
    const Room* room = RoomManager::Get().GetCurrentRoom();
    return room ? room->GetName() : "(none)";
  }
  // The rooms that many picks (each with a fresh recent list) made current.
  std::set<std::string> Picked(int draws = 64)
  {
    std::set<std::string> picked;
    for (int i = 0; i < draws; ++i)
    {
      Rooms().ClearOldRooms();
      Rooms().PickRoom();
      picked.insert(Current());
    }
    return picked;
  }
  std::vector<std::string> Recent()
  {
    std::vector<std::string> names;
    for (const Room* room : Rooms().GetRecentRooms())
      names.push_back(room->GetName());
    return names;
  }
};
}

TEST_F(NextRoom, CandidatesAreTheRoomsThatOpenOrJoinTheNearestBandInCatalogueOrder)
{
  struct Case
  {
    std::vector<float> difficulties;
    std::set<std::string> candidates;
  };
  // Target 5 throughout.
  const Case cases[] = {
    {{2.0f, 3.0f, 3.6f, 2.5f}, {"R2"}}, // distances 3, 2, 1.4, 2.5
    {{4.0f, 4.5f}, {"R0", "R1"}},       // 1 then 0.5 joins without lowering best
    {{4.5f, 4.0f}, {"R0"}},             // 0.5 then 1 lies above best
    {{2.0f, 3.5f}, {"R1"}},             // 3 then exactly 1.5 apart opens a new list
    {{6.0f, 4.0f}, {"R0", "R1"}},       // the same distance both ways
  };
  Util::RandomGenerator().seed(5);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::PrintToString(c.difficulties));
    RoomManager::Destroy();
    std::filesystem::remove_all(Data() + "Rooms");
    MakeRooms(c.difficulties, {5.0f});
    Rooms().m_Difficulty = 5.0f;
    EXPECT_EQ(Picked(), c.candidates);
  }
}

TEST_F(NextRoom, AFourthPickAvoidsTheThreeBeforeItAndTheListKeepsTheLastThree)
{
  MakeRooms({5, 5, 5, 5});
  Rooms().m_Difficulty = 5.0f;
  for (int run = 0; run < 20; ++run)
  {
    Rooms().ClearOldRooms();
    Rooms().PickRoom();
    Rooms().PickRoom();
    Rooms().PickRoom();
    const std::vector<std::string> firstThree = Recent();
    ASSERT_EQ(std::set<std::string>(firstThree.begin(), firstThree.end()).size(), 3u);
    Rooms().PickRoom();
    const std::string fourth = Current();
    EXPECT_EQ(std::count(firstThree.begin(), firstThree.end(), fourth), 0);
    EXPECT_EQ(Recent(), (std::vector<std::string>{firstThree[1], firstThree[2], fourth}));
  }
}

TEST_F(NextRoom, APickAfterAFullAddedListTrimsItToThree)
{
  MakeRooms({1, 2, 3, 4, 5});
  for (const char* name : {"R0", "R1", "R2", "R3"})
    Rooms().AddToOldRoomList(name);
  Rooms().m_Difficulty = 5.0f;
  Rooms().PickRoom();
  EXPECT_EQ(Current(), "R4");
  EXPECT_EQ(Recent(), (std::vector<std::string>{"R2", "R3", "R4"}));
}

TEST_F(NextRoom, TheBossRoomComesWhenTheCountReachesTheSettingAndLeavesTheRecentList)
{
  MakeRooms({1, 2}, {9, 3});
  Rooms().m_Difficulty = 2.0f;
  Rooms().AddToOldRoomList("R0");
  Rooms().SetRoomsUntilBoss(6);
  for (int i = 0; i < 6; ++i)
    Rooms().IncrementRoomCount();
  Rooms().PickRoom();
  EXPECT_EQ(Current(), "B1");
  EXPECT_EQ(Recent(), (std::vector<std::string>{"R0"}));

  Rooms().IncrementRoomCount();
  Rooms().PickRoom();
  EXPECT_EQ(Current(), "R1");
  EXPECT_EQ(Recent(), (std::vector<std::string>{"R0", "R1"}));
}

TEST_F(NextRoom, AnEmptyCandidateListIsNeverDrawnFrom)
{
  // Every room recent: the recent rooms are ignored once, with a warning.
  MakeRooms({1, 5});
  Rooms().AddToOldRoomList("R0");
  Rooms().AddToOldRoomList("R1");
  Rooms().m_Difficulty = 5.0f;
  std::string log = CaptureLog([&] { Rooms().PickRoom(); });
  EXPECT_EQ(Current(), "R1");
  EXPECT_NE(log.find("every room is among the recent rooms"), std::string::npos) << log;

  // No boss room: the current room stays.
  Rooms().SetRoomsUntilBoss(0);
  log = CaptureLog([&] { Rooms().PickRoom(); });
  EXPECT_EQ(Current(), "R1");
  EXPECT_NE(log.find("no boss room"), std::string::npos) << log;

  // No biome begins with the main biome: the current biome stays.
  Rooms().SetCurrentBiomeName("Cave");
  Rooms().SetBiome("Lava");
  log = CaptureLog([&] { Rooms().PickRandomBiome(); });
  EXPECT_EQ(Rooms().GetCurrentBiomeName(), "Cave");
  EXPECT_NE(log.find("no biome's name begins with \"Lava\""), std::string::npos) << log;
}

TEST_F(NextRoom, ARandomRoomIsNeverTheCurrentOneAndASingleRoomStays)
{
  MakeRooms({1});
  Rooms().PickRandomRoom();
  EXPECT_EQ(Current(), "(none)");
  Add("R1", 1, true);
  Rooms().SetCurrentRoom("R0");
  for (int i = 0; i < 10; ++i)
  {
    const std::string before = Current();
    Rooms().PickRandomRoom();
    EXPECT_NE(Current(), before);
  }
}

TEST_F(NextRoom, BiomesAreDrawnWithinTheMainBiomeAndAForcedMainBiomeHoldsForOneDraw)
{
  Rooms().LoadBiomes(Data() + "Biomes.txt"); // Cave, CaveDeep, Ice
  struct Case
  {
    const char* mainBiome;
    std::set<std::string> drawn;
  };
  for (const Case& c : {Case{"Cave", {"Cave", "CaveDeep"}}, Case{"Ice", {"Ice"}}})
  {
    std::set<std::string> drawn;
    for (int i = 0; i < 64; ++i)
    {
      Rooms().SetBiome(c.mainBiome);
      Rooms().PickRandomMainBiome();
      Rooms().PickRandomBiome();
      drawn.insert(Rooms().GetCurrentBiomeName());
    }
    EXPECT_EQ(drawn, c.drawn) << c.mainBiome;
  }

  Rooms().SetBiome("Lava");
  Rooms().PickRandomMainBiome();
  EXPECT_EQ(Rooms().GetMainBiome(), "Lava");
  std::set<std::string> mains;
  for (int i = 0; i < 64; ++i)
  {
    Rooms().PickRandomMainBiome();
    mains.insert(Rooms().GetMainBiome());
  }
  EXPECT_EQ(mains, (std::set<std::string>{"Cave", "Ice", "Lava"}));
}
}
