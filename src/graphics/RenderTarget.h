#pragma once
#include "platform/gpu/GpuObjects.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
namespace Gpu = Platform::Gpu;

// A 2D texture that stages draw into and read from: one render-target view
// per mip level, a view of the whole texture for reading, an
// unordered-access view of mip 0 when the extra bind flags ask for one, and
// the viewport that covers it.  Device and context come from the graphics
// engine each time they are needed.
class RenderTarget
{
public:
  RenderTarget() = default;
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  // Releases whatever the target holds and creates it anew.
  void Create(uint32_t width, uint32_t height, Gpu::Format format, uint32_t mipLevels);
  // Wraps an existing view (the swap chain's back buffer): one render-target
  // view and nothing to read from.
  void SetView(const Gpu::RenderTargetViewPtr& view);
  // Releases the texture and the views; the render-target slots stay, empty.
  void Release();
  // Clears render-target view 0 to (0, 0, 0, 0).
  void Clear();

  const Gpu::Texture2DPtr& GetTexture() const { return m_Texture; }
  const Gpu::ShaderResourceViewPtr& GetShaderResourceView() const { return m_ShaderResourceView; }
  const Gpu::UnorderedAccessViewPtr& GetUnorderedAccessView() const
  {
    return m_UnorderedAccessView;
  }
  const std::vector<Gpu::RenderTargetViewPtr>& GetRenderTargetViews() const
  {
    return m_RenderTargetViews;
  }
  Gpu::RenderTargetViewPtr GetRenderTargetView(uint32_t mip = 0) const;
  const Gpu::Viewport& GetViewport() const { return m_Viewport; }
  uint32_t GetWidth() const { return m_Width; }
  uint32_t GetHeight() const { return m_Height; }
  uint32_t GetMipLevels() const { return m_MipLevels; }
  Gpu::Format GetFormat() const { return m_Format; }

  // Bind flags added to render target and shader resource (0 by default).
  uint32_t m_ExtraBindFlags = 0;
  uint32_t m_MiscFlags = 0;

private:
  Gpu::Texture2DPtr m_Texture;
  Gpu::ShaderResourceViewPtr m_ShaderResourceView;
  Gpu::UnorderedAccessViewPtr m_UnorderedAccessView;
  std::vector<Gpu::RenderTargetViewPtr> m_RenderTargetViews;
  uint32_t m_Width = 0;
  uint32_t m_Height = 0;
  uint32_t m_MipLevels = 0;
  Gpu::Viewport m_Viewport;
  Gpu::Format m_Format = Gpu::Format::Unknown;
};
}
