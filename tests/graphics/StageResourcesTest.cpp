// Reflection into a stage's tables and binding by reflection order; render
// targets and render-state blocks.
#include "graphics/GraphicsEngine.h"
#include "graphics/RenderStateBlock.h"
#include "graphics/RenderTarget.h"
#include "graphics/Shader.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"
#include "platform/gpu/SwapChain.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
namespace Gpu = Platform::Gpu;
using Graphics::Shader;

// Helpers shared by the tests below. They reach straight into the public members of Shader, so a
// test writes the same tables a program writes and then checks what Bind and Update make of them.
class StageResources : public ::testing::Test
{
protected:
  // Runs once before the first test. The engine is one shared object, so a device that already
  // exists is kept and not created a second time.
  static void SetUpTestSuite()
  {
    if (!Graphics::GraphicsEngine::Get().GetDevice())
      ASSERT_TRUE(Graphics::GraphicsEngine::Get().CreateDevice(nullptr));
  }
  // Each test draws on the same context, so bindings left by an earlier test would otherwise
  // decide what the next one sees.
  void SetUp() override { Context().ClearState(); }

  // Dereferences the engine's pointer, so it may be called only once SetUpTestSuite has succeeded.
  static Gpu::Device& Device() { return *Graphics::GraphicsEngine::Get().GetDevice(); }
  static Gpu::DeviceContext& Context()
  {
    return *Graphics::GraphicsEngine::Get().GetDeviceContext();
  }

  // Builds a shader from source text instead of a file. What the constructor prints is captured
  // and shown only if the shader turns out invalid. The check is an EXPECT because the function
  // returns a value, so a caller still gets the object after a failure.
  static std::unique_ptr<Shader> Stage(const std::string& source)
  {
    testing::internal::CaptureStdout();
    auto shader = std::make_unique<Shader>(source, Shader::FromMemory());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(shader->IsValid()) << printed;
    return shader;
  }

  // Writes a variable the way programs do: by name into the buffer copy.
  static void SetVariable(Shader& shader, const std::string& name, const void* value)
  {
    const auto it = shader.m_Variables.find(name);
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but runs
    // on.
    ASSERT_NE(it, shader.m_Variables.end()) << name;
    // The variable's entry names its buffer, so a caller needs no buffer name: f_Scale is found by
    // its own name alone.
    Graphics::ConstantBufferData& buffer = shader.m_ConstantBuffers[it->second.BufferIndex];
    // The size comes from reflection, not from the caller, so value must point to at least that
    // many bytes: 16 for a float4, 4 for a float.
    std::memcpy(buffer.Data.data() + it->second.StartOffset, value, it->second.Size);
    buffer.Dirty = true;
  }
  static void SetView(Shader& shader, const std::string& name,
                      const Gpu::ShaderResourceViewPtr& view)
  {
    const auto it = shader.m_ResourceSlots.find(name);
    ASSERT_NE(it, shader.m_ResourceSlots.end()) << name;
    // Fills the pending slot only. The context sees the view at the next Update.
    shader.m_PendingViews[it->second].View = view;
    shader.m_PendingViews[it->second].Dirty = true;
  }

  // Copies mip 0 into a staging texture and returns its bytes, row after row. It counts four bytes
  // per pixel, so it suits 8-bit four-channel formats only; pixels[0] to pixels[3] are the
  // channels of the top-left pixel.
  static std::vector<uint8_t> ReadRgba(const Gpu::Texture2DPtr& texture)
  {
    Gpu::Texture2DDesc desc = texture->GetDesc();
    // A staging texture may not carry bind flags, so those copied from the source are cleared.
    desc.BindFlags = 0;
    desc.MipLevels = 1;
    desc.Usage = Gpu::Usage::Staging;
    desc.CPUAccessFlags = Gpu::CpuAccess::Read;
    Gpu::Texture2DPtr staging = Device().CreateTexture2D(desc, nullptr);
    Context().CopySubresourceRegion(staging, 0, 0, 0, 0, texture, 0, nullptr);
    Gpu::MappedSubresource mapped;
    // Zero-filled before the map, so the result has its full size even when Map fails.
    std::vector<uint8_t> pixels(size_t(desc.Width) * desc.Height * 4);
    if (Context().Map(staging, 0, Gpu::MapType::Read, 0, &mapped))
    {
      std::memcpy(pixels.data(), mapped.pData, pixels.size());
      Context().Unmap(staging, 0);
    }
    return pixels;
  }
};

// Three inputs of 12, 12 and 8 bytes. The result uses all three, so none of them is an unused
// input.
const char* kVertex = R"(
__ShaderDesc
{ Type Vertex EntryPoint main }
struct VIn { float3 position : POSITION; float3 normal : NORMAL; float2 uv : TEXCOORD0; };
float4 main(VIn i) : SV_Position { return float4(i.position + i.normal + float3(i.uv, 0), 1); }
)";
}

TEST_F(StageResources, AVertexStageGetsItsInputElementsAndLayoutOtherStagesOnlyElements)
{
  std::unique_ptr<Shader> vertex = Stage(kVertex);
  ASSERT_EQ(vertex->m_InputElements.size(), 3u);
  const Gpu::Format expected[] = {Gpu::Format::R32G32B32_Float, Gpu::Format::R32G32B32_Float,
                                  Gpu::Format::R32G32_Float};
  // The three float3, float3 and float2 inputs must come out in the order they are declared.
  for (size_t i = 0; i < 3; ++i)
  {
    EXPECT_EQ(vertex->m_InputElements[i].Format, expected[i]) << i;
    EXPECT_EQ(vertex->m_InputElements[i].InputSlot, 0u);
    EXPECT_EQ(vertex->m_InputElements[i].AlignedByteOffset, Gpu::kAppendAligned);
    EXPECT_EQ(vertex->m_InputElements[i].InputSlotClass, Gpu::InputClassification::PerVertex);
  }
  // The digit of TEXCOORD0 is not part of the semantic name.
  EXPECT_STREQ(vertex->m_InputElements[2].SemanticName, "TEXCOORD");
  ASSERT_TRUE(vertex->m_InputLayout);
  // Appended offsets add up the sizes before them: position takes 12 bytes and normal 12, so uv
  // starts at 24.
  EXPECT_EQ(vertex->m_InputLayout->GetElements()[2].ByteOffset, 24u);

  std::unique_ptr<Shader> pixel = Stage(R"(
__ShaderDesc
{ Type Pixel EntryPoint main }
float4 main(float4 p : SV_Position, float2 uv : TEXCOORD0) : SV_Target { return float4(uv, p.xy); }
)");
  // SV_Position counts as an element beside TEXCOORD0, which makes two.
  EXPECT_EQ(pixel->m_InputElements.size(), 2u);
  EXPECT_FALSE(pixel->m_InputLayout);
}

TEST_F(StageResources, ConstantBuffersGetRoundedGpuBuffersAndOneNameTable)
{
  std::unique_ptr<Shader> pixel = Stage(R"(
__ShaderDesc
{ Type Pixel EntryPoint main }
cbuffer PerObject { float4x4 m_World; };
cbuffer Shared { float4 f4_Color; float f_Weight; };
cbuffer Other { float4 f4_Other; float f_Weight2; float f_Extra; };
float4 main() : SV_Target { return mul(f4_Color, m_World) + f_Weight + f4_Other + f_Weight2 + f_Extra; }
)");
  // The counts are asserted, not just expected, because the lines below index into both arrays.
  ASSERT_EQ(pixel->m_BufferCount, 3u);
  ASSERT_EQ(pixel->m_ConstantBuffers.size(), 3u);
  EXPECT_EQ(pixel->m_ConstantBuffers[0].Name, "PerObject");
  // A float4x4 is 16 floats of 4 bytes, 64 in all.
  EXPECT_EQ(pixel->m_ConstantBuffers[0].Size, 64u);
  EXPECT_EQ(pixel->m_ConstantBuffers[0].Data.size(), 64u);
  // Nothing has been written by name yet, so there is nothing to upload.
  EXPECT_FALSE(pixel->m_ConstantBuffers[0].Dirty);
  EXPECT_EQ(pixel->m_Buffers[0]->GetDesc().ByteWidth, 80u) << "64 bytes get 80";
  // The float4 and the float take 20 bytes, and the reflected size is rounded up to 32. The GPU
  // buffer below is again 16 bytes larger, 48, just as 64 became 80.
  EXPECT_EQ(pixel->m_ConstantBuffers[1].Size, 32u);
  EXPECT_EQ(pixel->m_Buffers[1]->GetDesc().ByteWidth, 48u);
  EXPECT_EQ(pixel->m_Buffers[1]->GetDesc().Usage, Gpu::Usage::Dynamic);
  EXPECT_EQ(pixel->m_Variables.at("m_World").BufferIndex, 0u);
  // f_Weight follows the 16 bytes of f4_Color. Offsets count from the start of the variable's own
  // buffer.
  EXPECT_EQ(pixel->m_Variables.at("f_Weight").StartOffset, 16u);
  EXPECT_EQ(pixel->m_Variables.at("f_Weight").Size, 4u);
  // Variables of all three buffers share one table, so a name leads to its buffer through
  // BufferIndex.
  EXPECT_EQ(pixel->m_Variables.at("f4_Other").BufferIndex, 2u);
}

TEST_F(StageResources, SamplersMatchTheirDescriptionsByNameAndViewsTakeSlotsInReflectionOrder)
{
  std::unique_ptr<Shader> pixel = Stage(R"(
__ShaderDesc
{ Type Pixel EntryPoint main }
__SamplerDesc s_Point
{ Filter MIN_MAG_MIP_POINT AddressU Wrap }
__SamplerDesc s_Unused
{ Filter ANISOTROPIC }
Texture2D t_Only : register(t3);
SamplerState s_Linear : register(s0);
SamplerState s_Point : register(s1);
RWTexture2D<float4> rwt_Marks : register(u2);
float4 main(float4 p : SV_Position) : SV_Target
{
  rwt_Marks[uint2(p.xy)] = 1;
  return t_Only.Sample(s_Linear, p.xy) + t_Only.Sample(s_Point, p.yx);
}
)");
  // Two lists of equal length with different meanings: m_Samplers holds the described samplers,
  // s_Point and s_Unused, while m_BoundSamplers holds those the shader declares, s_Linear and
  // s_Point.
  ASSERT_EQ(pixel->m_Samplers.size(), 2u);
  ASSERT_EQ(pixel->m_BoundSamplers.size(), 2u);
  EXPECT_EQ(pixel->m_BoundSamplers[0], nullptr) << "s_Linear has no description";
  ASSERT_TRUE(pixel->m_BoundSamplers[1]);
  // The match goes by name, not by position: s_Point is the first description but the second
  // declared sampler.
  EXPECT_EQ(pixel->m_BoundSamplers[1], pixel->m_Samplers[0].State);
  EXPECT_EQ(pixel->m_BoundSamplers[1]->GetDesc().Filter, Gpu::Filter::MinMagMipPoint);
  EXPECT_EQ(pixel->m_ResourceSlots.at("t_Only"), 0u) << "register t3 is still slot 0";
  // Unordered-access views are numbered in the same way, so register u2 becomes slot 0.
  EXPECT_EQ(pixel->m_UAVSlots.at("rwt_Marks"), 0u);
  EXPECT_EQ(pixel->m_PendingUAVs[0].InitialCount, 0xFFFFFFFFu);

  // Bind sets the stage, no buffers, and the samplers; Update sets the views,
  // the unordered-access views on the shared slots.
  Gpu::Texture2DDesc desc;
  desc.Width = 4;
  desc.Height = 4;
  desc.Format = Gpu::Format::R8G8B8A8_UNorm;
  // One description serves both textures, so it carries both flags, though one texture is only
  // read and the other only written.
  desc.BindFlags = Gpu::BindFlag::ShaderResource | Gpu::BindFlag::UnorderedAccess;
  Gpu::Texture2DPtr texture = Device().CreateTexture2D(desc, nullptr);
  Gpu::Texture2DPtr marks = Device().CreateTexture2D(desc, nullptr);
  Gpu::ShaderResourceViewPtr view = Device().CreateShaderResourceView(texture, nullptr);
  Gpu::UnorderedAccessViewPtr uav = Device().CreateUnorderedAccessView(marks, nullptr);
  pixel->Bind(Context());
  EXPECT_EQ(Context().GetShader(Gpu::ShaderStage::Pixel), pixel->m_Shader);
  EXPECT_EQ(Context().GetSampler(Gpu::ShaderStage::Pixel, 1), pixel->m_BoundSamplers[1]);
  SetView(*pixel, "t_Only", view);
  // SetView covers shader resources only, so the unordered-access slot is filled by hand. Slot 0
  // is the one found for rwt_Marks above.
  pixel->m_PendingUAVs[0].View = uav;
  pixel->m_PendingUAVs[0].Dirty = true;
  pixel->Update(Context());
  EXPECT_EQ(Context().GetShaderResource(Gpu::ShaderStage::Pixel, 0), view);
  EXPECT_EQ(Context().GetUnorderedAccessView(0), uav);

  // After UnbindResources the next Update sets the same views again.
  pixel->UnbindResources();
  EXPECT_EQ(Context().GetShaderResource(Gpu::ShaderStage::Pixel, 0), nullptr);
  EXPECT_EQ(Context().GetUnorderedAccessView(0), nullptr);
  EXPECT_EQ(pixel->m_BoundViews[0], nullptr);
  // No view is set again before this call. The pending entries still hold them, so UnbindResources
  // must clear what is bound but not what was asked for.
  pixel->Update(Context());
  EXPECT_EQ(Context().GetShaderResource(Gpu::ShaderStage::Pixel, 0), view);
  EXPECT_EQ(Context().GetUnorderedAccessView(0), uav);
}

TEST_F(StageResources, ValuesWrittenByNameReachTheDrawOnlyAfterUpdate)
{
  std::unique_ptr<Shader> vertex = Stage(R"(
__ShaderDesc
{ Type Vertex EntryPoint main }
float4 main(uint id : SV_VertexID) : SV_Position
{
  float2 corners[3] = { float2(-1, 3), float2(3, -1), float2(-1, -1) };
  return float4(corners[id], 0.5, 1);
}
)");
  std::unique_ptr<Shader> pixel = Stage(R"(
__ShaderDesc
{ Type Pixel EntryPoint main }
cbuffer Material { float4 f4_Color; float f_Scale; };
Texture2D t_Base;
float4 main() : SV_Target { return f4_Color * f_Scale + t_Base.Load(int3(0, 0, 0)); }
)");
  Graphics::RenderTarget target;
  target.Create(4, 4, Gpu::Format::R8G8B8A8_UNorm, 1);
  // Starts from zeros, so the values read later can only come from the draw.
  target.Clear();
  Gpu::RenderTargetViewPtr rtv = target.GetRenderTargetView(0);
  Context().OMSetRenderTargets(1, &rtv, nullptr);
  Context().RSSetViewports(1, &target.GetViewport());
  Graphics::RenderStateBlock block;
  // SetUp cleared the context, so the topology has to be set before drawing. A block without
  // states supplies triangle lists and the default states.
  block.Bind();

  const float color[4] = {0.0f, 0.5f, 1.0f, 1.0f};
  const float scale = 0.5f;
  SetVariable(*pixel, "f4_Color", color);
  SetVariable(*pixel, "f_Scale", &scale);
  // Bind sets the stages and samplers; the Update calls that follow upload the constants just
  // written. Without them the draw would not see the values.
  vertex->Bind(Context());
  pixel->Bind(Context());
  vertex->Update(Context());
  pixel->Update(Context());
  Context().Draw(3, 0);
  std::vector<uint8_t> pixels = ReadRgba(target.GetTexture());
  // Colour times 0.5 gives 0, 0.25, 0.5 and 0.5, so the bytes are near 0, 64, 128 and 128. t_Base
  // is left unbound and adds zeros.
  EXPECT_EQ(pixels[0], 0);
  EXPECT_NEAR(pixels[1], 64, 1);
  EXPECT_NEAR(pixels[2], 128, 1);
  EXPECT_NEAR(pixels[3], 128, 1);
  // Update uploads a changed buffer and clears its flag.
  EXPECT_FALSE(pixel->m_ConstantBuffers[0].Dirty);

  // A write without Update does not reach the draw.
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  SetVariable(*pixel, "f4_Color", red);
  Context().Draw(3, 0);
  pixels = ReadRgba(target.GetTexture());
  // Red is still 0 because the GPU buffer holds the first colour; only the copy in the shader has
  // changed.
  EXPECT_EQ(pixels[0], 0);
  pixel->Update(Context());
  Context().Draw(3, 0);
  pixels = ReadRgba(target.GetTexture());
  // Only the colour was written again. The scale of 0.5 is still in the buffer copy, so a red of 1
  // gives 128.
  EXPECT_NEAR(pixels[0], 128, 1);
}

TEST_F(StageResources, RenderTargetViewsAndRelease)
{
  Graphics::RenderTarget plain;
  plain.Create(16, 8, Gpu::Format::R16G16B16A16_Float, 1);
  ASSERT_TRUE(plain.GetTexture());
  EXPECT_TRUE(plain.GetShaderResourceView());
  EXPECT_FALSE(plain.GetUnorderedAccessView()) << "no unordered-access view without the extra flag";
  EXPECT_EQ(plain.GetRenderTargetViews().size(), 1u);
  // Create derives the viewport from the size it is given.
  EXPECT_EQ(plain.GetViewport().Width, 16.0f);
  EXPECT_EQ(plain.GetViewport().Height, 8.0f);
  EXPECT_EQ(plain.GetViewport().MaxDepth, 1.0f);

  Graphics::RenderTarget writable;
  // Has to be set before Create, which makes the texture and its views from these flags.
  writable.m_ExtraBindFlags = Gpu::BindFlag::UnorderedAccess;
  writable.Create(16, 16, Gpu::Format::R8G8B8A8_UNorm, 3);
  EXPECT_TRUE(writable.GetUnorderedAccessView());
  // One render-target view per mip: three levels of 16, 8 and 4 pixels give three views.
  ASSERT_EQ(writable.GetRenderTargetViews().size(), 3u);
  // View i writes to mip i.
  EXPECT_EQ(writable.GetRenderTargetViews()[2]->GetDesc().MostDetailedMip, 2u);

  writable.Release();
  // A second Release on an already empty target must do no harm.
  writable.Release();
  EXPECT_FALSE(writable.GetTexture());
  EXPECT_EQ(writable.GetRenderTargetViews().size(), 3u) << "the slots stay";
  EXPECT_EQ(writable.GetRenderTargetViews()[0], nullptr);
}

TEST_F(StageResources, ATargetWrappingTheBackBufferHasNoViewToReadAndClearsIt)
{
  Gpu::SwapChainDesc desc;
  desc.Width = 8;
  desc.Height = 8;
  std::shared_ptr<Gpu::SwapChain> swapChain = Device().CreateSwapChain(desc);
  Gpu::RenderTargetViewPtr backBuffer =
    Device().CreateRenderTargetView(swapChain->GetBuffer(0), nullptr);
  // White differs from the clear colour in every channel, so the clear shows.
  const float white[4] = {1, 1, 1, 1};
  Context().ClearRenderTargetView(backBuffer, white);

  Graphics::RenderTarget target;
  // The target gets only a view here and creates no texture of its own, so it has nothing to read
  // from.
  target.SetView(backBuffer);
  EXPECT_FALSE(target.GetShaderResourceView());
  ASSERT_EQ(target.GetRenderTargetViews().size(), 1u);
  target.Clear();
  const std::vector<uint8_t> pixels = ReadRgba(swapChain->GetBuffer(0));
  // Alpha is cleared to 0 as well, not to 1.
  EXPECT_EQ(pixels[0], 0);
  EXPECT_EQ(pixels[3], 0);
}

TEST_F(StageResources, ABlockWithoutStatesBindsTheDefaultsAndTriangleLists)
{
  Graphics::RenderStateBlock block;
  // Set to something other than the default, so the check below proves that Bind changes it.
  Context().IASetPrimitiveTopology(Gpu::PrimitiveTopology::LineList);
  block.Bind();
  EXPECT_EQ(Context().IAGetPrimitiveTopology(), Gpu::PrimitiveTopology::TriangleList);
  // A null state object stands for the pipeline's default state.
  EXPECT_EQ(Context().OMGetBlendState(), nullptr);
  EXPECT_EQ(Context().OMGetDepthStencilState(), nullptr);
  EXPECT_EQ(Context().RSGetState(), nullptr);

  Gpu::BlendDesc blend;
  blend.RenderTarget[0].BlendEnable = true;
  // Creates the state and keeps it in the block. The context does not change until one of the bind
  // calls.
  block.CreateBlendState(blend);
  Gpu::RasterizerDesc raster;
  raster.CullMode = Gpu::CullMode::None;
  block.CreateRasterizerState(raster);
  block.m_Topology = Gpu::PrimitiveTopology::PointList;
  // The two halves of Bind can be called apart: this one sets the blend state and the topology,
  // BindRasterDepth the rasterizer state.
  block.BindBlend();
  EXPECT_EQ(Context().OMGetBlendState(), block.m_BlendState);
  EXPECT_EQ(Context().RSGetState(), nullptr) << "BindBlend leaves the rasterizer";
  EXPECT_EQ(Context().IAGetPrimitiveTopology(), Gpu::PrimitiveTopology::PointList);
  block.BindRasterDepth();
  EXPECT_EQ(Context().RSGetState(), block.m_RasterizerState);
}
