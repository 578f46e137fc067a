// The Lua header target over its stored corpus, again and again: every run
// stands for a program run of its own, so reading the same headers once more
// must leave nothing new behind (a long fuzzing run, like a long editor
// session, would otherwise grow without end).
#include "fuzz/FuzzTarget.h"

#include "engine/Settings.h"
#include "reflection/Data.h"
#include "reflection/TypeOf.h"
#include "script/LuaComponent.h"
#include "script/LuaSystem.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The entries of the table at the index and of the tables it holds (the
// class tables and namespaces kept in the registry and the globals).
std::size_t EntriesTwoDeep(lua_State* L, int index)
{
  std::size_t count = 0;
  const int table = lua_gettop(L) + 1;
  lua_pushvalue(L, index);
  lua_pushnil(L);
  while (lua_next(L, table) != 0)
  {
    ++count;
    if (lua_istable(L, -1))
    {
      lua_pushnil(L);
      while (lua_next(L, -2) != 0)
      {
        ++count;
        lua_pop(L, 1);
      }
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return count;
}

// What reading headers could leave behind, counted.
struct Counts
{
  std::size_t properties = 0;
  std::size_t methods = 0;
  unsigned settings = 0;
  std::size_t registry = 0;
  std::size_t globals = 0;

  static Counts Take()
  {
    lua_State* L = LuaSystem::Get().GetState();
    lua_gc(L, LUA_GCCOLLECT, 0);
    Counts counts;
    const Meta::Data& record = Meta::TypeOf<LuaComponent>();
    counts.properties = record.GetProperties().size();
    counts.methods = record.GetMethods().size();
    counts.settings = Settings::Get().GetCount();
    counts.registry = EntriesTwoDeep(L, LUA_REGISTRYINDEX);
    counts.globals = EntriesTwoDeep(L, LUA_GLOBALSINDEX);
    return counts;
  }
};

void ExpectSame(const Counts& before, const Counts& after, const char* when)
{
  EXPECT_EQ(after.properties, before.properties) << when;
  EXPECT_EQ(after.methods, before.methods) << when;
  EXPECT_EQ(after.settings, before.settings) << when;
  EXPECT_EQ(after.registry, before.registry) << when;
  EXPECT_EQ(after.globals, before.globals) << when;
}

std::vector<std::string> CorpusInputs()
{
  std::vector<fs::path> paths;
  const fs::path folder = fs::path(EMBERHOLLOW_TEST_DIR) / "corpus" / "lua_header";
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().filename().string().rfind('.', 0) != 0)
      paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> inputs;
  for (const fs::path& path : paths)
    inputs.push_back(Fuzz::ReadBytes(path.string()));
  return inputs;
}
}

TEST(LuaHeaderTarget, ReadingTheCorpusAgainLeavesTheCountsOfWhatItKeepsUnchanged)
{
  Fuzz::Setup();
  const auto target = std::find_if(Fuzz::Targets().begin(), Fuzz::Targets().end(),
                                   [](const Fuzz::Target& t) { return t.name == "lua_header"; });
  ASSERT_NE(target, Fuzz::Targets().end());
  const std::vector<std::string> inputs = CorpusInputs();
  ASSERT_FALSE(inputs.empty());
  auto readAll = [&] {
    for (const std::string& input : inputs)
      target->run(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  };

  // The first reading may make what every later one shares (handlers, class
  // tables); after it nothing may be added.
  readAll();
  const Counts first = Counts::Take();
  readAll();
  ExpectSame(first, Counts::Take(), "second reading");

  // The largest header of the corpus, read many times over.
  const std::string& largest =
    *std::max_element(inputs.begin(), inputs.end(), [](const std::string& a, const std::string& b) {
      return a.size() < b.size();
    });
  for (int reading = 0; reading < 2000; ++reading)
    target->run(reinterpret_cast<const std::uint8_t*>(largest.data()), largest.size());
  ExpectSame(first, Counts::Take(), "the largest header read 2000 times");
}
