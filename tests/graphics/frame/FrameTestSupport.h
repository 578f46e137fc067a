#pragma once
// Shared helpers of the frame tests: the engine's device, a copy of the
// sample shaders in a temporary data folder, a renderer at a small size with
// its own shader variables and models, lights and drawables submitted
// directly, and read-back of targets.
#include "graphics/DeferredRenderer.h"
#include "graphics/Drawable.h"
#include "graphics/GlobalShaderVariables.h"
#include "graphics/InstanceBuffer.h"
#include "graphics/LightingStage.h"
#include "graphics/ModelManager.h"
#include "graphics/RenderLists.h"
#include "graphics/ShaderManager.h"
#include "graphics/TextureManager.h"
#include "math/Color.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

struct ImGuiContext;

#include <memory>
#include <string>
#include <vector>

namespace FrameTest
{
struct Rgba
{
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Lights handed to the lighting pass: the records, a light buffer published
// as "sb_lights" and a light list for the render size.
class TestLights : public Graphics::LightSource
{
public:
  TestLights(Graphics::VariableTable& globals, uint32_t width, uint32_t height);
  const std::vector<Graphics::LightRecord>& GetLightRecords() const override { return m_Records; }
  uint32_t UploadLights() override;
  Platform::Gpu::UnorderedAccessViewPtr GetLightListUAV() const override { return m_ListAccess; }

  Graphics::LightRecord& AddPoint(float x, float y, float z, float range);
  std::vector<Graphics::LightRecord> m_Records;

private:
  Platform::Gpu::BufferPtr m_Buffer;
  Platform::Gpu::Texture3DPtr m_List;
  Platform::Gpu::UnorderedAccessViewPtr m_ListAccess;
};

// A model drawn with a program, its colour set per instance draw, and
// `rows` rows per instance (the world matrix first, then padding rows).
class TestDrawable : public Graphics::Drawable
{
public:
  TestDrawable(Graphics::Model* model, Graphics::ShaderProgram* program, const Math::Color& colour,
               uint32_t rows = 4);
  GameObject* GetDrawableOwner() const override { return nullptr; }
  uint32_t GetModelId() const override;
  Graphics::ShaderSelection& GetShaderSelection() override { return m_Selection; }
  bool RayTest(float&, float, const Math::Point3D&, const Math::Vector3D&) override
  {
    return false;
  }
  void BindGeometry() override;
  uint32_t FillInstanceData(const Math::Matrix4x4& world, Graphics::ShaderProgram& program,
                            Graphics::InstanceBuffer& buffer) override;
  int GetDrawMode() const override { return 0; }
  uint32_t GetElementCount() const override;

  Graphics::Model* m_Model;
  Graphics::ShaderSelection m_Selection;
  Math::Color m_Colour;
  uint32_t m_Rows;
  // The material's second and third rows: specular colour and power;
  // ambient, emissive, texture flag, glow.
  Graphics::InstanceRow m_Specular{0.0f, 0.0f, 0.0f, 1.0f};
  Graphics::InstanceRow m_Material{0.0f, 0.0f, 0.0f, 0.0f};
};

class FrameFixture : public ::testing::Test
{
protected:
  static constexpr uint32_t kSize = 64;

  // A GUI context of its own, the size of the frame, for as long as the
  // object lives; the one current before is current again after.
  class GuiContext
  {
  public:
    GuiContext();
    ~GuiContext();
    GuiContext(const GuiContext&) = delete;
    GuiContext& operator=(const GuiContext&) = delete;

  private:
    ImGuiContext* m_Previous;
    ImGuiContext* m_Context;
  };

  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Loads the shaders of the copied folder and makes a renderer.
  void MakeRenderer(bool computeLighting, bool postProcessing);
  // Overwrites a file of the copied shader folder (before MakeRenderer).
  void WriteShader(const std::string& relative, const std::string& text);

  // A camera at `eye` looking at the origin.
  void LookAt(const Math::Point3D& eye);
  void RenderFrame(const Graphics::FrameLists& lists, Graphics::LightSource* lights);

  // The geometry and forward programs of the sample shaders, a white
  // texture on each.
  Graphics::ShaderProgram* GeometryProgram();
  Graphics::ShaderProgram* ForwardProgram();
  Graphics::Model* Box() { return m_Models->GetModel("box"); }

  std::vector<Rgba> ReadPixels(const Platform::Gpu::Texture2DPtr& texture) const;
  std::vector<Rgba> ReadBackBuffer() const { return ReadPixels(m_BackBuffer.GetTexture()); }
  static Rgba At(const std::vector<Rgba>& pixels, uint32_t x, uint32_t y, uint32_t width = kSize)
  {
    return pixels[size_t(y) * width + x];
  }
  void FillTarget(Graphics::RenderTarget& target, const Rgba& colour);
  // Draws what the current GUI frame rendered over black into the back
  // buffer, and reads it back.
  std::vector<Rgba> RenderGuiFrame();

  const TestSupport::TemporaryFolder m_Folder{"eh-frame"};
  const std::string m_Root{m_Folder.Path()};
  std::unique_ptr<Graphics::GlobalShaderVariables> m_Globals;
  std::unique_ptr<Graphics::ModelManager> m_Models;
  std::unique_ptr<Graphics::ShaderManager> m_Shaders;
  std::unique_ptr<Graphics::DeferredRenderer> m_Renderer;
  Graphics::RenderTarget m_BackBuffer;
  Graphics::Texture m_White;
  std::string m_Printed;
};
}
