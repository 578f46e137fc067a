#pragma once
#include "platform/Canvas2D.h"
#include "platform/gpu/GpuObjects.h"

#include <cstdint>

namespace Platform
{
namespace Gpu
{
class Device;
class DeviceContext;
}
}

namespace Graphics
{
// Blends the 2D layer's image over a render target on the GPU: the image
// is kept in a texture of its size and drawn over the target with
// premultiplied-alpha blending, stretched when the sizes differ.  Only the
// part drawn on this frame, and the part that held last frame's drawing,
// are uploaded; only the part drawn on is blended.  The target is never
// read back.  The context's stages, views, states, targets and viewports
// that the blend uses are restored afterwards.
class LayerCompositor
{
public:
  // False when the pipeline could not be made (nothing is drawn then).
  bool Composite(Platform::Gpu::Device& device, Platform::Gpu::DeviceContext& context,
                 const Platform::Gpu::RenderTargetViewPtr& target, uint32_t targetWidth,
                 uint32_t targetHeight, const uint8_t* pixels, uint32_t stride, uint32_t width,
                 uint32_t height, const Platform::PixelRect2D& drawn);
  // Lets go of every GPU object (they are made again on the next blend).
  void Release();

private:
  bool CreatePipeline(Platform::Gpu::Device& device);
  bool CreateTexture(Platform::Gpu::Device& device, uint32_t width, uint32_t height);

  Platform::Gpu::ShaderPtr m_VertexShader;
  Platform::Gpu::ShaderPtr m_PixelShader;
  Platform::Gpu::BlendStatePtr m_Blend;
  // Linear filtering for a layer scaled to its target; point sampling when
  // the layer has the target's size, where every pixel centre falls on a
  // texel centre and both give the texel itself (point sampling is cheaper
  // on the software rasteriser).
  Platform::Gpu::SamplerStatePtr m_Sampler;
  Platform::Gpu::SamplerStatePtr m_PointSampler;
  Platform::Gpu::RasterizerStatePtr m_Rasterizer;
  Platform::Gpu::DepthStencilStatePtr m_DepthStencil;
  Platform::Gpu::Texture2DPtr m_Texture;
  Platform::Gpu::ShaderResourceViewPtr m_View;
  uint32_t m_Width = 0;
  uint32_t m_Height = 0;
  // The part of the texture that may hold something other than clear.
  Platform::PixelRect2D m_Content;
  bool m_PipelineFailed = false;
};
}
