// Models in GPU buffers: the built-in sphere drawn through the GPU layer with
// a minimal program of the test's own.
#include "ModelTestSupport.h"

#include "graphics/ModelManager.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"
#include "platform/shader/ShaderCompiler.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Platform::Gpu;

namespace
{
// The sphere's object space is taken as clip space; z is moved into the
// depth range.
const char* const kProgram = R"(
struct VIn { float3 position : POSITION; float3 normal : NORMAL; float3 tangent : TANGENT; float2 uv : TEXCOORD; };
struct VOut { float4 position : SV_Position; };
VOut VS(VIn i)
{
  VOut o;
  o.position = float4(i.position.xy, i.position.z + 0.5, 1);
  return o;
}
float4 PS(VOut i) : SV_Target { return float4(1, 1, 1, 1); }
)";

// Each test gets a fresh device and compiler. The device is a member, so it outlives the managers
// and buffers that the test bodies create as locals.
class ModelDraw : public ::testing::Test
{
protected:
  void SetUp() override
  {
    DeviceOptions options;
    options.Width = 32;
    options.Height = 32;
    std::string error;
    m_Device = Device::Create(options, &error);
    // A fatal failure in SetUp makes the framework skip the test body, so the tests may use the
    // device without checking it.
    ASSERT_TRUE(m_Device) << error;
  }

  // Returns null on failure after recording the compiler's messages. A fatal assertion is not
  // possible in a function that returns a value, so the caller has to check the result.
  std::shared_ptr<Platform::ShaderBytecode> Compile(const std::string& entry,
                                                    const std::string& profile)
  {
    Platform::ShaderCompileResult result =
      m_Compiler.Compile(kProgram, "model-test", entry, profile, nullptr, 0);
    EXPECT_TRUE(result.Code) << result.Messages;
    return result.Code;
  }

  std::shared_ptr<Device> m_Device;
  Platform::ShaderCompiler m_Compiler;
};
}

TEST_F(ModelDraw, SphereLightsTheCentrePixelAndNotTheCorner)
{
  TestSupport::TemporaryFolder folder{"eh-models"};
  Graphics::ModelManager manager;
  // The device is set before loading, so the built-in shapes can get their GPU buffers as they are
  // made.
  manager.SetDevice(m_Device);
  manager.LoadModels(folder.Slash());
  Graphics::Model* sphere = manager.GetModel("sphere");
  ASSERT_TRUE(sphere->GetVertexBuffer());
  ASSERT_TRUE(sphere->GetIndexBuffer());
  // Two poles and 13 rings of 11 vertices, the seam counted twice, make 145; each vertex takes 72
  // bytes.
  EXPECT_EQ(sphere->GetVertexBuffer()->GetDesc().ByteWidth, 145u * 72u);
  EXPECT_EQ(sphere->GetVertexBuffer()->GetDesc().Usage, Usage::Immutable);

  const auto vertexCode = Compile("VS", "vs_5_0");
  const auto pixelCode = Compile("PS", "ps_5_0");
  ASSERT_TRUE(vertexCode && pixelCode);
  InputElementDesc elements[4];
  const char* semantics[4] = {"POSITION", "NORMAL", "TANGENT", "TEXCOORD"};
  const Format formats[4] = {Format::R32G32B32_Float, Format::R32G32B32_Float,
                             Format::R32G32B32_Float, Format::R32G32_Float};
  // Position, normal and tangent take 12 bytes each, which puts uv at 36. The 28 bytes of skin
  // data after it are left out, as the shader does not read them.
  const uint32_t offsets[4] = {0, 12, 24, 36};
  for (int i = 0; i < 4; ++i)
  {
    elements[i].SemanticName = semantics[i];
    elements[i].Format = formats[i];
    elements[i].AlignedByteOffset = offsets[i];
  }
  // The vertex shader's code is passed along because the layout is matched against the inputs that
  // the shader declares.
  InputLayoutPtr layout = m_Device->CreateInputLayout(elements, 4, *vertexCode);
  ASSERT_TRUE(layout) << m_Device->GetLastError();

  Texture2DDesc desc;
  desc.Width = 32;
  desc.Height = 32;
  desc.Format = Format::R8G8B8A8_UNorm;
  desc.BindFlags = BindFlag::RenderTarget | BindFlag::ShaderResource;
  Texture2DPtr target = m_Device->CreateTexture2D(desc, nullptr);
  ASSERT_TRUE(target);
  RenderTargetViewPtr view = m_Device->CreateRenderTargetView(target, nullptr);
  RasterizerDesc noCulling;
  // Both windings are drawn, so the test does not depend on which side of a triangle counts as the
  // front.
  noCulling.CullMode = CullMode::None;

  DeviceContext& context = *m_Device->GetImmediateContext();
  // Comes before all other state, since it would undo whatever was set earlier.
  context.ClearState();
  const float black[4] = {0, 0, 0, 0};
  // Pixels the sphere does not cover keep this 0, which the corner and edge checks rely on.
  context.ClearRenderTargetView(view, black);
  // No depth buffer is bound. The shader writes white for front and back alike, so the order of
  // triangles does not matter.
  context.OMSetRenderTargets(1, &view, nullptr);
  Viewport viewport;
  viewport.Width = 32;
  viewport.Height = 32;
  context.RSSetViewports(1, &viewport);
  context.RSSetState(m_Device->CreateRasterizerState(noCulling));
  context.IASetInputLayout(layout);
  context.IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
  context.VSSetShader(m_Device->CreateShader(vertexCode));
  context.PSSetShader(m_Device->CreateShader(pixelCode));
  const uint32_t indexCount = sphere->Bind(context);
  // The two caps have 10 triangles each and the 12 bands between the rings 20 each: 260 triangles,
  // or 780 indices.
  EXPECT_EQ(indexCount, 780u);
  context.DrawIndexed(indexCount, 0, 0);

  // Read the target back.
  desc.BindFlags = 0;
  // The description of the target is reused so that size and format match, as the copy needs. A
  // staging texture may be read by the CPU but takes no bind flags, which is why they are cleared
  // first.
  desc.Usage = Usage::Staging;
  desc.CPUAccessFlags = CpuAccess::Read;
  Texture2DPtr staging = m_Device->CreateTexture2D(desc, nullptr);
  context.CopySubresourceRegion(staging, 0, 0, 0, 0, target, 0, nullptr);
  MappedSubresource mapped;
  ASSERT_TRUE(context.Map(staging, 0, MapType::Read, 0, &mapped));
  // Yields the red channel alone, which is enough to tell white from the cleared black. Rows are
  // stepped by RowPitch because the driver may pad them beyond 32 * 4 bytes.
  auto pixel = [&](int x, int y) {
    uint8_t rgba[4];
    std::memcpy(rgba, static_cast<const uint8_t*>(mapped.pData) + y * mapped.RowPitch + x * 4, 4);
    return rgba[0];
  };
  // All three pixels are read before Unmap, after which the mapped pointer is no longer valid.
  const uint8_t centre = pixel(16, 16);
  const uint8_t corner = pixel(0, 0);
  // Clip space spans 2 units over 32 pixels, so a radius of 0.5 is 8 pixels and the sphere covers
  // rows 8 to 23 or so. Row 1 lies well outside; a sphere drawn at twice the size would reach it.
  const uint8_t edge = pixel(16, 1);
  context.Unmap(staging, 0);
  EXPECT_EQ(centre, 255);
  EXPECT_EQ(corner, 0);
  EXPECT_EQ(edge, 0) << "radius 0.5 reaches a quarter of the target from the centre";
}

TEST_F(ModelDraw, ModelWithoutVerticesIsKeptWithoutABuffer)
{
  ModelTest::CapturedLog log;
  Graphics::ModelManager manager;
  manager.SetDevice(m_Device);
  manager.LoadModels("/nonexistent-models-folder/");
  // The result is a real model, registered under its name in lower case, so the lookup below finds
  // it and not the default box.
  Graphics::Model* model = manager.AddModel("Nothing", {}, {});
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(manager.GetModel("nothing"), model);
  // Drawing code has to expect null buffers on such a model.
  EXPECT_FALSE(model->GetVertexBuffer());
  EXPECT_FALSE(model->GetIndexBuffer());
  // An ERROR naming the model; the game goes on.
  EXPECT_NE(log.Text().find("[ERROR] Failed To Create Vertex Buffer of the model \"Nothing\" (0 "
                            "vertices); it draws nothing"),
            std::string::npos)
    << log.Text();
  EXPECT_EQ(log.Text().find("[FATAL]"), std::string::npos) << log.Text();
}
