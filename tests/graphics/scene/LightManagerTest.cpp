// The light manager: slots handed out and reused in order, the packed
// upload closed by a default record, the cap of the light buffer, the
// light-list size per render size and the two published views.
#include "graphics/LightManager.h"
#include "core/Files.h"
#include "graphics/GlobalShaderVariables.h"
#include "graphics/GraphicsEngine.h"
#include "input/Window.h"
#include "platform/gpu/GpuObjects.h"
#include "support/EngineHelpers.h"

#include <gtest/gtest.h>

#include <vector>

using Graphics::LightManager;
using Graphics::LightRecord;

TEST(LightManager, SlotsAreHandedOutInOrderAndReusedOldestFirst)
{
  LightManager lights;
  EXPECT_EQ(lights.AllocateLight(), 0u);
  EXPECT_EQ(lights.AllocateLight(), 1u);
  EXPECT_EQ(lights.AllocateLight(), 2u);
  lights.GetLight(1).Type = 1;
  lights.GetLight(1).Range = 7.0f;
  lights.FreeLight(1);
  lights.FreeLight(0);
  // A freed record is switched off and keeps its other values until reuse.
  EXPECT_EQ(lights.GetLight(1).Type, 0u);
  EXPECT_FLOAT_EQ(lights.GetLight(1).Range, 7.0f);
  EXPECT_EQ(lights.AllocateLight(), 1u);
  EXPECT_EQ(lights.AllocateLight(), 0u);
  EXPECT_EQ(lights.AllocateLight(), 3u);
  EXPECT_EQ(lights.GetRecords().size(), 4u);

  // A fresh record holds the default values and is off.
  const LightRecord& fresh = lights.GetLight(3);
  EXPECT_EQ(fresh.Type, 0u);
  EXPECT_FLOAT_EQ(fresh.Ambient[0], 0.1f);
  EXPECT_FLOAT_EQ(fresh.Diffuse[3], 0.0f);
  EXPECT_FLOAT_EQ(fresh.Range, 100.0f);
  EXPECT_FLOAT_EQ(fresh.Direction[1], -1.0f);
  EXPECT_FLOAT_EQ(fresh.SpotParameters[0], 0.17444445f);
  EXPECT_FLOAT_EQ(fresh.SpotParameters[1], 0.52333337f);
  EXPECT_FLOAT_EQ(fresh.Attenuation[0], 1.0f);
}

TEST(LightManager, UploadPacksTheLightsThatAreOnAndClosesThem)
{
  LightManager lights;
  std::vector<LightRecord> buffer(4);
  // Nothing on: only the closing record.
  EXPECT_EQ(lights.PackLights(buffer.data(), 4), 0u);
  EXPECT_EQ(buffer[0].Type, 0u);
  EXPECT_FLOAT_EQ(buffer[0].Range, 100.0f);

  for (int i = 0; i < 3; ++i)
    lights.AllocateLight();
  lights.GetLight(0).Type = 1;
  lights.GetLight(0).Range = 10.0f;
  lights.GetLight(2).Type = 3;
  lights.GetLight(2).Range = 30.0f;
  EXPECT_EQ(lights.PackLights(buffer.data(), 4), 2u);
  EXPECT_FLOAT_EQ(buffer[0].Range, 10.0f);
  EXPECT_FLOAT_EQ(buffer[1].Range, 30.0f);
  EXPECT_EQ(buffer[1].Type, 3u);
  EXPECT_EQ(buffer[2].Type, 0u);
  EXPECT_FLOAT_EQ(buffer[2].Range, 100.0f);
}

TEST(LightManager, FortyThousandLightsOverrunNothing)
{
  LightManager lights;
  for (int i = 0; i < 40000; ++i)
    lights.GetLight(lights.AllocateLight()).Type = 1;
  // Exactly the light buffer's size: AddressSanitizer catches a write past it.
  std::vector<LightRecord> buffer(LightManager::kBufferRecords);
  EXPECT_EQ(lights.PackLights(buffer.data(), LightManager::kBufferRecords),
            LightManager::kMaxLightsOn);
  EXPECT_EQ(buffer.back().Type, 0u);
  EXPECT_EQ(buffer[LightManager::kMaxLightsOn - 1].Type, 1u);
}

TEST(LightManager, LightListTilesCountPartialTilesWhole)
{
  struct Case
  {
    int width, height;
    uint32_t tilesX, tilesY;
  };
  const Case cases[] = {
    {1920, 1080, 120, 68}, {800, 600, 50, 38}, {1366, 786, 86, 50}, {16, 17, 1, 2}};
  for (const Case& c : cases)
  {
    uint32_t x = 0;
    uint32_t y = 0;
    LightManager::TileCounts(c.width, c.height, x, y);
    EXPECT_EQ(x, c.tilesX) << c.width;
    EXPECT_EQ(y, c.tilesY) << c.height;
  }
}

TEST(LightManager, TheEngineCreatesAndPublishesTheLightBufferAndList)
{
  Graphics::GraphicsEngine& engine = TestSupport::StartGraphicsEngine();
  ASSERT_TRUE(engine.IsInitialized());
  LightManager& lights = engine.GetLightManager();
  ASSERT_TRUE(lights.GetLightBuffer());
  ASSERT_TRUE(lights.GetLightList());
  EXPECT_TRUE(lights.GetLightListUAV());
  const Graphics::GlobalShaderVariables& globals = engine.GetGlobalShaderVariables();
  ASSERT_NE(globals.FindResource("sb_lights"), nullptr);
  EXPECT_TRUE(globals.FindResource("sb_lights")->View);
  ASSERT_NE(globals.FindResource("t3D_LightList"), nullptr);
  EXPECT_TRUE(globals.FindResource("t3D_LightList")->View);

  // The list follows the render size.
  lights.ResizeLightList(800, 600);
  const Platform::Gpu::Texture3DDesc& desc = lights.GetLightList()->GetDesc();
  EXPECT_EQ(desc.Width, 50u);
  EXPECT_EQ(desc.Height, 38u);
  EXPECT_EQ(desc.Depth, 1025u);

  // An upload writes what is on and counts it.
  const uint32_t slot = lights.AllocateLight();
  lights.GetLight(slot).Type = 1;
  lights.UploadLights();
  EXPECT_EQ(lights.GetUploadedCount(), 1u);
  lights.FreeLight(slot);
}
