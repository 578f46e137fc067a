// What the shipped shaders show of a material: specular colour and power
// and the emissive value change lit pixels on both lighting paths, a
// translucent forward box tints what lies behind it, and the GUI still
// draws after its pixel shader is reloaded.
#include "FrameTestSupport.h"

#include "graphics/GraphicsEngine.h"
#include "graphics/Model.h"
#include "graphics/Shader.h"
#include "graphics/ShaderProgram.h"
#include "platform/gpu/DeviceContext.h"

#include <imgui.h>

namespace FrameTest
{
namespace
{
int Brightness(const Rgba& pixel)
{
  return pixel.r + pixel.g + pixel.b;
}

// Drawables filed as the frame's deferred batches or forward list.
struct Scene
{
  void AddDeferred(TestDrawable& drawable, const Math::Matrix4x4& world)
  {
    Graphics::DeferredBatch& batch =
      batches[{drawable.GetModelId(), drawable.m_Selection.Program->GetId()}];
    batch.ModelId = drawable.GetModelId();
    batch.Instances.push_back({world, &drawable});
    lists.Batches = &batches;
  }
  void AddForward(TestDrawable& drawable, const Math::Matrix4x4& world, float distance)
  {
    forward.push_back({world, &drawable, drawable.GetModelId(), 0, distance});
    lists.Forward = &forward;
  }
  Graphics::BatchMap batches;
  Graphics::ForwardList forward;
  Graphics::FrameLists lists;
};
}

using MaterialTerms = FrameFixture;

TEST_F(MaterialTerms, RaisingSpecularOrEmissiveChangesLitPixelsOnBothPaths)
{
  struct Change
  {
    const char* name;
    Graphics::InstanceRow specular;
    Graphics::InstanceRow material;
  };
  // The box's material: dark grey, no highlight, no emissive light.
  const Change plain{"plain", {0.0f, 0.0f, 0.0f, 16.0f}, {0.2f, 0.0f, 0.0f, 0.0f}};
  const Change changes[] = {
    {"specular", {1.0f, 1.0f, 1.0f, 16.0f}, plain.material},
    {"emissive", plain.specular, {0.2f, 1.0f, 0.0f, 0.0f}},
  };
  for (const bool compute : {true, false})
  {
    SCOPED_TRACE(compute ? "compute path" : "light volumes");
    MakeRenderer(compute, false);
    ASSERT_TRUE(GeometryProgram()->IsValid()) << m_Printed;
    TestDrawable box(Box(), GeometryProgram(), Math::Color(0.3f, 0.3f, 0.3f, 1.0f), 11);
    Scene scene;
    scene.AddDeferred(box, Math::Matrix4x4());
    TestLights lights(*m_Globals, kSize, kSize);
    // In front of the box, beside the camera: the highlight faces the eye.
    lights.AddPoint(0.0f, 0.0f, 2.5f, 10.0f);

    const auto render = [&](const Change& change) {
      box.m_Specular = change.specular;
      box.m_Material = change.material;
      RenderFrame(scene.lists, &lights);
      return At(ReadBackBuffer(), kSize / 2, kSize / 2);
    };
    const Rgba base = render(plain);
    EXPECT_GT(Brightness(base), 0);
    for (const Change& change : changes)
      EXPECT_GT(Brightness(render(change)), Brightness(base) + 60) << change.name;
  }
}

TEST_F(MaterialTerms, ATranslucentForwardBoxTintsThePixelsBehindIt)
{
  MakeRenderer(true, false);
  ASSERT_TRUE(ForwardProgram()->IsValid()) << m_Printed;
  TestDrawable wall(Box(), GeometryProgram(), Math::Color(1.0f, 1.0f, 1.0f, 1.0f), 11);
  TestDrawable glass(Box(), ForwardProgram(), Math::Color(1.0f, 0.0f, 0.0f, 0.5f), 11);
  TestLights lights(*m_Globals, kSize, kSize);
  lights.AddPoint(0.0f, 0.0f, 2.5f, 10.0f);

  Scene opaque;
  opaque.AddDeferred(wall, Math::Matrix4x4());
  RenderFrame(opaque.lists, &lights);
  const Rgba behind = At(ReadBackBuffer(), kSize / 2, kSize / 2);

  Scene both;
  both.AddDeferred(wall, Math::Matrix4x4());
  both.AddForward(glass,
                  Math::MatrixScaling(Math::Vector3D(0.4f, 0.4f, 0.4f)) *
                    Math::MatrixTranslation(Math::Point3D(0.0f, 0.0f, 1.0f)),
                  4.0f);
  RenderFrame(both.lists, &lights);
  const Rgba tinted = At(ReadBackBuffer(), kSize / 2, kSize / 2);
  EXPECT_EQ(m_Renderer->GetForwardStage().GetDrawLog().size(), 1u);
  EXPECT_GT(Brightness(behind), 150) << "the lit wall";
  EXPECT_LT(tinted.g, behind.g - 40) << "green and blue of the wall are covered";
  EXPECT_LT(tinted.b, behind.b - 40);
  EXPECT_GT(tinted.r, tinted.g + 40) << "the red glass shows over it";
  // Beside the glass the wall is unchanged.
  const Rgba beside = At(ReadBackBuffer(), kSize / 2 + 14, kSize / 2);
  RenderFrame(opaque.lists, &lights);
  EXPECT_EQ(Brightness(beside), Brightness(At(ReadBackBuffer(), kSize / 2 + 14, kSize / 2)));
}

TEST_F(MaterialTerms, TheGuiStillDrawsTextAfterItsPixelShaderIsReloaded)
{
  MakeRenderer(true, false);
  const GuiContext gui;

  // The text's glyphs sample the font texture (white here) over their quads.
  const auto drawText = [&] {
    ImGui::NewFrame();
    ImGui::GetForegroundDrawList()->AddText(ImVec2(4.0f, 24.0f), IM_COL32(0, 255, 0, 255),
                                            "WWWWWW");
    ImGui::Render();
    int lit = 0;
    for (const Rgba& pixel : RenderGuiFrame())
      lit += pixel.g > 128 ? 1 : 0;
    return lit;
  };
  const int before = drawText();

  Graphics::Shader* pixel = nullptr;
  for (const auto& shader : m_Shaders->GetStageList(4))
    if (shader->GetName() == "imguipixel")
      pixel = shader.get();
  ASSERT_NE(pixel, nullptr);
  testing::internal::CaptureStdout();
  pixel->Reload(pixel->GetPath());
  testing::internal::GetCapturedStdout();
  const int after = drawText();
  EXPECT_GT(before, 20) << "the text draws";
  EXPECT_EQ(after, before) << "and draws the same after the reload";
}
}
