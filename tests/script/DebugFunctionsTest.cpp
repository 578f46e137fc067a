// The debugging functions that print Lua values, tables, the stack and a
// traceback, and our traceback builder.
#include "luabridge/Debug.h"
#include "luabridge/LuaTraceback.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
// Checks, character for character, what the luabridge debug printers write to standard output, and
// checks the layout of the text luaL_traceback builds. Each test starts from a fresh Lua state
// with the standard libraries, which the constructor opens and the destructor closes. A test
// pushes values by hand or from a small chunk, runs a printer inside capture and compares the
// returned text. Several also compare the stack height afterwards, since a printer must leave the
// stack as it found it.
class DebugFunctions : public ::testing::Test
{
protected:
  DebugFunctions() : L(luaL_newstate()) { luaL_openlibs(L); }
  ~DebugFunctions() override { lua_close(L); }

  template <class F>
  std::string capture(F&& print)
  {
    ::testing::internal::CaptureStdout();
    print();
    // Empties the C stream's own buffer, so that everything printf wrote is part of the captured
    // text.
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }

  lua_State* L;
};
}

TEST_F(DebugFunctions, StackDumpOfStringNumberAndTable)
{
  lua_pushstring(L, "abc");
  lua_pushnumber(L, 5);
  lua_newtable(L);
  lua_pushinteger(L, 1);
  // The integer is on top, so the table is at -2; setfield pops the integer and leaves three
  // entries.
  lua_setfield(L, -2, "x");
  const std::string out = capture([&] { luabridge::Lua_stackDump(L); });
  // The number 5 gets six decimals, and the table shows its key x but not the value 1.
  EXPECT_EQ(out, "--- LUA TOP ---\n"
                 "1 - abc\n"
                 "2 - 5.000000\n"
                 "3 - Table: \n"
                 "{\n"
                 "  Key: x\n"
                 "}\n"
                 "--- END ---\n\n");
  EXPECT_EQ(lua_gettop(L), 3);
}

TEST_F(DebugFunctions, ValuesPrintByTypeWithSinglePrecisionNumbers)
{
  struct Case
  {
    const char* chunk;
    const char* printed;
  };
  // 16777217 is 2^24 + 1, the first whole number a float cannot hold, so it prints as 16777216. A
  // function written in Lua has no C address and prints (nil).
  const Case cases[] = {
    {"return nil", "nil"},
    {"return true", "true"},
    {"return false", "false"},
    {"return 0.1", "0.100000"},
    {"return 16777217", "16777216.000000"},
    {"return 'text'", "text"},
    {"return function() end", "[Function]: (nil)"},
    {"return coroutine.create(function() end)", "dumpStack Err, type encountered: thread"},
    {"return {}", "Table: \n{\n}"},
  };
  for (const Case& c : cases)
  {
    ASSERT_EQ(luaL_dostring(L, c.chunk), 0) << c.chunk;
    EXPECT_EQ(capture([&] { luabridge::Lua_PrintIndex(L, -1); }), c.printed) << c.chunk;
    lua_settop(L, 0);
  }
  lua_pushcfunction(L, &luaopen_base);
  // The expected address goes through the same printf format, so the platform's way of writing
  // pointers does not matter.
  EXPECT_EQ(capture([&] { luabridge::Lua_PrintIndex(L, -1); }),
            "[Function]: " +
              capture([] { std::printf("%p", reinterpret_cast<void*>(&luaopen_base)); }));
  lua_settop(L, 0);
}

TEST_F(DebugFunctions, UserdataPrintsItsFirstWordThenAnEmptyLine)
{
  // The block holds one pointer, and the value stored in it is expected, not the block's own
  // address.
  void** block = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
  *block = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(capture([&] { luabridge::Lua_PrintIndex(L, -1); }),
            "[Userdata]: " + capture([] { std::printf("%p", reinterpret_cast<void*>(0x1234)); }) +
              "\n\n");
  int marker = 0;
  lua_pushlightuserdata(L, &marker);
  EXPECT_EQ(capture([&] { luabridge::Lua_PrintIndex(L, -1); }),
            "[Light Userdata]: " +
              capture([&] { std::printf("%p", static_cast<void*>(&marker)); }));
  lua_settop(L, 0);
}

TEST_F(DebugFunctions, NestedTableKeysIndentOneLevelDeeperAndTheIndentReturns)
{
  ASSERT_EQ(luaL_dostring(L, "local k = { inner = 1 } return { [k] = true }"), 0);
  const std::string out = capture([&] { luabridge::Lua_PrintTable(L, -1); });
  EXPECT_EQ(out, "Table: \n"
                 "{\n"
                 "  Key: Table: \n"
                 "  {\n"
                 "    Key: inner\n"
                 "  }\n"
                 "}");
  // The indent level outlives a call, so it must be back at zero once the outermost table is
  // closed.
  EXPECT_EQ(capture([] { luabridge::PrintIndent(); }), "");
  EXPECT_EQ(lua_gettop(L), 1);
  lua_settop(L, 0);
  EXPECT_EQ(capture([&] { luabridge::Lua_stackDump(L); }), "--- LUA TOP ---\n--- END ---\n\n");
}

namespace
{
int traceHere(lua_State* L)
{
  luaL_traceback(L, L, "message", 0);
  return 1;
}
}

TEST_F(DebugFunctions, TracebackListsTheCallChainAndCutsLongStacks)
{
  lua_register(L, "trace", &traceHere);
  // Each result goes through a local first: a direct "return trace()" would be a tail call, which
  // gives up the caller's frame, and that line would be missing from the trace.
  const std::string chunk = "local function inner() local t = trace() return t end\n"
                            "function outer() local t = inner() return t end\n"
                            "local t = outer() return t\n";
  ASSERT_EQ(luaL_loadbuffer(L, chunk.data(), chunk.size(), "=chunk"), 0);
  ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
  const std::string trace = lua_tostring(L, -1);
  EXPECT_EQ(trace.rfind("message\nstack traceback:\n\t[C]: in function 'trace'", 0), 0u) << trace;
  EXPECT_NE(trace.find("chunk:1: in function"), std::string::npos) << trace;
  EXPECT_NE(trace.find("chunk:2: in function 'outer'"), std::string::npos) << trace;
  EXPECT_NE(trace.find("chunk:3: in main chunk"), std::string::npos) << trace;
  lua_settop(L, 0);

  ASSERT_EQ(luaL_dostring(L, "function deep(n) if n == 0 then return trace() end "
                             "local r = deep(n - 1) return r end return deep(40)"),
            0);
  const std::string deep = lua_tostring(L, -1);
  EXPECT_NE(deep.find("\n\t..."), std::string::npos);
  int lines = 0;
  for (const char c : deep)
    lines += c == '\n';
  // Message, header, 12 innermost levels, the "..." line and 11 outermost levels make 26 lines;
  // the last has no line end, which leaves 25.
  EXPECT_EQ(lines, 1 + 1 + 12 + 1 + 11 - 1) << deep;
  lua_settop(L, 0);

  EXPECT_EQ(capture([&] { luabridge::Lua_stackTrace(L); }), "stack traceback:\n");
  EXPECT_EQ(lua_gettop(L), 0);
}
