#pragma once
#include "platform/gpu/GpuObjects.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace Platform
{
class ShaderBytecode;

namespace Gpu
{
class DeviceContext;
class SwapChain;
namespace detail
{
class GlDevice;
}

struct DeviceOptions
{
  // A window created with OpenGL support to draw into.  Null: the device
  // makes (and owns) a window of its own with the size, title and
  // visibility below; without a display, SDL's offscreen driver serves.
  SDL_Window* Window = nullptr;
  int Width = 800;
  int Height = 600;
  std::string Title = "Emberhollow";
  bool Hidden = true;
};

struct SwapChainDesc
{
  // Size of the buffers; 0 takes the window's drawable size.
  uint32_t Width = 0;
  uint32_t Height = 0;
  Gpu::Format Format = Gpu::Format::R8G8B8A8_UNorm;
  uint32_t BufferCount = 2;
};

// The device: creates buffers, textures, views, states, input layouts and
// shaders.  It stands on an OpenGL 4.5 core context of an SDL window; every
// call is made on the thread that created it.
class Device
{
public:
  // How long the driver's first drawing may take (see Create).
  static constexpr unsigned kFirstDrawingSeconds = 10;

  // Creates the device and its immediate context.  On failure returns null
  // and puts the reason into `error` (when given).  A driver that makes its
  // context but cannot draw (one that renders in software waits for ever
  // for threads of its own that the system refused to start) ends the
  // process: its first drawing is timed, and one still running after
  // kFirstDrawingSeconds ends it at once with one FATAL line naming the
  // driver (EndProcessAtOnce).
  static std::shared_ptr<Device> Create(const DeviceOptions& options, std::string* error);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  FeatureLevel GetFeatureLevel() const { return FeatureLevel::Level_11_0; }
  // Dynamic buffers bound as shader resources may be mapped without
  // overwriting what draws in flight read.
  bool MapNoOverwriteOnDynamicBufferSrv() const { return true; }
  const std::shared_ptr<DeviceContext>& GetImmediateContext() const { return m_Context; }
  SDL_Window* GetWindow() const;
  // Why the last creation returned null.
  const std::string& GetLastError() const { return m_LastError; }

  BufferPtr CreateBuffer(const BufferDesc& desc, const SubresourceData* initialData);
  // `initialData`, when given, has one entry per subresource (mip levels of
  // the first array slice, then of the next one...).
  Texture2DPtr CreateTexture2D(const Texture2DDesc& desc, const SubresourceData* initialData);
  Texture3DPtr CreateTexture3D(const Texture3DDesc& desc, const SubresourceData* initialData);
  // A null description views the whole resource in its own format.
  ShaderResourceViewPtr CreateShaderResourceView(const ResourcePtr& resource, const ViewDesc* desc);
  UnorderedAccessViewPtr CreateUnorderedAccessView(const ResourcePtr& resource,
                                                   const ViewDesc* desc);
  RenderTargetViewPtr CreateRenderTargetView(const ResourcePtr& resource, const ViewDesc* desc);
  DepthStencilViewPtr CreateDepthStencilView(const ResourcePtr& resource, const ViewDesc* desc);
  BlendStatePtr CreateBlendState(const BlendDesc& desc);
  RasterizerStatePtr CreateRasterizerState(const RasterizerDesc& desc);
  DepthStencilStatePtr CreateDepthStencilState(const DepthStencilDesc& desc);
  SamplerStatePtr CreateSamplerState(const SamplerDesc& desc);
  // Fails when the vertex stage reads an input that no element provides.
  InputLayoutPtr CreateInputLayout(const InputElementDesc* elements, uint32_t count,
                                   const Platform::ShaderBytecode& vertexCode);
  // A stage object from compiled code; its GLSL is compiled at once, so a
  // failure shows here.  The stage-named forms also check the stage.
  ShaderPtr CreateShader(const std::shared_ptr<const Platform::ShaderBytecode>& code);
  ShaderPtr CreateShader(ShaderStage stage,
                         const std::shared_ptr<const Platform::ShaderBytecode>& code);

  // The swap chain of the device's window.
  std::shared_ptr<SwapChain> CreateSwapChain(const SwapChainDesc& desc);

private:
  Device() = default;
  void SetError(const std::string& message);

  std::shared_ptr<detail::GlDevice> m_Gl;
  std::shared_ptr<DeviceContext> m_Context;
  std::string m_LastError;
};
}
}
