#pragma once
#include "platform/gpu/GpuTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform
{
class ShaderBytecode;

namespace Gpu
{
namespace detail
{
class GlDevice;
}

// Base of every object a device creates.  Objects are shared: whoever holds a
// pointer keeps the object (and the device behind it) alive, as a reference
// does.  Each object has a serial number that is never reused.
class DeviceChild
{
public:
  DeviceChild(const DeviceChild&) = delete;
  DeviceChild& operator=(const DeviceChild&) = delete;
  virtual ~DeviceChild();

  uint64_t GetSerial() const { return m_Serial; }

protected:
  explicit DeviceChild(std::shared_ptr<detail::GlDevice> device);
  // True when the GL context is current, so that GL objects can be deleted.
  bool CanReleaseGl() const;

  std::shared_ptr<detail::GlDevice> m_Device;
  uint64_t m_Serial = 0;
};

enum class ResourceDimension
{
  Buffer,
  Texture2D,
  Texture3D,
};

class Resource : public DeviceChild
{
public:
  ResourceDimension GetDimension() const { return m_Dimension; }
  // GL name of the buffer or texture; 0 for CPU-side staging textures.
  unsigned GetGlName() const { return m_Name; }
  // CPU copy of staging and dynamic textures (all subresources in order).
  std::vector<uint8_t>& CpuData() { return m_CpuData; }
  // True for the texture that stands for the window's own framebuffer (see
  // Texture2D's window constructor).
  bool IsWindowBuffer() const { return m_WindowBuffer; }

protected:
  Resource(std::shared_ptr<detail::GlDevice> device, ResourceDimension dimension);

  ResourceDimension m_Dimension;
  unsigned m_Name = 0;
  std::vector<uint8_t> m_CpuData;
  bool m_WindowBuffer = false;
};

class Buffer : public Resource
{
public:
  Buffer(std::shared_ptr<detail::GlDevice> device, const BufferDesc& desc,
         const SubresourceData* initialData);
  ~Buffer() override;
  const BufferDesc& GetDesc() const { return m_Desc; }
  bool IsMapped() const { return m_Mapped; }
  void SetMapped(bool mapped) { m_Mapped = mapped; }

private:
  BufferDesc m_Desc;
  bool m_Mapped = false;
};

// Common part of 2D and 3D textures: the GL target and the layout of the
// subresources (mip-major within each array slice, as the renderer counts them).
class Texture : public Resource
{
public:
  ~Texture() override;
  unsigned GetGlTarget() const { return m_Target; }
  Gpu::Format GetFormat() const { return m_Format; }
  uint32_t GetMipLevels() const { return m_MipLevels; }
  uint32_t GetArraySize() const { return m_ArraySize; }
  uint32_t GetWidth() const { return m_Width; }
  uint32_t GetHeight() const { return m_Height; }
  uint32_t GetDepth() const { return m_Depth; }
  Gpu::Usage GetUsage() const { return m_Usage; }
  uint32_t GetBindFlags() const { return m_BindFlags; }
  uint32_t MipWidth(uint32_t mip) const;
  uint32_t MipHeight(uint32_t mip) const;
  uint32_t MipDepth(uint32_t mip) const;
  uint32_t SubresourceCount() const { return m_MipLevels * m_ArraySize; }
  // Row and slice pitch of a mip level in the CPU copy.
  uint32_t RowPitch(uint32_t mip) const;
  uint32_t SlicePitch(uint32_t mip) const;
  // Byte offset of a subresource in the CPU copy.
  size_t SubresourceOffset(uint32_t subresource) const;
  size_t CpuBytes() const;
  // Subresources currently mapped.
  std::vector<bool>& MappedFlags() { return m_MappedFlags; }

  // Writes texels of one subresource (the whole of it when `box` is null)
  // from client memory with the given pitches (0: tightly packed).
  void Upload(uint32_t subresource, const Box* box, const void* data, uint32_t rowPitch,
              uint32_t slicePitch);
  // Reads one whole subresource into client memory, tightly packed (the
  // window's buffer first row on top, like every texture).
  void Download(uint32_t subresource, void* data, size_t capacity) const;

protected:
  Texture(std::shared_ptr<detail::GlDevice> device, ResourceDimension dimension);
  // Creates the GL storage (or the CPU copy of staging textures) and uploads
  // the initial data, one entry per subresource.
  void Create(uint32_t sampleCount, bool cube, const SubresourceData* initialData);

  unsigned m_Target = 0;
  Gpu::Format m_Format = Gpu::Format::Unknown;
  uint32_t m_Width = 1, m_Height = 1, m_Depth = 1;
  uint32_t m_MipLevels = 1;
  uint32_t m_ArraySize = 1;
  Gpu::Usage m_Usage = Gpu::Usage::Default;
  uint32_t m_BindFlags = 0;
  std::vector<bool> m_MappedFlags;
};

// Tag of the constructor of the window's buffer.
struct WindowBuffer
{
};

class Texture2D : public Texture
{
public:
  Texture2D(std::shared_ptr<detail::GlDevice> device, const Texture2DDesc& desc,
            const SubresourceData* initialData);
  // The window's own framebuffer of the given size and format, as a texture
  // the swap chain hands out: render-target views of it draw straight into
  // the window, clears and read-backs (copies into staging textures) reach
  // it, nothing samples it.  It owns no GL texture.
  Texture2D(std::shared_ptr<detail::GlDevice> device, const Texture2DDesc& desc, WindowBuffer);
  const Texture2DDesc& GetDesc() const { return m_Desc; }

private:
  Texture2DDesc m_Desc;
};

class Texture3D : public Texture
{
public:
  Texture3D(std::shared_ptr<detail::GlDevice> device, const Texture3DDesc& desc,
            const SubresourceData* initialData);
  const Texture3DDesc& GetDesc() const { return m_Desc; }

private:
  Texture3DDesc m_Desc;
};

// Common part of the four view kinds: the viewed resource and the GL object
// that stands for the view (the texture itself, a texture view or a buffer
// texture).
class View : public DeviceChild
{
public:
  ~View() override;
  const std::shared_ptr<Resource>& GetResource() const { return m_Resource; }
  const ViewDesc& GetDesc() const { return m_Desc; }
  unsigned GetGlName() const { return m_Name; }
  unsigned GetGlTarget() const { return m_Target; }
  // Where a render-target, depth or unordered-access view attaches: the mip
  // of m_Name, and either one layer or (when layered) every layer.
  int GetGlLevel() const { return m_Level; }
  int GetGlLayer() const { return m_Layer; }
  bool IsLayered() const { return m_Layered; }
  // The view's format (the resource's own when the description leaves it unknown).
  Format GetFormat() const { return m_Desc.Format; }
  // A render-target view of the window's buffer (it has no GL name).
  bool IsWindow() const { return m_Resource && m_Resource->IsWindowBuffer(); }
  // Buffer views: byte range of the viewed elements (0 for texture views).
  uint32_t ByteOffset() const;
  uint32_t ByteSize() const;

protected:
  View(std::shared_ptr<detail::GlDevice> device, std::shared_ptr<Resource> resource,
       const ViewDesc& desc);

  std::shared_ptr<Resource> m_Resource;
  ViewDesc m_Desc;
  // Points the view at a texture: the texture itself when the format and
  // range allow, otherwise a GL texture view of the range in the view's format.
  void AttachTexture(bool wholeRange, uint32_t levels, uint32_t layers);
  // Points the view at a buffer: typed views read a GL buffer texture over
  // the viewed range, the others the buffer itself as a storage buffer.
  void AttachBuffer();

  unsigned m_Name = 0;
  unsigned m_Target = 0;
  bool m_OwnsName = false;
  int m_Level = 0;
  int m_Layer = 0;
  bool m_Layered = false;
};

class ShaderResourceView : public View
{
public:
  ShaderResourceView(std::shared_ptr<detail::GlDevice> device, std::shared_ptr<Resource> resource,
                     const ViewDesc& desc);
};

class UnorderedAccessView : public View
{
public:
  UnorderedAccessView(std::shared_ptr<detail::GlDevice> device, std::shared_ptr<Resource> resource,
                      const ViewDesc& desc);
  ~UnorderedAccessView() override;
  // The hidden counter of append and counter views (0 when it has none).
  unsigned GetCounterBuffer() const { return m_Counter; }
  bool IsTypedBuffer() const;

private:
  unsigned m_Counter = 0;
};

class RenderTargetView : public View
{
public:
  RenderTargetView(std::shared_ptr<detail::GlDevice> device, std::shared_ptr<Resource> resource,
                   const ViewDesc& desc);
};

class DepthStencilView : public View
{
public:
  DepthStencilView(std::shared_ptr<detail::GlDevice> device, std::shared_ptr<Resource> resource,
                   const ViewDesc& desc);
  bool IsDepthReadOnly() const { return (m_Desc.Flags & DepthViewFlag::ReadOnlyDepth) != 0; }
  bool IsStencilReadOnly() const { return (m_Desc.Flags & DepthViewFlag::ReadOnlyStencil) != 0; }
  // Nothing is written through the view: its texture may be read by shaders
  // while it is bound.
  bool IsReadOnly() const;
};

class BlendState : public DeviceChild
{
public:
  BlendState(std::shared_ptr<detail::GlDevice> device, const BlendDesc& desc);
  const BlendDesc& GetDesc() const { return m_Desc; }

private:
  BlendDesc m_Desc;
};

class RasterizerState : public DeviceChild
{
public:
  RasterizerState(std::shared_ptr<detail::GlDevice> device, const RasterizerDesc& desc);
  const RasterizerDesc& GetDesc() const { return m_Desc; }

private:
  RasterizerDesc m_Desc;
};

class DepthStencilState : public DeviceChild
{
public:
  DepthStencilState(std::shared_ptr<detail::GlDevice> device, const DepthStencilDesc& desc);
  const DepthStencilDesc& GetDesc() const { return m_Desc; }

private:
  DepthStencilDesc m_Desc;
};

class SamplerState : public DeviceChild
{
public:
  SamplerState(std::shared_ptr<detail::GlDevice> device, const SamplerDesc& desc);
  ~SamplerState() override;
  const SamplerDesc& GetDesc() const { return m_Desc; }
  unsigned GetGlName() const { return m_Name; }

private:
  SamplerDesc m_Desc;
  unsigned m_Name = 0;
};

// An input layout: the vertex elements with their byte offsets worked out.
// Elements find the vertex shader's inputs by semantic at draw time.
class InputLayout : public DeviceChild
{
public:
  struct Element
  {
    std::string SemanticName; // upper case
    uint32_t SemanticIndex = 0;
    Gpu::Format Format = Gpu::Format::Unknown;
    uint32_t InputSlot = 0;
    uint32_t ByteOffset = 0;
    InputClassification SlotClass = InputClassification::PerVertex;
    uint32_t StepRate = 0;
  };

  InputLayout(std::shared_ptr<detail::GlDevice> device, std::vector<Element> elements);
  const std::vector<Element>& GetElements() const { return m_Elements; }

private:
  std::vector<Element> m_Elements;
};

// One compiled stage.  Its GLSL is compiled into GL shader objects, one for
// each stage that feeds it inputs in the programs it is linked into.
class Shader : public DeviceChild
{
public:
  Shader(std::shared_ptr<detail::GlDevice> device,
         std::shared_ptr<const Platform::ShaderBytecode> code);
  ~Shader() override;
  ShaderStage GetStage() const;
  const Platform::ShaderBytecode& GetCode() const { return *m_Code; }
  // The stage that feeds this one when nothing else is known: the vertex
  // stage (the hull stage for a domain stage); -1 when nothing feeds it.
  int DefaultProducer() const;
  // The GL shader object with inputs from `producer` (-1: none), compiled
  // on first use; 0 when GL refuses the text (see GetCompileLog).
  unsigned GetGlShader(int producer) const;
  const std::string& GetCompileLog() const { return m_Log; }

private:
  std::shared_ptr<const Platform::ShaderBytecode> m_Code;
  mutable std::vector<std::pair<int, unsigned>> m_GlShaders;
  mutable std::string m_Log;
};

using BufferPtr = std::shared_ptr<Buffer>;
using Texture2DPtr = std::shared_ptr<Texture2D>;
using Texture3DPtr = std::shared_ptr<Texture3D>;
using ResourcePtr = std::shared_ptr<Resource>;
using ShaderResourceViewPtr = std::shared_ptr<ShaderResourceView>;
using UnorderedAccessViewPtr = std::shared_ptr<UnorderedAccessView>;
using RenderTargetViewPtr = std::shared_ptr<RenderTargetView>;
using DepthStencilViewPtr = std::shared_ptr<DepthStencilView>;
using BlendStatePtr = std::shared_ptr<BlendState>;
using RasterizerStatePtr = std::shared_ptr<RasterizerState>;
using DepthStencilStatePtr = std::shared_ptr<DepthStencilState>;
using SamplerStatePtr = std::shared_ptr<SamplerState>;
using InputLayoutPtr = std::shared_ptr<InputLayout>;
using ShaderPtr = std::shared_ptr<Shader>;
}
}
