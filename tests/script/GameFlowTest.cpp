// Game states driven by their scripts through the engine's frame loop: the
// hooks in order, Restart and Quit, and Next with an index.  Each flow runs
// in a child process, since the Lua system starts up once per process.
#include "ScriptTestSupport.h"

#include "script/LuaSystem.h"

#include "core/Files.h"
#include "engine/GameState.h"
#include "engine/GameStateManager.h"
#include "engine/GenericEvents.h"
#include "engine/Manager.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
const std::string kData = std::string(EMBERHOLLOW_TEST_DIR) + "/GameFlowData/";

// The child: start-up of scripting, the frame loop, the orderly end.
void RunGame(const std::string& outputPath, const char* mode)
{
  if (!std::freopen(outputPath.c_str(), "w", stdout))
    std::_Exit(3);
  Util::File::SetDataDirectory(kData);
  LuaSystem& lua = LuaSystem::Get();
  lua.Initialize();
  if (mode)
    ScriptTest::RunLua(std::string("FlowMode = '") + mode + "'");
  LuaSystem::RunGameInitialize();
  Engine::Manager& manager = Engine::Manager::Get();
  manager.AddSystem(&lua);
  manager.AddSystem(&GameStateManager::Get());
  manager.Run();
  LuaSystem::Shutdown();
  std::fflush(stdout);
  std::_Exit(0);
}

// The child: a state's events, sent through the engine's event manager.
void RunEvents(const std::string& outputPath)
{
  if (!std::freopen(outputPath.c_str(), "w", stdout))
    std::_Exit(3);
  Util::File::SetDataDirectory(kData);
  LuaSystem::Get().Initialize();
  ScriptTest::RunLua("FlowMode = 'events'");
  LuaSystem::RunGameInitialize();
  GameState* state = GameStateManager::GetCurrentState();
  Engine::EventManager& events = Engine::Manager::Get().GetEventManager();
  GenericEvent::Pause pause(true);
  state->Load();
  state->Initialize();
  events.SendEvent("Ping", &pause);
  events.SendEvent("Pong", &pause);
  state->Uninitialize();
  state->Initialize();
  state->Unload();
  events.SendEvent("Ping", &pause);
  // Loaded again, the script runs afresh: its handler is the new run's.
  state->Load();
  state->Initialize();
  events.SendEvent("Ping", &pause);
  state->Uninitialize();
  state->Unload();
  std::fflush(stdout);
  std::_Exit(0);
}

// The child: start-up with a failing global script and a start-up script
// that does not compile, then the orderly end.
void RunBrokenGlobals(const std::string& outputPath)
{
  if (!std::freopen(outputPath.c_str(), "w", stdout))
    std::_Exit(3);
  Util::File::SetDataDirectory(std::string(EMBERHOLLOW_TEST_DIR) + "/BrokenGlobalData/");
  LuaSystem::Get().Initialize();
  LuaSystem::RunGameInitialize();
  LuaSystem::Shutdown();
  LuaSystem::Shutdown();
  std::fflush(stdout);
  std::_Exit(LuaSystem::Get().IsClosed() ? 0 : 4);
}

std::string ReadFile(const std::string& path)
{
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}
}

TEST(GameFlow, RestartOnceThenQuitRunsTheHooksInOrder)
{
  // The child runs the whole start-up afresh, without the parent's threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string output = ::testing::TempDir() + "flow-restart.txt";
  EXPECT_EXIT(RunGame(output, nullptr), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile(output), "Global\n"
                              "InitializeGame\n"
                              "Load Flow\n"
                              "Initialize\n"
                              "Update\n"
                              "Update\n"
                              "Uninitialize\n"
                              "Initialize\n"
                              "Update\n"
                              "Update\n"
                              "Uninitialize\n"
                              "Unload Flow\n"
                              "Closing\n");
}

TEST(GameFlow, WritingNextWithAnIndexEntersThatState)
{
  // The child runs the whole start-up afresh, without the parent's threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string output = ::testing::TempDir() + "flow-next.txt";
  EXPECT_EXIT(RunGame(output, "next"), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile(output), "Global\n"
                              "InitializeGame\n"
                              "Load Flow\n"
                              "Initialize\n"
                              "Update\n"
                              "Uninitialize\n"
                              "Unload Flow\n"
                              "Load Other\n"
                              "Unload Other\n"
                              "Closing\n");
}

// A state loaded again receives its events in the handlers of the new run
// of its script (with that run's locals), not in those of the first run.
TEST(GameFlow, StatesReceiveTheEventsTheyRegisteredUntilUnloaded)
{
  // The child runs the whole start-up afresh, without the parent's threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string output = ::testing::TempDir() + "flow-events.txt";
  EXPECT_EXIT(RunEvents(output), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile(output), "Global\n"
                              "InitializeGame\n"
                              "Load Flow\n"
                              "Initialize\n"
                              "visits 1.000000\n"
                              "Ping true Pause run 1.000000\n"
                              "Pong\n"
                              "Uninitialize\n"
                              "Initialize\n"
                              "visits 2.000000\n"
                              "Unload Flow\n"
                              "Load Flow\n"
                              "Initialize\n"
                              "visits 3.000000\n"
                              "Ping true Pause run 2.000000\n"
                              "Uninitialize\n"
                              "Unload Flow\n");
}

TEST(GameFlow, AFailingGlobalScriptIsReportedAndStartUpGoesOn)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string output = ::testing::TempDir() + "flow-broken.txt";
  EXPECT_EXIT(RunBrokenGlobals(output), ::testing::ExitedWithCode(0), "");
  const std::string text = ReadFile(output);
  EXPECT_EQ(ScriptTest::CountOf(text, "Lua Error: "), 2) << text;
  EXPECT_NE(text.find("Global starts\nLua Error: "), std::string::npos) << text;
  EXPECT_NE(text.find("Global.lua:2: global script failed\n"), std::string::npos) << text;
  EXPECT_NE(text.find("GameInitialize.lua:"), std::string::npos) << text;
  // The closing script ran once, at the end.
  EXPECT_EQ(ScriptTest::CountOf(text, "Closing"), 1) << text;
  EXPECT_EQ(text.substr(text.size() - 8), "Closing\n") << text;
}
