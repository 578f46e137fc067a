/*
 * Owns a texture and the views through which it is drawn and read, or wraps a single view made
 * elsewhere. Create stores the size, format and viewport before it asks for a device, so these are
 * set even when no texture could be made. SetView changes only the views and leaves the stored
 * size, format and viewport as they were.
 */
#include "graphics/RenderTarget.h"

#include "graphics/GraphicsEngine.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"

namespace Graphics
{
RenderTarget::~RenderTarget() = default;

void RenderTarget::Create(uint32_t width, uint32_t height, Gpu::Format format, uint32_t mipLevels)
{
  Release();
  // Release only nulls the slots; they are removed here so that the views pushed below start at
  // index 0 and the index equals the mip level.
  m_RenderTargetViews.clear();
  m_Width = width;
  m_Height = height;
  m_MipLevels = mipLevels;
  m_Format = format;
  m_Viewport = Gpu::Viewport();
  m_Viewport.Width = static_cast<float>(width);
  m_Viewport.Height = static_cast<float>(height);
  m_Viewport.MinDepth = 0.0f;
  m_Viewport.MaxDepth = 1.0f;

  const std::shared_ptr<Gpu::Device> device = GraphicsEngine::Get().GetDevice();
  if (!device)
    return;
  Gpu::Texture2DDesc desc;
  desc.Width = width;
  desc.Height = height;
  desc.MipLevels = mipLevels;
  desc.ArraySize = 1;
  desc.Format = format;
  desc.Usage = Gpu::Usage::Default;
  // The extra bind flags and misc flags are read here, so they must be set before Create; a later
  // change takes effect at the next Create.
  desc.BindFlags = Gpu::BindFlag::RenderTarget | Gpu::BindFlag::ShaderResource | m_ExtraBindFlags;
  desc.MiscFlags = m_MiscFlags;
  m_Texture = device->CreateTexture2D(desc, nullptr);
  if (!m_Texture)
    return;

  // Counts the levels the texture reports, not the number asked for, which m_MipLevels keeps.
  for (uint32_t mip = 0; mip < m_Texture->GetMipLevels(); ++mip)
  {
    Gpu::ViewDesc view;
    view.Format = format;
    view.ViewDimension = Gpu::ViewDimension::Texture2D;
    view.MostDetailedMip = mip;
    m_RenderTargetViews.push_back(device->CreateRenderTargetView(m_Texture, &view));
  }
  Gpu::ViewDesc read;
  read.Format = format;
  read.ViewDimension = Gpu::ViewDimension::Texture2D;
  read.MostDetailedMip = 0;
  read.MipLevels = m_Texture->GetMipLevels();
  m_ShaderResourceView = device->CreateShaderResourceView(m_Texture, &read);
  if (m_ExtraBindFlags & Gpu::BindFlag::UnorderedAccess)
  {
    Gpu::ViewDesc write;
    write.Format = format;
    write.ViewDimension = Gpu::ViewDimension::Texture2D;
    write.MostDetailedMip = 0;
    m_UnorderedAccessView = device->CreateUnorderedAccessView(m_Texture, &write);
  }
}

void RenderTarget::SetView(const Gpu::RenderTargetViewPtr& view)
{
  Release();
  m_RenderTargetViews.assign(1, view);
  m_ShaderResourceView = nullptr;
}

void RenderTarget::Release()
{
  m_Texture = nullptr;
  m_ShaderResourceView = nullptr;
  m_UnorderedAccessView = nullptr;
  // Keeping the slots leaves the size of GetRenderTargetViews unchanged, so its users must expect
  // null entries.
  for (Gpu::RenderTargetViewPtr& view : m_RenderTargetViews)
    view = nullptr;
}

void RenderTarget::Clear()
{
  const std::shared_ptr<Gpu::DeviceContext> context = GraphicsEngine::Get().GetDeviceContext();
  if (!context || m_RenderTargetViews.empty() || !m_RenderTargetViews[0])
    return;
  const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  context->ClearRenderTargetView(m_RenderTargetViews[0], black);
}

Gpu::RenderTargetViewPtr RenderTarget::GetRenderTargetView(uint32_t mip) const
{
  // With three views, mip 2 gives the last one and mip 3 gives null.
  return mip < m_RenderTargetViews.size() ? m_RenderTargetViews[mip] : nullptr;
}
}
