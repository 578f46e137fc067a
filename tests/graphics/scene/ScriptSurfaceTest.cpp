// What scripts see of the scene: a space's graphics space, the engine-wide
// ambient colour, the quad tree's radius query and the debug channels.
#include "SceneTestSupport.h"

#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "graphics/DebugDraw.h"
#include "graphics/GlobalShaderVariables.h"
#include "graphics/GraphicsSpace.h"
#include "script/LuaSystem.h"
#include "support/LuaEval.h"

#include <gtest/gtest.h>
#include <lua.hpp>

namespace
{
// Both spaces get a graphics space only where they lack one, so repeated calls add nothing
// further. RunScript and Eval both come through here, which lets either be a test's first call.
lua_State* Scripts()
{
  SceneTest::Engine();
  Engine::SpaceManager& spaces = Engine::SpaceManager::Get();
  for (unsigned index = 0; index < 2; ++index)
  {
    Engine::Space& space = *spaces.GetSpace(index);
    if (!space.GetSystem<Graphics::GraphicsSpace>())
      space.AddSystem(std::make_unique<Graphics::GraphicsSpace>(),
                      &Meta::TypeOf<Graphics::GraphicsSpace>());
  }
  return TestSupport::LuaSystemState();
}

// "" or the error of the chunk.
std::string RunScript(const std::string& code)
{
  return TestSupport::RunLua(Scripts(), code);
}

std::string Eval(const std::string& expression)
{
  return TestSupport::EvalLua(Scripts(), expression);
}
}

// Scripts see colour components from 0 to 255.
TEST(SceneScripts, GlobalAmbientIsOneColourForEverySpaceAndReadsAsACopy)
{
  // The names level and copy are local to the chunk, while hudBlue and levelRed are globals so
  // that the later Eval calls can still read them. Writing 230 into copy.r must leave the stored
  // 64 alone.
  ASSERT_EQ(RunScript("local level = Space.Level.Graphics\n"
                      "level.GlobalAmbient = Color(64, 128, 192, 255)\n"
                      "local copy = Space.HUD.Graphics.GlobalAmbient\n"
                      "hudBlue = math.abs(copy.b - 192) < 1e-3\n"
                      "copy.r = 230\n"
                      "levelRed = math.abs(level.GlobalAmbient.r - 64) < 1e-3\n"),
            "");
  EXPECT_EQ(Eval("hudBlue"), "true");
  EXPECT_EQ(Eval("levelRed"), "true");
  // The engine side holds components from 0 to 1, so the script's green of 128 is read here as
  // 128/255, about 0.502.
  const Math::Color ambient = SceneTest::Engine().GetGlobalShaderVariables().GetGlobalAmbient();
  EXPECT_FLOAT_EQ(ambient.g, 128.0f / 255.0f);
}

TEST(SceneScripts, TheGraphicsSpaceAnswersScriptQueries)
{
  EXPECT_EQ(Eval("Space.Level.Graphics:Pick(1, 1)"), "nil");
  EXPECT_EQ(Eval("Space.Level.Graphics:CreateParticleSystem('NoSuchSystem')"), "0");
  EXPECT_EQ(Eval("Space.Level.Graphics:GetParticleSystem(99)"), "nil");
  // Calling a method that is not bound is a Lua error, so an empty result shows that this exact
  // spelling is callable.
  EXPECT_EQ(RunScript("Space.Level.Graphics:DestroyParicles()"), "");
  EXPECT_EQ(Eval("type(Space.Level.Graphics:GetXZPlaneIntersection(1, 1, 0).x)"), "number");
  // The quad tree without a grid: no tree, no objects.
  EXPECT_EQ(Eval("#Space.Level.Graphics:GetQuadTree():GetObjectsInRadius(Point3D(0, 0, 0), 10)"),
            "0");
}

TEST(SceneScripts, ScriptsSwitchDebugChannelsAndQueuePrimitives)
{
  // One point is added before the channel is switched on and one after, so the line count below is
  // the outcome of both calls together.
  ASSERT_EQ(
    RunScript(
      "DebugDraw.AddPoint(Point3D(0, 0, 0), 'ScriptChannel', Color(1, 0, 0, 1))\n"
      "DebugDraw.DebugMode(true, 'ScriptChannel')\n"
      "DebugDraw.AddPoint(Point3D(0, 0, 0), 'ScriptChannel', Color(1, 0, 0, 1))\n"
      "DebugDraw.RenderWireframeSphere(Point3D(1, 1, 1), 2, 'ScriptChannel', Color(0, 1, 0, 1))\n"
      "DebugDraw.ToggleDebug('NotAChannel')\n"
      "DebugDraw.AxisRender(true)\n"),
    "");
  // The lookup with at() throws for a channel that was never made, instead of adding an empty one.
  const auto& channel = Graphics::DebugDraw::Get().GetChannels().at("ScriptChannel");
  EXPECT_EQ(channel.Lines.size(), 6u);
  EXPECT_EQ(channel.Wireframes.size(), 1u);
  EXPECT_TRUE(Graphics::DebugDraw::Get().GetAxisRender());
  // The debug drawer is reached through Get() and outlives this test, so what was queued here is
  // cleared for the tests that follow.
  Graphics::DebugDraw::Get().ClearAll();
}
