// What a script handler reads from the engine's events and classes: the
// input events' fields, the controller index of a lost controller, the watch
// tables of the events bound without a script base, the data folder and the
// entries of the autocompletion file.
#include "SurfaceTestSupport.h"

#include "core/Files.h"
#include "engine/EventManager.h"
#include "engine/GameStateManager.h"
#include "engine/Manager.h"
#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "graphics/GraphicsUpdate.h"
#include "input/BoundInput.h"
#include "input/GamePadDisconnect.h"
#include "reflection/ClassInfo.h"
#include "reflection/Data.h"
#include "reflection/LuaProperty.h"
#include "script/LuaSystem.h"
#include "script/ScriptEvent.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Calls the handler `function(e) return <expression> end` with the event, as
// the engine calls a script's handler, and gives the result as text (or the
// error).
std::string HandlerReads(Event& event, const std::string& expression)
{
  lua_State* L = LuaSystem::Get().GetState();
  const int top = lua_gettop(L);
  // The chunk gets the result table as its "..." and returns the handler, which keeps that table
  // as an upvalue. The handler's value leaves through result.text, since the call below hands none
  // back.
  const std::string code = "local result = ...\n"
                           "return function(e) result.text = tostring(" +
                           expression + ") end";
  lua_newtable(L);
  const int result = lua_gettop(L);
  if (luaL_loadstring(L, code.c_str()) != 0)
    return std::string("error: ") + lua_tostring(L, -1);
  // lua_call pops its argument, so it gets a copy and the table stays at index `result` to be read
  // after the handler has run.
  lua_pushvalue(L, result);
  lua_call(L, 1, 1);
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  // The class key comes from the event's own type record, so this one helper serves events of
  // different classes although it takes a plain Event.
  const void* key = event.GetType()->GetClassInfo()->GetLuaClassKey();
  ::testing::internal::CaptureStdout();
  LuaSystem::Get().CallFunctionWithObject(ref, &event, key);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
  lua_getfield(L, result, "text");
  // tostring turns even nil into the text "nil", so a missing text means that the handler stopped
  // before its assignment; what was printed meanwhile is then given as the error.
  const std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "error: " + printed;
  lua_settop(L, top);
  return text;
}

// Evaluates a Lua expression in the engine's state and gives its value as text, or "error: " and
// the message, so that a failure shows up in the comparison of the calling test.
std::string Eval(const std::string& expression)
{
  lua_State* L = LuaSystem::Get().GetState();
  const int top = lua_gettop(L);
  const std::string code = "return tostring(" + expression + ")";
  std::string text;
  // Loading and running both leave their message on top of the stack when they fail, so one branch
  // reads either.
  if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
    text = std::string("error: ") + lua_tostring(L, -1);
  else
    text = lua_tostring(L, -1);
  lua_settop(L, top);
  return text;
}
}

TEST(ScriptSurface, InputHandlersReadTheBoundInputFields)
{
  BoundInput raw(BoundInput::kKeyboardPlayer, Math::Vector2D(0, 0), Math::Vector2D(0, 0), 87);
  // These fractions are exact in binary, so their text can be compared without rounding.
  BoundInput pad(2, Math::Vector2D(0.5f, 1.0f), Math::Vector2D(-1.0f, 0.25f));
  // In the case that writes PlayerIndex, pcall swallows an error of the assignment; what counts is
  // that the index still reads 2 afterwards, whether the write raised or was ignored.
  const struct
  {
    BoundInput* event;
    const char* expression;
    const char* expected;
  } cases[] = {
    {&raw, "e.Raw", "87"},
    {&raw, "e.PlayerIndex", "4"},
    {&raw, "e.Move.x + e.Move.y + e.Aim.x + e.Aim.y", "0"},
    {&pad, "e.PlayerIndex", "2"},
    {&pad, "e.Move.x .. ' ' .. e.Move.y", "0.5 1"},
    {&pad, "e.Aim.x .. ' ' .. e.Aim.y", "-1 0.25"},
    // The player index is a read-only property; the old method is gone.
    {&pad, "(function() pcall(function() e.PlayerIndex = 1 end) return e.PlayerIndex end)()", "2"},
    {&pad, "e.GetPlayerIndex", "nil"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HandlerReads(*c.event, c.expression), c.expected) << c.expression;
}

TEST(ScriptSurface, ADisconnectHandlerReadsTheControllerIndex)
{
  GamePadDisconnect lost(3);
  EXPECT_EQ(HandlerReads(lost, "e.ControllerIndex"), "3");
}

TEST(ScriptSurface, EventsBoundWithoutAScriptBaseListTheirMembersInTheirWatchTable)
{
  GraphicsUpdate tick(0.25f);
  GamePadDisconnect lost(1);
  // The watch table is read inside the handler, while the event is being handed to it, and must
  // agree with the field read directly in the next check.
  EXPECT_EQ(HandlerReads(tick, "e:__towatch().Dt"), "0.25");
  EXPECT_EQ(HandlerReads(tick, "e.Dt"), "0.25");
  EXPECT_EQ(HandlerReads(lost, "e:__towatch().ControllerIndex"), "1");
  // Their reflection records keep Event as their base.
  EXPECT_TRUE(tick.GetType()->IsDerivedFrom(Meta::Data::Find("Event")));
  EXPECT_TRUE(lost.GetType()->IsDerivedFrom(Meta::Data::Find("Event")));
}

TEST(ScriptSurface, FileGivesTheDataFolderAndPerformanceDataItsDump)
{
  EXPECT_EQ(Eval("File.GetDataDirectory()"), Util::File::GetDataDirectory());
  // Component scripts may declare variables of the type word "File".
  EXPECT_TRUE(LuaProperty::Find("File"));
  EXPECT_EQ(Eval("type(PerformanceData.PerformanceDataDump)"), "function");
  EXPECT_EQ(Eval("type(Manager.BroadcastEvent)"), "function");
  // The three indices -3, -2 and -1 are joined without separators, so one comparison covers their
  // values and their order.
  EXPECT_EQ(Eval("GameStateManager.Invalid .. GameStateManager.Quit .. GameStateManager.Restart"),
            "-3-2-1");
  // The three special indices are read-only; the next index is not.
  EXPECT_EQ(Eval("(function() pcall(function() GameStateManager.Quit = 5 end) "
                 "return GameStateManager.Quit end)()"),
            "-2");
  // Next belongs to the running engine, not to this test: the assignment below leaves it at -2
  // (Quit), so the former value is kept here and put back at the end.
  const int next = GameStateManager::GetNext();
  EXPECT_EQ(Eval("(function() GameStateManager.Next = GameStateManager.Quit "
                 "return GameStateManager.Next end)()"),
            "-2");
  GameStateManager::SetNext(next);
}

TEST(ScriptSurface, TheAutocompletionFileListsTheEntriesOfTheScriptInterface)
{
  const TestSupport::TemporaryFolder folder("eh-surface-named");
  const std::string path = folder / "autocomplete.lua";
  LuaSystem::WriteAutocomplete(path);
  lua_State* L = LuaSystem::Get().GetState();
  const int top = lua_gettop(L);
  // The file is run as a Lua chunk and the value it returns stays on top of the stack, where
  // lua_setglobal takes it. It has to be a global because each Eval below compiles a chunk of its
  // own, which sees no locals from here.
  ASSERT_EQ(luaL_dofile(L, path.c_str()), 0) << lua_tostring(L, -1);
  lua_setglobal(L, "surfaceAutocomplete");
  lua_settop(L, top);
  const struct
  {
    const char* type;
    const char* name;
    const char* kind;
  } entries[] = {
    {"BoundInput", "PlayerIndex", "value"},
    {"BoundInput", "Move", "value"},
    {"BoundInput", "Aim", "value"},
    {"BoundInput", "Raw", "value"},
    {"GamePadDisconnect", "ControllerIndex", "value"},
    {"GraphicsUpdate", "Dt", "value"},
    {"File", "GetDataDirectory", "method"},
    {"PerformanceData", "PerformanceDataDump", "method"},
    {"Manager", "BroadcastEvent", "method"},
    {"Space", "BroadcastEvent", "method"},
    {"Space", "BroadcastEventToObject", "method"},
    {"GameStateManager", "Invalid", "value"},
    {"GameStateManager", "Quit", "value"},
    {"GameStateManager", "Restart", "value"},
    {"GameStateManager", "Next", "value"},
    {"GameState", "ScriptName", "value"},
    {"GameState", "GetScript", "method"},
    {"GameState", "Lua_NewProperty", "value"},
  };
  // The "or {}" lets a missing entry read as "nil" instead of raising an error; a missing type
  // still raises one, which Eval gives as text. Either way the comparison fails with the entry's
  // name.
  for (const auto& entry : entries)
    EXPECT_EQ(Eval(std::string("(surfaceAutocomplete['") + entry.type + "'].childs['" + entry.name +
                   "'] or {}).type"),
              entry.kind)
      << entry.type << "." << entry.name;
  EXPECT_EQ(Eval("surfaceAutocomplete.BoundInput.childs.GetPlayerIndex"), "nil");
  std::filesystem::remove(path);
}

namespace
{
// Records the names and values ("n") of the script events it receives.
struct SendLog
{
  std::vector<std::string> texts;
  std::string where;
  void On(Event* event)
  {
    // The cast gives null for an event of another class; the log then records "?" instead of a
    // value, so such an event still shows up in the comparison.
    auto* scriptEvent = dynamic_cast<ScriptEvent*>(event);
    std::string value = "?";
    if (scriptEvent)
    {
      lua_State* L = LuaSystem::Get().GetState();
      // A result of 1 means that one value lies on the stack. It is copied into the string before
      // the pop, because Lua may free its own string once nothing refers to it.
      if (scriptEvent->GetProperty(L, "n") == 1)
      {
        value = lua_tostring(L, -1);
        lua_pop(L, 1);
      }
    }
    texts.push_back(where + " " + value);
  }
};
}

TEST(ScriptSurface, ScriptsSendScriptEventsThroughTheManagerAndTheSpaces)
{
  Engine::Space* level = Engine::SpaceManager::Get().GetSpace(0);
  SendLog engine{{}, "engine"};
  SendLog space{{}, "level"};
  // The event managers are given the addresses of these two local logs, so both must be
  // disconnected before the test returns.
  Engine::Manager::Get().GetEventManager().Connect(&engine, &SendLog::On, "SurfacePing");
  level->GetEventManager().Connect(&space, &SendLog::On, "SurfacePing");
  // The level's log listens under both names, so it hears sends with and without a name. Each case
  // expects a single text from it, and an event delivered twice would show as a second one.
  level->GetEventManager().Connect(&space, &SendLog::On, "");

  // A send through the manager reaches the engine's log and the level's, while a send through the
  // space stays in the level: the second case expects "level 1" there and nothing in the engine's
  // log.
  const struct
  {
    const char* send;
    std::vector<std::string> engine;
    std::vector<std::string> level;
  } cases[] = {
    {"Manager.BroadcastEvent('SurfacePing', e)", {"engine 1"}, {"level 1"}},
    {"Space.Level:BroadcastEvent('SurfacePing', e)", {}, {"level 1"}},
    // Without a name, under the event's own name (empty for script events).
    {"Space.Level:BroadcastEvent(e)", {}, {"level 1"}},
  };
  for (const auto& c : cases)
  {
    // The logs only grow, so they are emptied before each case; otherwise the texts of the case
    // before would be compared again.
    engine.texts.clear();
    space.texts.clear();
    // Each case sends a new event with n = 1, which the logs record as "engine 1" or "level 1".
    // The closing 'sent' tells a send that went through from one that raised an error, which Eval
    // would return instead.
    EXPECT_EQ(Eval(std::string("(function() local e = ScriptEvent() e.n = 1 ") + c.send +
                   " return 'sent' end)()"),
              "sent")
      << c.send;
    EXPECT_EQ(engine.texts, c.engine) << c.send;
    EXPECT_EQ(space.texts, c.level) << c.send;
  }
  // nil is no script event: no candidate takes it.
  EXPECT_NE(Eval("Space.Level:BroadcastEvent('SurfacePing', nil)").find("error"),
            std::string::npos);

  Engine::Manager::Get().GetEventManager().DisconnectAll(&engine);
  level->GetEventManager().DisconnectAll(&space);
}
