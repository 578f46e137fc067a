#include "platform/gpu/SwapChain.h"

#include "platform/gpu/DeviceContext.h"
#include "platform/gpu/GlDevice.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

namespace Platform
{
namespace Gpu
{
SwapChain::SwapChain(std::shared_ptr<detail::GlDevice> device, std::weak_ptr<DeviceContext> context,
                     const SwapChainDesc& desc)
  : m_Device(std::move(device)), m_Context(std::move(context)), m_Desc(desc)
{
  glCreateFramebuffers(1, &m_ReadFramebuffer);
  // The window's buffer that is drawn into and read: the back buffer of a
  // double-buffered window, the only buffer of a single-buffered surface
  // (SDL's offscreen driver makes one, yet names the back buffer for
  // drawing, where draws never arrive).
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  GLboolean doubleBuffered = GL_FALSE;
  glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
  const GLenum buffer = doubleBuffered ? GL_BACK : GL_FRONT;
  glNamedFramebufferDrawBuffer(0, buffer);
  glNamedFramebufferReadBuffer(0, buffer);
  CreateBackBuffer();
}

SwapChain::~SwapChain()
{
  if (m_ReadFramebuffer && m_Device->IsCurrent())
    glDeleteFramebuffers(1, &m_ReadFramebuffer);
}

namespace
{
// The size of the current EGL context's surface; false without one.
bool EglSurfaceSize(int& width, int& height)
{
  if (!epoxy_has_egl() || eglGetCurrentContext() == EGL_NO_CONTEXT)
    return false;
  const EGLDisplay display = eglGetCurrentDisplay();
  const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
  EGLint surfaceWidth = 0, surfaceHeight = 0;
  if (surface == EGL_NO_SURFACE || !eglQuerySurface(display, surface, EGL_WIDTH, &surfaceWidth) ||
      !eglQuerySurface(display, surface, EGL_HEIGHT, &surfaceHeight) || surfaceWidth <= 0 ||
      surfaceHeight <= 0)
    return false;
  width = surfaceWidth;
  height = surfaceHeight;
  return true;
}

// The size of the X window that a GLX context draws into, as the X server
// has it; false when the window is no X window or has no current GLX
// context.  SDL keeps its own idea of the window's size, which a refused
// full-screen request leaves wrong: without a window manager SDL reports
// the monitor's size while the window keeps its own.
bool GlxDrawableSize(SDL_Window* window, int& width, int& height)
{
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return false;
  Display* display = info.info.x11.display;
  if (!display || !epoxy_has_glx(display) || !glXGetCurrentContext())
    return false;
  const GLXDrawable drawable = glXGetCurrentDrawable();
  unsigned int drawableWidth = 0, drawableHeight = 0;
  if (!drawable)
    return false;
  glXQueryDrawable(display, drawable, GLX_WIDTH, &drawableWidth);
  glXQueryDrawable(display, drawable, GLX_HEIGHT, &drawableHeight);
  if (drawableWidth == 0 || drawableHeight == 0)
    return false;
  width = static_cast<int>(drawableWidth);
  height = static_cast<int>(drawableHeight);
  return true;
}
}

void SwapChain::GetDrawableSize(uint32_t& width, uint32_t& height) const
{
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(m_Device->Window(), &w, &h);
  // The surface itself tells its size where the platform can be asked.
  if (!EglSurfaceSize(w, h))
    GlxDrawableSize(m_Device->Window(), w, h);
  width = static_cast<uint32_t>(w > 0 ? w : 1);
  height = static_cast<uint32_t>(h > 0 ? h : 1);
}

void SwapChain::CreateBackBuffer()
{
  uint32_t drawableWidth = 0, drawableHeight = 0;
  GetDrawableSize(drawableWidth, drawableHeight);
  if (m_Desc.Width == 0)
    m_Desc.Width = drawableWidth;
  if (m_Desc.Height == 0)
    m_Desc.Height = drawableHeight;
  Texture2DDesc desc;
  desc.Width = m_Desc.Width;
  desc.Height = m_Desc.Height;
  desc.Format = m_Desc.Format;
  if (m_Desc.Width == drawableWidth && m_Desc.Height == drawableHeight)
  {
    // The picture has the window's size: it is drawn in the window itself.
    m_BackBuffer = std::make_shared<Texture2D>(m_Device, desc, WindowBuffer());
    glNamedFramebufferTexture(m_ReadFramebuffer, GL_COLOR_ATTACHMENT0, 0, 0);
    return;
  }
  desc.BindFlags = BindFlag::RenderTarget | BindFlag::ShaderResource;
  m_BackBuffer = std::make_shared<Texture2D>(m_Device, desc, nullptr);
  glNamedFramebufferTexture(m_ReadFramebuffer, GL_COLOR_ATTACHMENT0, m_BackBuffer->GetGlName(), 0);
  glNamedFramebufferReadBuffer(m_ReadFramebuffer, GL_COLOR_ATTACHMENT0);
}

Texture2DPtr SwapChain::GetBuffer(uint32_t index) const
{
  (void)index;
  return m_BackBuffer;
}

bool SwapChain::ResizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height, Format format)
{
  if (bufferCount)
    m_Desc.BufferCount = bufferCount;
  m_Desc.Width = width;
  m_Desc.Height = height;
  if (format != Format::Unknown)
    m_Desc.Format = format;
  CreateBackBuffer();
  return m_BackBuffer && (m_BackBuffer->IsWindowBuffer() || m_BackBuffer->GetGlName() != 0);
}

void SwapChain::Present(uint32_t syncInterval, uint32_t flags)
{
  (void)flags;
  SDL_Window* window = m_Device->Window();
  const int interval = syncInterval > 0 ? 1 : 0;
  if (interval != m_SwapInterval)
  {
    SDL_GL_SetSwapInterval(interval);
    m_SwapInterval = interval;
  }
  uint32_t drawableWidth = 0, drawableHeight = 0;
  GetDrawableSize(drawableWidth, drawableHeight);
  const GLint width = static_cast<GLint>(drawableWidth);
  const GLint height = static_cast<GLint>(drawableHeight);

  if (!DrawsIntoWindow())
  {
    // The back buffer's first row is the top of the picture; GL windows
    // count rows from the bottom, so the copy turns it over.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const GLint srcWidth = static_cast<GLint>(m_Desc.Width);
    const GLint srcHeight = static_cast<GLint>(m_Desc.Height);
    const GLenum filter = (srcWidth == width && srcHeight == height) ? GL_NEAREST : GL_LINEAR;
    glBlitNamedFramebuffer(m_ReadFramebuffer, 0, 0, 0, srcWidth, srcHeight, 0, height, width, 0,
                           GL_COLOR_BUFFER_BIT, filter);
  }

  if (m_Capture && width > 0 && height > 0)
  {
    // The window as it shows the picture.
    m_CapturedWidth = static_cast<uint32_t>(width);
    m_CapturedHeight = static_cast<uint32_t>(height);
    m_Captured.resize(size_t(width) * height * 4);
    detail::ReadWindowRows(m_CapturedWidth, m_CapturedHeight, GL_RGBA, GL_UNSIGNED_BYTE, 4,
                           m_Captured.data(), m_Captured.size());
  }

  SDL_GL_SwapWindow(window);
  glEnable(GL_FRAMEBUFFER_SRGB);
  if (std::shared_ptr<DeviceContext> context = m_Context.lock())
    context->InvalidateGlState();
}
}
}
