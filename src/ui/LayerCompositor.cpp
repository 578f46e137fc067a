/*
 * Copies an image from main memory into a texture and blends it over a render target with one
 * large triangle. Composite is the way in: it makes the pipeline on first use, remakes the texture
 * when the image size changes, uploads the changed part, then saves context state, draws and puts
 * that state back. Two things carry over between calls besides the GPU objects: the rectangle
 * drawn last time, which must be wiped from the texture, and a failure flag that stops further
 * tries until Release clears it.
 */
#include "ui/LayerCompositor.h"

#include "core/GameLog.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"
#include "platform/shader/ShaderCompiler.h"

#include <cmath>

namespace Graphics
{
namespace
{
using namespace Platform::Gpu;

// One triangle over the whole target; the layer's first row is its top.
const char* const kLayerShader = R"(
Texture2D t_Layer;
SamplerState s_Layer;
struct LayerVertex
{
  float4 position : SV_Position;
  float2 uv : TEXCOORD0;
};
LayerVertex LayerVS(uint id : SV_VertexID)
{
  LayerVertex output;
  output.uv = float2((id << 1) & 2, id & 2);
  output.position = float4(output.uv.x * 2 - 1, 1 - output.uv.y * 2, 0, 1);
  return output;
}
float4 LayerPS(LayerVertex input) : SV_Target
{
  return t_Layer.Sample(s_Layer, input.uv);
}
)";

// A stage of the layer's shader; null when it did not compile.  A stage
// that a stop signal kept from compiling is no failure (the game ends
// without it) and is not reported: `stopped` says so.
ShaderPtr MakeStage(Device& device, Platform::ShaderCompiler& compiler, const char* entry,
                    const char* profile, bool& stopped)
{
  const Platform::ShaderCompileResult result =
    compiler.Compile(kLayerShader, "2D layer", entry, profile, nullptr, 0);
  if (!result.Code)
  {
    // Both stages share this flag, so a stop in the first must survive a second that compiles.
    stopped = stopped || result.Stopped;
    if (!result.Stopped)
      GameLog::Get().Write("ERROR", "The 2D layer's shader did not compile: " + result.Messages,
                           "Graphics::LayerCompositor::CreatePipeline", nullptr, 0);
    return nullptr;
  }
  return device.CreateShader(result.Code);
}
}

bool LayerCompositor::CreatePipeline(Device& device)
{
  Platform::ShaderCompiler compiler;
  bool stopped = false;
  m_VertexShader = MakeStage(device, compiler, "LayerVS", "vs_5_0", stopped);
  m_PixelShader = MakeStage(device, compiler, "LayerPS", "ps_5_0", stopped);
  // Both shaders go together because Composite looks at the vertex shader alone to decide whether
  // a pipeline is needed; one left behind would prevent the retry. The failure flag is left unset
  // for the same reason.
  if (stopped)
  {
    // Nothing is drawn this time; the next blend makes the pipeline again.
    m_VertexShader.reset();
    m_PixelShader.reset();
    return false;
  }

  BlendDesc blend;
  blend.RenderTarget[0].BlendEnable = true;
  // The colours already carry their alpha, so the source counts in full and the target by one
  // minus alpha: 0.5 at alpha 0.5 over 0.2 gives 0.5 + 0.2 * 0.5 = 0.6.
  blend.RenderTarget[0].SrcBlend = Blend::One;
  blend.RenderTarget[0].DestBlend = Blend::InvSrcAlpha;
  blend.RenderTarget[0].SrcBlendAlpha = Blend::One;
  blend.RenderTarget[0].DestBlendAlpha = Blend::InvSrcAlpha;
  m_Blend = device.CreateBlendState(blend);

  SamplerDesc sampler;
  sampler.Filter = Filter::MinMagMipLinear;
  m_Sampler = device.CreateSamplerState(sampler);
  sampler.Filter = Filter::MinMagMipPoint;
  m_PointSampler = device.CreateSamplerState(sampler);

  RasterizerDesc rasterizer;
  rasterizer.CullMode = CullMode::None;
  rasterizer.DepthClipEnable = false;
  // Composite limits the draw by a scissor rectangle, which has no effect unless it is enabled
  // here.
  rasterizer.ScissorEnable = true;
  m_Rasterizer = device.CreateRasterizerState(rasterizer);

  DepthStencilDesc depth;
  depth.DepthEnable = false;
  depth.DepthWriteMask = DepthWriteMask::Zero;
  m_DepthStencil = device.CreateDepthStencilState(depth);

  // A missing object is taken as lasting: from then on Composite returns false at once instead of
  // compiling again each frame.
  m_PipelineFailed = !m_VertexShader || !m_PixelShader || !m_Blend || !m_Sampler ||
                     !m_PointSampler || !m_Rasterizer || !m_DepthStencil;
  return !m_PipelineFailed;
}

bool LayerCompositor::CreateTexture(Device& device, uint32_t width, uint32_t height)
{
  Texture2DDesc desc;
  desc.Width = width;
  desc.Height = height;
  desc.Format = Format::B8G8R8A8_UNorm;
  desc.BindFlags = BindFlag::ShaderResource;
  m_Texture = device.CreateTexture2D(desc, nullptr);
  m_View = m_Texture ? device.CreateShaderResourceView(m_Texture, nullptr) : nullptr;
  // A failed creation leaves the size at zero, which matches no accepted image, so the next
  // Composite tries again.
  m_Width = m_View ? width : 0;
  m_Height = m_View ? height : 0;
  return m_View != nullptr;
}

bool LayerCompositor::Composite(Device& device, DeviceContext& context,
                                const RenderTargetViewPtr& target, uint32_t targetWidth,
                                uint32_t targetHeight, const uint8_t* pixels, uint32_t stride,
                                uint32_t width, uint32_t height, const Platform::PixelRect2D& drawn)
{
  if (!target || !pixels || width == 0 || height == 0 || m_PipelineFailed)
    return false;
  if (!m_VertexShader && !CreatePipeline(device))
    return false;
  // Last frame's part is uploaded too, because its pixels may be clear now: columns 10 to 50 then
  // and 40 to 80 now upload 10 to 80.
  Platform::PixelRect2D upload = drawn.Union(m_Content);
  if (width != m_Width || height != m_Height)
  {
    if (!CreateTexture(device, width, height))
      return false;
    // A new texture holds nothing defined yet.
    upload = Platform::PixelRect2D{0, 0, static_cast<int>(width), static_cast<int>(height)};
  }
  if (!upload.IsEmpty())
  {
    Box box;
    box.left = static_cast<uint32_t>(upload.left);
    box.top = static_cast<uint32_t>(upload.top);
    box.right = static_cast<uint32_t>(upload.right);
    box.bottom = static_cast<uint32_t>(upload.bottom);
    // The box places the data in the texture, while the pointer must start at the first uploaded
    // pixel: with left 10, top 2 and a stride of 3200 that is 2 * 3200 + 10 * 4 = 6440 bytes in.
    const uint8_t* first =
      pixels + static_cast<size_t>(upload.top) * stride + static_cast<size_t>(upload.left) * 4;
    context.UpdateSubresource(m_Texture, 0, &box, first, stride, 0);
  }
  // Stored before the early return, so that an empty frame, whose upload has just wiped the old
  // drawing, leaves nothing to wipe next time.
  m_Content = drawn;
  if (drawn.IsEmpty())
    return true;

  // What the blend changes, to be put back afterwards.
  const ShaderStage stages[] = {ShaderStage::Vertex, ShaderStage::Hull, ShaderStage::Domain,
                                ShaderStage::Geometry, ShaderStage::Pixel};
  ShaderPtr savedShaders[5];
  for (int i = 0; i < 5; ++i)
    savedShaders[i] = context.GetShader(stages[i]);
  const ShaderResourceViewPtr savedView = context.GetShaderResource(ShaderStage::Pixel, 0);
  const SamplerStatePtr savedSampler = context.GetSampler(ShaderStage::Pixel, 0);
  const RenderTargetViewPtr savedTarget = context.OMGetRenderTarget(0);
  const DepthStencilViewPtr savedDepth = context.OMGetDepthStencil();
  const BlendStatePtr savedBlend = context.OMGetBlendState();
  const DepthStencilStatePtr savedDepthState = context.OMGetDepthStencilState();
  const RasterizerStatePtr savedRasterizer = context.RSGetState();
  Viewport savedViewports[kViewportSlots];
  const uint32_t savedViewportCount = context.RSGetViewports(savedViewports, kViewportSlots);
  const PrimitiveTopology savedTopology = context.IAGetPrimitiveTopology();

  // Shaders left in these stages by earlier drawing would otherwise process the triangle.
  for (ShaderStage stage : {ShaderStage::Hull, ShaderStage::Domain, ShaderStage::Geometry})
    context.SetShader(stage, nullptr);
  context.VSSetShader(m_VertexShader);
  context.PSSetShader(m_PixelShader);
  context.PSSetShaderResources(0, 1, &m_View);
  const bool sameSize = width == targetWidth && height == targetHeight;
  context.PSSetSamplers(0, 1, sameSize ? &m_PointSampler : &m_Sampler);
  context.OMSetRenderTargets(1, &target, nullptr);
  const float blendFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  context.OMSetBlendState(m_Blend, blendFactor, 0xFFFFFFFFu);
  context.OMSetDepthStencilState(m_DepthStencil, 0);
  context.RSSetState(m_Rasterizer);
  Viewport viewport;
  viewport.Width = static_cast<float>(targetWidth);
  viewport.Height = static_cast<float>(targetHeight);
  context.RSSetViewports(1, &viewport);
  // Only the drawn part, in the target's pixels.
  const double scaleX = static_cast<double>(targetWidth) / width;
  const double scaleY = static_cast<double>(targetHeight) / height;
  Rect scissor;
  // Rounding goes outwards to keep partly covered pixels: at a scale of 1.5, columns 5 to 11
  // become 7.5 to 16.5 and then 7 to 17.
  scissor.left = static_cast<int32_t>(std::floor(drawn.left * scaleX));
  scissor.top = static_cast<int32_t>(std::floor(drawn.top * scaleY));
  scissor.right = static_cast<int32_t>(std::ceil(drawn.right * scaleX));
  scissor.bottom = static_cast<int32_t>(std::ceil(drawn.bottom * scaleY));
  context.RSSetScissorRects(1, &scissor);
  context.IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
  // The vertex shader makes the corners from the vertex number, so no vertex buffer is needed: 0,
  // 1 and 2 land at (-1, 1), (3, 1) and (-1, -3), a triangle that contains the whole -1 to 1
  // square.
  context.Draw(3, 0);

  for (int i = 0; i < 5; ++i)
    context.SetShader(stages[i], savedShaders[i]);
  context.PSSetShaderResources(0, 1, &savedView);
  context.PSSetSamplers(0, 1, &savedSampler);
  context.OMSetRenderTargets(1, &savedTarget, savedDepth);
  context.OMSetBlendState(savedBlend, blendFactor, 0xFFFFFFFFu);
  context.OMSetDepthStencilState(savedDepthState, 0);
  context.RSSetState(savedRasterizer);
  context.RSSetViewports(savedViewportCount, savedViewports);
  context.IASetPrimitiveTopology(savedTopology);
  return true;
}

void LayerCompositor::Release()
{
  m_VertexShader.reset();
  m_PixelShader.reset();
  m_Blend.reset();
  m_Sampler.reset();
  m_PointSampler.reset();
  m_Rasterizer.reset();
  m_DepthStencil.reset();
  m_Texture.reset();
  m_View.reset();
  // Zero sizes make the next Composite create a texture and upload the whole image, and clearing
  // the failure flag lets it build the pipeline again.
  m_Width = 0;
  m_Height = 0;
  m_Content = Platform::PixelRect2D();
  m_PipelineFailed = false;
}
}
