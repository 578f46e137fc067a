#pragma once
#include "platform/gpu/Device.h"
#include "platform/gpu/GpuObjects.h"

#include <memory>
#include <vector>

namespace Platform
{
namespace Gpu
{
class DeviceContext;

// The window's swap chain.  When its size is the window's drawable size,
// its back buffer is the window's own framebuffer (a texture that stands
// for it, see Texture2D's window constructor): the renderer draws straight
// into the window and Present only shows it.  A back buffer of another size
// is an ordinary texture (first row at the top) that Present copies to the
// window, turned the right way up for GL's bottom-up window and scaled.
class SwapChain
{
public:
  SwapChain(std::shared_ptr<detail::GlDevice> device, std::weak_ptr<DeviceContext> context,
            const SwapChainDesc& desc);
  ~SwapChain();
  SwapChain(const SwapChain&) = delete;
  SwapChain& operator=(const SwapChain&) = delete;

  const SwapChainDesc& GetDesc() const { return m_Desc; }
  // The back buffer (every index names the same texture).
  Texture2DPtr GetBuffer(uint32_t index) const;
  // New buffers of the given size (0: the window's drawable size) and format
  // (Unknown keeps it).  Views of the old back buffer keep the old texture.
  bool ResizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height, Format format);
  // The size of the picture the window really shows: the size of its GL
  // surface (EGL) or X window (GLX).  SDL's drawable size can differ from it
  // (SDL's offscreen driver reports a full-screen window's new size while its
  // surface keeps the size it was made with; on X a full-screen request that
  // no window manager grants leaves SDL reporting the monitor's size).
  void GetDrawableSize(uint32_t& width, uint32_t& height) const;
  // True while the back buffer is the window's framebuffer.
  bool DrawsIntoWindow() const { return m_BackBuffer && m_BackBuffer->IsWindowBuffer(); }
  // Shows the back buffer; a sync interval above 0 waits for the display.
  void Present(uint32_t syncInterval, uint32_t flags);

  // Keeps a copy of every presented picture as the window shows it (RGBA,
  // 8 bits a channel, first row at the top): for tests and screenshots.
  void SetCaptureOnPresent(bool capture) { m_Capture = capture; }
  const std::vector<uint8_t>& GetCapturedFrame() const { return m_Captured; }
  uint32_t GetCapturedWidth() const { return m_CapturedWidth; }
  uint32_t GetCapturedHeight() const { return m_CapturedHeight; }

private:
  void CreateBackBuffer();

  std::shared_ptr<detail::GlDevice> m_Device;
  std::weak_ptr<DeviceContext> m_Context;
  SwapChainDesc m_Desc;
  Texture2DPtr m_BackBuffer;
  unsigned m_ReadFramebuffer = 0;
  int m_SwapInterval = -1;
  bool m_Capture = false;
  std::vector<uint8_t> m_Captured;
  uint32_t m_CapturedWidth = 0;
  uint32_t m_CapturedHeight = 0;
};
}
}
