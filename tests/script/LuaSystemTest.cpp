// The Lua system's state, global functions, call operations and script
// files with their environments and reloads.
#include "ScriptTestSupport.h"

#include "luabridge/LuaRef.h"
#include "script/LuaScript.h"
#include "script/LuaScriptFile.h"
#include "support/EngineHelpers.h"
#include "support/UnreadablePath.h"

#include "core/GameLog.h"
#include "core/ReportDialog.h"
#include "engine/FileWatcher.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

using namespace ScriptTest;

// Checks the one shared Lua system through the text it prints and logs, the references it hands
// out and the height of its stack. Chunks go in through RunLua, which returns the error text or an
// empty string, and EvalLua, which returns a value as text; Capture and CaptureLog collect what is
// written meanwhile. The tests work on the same Lua state, so a global, reference or error count
// left by one is still there for the next, hence the unref calls and the sums of repeated errors
// before a measurement. Script files are reloaded directly or through the file watcher.
TEST(LuaGlobals, PrintWritesEachArgumentLikeTheDebugPrinterThenALineEnd)
{
  EXPECT_EQ(Capture([] { RunLua("print('a', 1, nil)"); }), "a1.000000nil\n");
  EXPECT_EQ(Capture([] { RunLua("print()"); }), "\n");
  EXPECT_EQ(Capture([] { RunLua("print('x', 'y')"); }), "xy\n");
  EXPECT_EQ(Capture([] { RunLua("info('quiet', 1) log('quiet')"); }), "");
  EXPECT_EQ(EvalLua("select('#', info(1))"), "0");
}

// Counting results with select('#', ...) tells "returned nothing" from "returned nil": Value(nil)
// yields one nil, while Value(print) yields no value at all, so the count is 0.
TEST(LuaGlobals, ValueReturnsPlainValuesAndNothingForFunctions)
{
  struct Case
  {
    const char* expression;
    const char* result;
  };
  // A table is copied by calling the function in its own __copy field, so the result here is that
  // function's 42 and not a table.
  const Case cases[] = {
    {"Value(3)", "3"},
    {"Value('text')", "text"},
    {"Value(true)", "true"},
    {"Value(nil)", "nil"},
    {"select('#', Value(print))", "0"},
    {"select('#', Value(coroutine.create(function() end)))", "0"},
    {"Value({ __copy = function(t) return 42 end })", "42"},
    {"CheckIfPtr(5)", "false"},
    {"CheckIfPtr({})", "false"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EvalLua(c.expression), c.result) << c.expression;
  // Without a __copy field there is nothing to call, and the call itself raises the error.
  EXPECT_NE(RunLua("Value({})").find("attempt to call"), std::string::npos);
}

TEST(LuaGlobals, LibrariesAndFileSystemAreOpenAndTheCollectorStepsPerFrame)
{
  EXPECT_EQ(EvalLua("type(lfs.currentdir)"), "function");
  EXPECT_EQ(EvalLua("type(string.format)"), "function");
  EXPECT_EQ(EvalLua("lanes"), "nil");
  // The collector is stopped; Update advances it one step.
  lua_State* L = State();
  // Makes 20000 small tables and then drops the only reference to them, so there is plenty for the
  // collector to free.
  RunLua("garbage = {} for i = 1, 20000 do garbage[i] = { i } end garbage = nil");
  const int before = lua_gc(L, LUA_GCCOUNT, 0);
  // One step does only a part of a collection cycle, so the memory count, in kilobytes, is
  // compared after 200 frames rather than after one.
  for (int i = 0; i < 200; ++i)
    LuaSystem::Get().Update(0.016f);
  EXPECT_LT(lua_gc(L, LUA_GCCOUNT, 0), before);
}

TEST(LuaCalls, FailingCallsPrintOneErrorAndLeaveTheStackAsItWas)
{
  LuaSystem& system = LuaSystem::Get();
  lua_State* L = State();
  // ThreeValues returns more than a caller that expects nothing would take, so results left behind
  // would show in the stack height.
  ASSERT_EQ(RunLua("function FailHere() error('broken') end "
                   "function ThreeValues(x) return 1, 2, x end "
                   "function YieldHere() coroutine.yield(1) end"),
            "");
  lua_getglobal(L, "FailHere");
  // luaL_ref pops the function and returns its key in the registry; the system's call operations
  // take functions by that number. The reference keeps the function alive until it is released
  // below.
  const int fail = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_getglobal(L, "ThreeValues");
  const int three = luaL_ref(L, LUA_REGISTRYINDEX);

  const int top = lua_gettop(L);
  const std::string once = Capture([&] { EXPECT_FALSE(system.CallFunction(fail)); });
  EXPECT_EQ(CountOf(once, "Lua Error: "), 1) << once;
  EXPECT_NE(once.find("broken"), std::string::npos);

  // Repeats the failure many times: a single slot left behind per call would raise the stack by
  // 10000 entries. The output is captured just to keep it out of the test's own.
  Capture([&] {
    for (int i = 0; i < 10000; ++i)
      system.CallFunction(fail);
  });
  EXPECT_EQ(lua_gettop(L), top);
  // Each call says whether the function returned.
  Capture([&] {
    EXPECT_FALSE(system.CallFunctionWithNumber(fail, 0.5f));
    // The globals table serves as a ready table argument; the pseudo-index lets LuaRef take it
    // without pushing anything first.
    EXPECT_FALSE(
      system.CallFunction(fail, luabridge::LuaRef(L, LUA_GLOBALSINDEX, luabridge::FromStack())));
    EXPECT_FALSE(system.CallFunctionWithObject(fail, nullptr, nullptr));
  });
  // Both pointers are null here, and the call must still reach the function and return true.
  EXPECT_TRUE(system.CallFunctionWithObject(three, nullptr, nullptr));
  for (int i = 0; i < 10000; ++i)
  {
    EXPECT_TRUE(system.CallFunction(three));
    EXPECT_TRUE(system.CallFunctionWithNumber(three, 0.5f));
    EXPECT_TRUE(
      system.CallFunction(three, luabridge::LuaRef(L, LUA_GLOBALSINDEX, luabridge::FromStack())));
  }
  EXPECT_EQ(lua_gettop(L), top);
  luaL_unref(L, LUA_REGISTRYINDEX, fail);
  luaL_unref(L, LUA_REGISTRYINDEX, three);
}

TEST(LuaCalls, ReportErrorPrintsNothingForSuccessAndTheMessageOtherwise)
{
  lua_State* L = State();
  lua_pushstring(L, "some message");
  // The status decides, not the stack: with status 0 nothing is printed although a message lies on
  // top.
  EXPECT_EQ(Capture([&] { LuaSystem::ReportError(L, 0); }), "");
  EXPECT_EQ(Capture([&] { LuaSystem::ReportError(L, LUA_ERRRUN); }), "Lua Error: some message\n");
  // ReportError leaves the message on the stack, so the test removes it.
  lua_pop(L, 1);
  // A yield brings no message of its own, so a fixed text and a traceback are expected. Only the
  // start is compared, because the rest depends on the calls active at that moment.
  const std::string yielded = Capture([&] { LuaSystem::ReportError(L, LUA_YIELD); });
  EXPECT_EQ(yielded.rfind("Lua Error: Function Yielded.\n stack traceback:", 0), 0u) << yielded;
  // An error value that is no string is told by its type.
  lua_newtable(L);
  EXPECT_EQ(Capture([&] { LuaSystem::ReportError(L, LUA_ERRRUN); }),
            "Lua Error: (error object is a table value)\n");
  lua_pop(L, 1);
}

// The folder is a member of the fixture, so it outlives the scripts that a test body declares as
// locals. Write returns the path of the file it wrote, and writing the same name again replaces
// the content, which is how the tests stage a save.
class ScriptFiles : public ::testing::Test
{
protected:
  const TestSupport::TemporaryFolder folder{"eh-script-files"};
};

TEST_F(ScriptFiles, OnePathIsOneCompilationAndSlashesMatter)
{
  LuaSystem& system = LuaSystem::Get();
  const std::string path = folder.Write("Shared.lua", "x = 1");
  const int first = system.LoadScript(path);
  EXPECT_EQ(system.LoadScript(path), first);
  std::string other = path;
  // Turns "dir/Shared.lua" into "dir/./Shared.lua". The system opens the same file either way, but
  // paths are told apart by their text, so the second spelling gets an index of its own.
  other.insert(other.rfind('/'), "/.");
  EXPECT_NE(system.LoadScript(other), first);
  EXPECT_TRUE(system.GetScriptFile(first)->HasChunk());
}

TEST_F(ScriptFiles, TwoScriptsOnOneFileHaveSeparateGlobalsAndShareG)
{
  const std::string path = folder.Write("Counter.lua", R"(
    count = 0
    shared_seen = shared_value
    function Step() count = count + 1 return count end
    function Count() return count end
    function Seen() return shared_seen end
  )");
  // Must be set before either script runs, because the chunk copies shared_value into shared_seen
  // while it runs. The scripts find it although it is not their own, since reads of unknown names
  // fall back to the common globals.
  RunLua("shared_value = 'from G'");
  LuaScript a;
  LuaScript b;
  a.Load(path);
  a.Run();
  // Functions can be registered only after Run: the chunk has to execute before the names in its
  // environment have values.
  for (const char* name : {"Step", "Count", "Seen", "Missing"})
    a.RegisterFunction(name);
  b.Load(path);
  b.Run();
  for (const char* name : {"Step", "Count", "Seen"})
    b.RegisterFunction(name);

  lua_State* L = State();
  // Fetches the function by its registry reference, calls it and copies the result into a
  // std::string before the pop, since Lua may free its own string once it is off the stack.
  auto call = [L](const LuaScript& script, const char* name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, script.GetFunction(name));
    lua_call(L, 0, 1);
    const std::string result = lua_tostring(L, -1);
    lua_pop(L, 1);
    return result;
  };
  call(a, "Step");
  call(a, "Step");
  call(b, "Step");
  // Two steps on one script and one on the other give 2 and 1; a shared environment would give 3
  // for both.
  EXPECT_EQ(call(a, "Count"), "2");
  EXPECT_EQ(call(b, "Count"), "1");
  EXPECT_EQ(call(a, "Seen"), "from G");
  EXPECT_EQ(call(b, "Seen"), "from G");
  // Names the script does not define register as -1; globals are not its own.
  EXPECT_EQ(a.GetFunction("Missing"), LUA_REFNIL);
  // print can be reached from the script through the fallback, but it is not in the script's own
  // environment and so must not be registered.
  a.RegisterFunction("print");
  EXPECT_EQ(a.GetFunction("print"), LUA_REFNIL);
  // Neither script's count may leak into the common globals.
  EXPECT_EQ(EvalLua("count"), "nil");
  // Registering twice keeps one entry.
  const std::size_t entries = a.GetFunctions().size();
  a.RegisterFunction("Step");
  EXPECT_EQ(a.GetFunctions().size(), entries);
}

TEST_F(ScriptFiles, ASyntaxErrorKeepsTheOldFunctionsAndTheNextGoodSaveRerunsThem)
{
  LuaSystem& system = LuaSystem::Get();
  const std::string path = folder.Write("Reloaded.lua", "function Version() return 1 end");
  LuaScript script;
  script.Load(path);
  int reloads = 0;
  // The references held so far lead to the functions of the earlier run, so the callback registers
  // the name again to get the new one.
  script.SetReloadCallback([&] {
    ++reloads;
    script.RegisterFunction("Version");
  });
  script.Run();
  script.RegisterFunction("Version");
  LuaScriptFile* file = system.GetScriptFile(script.GetFileIndex());

  auto version = [&] {
    lua_State* L = State();
    lua_rawgeti(L, LUA_REGISTRYINDEX, script.GetFunction("Version"));
    lua_call(L, 0, 1);
    const int value = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return value;
  };
  EXPECT_EQ(version(), 1);

  // The second "end" closes nothing, so the file fails to compile and no part of it runs.
  folder.Write("Reloaded.lua", "function Version() return 2 end end");
  // Calling Load directly stands for a save noticed by the watcher, which keeps the test free of
  // timing.
  const std::string broken = Capture([&] { EXPECT_FALSE(file->Load()); });
  EXPECT_EQ(CountOf(broken, "Lua Error: "), 1) << broken;
  EXPECT_NE(broken.find("Reloaded.lua:1:"), std::string::npos) << broken;
  EXPECT_EQ(reloads, 0);
  // The failed load must leave the earlier registration usable, so the script still answers 1.
  EXPECT_EQ(version(), 1);

  folder.Write("Reloaded.lua", "function Version() return 3 end");
  EXPECT_EQ(Capture([&] { EXPECT_TRUE(file->Load()); }), "");
  EXPECT_EQ(reloads, 1);
  // Getting 3 also fixes the order: the new chunk has to run before the callback, or the callback
  // would register the old Version again.
  EXPECT_EQ(version(), 3);
}

TEST_F(ScriptFiles, AReloadForgetsAddedValuesAndCopiesAreNotWatched)
{
  LuaSystem& system = LuaSystem::Get();
  const std::string path = folder.Write("Values.lua", "function Get() return 1 end");
  LuaScript script;
  script.Load(path);
  script.Run();
  script.RegisterFunction("Get");
  lua_State* L = State();
  // The stack has to be empty here so that the three values pushed next lie at indices 1 to 3, in
  // the order table, key, value, with nil in the table's place.
  ASSERT_EQ(lua_gettop(L), 0);
  lua_pushnil(L);
  lua_pushstring(L, "key");
  lua_pushinteger(L, 99);
  script.SetProperty("speed", L);
  // SetProperty does not take the values off the stack, so the caller pops all three.
  lua_pop(L, 3);
  EXPECT_TRUE(script.FindProperty("speed"));
  // The result is the number of values pushed: 1 with the value on top for a known name, 0 with
  // nothing to pop for an unknown one.
  EXPECT_EQ(script.GetProperty(L, "speed"), 1);
  EXPECT_EQ(lua_tointeger(L, -1), 99);
  lua_pop(L, 1);
  EXPECT_EQ(script.GetProperty(L, "other"), 0);

  LuaScriptFile* file = system.GetScriptFile(script.GetFileIndex());
  const std::size_t callbacks = file->GetReloadCallbackCount();
  {
    // A copy takes over functions and added values but does not subscribe to the file. Its
    // references are new numbers for the same names, so each script can release its own without
    // touching the other's.
    LuaScript copy(script);
    EXPECT_EQ(file->GetReloadCallbackCount(), callbacks);
    EXPECT_NE(copy.GetFunction("Get"), LUA_REFNIL);
    EXPECT_NE(copy.GetFunction("Get"), script.GetFunction("Get"));
    EXPECT_TRUE(copy.FindProperty("speed"));
  }
  // A reload starts the script afresh, so a value that was added from outside and is not in the
  // file is gone afterwards.
  EXPECT_TRUE(file->Load());
  EXPECT_FALSE(script.FindProperty("speed"));

  // A destroyed script leaves its file's callbacks.
  {
    // Load subscribes the script to its file and the destructor must undo that, or the next reload
    // would call into a destroyed object.
    LuaScript other;
    other.Load(path);
    EXPECT_EQ(file->GetReloadCallbackCount(), callbacks + 1);
  }
  EXPECT_EQ(file->GetReloadCallbackCount(), callbacks);
}

// A script that is there but cannot be read is named with the system's
// reason, as every data file is; a reload that cannot read it keeps the
// chunk read before.  A path through a file fails for every account; mode
// 000 only where the test cannot read it.
TEST_F(ScriptFiles, AScriptThatCannotBeReadIsNamedWithTheReasonAndAReloadKeepsTheChunk)
{
  LuaSystem& system = LuaSystem::Get();
  const std::string plain = folder.Write("Plain.lua", "return 'plain'");
  // Treats an ordinary file as if it were a folder, which the system refuses whatever rights the
  // account has.
  const std::string through = plain + "/Inner.lua";
  std::string log = TestSupport::CaptureLog([&] { system.LoadScript(through); });
  EXPECT_NE(log.find("Lua Error: Cannot read the script \"" + through + "\": Not a directory"),
            std::string::npos)
    << log;

  // Loads the file while it is still readable, so that there is a chunk for the failing reload to
  // keep.
  LuaScriptFile* file = system.GetScriptFile(system.LoadScript(plain));
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->HasChunk());
  int reloads = 0;
  // The address of the counter serves as the owner key; any distinct address would do.
  file->AddReloadCallback(&reloads, [&] { ++reloads; });
  TestSupport::UnreadablePath locked(plain);
  if (!locked.IsUnreadable())
    GTEST_SKIP() << "this account reads files of mode 000";
  // Starts as true, so that the false checked below can come only from Load.
  bool loaded = true;
  log = TestSupport::CaptureLog([&] { loaded = file->Load(); });
  EXPECT_FALSE(loaded);
  EXPECT_NE(log.find("Lua Error: Cannot read the script \"" + plain + "\": Permission denied"),
            std::string::npos)
    << log;
  EXPECT_EQ(reloads, 0);
  EXPECT_TRUE(file->HasChunk());
}

// Reproducer: Lua took the UTF-8 byte-order mark that several editors put
// at a file's start for code, so a script saved so never compiled.  The mark
// is no part of the script; everything else reads as Lua's own loader reads
// it: an interpreter line is passed over, lines keep their numbers, and a
// missing script is Lua's "cannot open".
TEST_F(ScriptFiles, AScriptReadsTheSameWithOrWithoutAByteOrderMark)
{
  const std::string mark = "\xEF\xBB\xBF";
  const struct
  {
    const char* name;
    std::string text;
    const char* value;
  } cases[] = {
    {"Plain.lua", "return 'read ' .. debug.getinfo(1, 'l').currentline", "read 1"},
    {"Marked.lua", mark + "return 'read ' .. debug.getinfo(1, 'l').currentline", "read 1"},
    {"Shebang.lua", "#!/usr/bin/lua\r\nreturn 'read ' .. debug.getinfo(1, 'l').currentline",
     "read 2"},
    {"MarkedShebang.lua",
     mark + "#!/usr/bin/lua\nreturn 'read ' .. debug.getinfo(1, 'l').currentline", "read 2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EvalLua("loadfile('" + folder.Write(c.name, c.text) + "')()"), c.value) << c.name;

  LuaSystem& system = LuaSystem::Get();
  const std::string broken = folder.Write("Broken.lua", mark + "x = 1\n\nx = = 2\n");
  std::string log = TestSupport::CaptureLog([&] { system.LoadScript(broken); });
  EXPECT_NE(log.find("Lua Error: " + broken + ":3: unexpected symbol near '='"), std::string::npos)
    << log;
  // The mark must not turn up in the error text either, where it would be an invisible part of the
  // message.
  EXPECT_EQ(log.find(mark), std::string::npos) << log;

  const std::string missing = folder.Path() + "/Missing.lua";
  log = TestSupport::CaptureLog([&] { system.LoadScript(missing); });
  EXPECT_NE(log.find("Lua Error: cannot open " + missing + ": No such file or directory"),
            std::string::npos)
    << log;
}

TEST_F(ScriptFiles, ReloadCallbacksAreOnePerOwnerAndRemovedByOwner)
{
  const std::string path = folder.Write("Callbacks.lua", "return 1");
  LuaScriptFile* file = LuaSystem::Get().GetScriptFile(LuaSystem::Get().LoadScript(path));
  std::string order;
  int a = 0, b = 0;
  // The second callback for the same owner is dropped and the first one stays, so the order reads
  // "abn" with no "second". A null owner counts as an owner of its own, and callbacks run in the
  // order they were added.
  file->AddReloadCallback(&a, [&] { order += "a"; });
  file->AddReloadCallback(&a, [&] { order += "second"; });
  file->AddReloadCallback(&b, [&] { order += "b"; });
  file->AddReloadCallback(nullptr, [&] { order += "n"; });
  file->Load();
  EXPECT_EQ(order, "abn");
  // Removing by owner takes out that owner's callback and leaves the order of the others
  // unchanged.
  file->RemoveReloadCallbacks(&a);
  order.clear();
  file->Load();
  EXPECT_EQ(order, "bn");
}

TEST_F(ScriptFiles, LoadfileReturnsTheCachedChunkWithOneGlobalReloadCallback)
{
  const std::string path = folder.Write("Loaded.lua", "return 'loaded value'");
  const std::string call = "loadfile('" + path + "')";
  EXPECT_EQ(EvalLua(call + "()"), "loaded value");
  // Lua functions are equal only when they are the same object, so this shows that both calls
  // return one cached chunk instead of compiling twice.
  EXPECT_EQ(EvalLua(call + " == " + call), "true");
  LuaScriptFile* file = LuaSystem::Get().GetScriptFile(LuaSystem::Get().LoadScript(path));
  // Three loadfile calls have left a single callback under the null owner, and LoadScript itself
  // has added none.
  EXPECT_EQ(file->GetReloadCallbackCount(), 1u);
  EXPECT_TRUE(file->HasReloadCallback(nullptr));
}

TEST_F(ScriptFiles, FunctionDeclarationsAreScannedInFileOrder)
{
  // The scan goes by text, not by Lua's grammar. The anonymous function yields an empty name and
  // the one in the comment is listed too, while the two lines without a parenthesis yield nothing.
  const std::string path = folder.Write("Scan.lua", "function Initialize() end\n"
                                                    "local function Helper(a) end\n"
                                                    "function Object:Method() end\n"
                                                    "local f = function (x) end\n"
                                                    "-- function InComment()\n"
                                                    "function   \n"
                                                    "function NoParen\n");
  std::string names;
  LuaSystem::ForEachScriptFunction(
    path, nullptr, [&](const Meta::Data*, const std::string& name) { names += "[" + name + "]"; });
  EXPECT_EQ(names, "[Helper][Object:Method][][InComment]");
  names.clear();
  // A file that cannot be opened gives no names, and the callback is never called.
  LuaSystem::ForEachScriptFunction(
    folder.Slash() + "missing.lua", nullptr,
    [&](const Meta::Data*, const std::string& name) { names += name; });
  EXPECT_EQ(names, "");
}

TEST(LuaValueMove, ValuesFromAnotherStateArriveDeepCopiedWithoutFunctions)
{
  lua_State* other = luaL_newstate();
  luaL_openlibs(other);
  // The table covers plain values, a function, a nested table and a reference to itself, on which
  // a copy that does not remember visited tables would never end.
  ASSERT_EQ(luaL_dostring(other, "local t = { n = 1.5, s = 'text', b = true, f = print, "
                                 "inner = { 1, 2, 3 } } t.self = t return t"),
            0);
  LuaSystem& system = LuaSystem::Get();
  lua_State* L = State();
  const int top = lua_gettop(L);
  system.MoveValue(other, -1);
  // The source state is closed before the copy is read, so anything still pointing into it would
  // fail in the checks below.
  lua_close(other);
  ASSERT_EQ(lua_gettop(L), top + 1);
  lua_setglobal(L, "moved");
  EXPECT_EQ(EvalLua("moved.n"), "1.5");
  EXPECT_EQ(EvalLua("moved.s"), "text");
  EXPECT_EQ(EvalLua("moved.b"), "true");
  // The function is left out, and its key with it, while the other fields arrive.
  EXPECT_EQ(EvalLua("moved.f"), "nil");
  EXPECT_EQ(EvalLua("#moved.inner"), "3");
  // The reference to itself must lead to the new table, not to a second copy of it.
  EXPECT_EQ(EvalLua("moved.self == moved"), "true");
  RunLua("moved = nil");
}

TEST(LuaValueMove, ATableNestedTooDeepArrivesCutWithAnErrorAndTheNextMoveStillWorks)
{
  lua_State* other = luaL_newstate();
  luaL_openlibs(other);
  // Builds a chain of 20000 tables below the outermost one in a loop, far deeper than a copy that
  // recurses once per level can follow.
  ASSERT_EQ(luaL_dostring(other,
                          "local t = { level = 0 } local inner = t "
                          "for i = 1, 20000 do inner.next = { level = i } inner = inner.next end "
                          "return t"),
            0);
  LuaSystem& system = LuaSystem::Get();
  lua_State* L = State();
  const int top = lua_gettop(L);
  const std::string log = TestSupport::CaptureLog([&] { system.MoveValue(other, -1); });
  ASSERT_EQ(lua_gettop(L), top + 1);
  lua_setglobal(L, "moved");
  EXPECT_NE(log.find("too deeply nested"), std::string::npos) << log;
  // The levels that fit arrive whole; the rest is cut off.
  EXPECT_EQ(EvalLua("moved.next.next.level"), "2");
  RunLua("local t, n = moved, 0 while t.next do t, n = t.next, n + 1 end hops = n");
  // The outermost table is level 1, so 999 steps along next reach level 1000, the limit that the
  // message names.
  EXPECT_EQ(EvalLua("hops"), "999");
  EXPECT_NE(log.find("1000 levels"), std::string::npos) << log;
  // Nothing was left locked or on either stack.
  ASSERT_EQ(luaL_dostring(other, "return { fine = true }"), 0);
  // A second move from the same source shows that the failed one left both states usable.
  system.MoveValue(other, -1);
  lua_setglobal(L, "moved");
  EXPECT_EQ(EvalLua("moved.fine"), "true");
  EXPECT_EQ(lua_gettop(L), top);
  lua_close(other);
  RunLua("moved, hops = nil, nil");
}

TEST(Autocomplete, ListsTypesWithTheirOwnMethodsAndProperties)
{
  const TestSupport::TemporaryFolder folder("eh-script-autocomplete");
  const std::string path = folder.Slash() + "vorn_autocomplete.lua";
  LuaSystem::WriteAutocomplete(path);
  std::ifstream file(path);
  ASSERT_TRUE(file.good());
  std::stringstream text;
  text << file.rdbuf();
  const std::string content = text.str();
  EXPECT_EQ(content.rfind("return {\n", 0), 0u);
  const std::string tail = "owner = { type = \"value\", valuetype=\"GameObject\"},\n}";
  // Guards the subtraction in the next check: the sizes are unsigned, so a shorter text would wrap
  // round to a huge position.
  ASSERT_GE(content.size(), tail.size());
  EXPECT_EQ(content.substr(content.size() - tail.size()), tail);
  // The line end in front of the name makes the match start at the beginning of a line, so a
  // longer type name that ends the same way is not taken for this one.
  const std::size_t manager =
    content.find("\nGameStateManager = {\ntype = \"class\",\nchilds = {\n");
  ASSERT_NE(manager, std::string::npos);
  const std::size_t end = content.find("},\n},\n\n", manager);
  // The search is limited to this type's own block, so a method of the same name listed under
  // another type cannot satisfy the checks.
  const std::string block = content.substr(manager, end - manager);
  EXPECT_NE(block.find("SetNextState = {\ntype = \"method\"\n},\n"), std::string::npos) << block;
  EXPECT_NE(block.find("RegisterGameStates = {\n"), std::string::npos) << block;

  // No file where none can be written.
  LuaSystem::WriteAutocomplete(folder.Slash() + "missing/folder/file.lua");
  EXPECT_FALSE(std::filesystem::exists(folder.Slash() + "missing/folder/file.lua"));
}

TEST_F(ScriptFiles, SavingTheFileReloadsItThroughTheFileWatcher)
{
  const std::string path = folder.Write("Watched.lua", "function Version() return 1 end");
  LuaScript script;
  script.Load(path);
  bool reloaded = false;
  script.SetReloadCallback([&] {
    reloaded = true;
    script.RegisterFunction("Version");
  });
  script.Run();
  script.RegisterFunction("Version");
  FileWatcher::Get().Update(0.0f);

  // A later modification time than the first one.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  folder.Write("Watched.lua", "function Version() return 2 end");
  // Stops the test if the reload never comes, since the call below would then only report the old
  // version.
  ASSERT_TRUE(TestSupport::UpdateWatcherUntil([&] { return reloaded; }));
  lua_State* L = State();
  lua_rawgeti(L, LUA_REGISTRYINDEX, script.GetFunction("Version"));
  lua_call(L, 0, 1);
  EXPECT_EQ(lua_tointeger(L, -1), 2);
  lua_pop(L, 1);
}

TEST(LuaGlobals, FatalAsksOnceUntilIgnoredAndLogsEveryReportWithItsSite)
{
  const TestSupport::TemporaryFolder folder("eh-script-fatal");
  const std::string logPath = folder.Slash() + "GameLog.log";
  // Drops the log in use so that the next Get starts a new one, which Open directs to this test's
  // own file.
  GameLog::Destroy();
  GameLog::Get().Open(logPath);
  // The dialog lambda captures nothing, so it can reach the counter only because the counter is
  // static. A static keeps its value when the test is repeated in one process, hence the reset.
  static int questions = 0;
  questions = 0;
  Core::SetReportDialog([](const std::string&, const std::string&, Core::ReportAnswer) {
    ++questions;
    return Core::ReportAnswer::Ignore;
  });
  Capture([] {
    EXPECT_EQ(RunLua("fatal('first report')"), "");
    EXPECT_EQ(RunLua("fatal('second report')"), "");
  });
  // Takes the test's dialog out again, so that later reports do not end up in it.
  Core::SetReportDialog(nullptr);
  // The log is closed before its file is read, so that nothing is still waiting in a buffer.
  GameLog::Destroy();
  std::ifstream file(logPath);
  std::stringstream text;
  text << file.rdbuf();
  const std::string log = text.str();
  // The answer Ignore silences the question for the second report, but both reports must still be
  // in the log.
  EXPECT_EQ(questions, 1);
  for (const char* report : {"first report", "second report"})
    EXPECT_NE(log.find(std::string("[FATAL] ") + report +
                       "\nFunction: LuaGlobals::{anonymous}::l_fatal\nLuaGlobals\n"),
              std::string::npos)
      << log;
}

TEST(LuaGlobals, LuaErrorsAlsoGoToTheLogFile)
{
  // Errors of calls, of coroutines and of loads were printed on standard
  // output only, so a player's "GameLog.log" never showed them.
  const TestSupport::TemporaryFolder folder("eh-script-luaerrors");
  const std::string logPath = folder.Slash() + "GameLog.log";
  GameLog::Destroy();
  GameLog::Get().Open(logPath);
  lua_State* L = State();
  const std::string printed = Capture([&] {
    EXPECT_EQ(RunLua("function FailForLog() error('logged failure') end"), "");
    lua_getglobal(L, "FailForLog");
    const int fail = luaL_ref(L, LUA_REGISTRYINDEX);
    // The first error comes from a failing call and the second from ReportError directly; with one
    // report each, both outputs must count exactly two.
    LuaSystem::Get().CallFunction(fail);
    luaL_unref(L, LUA_REGISTRYINDEX, fail);
    lua_pushstring(L, "reported message");
    LuaSystem::ReportError(L, LUA_ERRRUN);
    lua_pop(L, 1);
  });
  GameLog::Destroy();
  std::ifstream file(logPath);
  std::stringstream text;
  text << file.rdbuf();
  const std::string log = text.str();
  for (const char* message : {"logged failure", "Lua Error: reported message\n"})
  {
    EXPECT_NE(log.find(message), std::string::npos) << log;
    EXPECT_NE(printed.find(message), std::string::npos) << printed;
  }
  EXPECT_EQ(CountOf(printed, "Lua Error: "), 2) << printed;
  EXPECT_EQ(CountOf(log, "Lua Error: "), 2) << log;
}

// One script error of many megabytes (a message naming a huge value) was
// written whole to standard output and the log: both get its first 64 KB
// and a line saying how much is left out.
TEST(LuaGlobals, AHugeScriptErrorIsCutToOneReportsLongestText)
{
  const TestSupport::TemporaryFolder folder("eh-script-huge-error");
  const std::string logPath = folder.Slash() + "GameLog.log";
  GameLog::Destroy();
  GameLog::Get().Open(logPath);
  lua_State* L = State();
  const std::string printed = Capture([&] {
    // Level 0 tells error to add no position, so the message is nothing but four megabytes of x.
    EXPECT_EQ(RunLua("function FailHugely() error(string.rep('x', 4 * 1024 * 1024), 0) end"), "");
    lua_getglobal(L, "FailHugely");
    const int fail = luaL_ref(L, LUA_REGISTRYINDEX);
    LuaSystem::Get().CallFunction(fail);
    luaL_unref(L, LUA_REGISTRYINDEX, fail);
  });
  GameLog::Destroy();
  std::ifstream file(logPath);
  std::stringstream text;
  text << file.rdbuf();
  const std::string log = text.str();
  for (const std::string* output : {&printed, &log})
  {
    // The extra 1024 bytes leave room for the prefix, the place of the error and the line about
    // the omitted rest.
    EXPECT_LT(output->size(), GameLog::kLongestText + 1024) << output->substr(0, 200);
    EXPECT_EQ(CountOf(*output, "Lua Error: "), 1) << output->substr(0, 200);
    // On failure only the last 300 bytes are shown; the minimum keeps the start position from
    // wrapping round when the output is shorter.
    EXPECT_NE(output->find(" more bytes of this text are left out]\n"), std::string::npos)
      << output->substr(output->size() - std::min<std::size_t>(output->size(), 300));
  }
}

namespace
{
void RaiseOutsideProtectedCall(const std::string& outputPath)
{
  // Exit code 3 sets a failed redirection apart from the EXIT_FAILURE that the test waits for.
  if (!std::freopen(outputPath.c_str(), "w", stdout))
    std::_Exit(3);
  // Reports are echoed to standard output.
  GameLog::Get().Open("");
  lua_State* L = State();
  lua_getglobal(L, "error");
  lua_pushstring(L, "raised outside");
  // lua_call sets up no error handler, so the error goes to the state's panic function.
  lua_call(L, 1, 0);
  // Reached only if the panic did not end the process; the code 0 then fails the test.
  std::_Exit(0);
}
}

TEST(LuaGlobals, AnErrorOutsideProtectedCallsPanicsAndEndsTheProcess)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child started by the threadsafe style runs this test again from its beginning, so the path
  // has to come out the same in both processes.
  const std::string output = ::testing::TempDir() + "panic.txt";
  EXPECT_EXIT(RaiseOutsideProtectedCall(output), ::testing::ExitedWithCode(EXIT_FAILURE), "");
  std::ifstream file(output);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("Lua Error: raised outside\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("OH GOD LUA DIED."), std::string::npos) << text.str();
}

// An error raised every frame is printed once, then with its count at 10
// and 100 repeats and with its final count when the repeats are summed up,
// naming the function it was raised in.
TEST(LuaCalls, AnErrorRaisedEveryFrameIsPrintedOnceWithItsCount)
{
  lua_State* L = State();
  RunLua("function RepeatedFailureHelper()\n  local missing = nil\n  return missing.field\nend\n"
         "function RepeatedFailureUpdate(dt)\n  RepeatedFailureHelper()\nend\n");
  lua_getglobal(L, "RepeatedFailureUpdate");
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  // Prints and clears whatever earlier tests have left to count, so that the capture holds this
  // test's reports alone.
  LuaSystem::PrintRepeatedErrorCounts();
  const std::string printed = Capture([&] {
    for (int frame = 0; frame < 250; ++frame)
      LuaSystem::Get().CallFunctionWithNumber(ref, 0.016f);
    LuaSystem::PrintRepeatedErrorCounts();
  });
  luaL_unref(L, LUA_REGISTRYINDEX, ref);

  // 250 frames give four reports: the first, the 10th, the 100th and the final sum. Searching
  // without the colon counts every form, and the lines below check each one.
  EXPECT_EQ(CountOf(printed, "Lua Error"), 4) << printed;
  EXPECT_EQ(CountOf(printed, "Lua Error: "), 1) << printed;
  EXPECT_EQ(CountOf(printed, "Lua Error (10 times so far): "), 1) << printed;
  EXPECT_EQ(CountOf(printed, "Lua Error (100 times so far): "), 1) << printed;
  EXPECT_EQ(CountOf(printed, "Lua Error (250 times in all): "), 1) << printed;
  EXPECT_NE(printed.find(":3: attempt to index local 'missing' (a nil value)\n"
                         "(in function 'RepeatedFailureHelper' of [string"),
            std::string::npos)
    << printed;
}

// An error whose text names the frame is a new text every frame: its place
// prints texts in full only within its budget, then counts them, and the
// count is printed, naming the place, when the repeats are summed up.
TEST(LuaCalls, AnErrorWhoseTextChangesEveryFrameIsPrintedWithinBoundsAndCounted)
{
  lua_State* L = State();
  // Each message is a little over 4000 characters, so 1000 of them written in full would come to
  // about 4 MB, well above the limit checked below.
  RunLua("ChangingFrame = 0\n"
         "function ChangingFailureUpdate(dt)\n"
         "  ChangingFrame = ChangingFrame + 1\n"
         "  error('frame ' .. ChangingFrame .. ' ' .. string.rep('x', 4000))\n"
         "end\n");
  lua_getglobal(L, "ChangingFailureUpdate");
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  LuaSystem::PrintRepeatedErrorCounts();
  const std::string printed = Capture([&] {
    for (int frame = 0; frame < 1000; ++frame)
      LuaSystem::Get().CallFunctionWithNumber(ref, 0.016f);
  });
  // Captured apart from the frames, so that the texts printed in full can be counted first and the
  // sum compared with what is left.
  const std::string summed = Capture([] { LuaSystem::PrintRepeatedErrorCounts(); });
  luaL_unref(L, LUA_REGISTRYINDEX, ref);

  EXPECT_LT(printed.size() + summed.size(), 1000000u);
  const int inFull = CountOf(printed, "Lua Error: ");
  EXPECT_GE(inFull, 20);
  EXPECT_LT(inFull, 1000);
  EXPECT_NE(printed.find(":4: frame 1 x"), std::string::npos);
  // What was not printed in full must be counted exactly: with 30 full texts, for example, the sum
  // has to say 970.
  EXPECT_EQ(CountOf(summed, "Lua Error (" + std::to_string(1000 - inFull) +
                              " times in all) reports of this site with texts not written one "
                              "by one"),
            1)
    << summed.substr(0, 300);
  EXPECT_NE(summed.find("the last: [string"), std::string::npos);
  EXPECT_NE(summed.find(":4: frame 1000 x"), std::string::npos);
  EXPECT_NE(summed.find("(in function 'ChangingFailureUpdate' of [string"), std::string::npos);
}

namespace
{
// Stands in front of the state's own allocator: a request for a block above
// 2 MB is handed on as one for more memory than any system has, so the
// state's allocator fails there as it does when memory runs out.
struct LargeBlockRefusal
{
  // The state's own allocator and its user data belong together: the allocator must get back the
  // pointer it was registered with, not this struct.
  lua_Alloc allocate = nullptr;
  void* data = nullptr;
};

void* RefuseLargeBlocks(void* ud, void* block, std::size_t old, std::size_t size)
{
  const auto* refusal = static_cast<const LargeBlockRefusal*>(ud);
  constexpr std::size_t kLargest = 2 * 1024 * 1024;
  // Only growing requests are refused, because Lua relies on shrinking a block never failing. A
  // new 4 MB block becomes a request that must fail, while cutting 8 MB down to 4 MB or freeing a
  // block passes unchanged.
  if (size > kLargest && size > old)
    size = std::numeric_limits<std::size_t>::max() / 2;
  return refusal->allocate(refusal->data, block, old, size);
}
}

// A script that runs out of memory every frame is reported as any error of
// the engine's calls: once, then counted, naming the script and the line at
// which memory ran out and the function it ran in.  (The sanitizers' own
// allocator ends the program on so large a request instead of failing it.)
#if !defined(__SANITIZE_ADDRESS__)
TEST(LuaCalls, MemoryRunningOutEveryFrameIsCountedAndNamesTheScriptAndLine)
{
  const TestSupport::TemporaryFolder folder("eh-script-memory");
  const std::string path = folder.Slash() + "Hungry.lua";
  std::ofstream(path) << "function HungryUpdate(dt)\n"
                         "  local big = string.rep('x', 4 * 1024 * 1024)\n"
                         "  return #big\n"
                         "end\n";
  lua_State* L = State();
  ASSERT_EQ(luaL_dofile(L, path.c_str()), 0) << lua_tostring(L, -1);
  lua_getglobal(L, "HungryUpdate");
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  LargeBlockRefusal refusal;
  // Returns the allocator and stores its user data through the pointer; both must be saved before
  // the replacement goes in.
  refusal.allocate = lua_getallocf(L, &refusal.data);
  LuaSystem::PrintRepeatedErrorCounts();
  // From here the state holds a pointer to the local refusal, so the original allocator has to be
  // put back before that goes out of scope.
  lua_setallocf(L, &RefuseLargeBlocks, &refusal);
  const std::string printed = Capture([&] {
    // Twelve frames give a full report at the first and a counted one at the 10th; the sum then
    // says 12.
    for (int frame = 0; frame < 12; ++frame)
      LuaSystem::Get().CallFunctionWithNumber(ref, 0.016f);
  });
  lua_setallocf(L, refusal.allocate, refusal.data);
  const std::string summed = Capture([] { LuaSystem::PrintRepeatedErrorCounts(); });
  luaL_unref(L, LUA_REGISTRYINDEX, ref);

  const std::string message =
    path + ":2: not enough memory\n(in the function defined at line 1 of " + path + ")\n";
  EXPECT_EQ(CountOf(printed, "Lua Error"), 2) << printed;
  EXPECT_EQ(CountOf(printed, "Lua Error: " + message), 1) << printed;
  EXPECT_EQ(CountOf(printed, "Lua Error (10 times so far): " + message), 1) << printed;
  EXPECT_EQ(CountOf(summed, "Lua Error (12 times in all): " + message), 1) << summed;
  // Enough memory again: the script runs.
  lua_getglobal(L, "HungryUpdate");
  EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0);
  // 4 * 1024 * 1024 is 4194304, the length of the string that could not be built before.
  EXPECT_EQ(lua_tointeger(L, -1), 4 * 1024 * 1024);
  lua_pop(L, 1);
}
#endif

// An error value that is no string, raised every frame, is told by its type
// and its own text where it has one, placed at the script line that raised
// it, and counted like any message.
TEST(LuaCalls, AnErrorObjectThatIsNoStringIsDescribedPlacedAndCounted)
{
  lua_State* L = State();
  RunLua("function TableFailureUpdate(dt)\n  error({ code = 1 })\nend\n"
         "local described = { __tostring = function(e) return 'code ' .. e.code end }\n"
         "function TextFailureUpdate(dt)\n  error(setmetatable({ code = 2 }, described))\nend\n"
         "local broken = { __tostring = function(e) error('no text') end }\n"
         "function BrokenTextFailureUpdate(dt)\n  error(setmetatable({}, broken))\nend\n"
         "function FlagFailureUpdate(dt)\n  error(false)\nend\n"
         "function NumberFailureUpdate(dt)\n  error(42)\nend\n");
  struct Case
  {
    const char* function;
    const char* message;
  };
  // A table's text is added only if its __tostring delivers one; when that raises an error itself,
  // the type alone is reported. A number reads like an ordinary message.
  const Case cases[] = {
    {"TableFailureUpdate", ":2: (error object is a table value)\n"
                           "(in function 'TableFailureUpdate' of [string"},
    {"TextFailureUpdate", ":6: (error object is a table value: code 2)\n"
                          "(in function 'TextFailureUpdate' of [string"},
    {"BrokenTextFailureUpdate", ":10: (error object is a table value)\n"
                                "(in function 'BrokenTextFailureUpdate' of [string"},
    {"FlagFailureUpdate", ":13: (error object is a boolean value: false)\n"
                          "(in function 'FlagFailureUpdate' of [string"},
    {"NumberFailureUpdate", ":16: 42\n(in function 'NumberFailureUpdate' of [string"},
  };
  for (const Case& c : cases)
  {
    lua_getglobal(L, c.function);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    LuaSystem::PrintRepeatedErrorCounts();
    const std::string printed = Capture([&] {
      // Twenty frames give three reports of each message: the first, the 10th and the sum.
      for (int frame = 0; frame < 20; ++frame)
        LuaSystem::Get().CallFunctionWithNumber(ref, 0.016f);
      LuaSystem::PrintRepeatedErrorCounts();
    });
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    // "[string" is how Lua names a chunk loaded from text, so finding it right after the prefix
    // shows that a place was put in front of a value that carries none.
    EXPECT_EQ(CountOf(printed, "Lua Error: [string"), 1) << printed;
    EXPECT_EQ(CountOf(printed, "Lua Error (10 times so far): [string"), 1) << printed;
    EXPECT_EQ(CountOf(printed, "Lua Error (20 times in all): [string"), 1) << printed;
    EXPECT_EQ(CountOf(printed, c.message), 3) << printed;
  }
}

// The engine's own reads of script values and the collector's step run
// protected: a script error there is printed once, naming the engine's
// caller, and the program goes on.
TEST(LuaCalls, ScriptErrorsInTheEnginesOwnCallsAreReportedWithTheirCaller)
{
  lua_State* L = State();
  const int top = lua_gettop(L);
  // From now on reading any global that is not set raises an error, in the engine's own reads as
  // well as in scripts.
  ASSERT_EQ(RunLua("setmetatable(_G, { __index = function(_, k) error('undefined ' .. k) end })"),
            "");
  // lua_getglobal runs the __index function, so the error leaves this C function from inside that
  // call and the return is not reached.
  const auto readUnset = [](lua_State* state) {
    lua_getglobal(state, "NeverSetAnywhere");
    return 0;
  };
  LuaSystem::PrintRepeatedErrorCounts();
  bool ran = true;
  const std::string printed = Capture([&] {
    for (int frame = 0; frame < 3; ++frame)
      ran = LuaSystem::RunProtected(L, "the test's read", readUnset, nullptr) && ran;
  });
  // Taken off at once, before later chunks or tests read a global that is not set.
  RunLua("setmetatable(_G, nil)");
  EXPECT_FALSE(ran);
  EXPECT_EQ(lua_gettop(L), top);
  EXPECT_EQ(CountOf(printed, "Lua Error"), 1) << printed;
  EXPECT_NE(printed.find(":1: undefined NeverSetAnywhere\n(in the function defined at line 1 of "
                         "[string"),
            std::string::npos)
    << printed;
  EXPECT_NE(printed.find(")\n(called by the test's read)\n"), std::string::npos) << printed;

  // A finaliser of a script that raises, run by the frame's collector step.
  ASSERT_EQ(RunLua("local proxy = newproxy(true)\n"
                   "getmetatable(proxy).__gc = function() error('finaliser broke') end"),
            "");
  const std::string collected = Capture([] {
    // Each update advances the collector by one step, and the finaliser runs once the cycle gets
    // that far. It runs once for the object, so one error is expected however many frames follow.
    for (int frame = 0; frame < 5000; ++frame)
      LuaSystem::Get().Update(0.016f);
  });
  EXPECT_EQ(CountOf(collected, "Lua Error"), 1) << collected;
  EXPECT_NE(collected.find(":2: finaliser broke\n"), std::string::npos) << collected;
  EXPECT_NE(collected.find("(called by the garbage collector running a finaliser)"),
            std::string::npos)
    << collected;
  EXPECT_EQ(lua_gettop(L), top);
}
