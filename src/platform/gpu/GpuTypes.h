#pragma once
#include "platform/gpu/GpuFormat.h"

#include <cfloat>
#include <cstdint>

// Descriptions and enumerations of the GPU layer.  They follow the shape and
// the numbers of the descriptions the renderer fills in (buffer, texture,
// view and state descriptions), so that numbers read from shader files (for
// example sampler filters) can be stored as they are.
namespace Platform
{
namespace Gpu
{
// Pipeline stages; the numbers index every per-stage table.
enum class ShaderStage : int
{
  Vertex = 0,
  Geometry = 1,
  Hull = 2,
  Domain = 3,
  Pixel = 4,
  Compute = 5,
};
constexpr int kStageCount = 6;

// Slot counts per stage (views and samplers) and of the shared
// unordered-access slots.
constexpr uint32_t kConstantBufferSlots = 14;
constexpr uint32_t kSamplerSlots = 16;
constexpr uint32_t kShaderResourceSlots = 128;
constexpr uint32_t kUnorderedAccessSlots = 8;
constexpr uint32_t kRenderTargetSlots = 8;
constexpr uint32_t kVertexBufferSlots = 16;
constexpr uint32_t kViewportSlots = 16;
// Initial count that keeps a view's counter as it is.
constexpr uint32_t kKeepCounter = 0xFFFFFFFFu;
// Byte offset that follows the previous element of the same slot.
constexpr uint32_t kAppendAligned = 0xFFFFFFFFu;

enum class Usage : uint32_t
{
  Default = 0,
  Immutable = 1,
  Dynamic = 2,
  Staging = 3,
};

namespace BindFlag
{
enum : uint32_t
{
  VertexBuffer = 0x1,
  IndexBuffer = 0x2,
  ConstantBuffer = 0x4,
  ShaderResource = 0x8,
  StreamOutput = 0x10,
  RenderTarget = 0x20,
  DepthStencil = 0x40,
  UnorderedAccess = 0x80,
};
}

namespace CpuAccess
{
enum : uint32_t
{
  Write = 0x10000,
  Read = 0x20000,
};
}

namespace ResourceMisc
{
enum : uint32_t
{
  GenerateMips = 0x1,
  TextureCube = 0x4,
  DrawIndirectArgs = 0x10,
  BufferAllowRawViews = 0x20,
  BufferStructured = 0x40,
};
}

enum class MapType : uint32_t
{
  Read = 1,
  Write = 2,
  ReadWrite = 3,
  WriteDiscard = 4,
  WriteNoOverwrite = 5,
};

namespace ClearFlag
{
enum : uint32_t
{
  Depth = 0x1,
  Stencil = 0x2,
};
}

enum class PrimitiveTopology : uint32_t
{
  Undefined = 0,
  PointList = 1,
  LineList = 2,
  LineStrip = 3,
  TriangleList = 4,
  TriangleStrip = 5,
  LineListAdj = 10,
  LineStripAdj = 11,
  TriangleListAdj = 12,
  TriangleStripAdj = 13,
  // Patch lists with 1 to 32 control points are 33 to 64.
  PatchList1 = 33,
  PatchList3 = 35,
  PatchList4 = 36,
  PatchList32 = 64,
};

enum class InputClassification : uint32_t
{
  PerVertex = 0,
  PerInstance = 1,
};

// Filter numbers: bit 0 linear mip, bit 2 linear magnification, bit 4
// linear minification, 0x55 anisotropic, 0x80 comparison, 0x100 minimum and
// 0x180 maximum reduction.
enum class Filter : uint32_t
{
  MinMagMipPoint = 0x00,
  MinMagPointMipLinear = 0x01,
  MinPointMagLinearMipPoint = 0x04,
  MinPointMagMipLinear = 0x05,
  MinLinearMagMipPoint = 0x10,
  MinLinearMagPointMipLinear = 0x11,
  MinMagLinearMipPoint = 0x14,
  MinMagMipLinear = 0x15,
  Anisotropic = 0x55,
  ComparisonMinMagMipPoint = 0x80,
  ComparisonMinMagMipLinear = 0x95,
  ComparisonAnisotropic = 0xD5,
};

enum class TextureAddressMode : uint32_t
{
  Wrap = 1,
  Mirror = 2,
  Clamp = 3,
  Border = 4,
  MirrorOnce = 5,
};

enum class ComparisonFunc : uint32_t
{
  Never = 1,
  Less = 2,
  Equal = 3,
  LessEqual = 4,
  Greater = 5,
  NotEqual = 6,
  GreaterEqual = 7,
  Always = 8,
};

enum class Blend : uint32_t
{
  Zero = 1,
  One = 2,
  SrcColor = 3,
  InvSrcColor = 4,
  SrcAlpha = 5,
  InvSrcAlpha = 6,
  DestAlpha = 7,
  InvDestAlpha = 8,
  DestColor = 9,
  InvDestColor = 10,
  SrcAlphaSat = 11,
  BlendFactor = 14,
  InvBlendFactor = 15,
  Src1Color = 16,
  InvSrc1Color = 17,
  Src1Alpha = 18,
  InvSrc1Alpha = 19,
};

enum class BlendOp : uint32_t
{
  Add = 1,
  Subtract = 2,
  RevSubtract = 3,
  Min = 4,
  Max = 5,
};

namespace ColorWrite
{
enum : uint8_t
{
  Red = 1,
  Green = 2,
  Blue = 4,
  Alpha = 8,
  All = 15,
};
}

enum class FillMode : uint32_t
{
  Wireframe = 2,
  Solid = 3,
};

enum class CullMode : uint32_t
{
  None = 1,
  Front = 2,
  Back = 3,
};

enum class DepthWriteMask : uint32_t
{
  Zero = 0,
  All = 1,
};

enum class StencilOp : uint32_t
{
  Keep = 1,
  Zero = 2,
  Replace = 3,
  IncrSat = 4,
  DecrSat = 5,
  Invert = 6,
  Incr = 7,
  Decr = 8,
};

struct BufferDesc
{
  uint32_t ByteWidth = 0;
  Gpu::Usage Usage = Gpu::Usage::Default;
  uint32_t BindFlags = 0;
  uint32_t CPUAccessFlags = 0;
  uint32_t MiscFlags = 0;
  uint32_t StructureByteStride = 0;
};

// Initial contents of one subresource.
struct SubresourceData
{
  const void* pSysMem = nullptr;
  uint32_t SysMemPitch = 0;
  uint32_t SysMemSlicePitch = 0;
};

struct SampleDesc
{
  uint32_t Count = 1;
  uint32_t Quality = 0;
};

struct Texture2DDesc
{
  uint32_t Width = 0;
  uint32_t Height = 0;
  // 0 asks for the full chain down to 1x1.
  uint32_t MipLevels = 1;
  uint32_t ArraySize = 1;
  Gpu::Format Format = Gpu::Format::Unknown;
  Gpu::SampleDesc SampleDesc;
  Gpu::Usage Usage = Gpu::Usage::Default;
  uint32_t BindFlags = 0;
  uint32_t CPUAccessFlags = 0;
  uint32_t MiscFlags = 0;
};

struct Texture3DDesc
{
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t Depth = 0;
  uint32_t MipLevels = 1;
  Gpu::Format Format = Gpu::Format::Unknown;
  Gpu::Usage Usage = Gpu::Usage::Default;
  uint32_t BindFlags = 0;
  uint32_t CPUAccessFlags = 0;
  uint32_t MiscFlags = 0;
};

// View dimensions (one numbering for every kind of view; not every kind
// accepts every dimension).
enum class ViewDimension : uint32_t
{
  Unknown = 0,
  Buffer = 1,
  Texture2D = 4,
  Texture2DArray = 5,
  Texture2DMS = 6,
  Texture3D = 8,
  TextureCube = 9,
  TextureCubeArray = 10,
  BufferEx = 11,
};

namespace BufferViewFlag
{
enum : uint32_t
{
  Raw = 0x1,
  Append = 0x2,
  Counter = 0x4,
};
}

// Flags of depth-stencil views: a read-only view may be bound for depth (or
// stencil) tests while the same texture is read by shaders; nothing is
// written through it.
namespace DepthViewFlag
{
enum : uint32_t
{
  ReadOnlyDepth = 0x1,
  ReadOnlyStencil = 0x2,
};
}

// A view of part of a resource.  Textures use the mip and array fields,
// buffers the element fields.  A null description (see the Create
// functions) views the whole resource in its own format.
struct ViewDesc
{
  Gpu::Format Format = Gpu::Format::Unknown;
  Gpu::ViewDimension ViewDimension = Gpu::ViewDimension::Unknown;
  // Textures: first mip (the only one for render-target, depth and
  // unordered-access views) and, for shader-resource views, the number of
  // mips (0xFFFFFFFF: all that follow).
  uint32_t MostDetailedMip = 0;
  uint32_t MipLevels = 0xFFFFFFFFu;
  uint32_t FirstArraySlice = 0;
  // Array slices (or depth slices of a 3D texture); 0xFFFFFFFF: all that follow.
  uint32_t ArraySize = 0xFFFFFFFFu;
  // Buffers: first element and element count.
  uint32_t FirstElement = 0;
  uint32_t NumElements = 0;
  // Buffer views: BufferViewFlag bits.  Depth views: DepthViewFlag bits.
  uint32_t Flags = 0;
};

struct RenderTargetBlendDesc
{
  bool BlendEnable = false;
  Blend SrcBlend = Blend::One;
  Blend DestBlend = Blend::Zero;
  Gpu::BlendOp BlendOp = Gpu::BlendOp::Add;
  Blend SrcBlendAlpha = Blend::One;
  Blend DestBlendAlpha = Blend::Zero;
  Gpu::BlendOp BlendOpAlpha = Gpu::BlendOp::Add;
  uint8_t RenderTargetWriteMask = ColorWrite::All;
};

struct BlendDesc
{
  bool AlphaToCoverageEnable = false;
  bool IndependentBlendEnable = false;
  RenderTargetBlendDesc RenderTarget[kRenderTargetSlots];
};

struct RasterizerDesc
{
  Gpu::FillMode FillMode = Gpu::FillMode::Solid;
  Gpu::CullMode CullMode = Gpu::CullMode::Back;
  bool FrontCounterClockwise = false;
  int32_t DepthBias = 0;
  float DepthBiasClamp = 0.0f;
  float SlopeScaledDepthBias = 0.0f;
  bool DepthClipEnable = true;
  bool ScissorEnable = false;
  bool MultisampleEnable = false;
  bool AntialiasedLineEnable = false;
};

struct DepthStencilOpDesc
{
  StencilOp StencilFailOp = StencilOp::Keep;
  StencilOp StencilDepthFailOp = StencilOp::Keep;
  StencilOp StencilPassOp = StencilOp::Keep;
  Gpu::ComparisonFunc StencilFunc = Gpu::ComparisonFunc::Always;
};

struct DepthStencilDesc
{
  bool DepthEnable = true;
  Gpu::DepthWriteMask DepthWriteMask = Gpu::DepthWriteMask::All;
  Gpu::ComparisonFunc DepthFunc = Gpu::ComparisonFunc::Less;
  bool StencilEnable = false;
  uint8_t StencilReadMask = 0xFF;
  uint8_t StencilWriteMask = 0xFF;
  DepthStencilOpDesc FrontFace;
  DepthStencilOpDesc BackFace;
};

// The sampler description; its fields are 32-bit words in this order, which
// the shader description reader relies on.
struct SamplerDesc
{
  Gpu::Filter Filter = Gpu::Filter::MinMagMipLinear;
  TextureAddressMode AddressU = TextureAddressMode::Clamp;
  TextureAddressMode AddressV = TextureAddressMode::Clamp;
  TextureAddressMode AddressW = TextureAddressMode::Clamp;
  float MipLODBias = 0.0f;
  uint32_t MaxAnisotropy = 1;
  Gpu::ComparisonFunc ComparisonFunc = Gpu::ComparisonFunc::Never;
  float BorderColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float MinLOD = -FLT_MAX;
  float MaxLOD = FLT_MAX;
};

struct InputElementDesc
{
  const char* SemanticName = "";
  uint32_t SemanticIndex = 0;
  Gpu::Format Format = Gpu::Format::Unknown;
  uint32_t InputSlot = 0;
  uint32_t AlignedByteOffset = kAppendAligned;
  InputClassification InputSlotClass = InputClassification::PerVertex;
  uint32_t InstanceDataStepRate = 0;
};

struct Viewport
{
  float TopLeftX = 0.0f;
  float TopLeftY = 0.0f;
  float Width = 0.0f;
  float Height = 0.0f;
  float MinDepth = 0.0f;
  float MaxDepth = 1.0f;
};

struct Rect
{
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct Box
{
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t front = 0;
  uint32_t right = 0;
  uint32_t bottom = 0;
  uint32_t back = 1;
};

struct MappedSubresource
{
  void* pData = nullptr;
  uint32_t RowPitch = 0;
  uint32_t DepthPitch = 0;
};

// What the hardware behind the device can do; the renderer chooses its
// compute paths by the level.
enum class FeatureLevel : uint32_t
{
  Level_10_0 = 0xa000,
  Level_11_0 = 0xb000,
};
}
}
