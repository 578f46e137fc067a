// Every script-visible entry of every registered class, read from the type
// records: a script reaches it under its name, the autocompletion file lists
// it, and the HTML reference shows it.  Classes added later are covered
// without touching this test.
#include "SurfaceTestSupport.h"

#include "luabridge/Keys.h"
#include "reflection/Data.h"
#include "reflection/DocumentationGenerator.h"
#include "reflection/Member.h"
#include "reflection/Method.h"
#include "reflection/Property.h"
#include "script/LuaSystem.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// One row for the probe and for the HTML check. A hand-made row may leave the record null, because
// PushEntries never reads it; only the HTML test looks the record up.
struct Entry
{
  const Meta::Data* record;
  std::string className;
  std::string name;     // the name scripts use
  std::string htmlName; // the name the reference shows
  const char* kind;
  // True only for a property whose own name is "Lua_NewProperty"; the probe script receives it as
  // a boolean next to the name.
  bool fallback = false;
};

// Every exposed entry of every named class record, in name order.
std::vector<Entry> ScriptVisibleEntries()
{
  // The map sorts the records by name, so holes come out in a stable order. A registry key that
  // differs from its record's own name is skipped, which keeps a record from being listed under a
  // name it doesn't carry.
  std::map<std::string, const Meta::Data*> records;
  for (const auto& [name, record] : Meta::Data::GetRegistry())
    if (!name.empty() && record && !record->IsBuiltin() && record->GetName() == name)
      records.emplace(name, record);

  std::vector<Entry> entries;
  for (const auto& [className, record] : records)
  {
    for (const auto& [key, member] : record->GetMembers())
      if (member && member->IsExposed())
        entries.push_back({record, className, member->GetName(), member->GetName(), "member"});
    for (const auto& [key, property] : record->GetProperties())
      if (property && property->IsExposed())
        entries.push_back({record, className, property->GetName(), property->GetName(), "property",
                           property->GetName() == "Lua_NewProperty"});
    // Methods are the entries whose two names can differ: scripts use the Lua name while the
    // reference prints the C++ side's name.
    for (const auto& [key, method] : record->GetMethods())
      if (method && method->IsExposed())
        entries.push_back({record, className, method->GetLuaName(), method->GetName(), "method"});
    for (const auto& [key, group] : record->GetOverloads())
      for (const auto& candidate : group)
        if (candidate && candidate->IsExposed())
        {
          entries.push_back(
            {record, className, candidate->GetLuaName(), candidate->GetName(), "overload"});
          // One row stands for the whole overload group, taken from its first exposed candidate. A
          // group with no exposed candidate adds nothing.
          break;
        }
  }
  return entries;
}

// Leaves exactly one new value on the stack, an array of {class, name, kind, fallback} tables.
// RunProbe relies on that when it counts its call arguments.
void PushEntries(lua_State* L, const std::vector<Entry>& entries)
{
  lua_createtable(L, static_cast<int>(entries.size()), 0);
  int index = 1;
  for (const Entry& entry : entries)
  {
    lua_createtable(L, 0, 4);
    lua_pushstring(L, entry.className.c_str());
    lua_setfield(L, -2, "class");
    lua_pushstring(L, entry.name.c_str());
    lua_setfield(L, -2, "name");
    lua_pushstring(L, entry.kind);
    lua_setfield(L, -2, "kind");
    lua_pushboolean(L, entry.fallback);
    lua_setfield(L, -2, "fallback");
    // Pops the finished row into the array beneath it. The index starts at 1 because Lua's length
    // operator and ipairs expect that.
    lua_rawseti(L, -2, index++);
  }
}

// Runs the probe script over the entries; the holes it reports.
std::vector<std::string> RunProbe(const std::vector<Entry>& entries)
{
  const TestSupport::TemporaryFolder folder("eh-surface");
  const std::string autocomplete = folder / "autocomplete.lua";
  LuaSystem::WriteAutocomplete(autocomplete);

  lua_State* L = LuaSystem::Get().GetState();
  // The Lua state is shared with the rest of the program, so every way out of this function sets
  // the stack back to this height.
  const int top = lua_gettop(L);
  std::vector<std::string> holes;
  const std::string probe = std::string(EMBERHOLLOW_TEST_DIR) + "/Probe.lua";
  // On success the chunk's return value stays on the stack and becomes the function called below,
  // so Probe.lua has to return exactly one function.
  if (luaL_dofile(L, probe.c_str()) != 0)
  {
    holes.push_back(std::string("probe script: ") + lua_tostring(L, -1));
    lua_settop(L, top);
    return holes;
  }
  PushEntries(L, entries);
  // The value this file returns stays on the stack as the second argument, after the entries, so
  // it must return exactly one value.
  if (luaL_dofile(L, autocomplete.c_str()) != 0)
  {
    holes.push_back(std::string("autocompletion file: ") + lua_tostring(L, -1));
    lua_settop(L, top);
    return holes;
  }
  // Light userdata compare by address in Lua, so the script can use these two pointers as table
  // keys equal to the ones the binding library uses.
  lua_pushlightuserdata(L, const_cast<void*>(luabridge::Keys::getterKey()));
  lua_pushlightuserdata(L, const_cast<void*>(luabridge::Keys::fallbackKey()));
  // The four arguments are the entries, the autocompletion result and the two keys. The single
  // result is an array of strings, or the error message when the call fails.
  if (lua_pcall(L, 4, 1, 0) != 0)
    holes.push_back(std::string("probe: ") + lua_tostring(L, -1));
  else
    for (int i = 1; i <= static_cast<int>(lua_objlen(L, -1)); ++i)
    {
      lua_rawgeti(L, -1, i);
      // The text is copied into the vector before the pop, as Lua only keeps the string's memory
      // valid while the value is referenced.
      holes.push_back(lua_tostring(L, -1));
      lua_pop(L, 1);
    }
  lua_settop(L, top);
  std::filesystem::remove(autocomplete);
  return holes;
}

std::string Joined(const std::vector<std::string>& lines)
{
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}
}

TEST(ScriptSurface, EveryScriptVisibleEntryIsReachableAndInTheAutocompletionFile)
{
  const std::vector<Entry> entries = ScriptVisibleEntries();
  // Without this check an empty registry would yield no holes and the test would pass without
  // probing anything.
  ASSERT_FALSE(entries.empty());
  const std::vector<std::string> holes = RunProbe(entries);
  EXPECT_TRUE(holes.empty()) << Joined(holes);
}

// Guards the test above: a probe that reported nothing would let it pass whatever the bindings
// hold. Both rows fail both checks, so 2 x 2 = 4 holes are expected, with reachability before
// autocompletion for each row.
TEST(ScriptSurface, TheProbeFindsAHole)
{
  // An entry that no class binds, and one of a class that is not bound.
  const std::vector<Entry> entries = {
    {nullptr, "Space", "NoSuchMethod", "NoSuchMethod", "method"},
    {nullptr, "NoSuchClass", "Anything", "Anything", "member"},
  };
  const std::vector<std::string> holes = RunProbe(entries);
  ASSERT_EQ(holes.size(), 4u) << Joined(holes);
  EXPECT_EQ(holes[0], "Space.NoSuchMethod (method): not reachable under its name");
  EXPECT_EQ(holes[1], "Space.NoSuchMethod (method): missing from the autocompletion file");
  EXPECT_EQ(holes[2], "NoSuchClass.Anything (member): the class is not bound under its name");
  EXPECT_EQ(holes[3],
            "NoSuchClass.Anything (member): the class has no block in the autocompletion file");
}

TEST(ScriptSurface, TheHtmlReferenceShowsEveryScriptVisibleEntry)
{
  Meta::DocumentationGenerator::Roots roots;
  roots.component = Meta::Data::Find("Component");
  roots.event = Meta::Data::Find("Event");
  roots.system = Meta::Data::Find("System");
  roots.luaComponent = Meta::Data::Find("LuaComponent");
  roots.gameObject = Meta::Data::Find("GameObject");
  const Meta::DocumentationGenerator generator(Meta::Data::GetRegistry(), roots, {});

  // Sections are kept per record, so a type with many entries has its text generated once.
  std::map<const Meta::Data*, std::string> sections;
  std::vector<std::string> missing;
  for (const Entry& entry : ScriptVisibleEntries())
  {
    // The object's page keeps to its own "Space"; the component accessors
    // that component types add to it are listed on their own pages.
    if (entry.record == roots.gameObject && std::string(entry.kind) == "property" &&
        entry.name != "Space")
      continue;
    auto found = sections.find(entry.record);
    if (found == sections.end())
      found = sections.emplace(entry.record, generator.WriteTypeSections(*entry.record)).first;
    // The closing tag makes the match exact at its end: "Get" is not found in " <b>GetName</b>".
    if (found->second.find(" <b>" + entry.htmlName + "</b>") == std::string::npos)
      missing.push_back(entry.className + "." + entry.htmlName);
  }
  EXPECT_TRUE(missing.empty()) << Joined(missing);
}
