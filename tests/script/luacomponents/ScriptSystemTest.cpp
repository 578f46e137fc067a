// Script systems seen from scripts: the spaces' property of each system, the
// values scripts hang on it, and reloads.
#include "LuaComponentTestSupport.h"

#include "engine/Space.h"
#include "script/LuaScriptFile.h"

using namespace LuaComponentTest;

TEST(ScriptSystems, EverySpaceReachesTheSystemAndTheValuesItsScriptStores)
{
  const std::string before = EvalLua("Space.Level.Actions.counter");
  ASSERT_NE(before, "nil");
  EXPECT_EQ(EvalLua("Space.HUD.Actions.counter"), before);
  EXPECT_EQ(EvalLua("Space.Menu.Actions.counter"), before);
  Actions().Update(0.1f);
  EXPECT_EQ(EvalLua("Space.HUD.Actions.counter"), std::to_string(std::stoi(before) + 1));

  // Scripts store values of their own on the system; its name is read-only.
  ASSERT_EQ(RunLua("Space.HUD.Actions.note = 'hello'"), "");
  EXPECT_EQ(EvalLua("Space.Level.Actions.note"), "hello");
  EXPECT_NE(RunLua("Space.Level.Actions = 1").find("no member named 'Actions'"), std::string::npos);
  EXPECT_EQ(EvalLua("Space.Level.NoSuchSystem"), "nil");
}

TEST(ScriptSystems, AReloadedScriptSystemCallsTheNewFunctions)
{
  const std::string path = Data() + "LuaScripts/Systems/Ticker.lua";
  const char* const script = "function Initialize() _G.Inits = (_G.Inits or 0) + 1 end\n"
                             "function Update(dt) _G.Ticks = (_G.Ticks or 0) + STEP end\n";
  auto version = [script](const char* step) {
    std::string text = script;
    text.replace(text.find("STEP"), 4, step);
    return text;
  };
  WriteFile(path, version("1"));
  {
    // A system made after the space class was bound is reachable at once.
    VirtualSystem ticker(path);
    EXPECT_EQ(EvalLua("Space.Level.Ticker == nil"), "false");
    ticker.Initialize();
    ticker.Update(0.1f);
    EXPECT_EQ(EvalLua("Ticks"), "1");

    WriteFile(path, version("100"));
    LuaSystem& lua = LuaSystem::Get();
    ASSERT_TRUE(lua.GetScriptFile(lua.LoadScript(path))->Load());
    ticker.Update(0.1f);
    EXPECT_EQ(EvalLua("Ticks"), "101");
    EXPECT_EQ(EvalLua("Inits"), "1");
  }
  // A system that is gone is never handed out.
  EXPECT_EQ(EvalLua("Space.Level.Ticker"), "nil");
}
