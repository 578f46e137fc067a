#pragma once
#include "platform/gpu/GpuTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// The result of compiling one HLSL stage: the GLSL text the GPU layer hands to
// OpenGL, the SPIR-V it came from, the resource linkage of that text and the
// reflection records the renderer reads (shaped like the HLSL compiler's own
// reflection, with its numbers).
namespace Platform
{
// System values of signature parameters.
enum class SystemValue : uint32_t
{
  Undefined = 0,
  Position = 1,
  ClipDistance = 2,
  CullDistance = 3,
  RenderTargetArrayIndex = 4,
  ViewportArrayIndex = 5,
  VertexId = 6,
  PrimitiveId = 7,
  InstanceId = 8,
  IsFrontFace = 9,
  SampleIndex = 10,
  Target = 64,
  Depth = 65,
  Coverage = 66,
};

// Component types of signature parameters.
enum class RegisterComponentType : uint32_t
{
  Unknown = 0,
  UInt32 = 1,
  SInt32 = 2,
  Float32 = 3,
};

struct SignatureParameter
{
  std::string SemanticName;
  uint32_t SemanticIndex = 0;
  uint32_t Register = 0;
  SystemValue SystemValueType = SystemValue::Undefined;
  RegisterComponentType ComponentType = RegisterComponentType::Unknown;
  // Components present (bit 0 = x ... bit 3 = w).
  uint8_t Mask = 0;
  uint8_t ReadWriteMask = 0;
};

enum class VariableClass : uint32_t
{
  Scalar = 0,
  Vector = 1,
  MatrixRows = 2,
  MatrixColumns = 3,
  Object = 4,
  Struct = 5,
};

enum class VariableType : uint32_t
{
  Void = 0,
  Bool = 1,
  Int = 2,
  Float = 3,
  UInt = 19,
  Double = 39,
};

struct ShaderTypeDesc
{
  VariableClass Class = VariableClass::Scalar;
  VariableType Type = VariableType::Void;
  uint32_t Rows = 0;
  uint32_t Columns = 0;
  // Array elements (0: not an array).
  uint32_t Elements = 0;
  // Members of a structure.
  uint32_t Members = 0;
  // Offset inside the enclosing structure.
  uint32_t Offset = 0;
};

struct ShaderVariableDesc
{
  std::string Name;
  uint32_t StartOffset = 0;
  uint32_t Size = 0;
  ShaderTypeDesc Type;
};

enum class ConstantBufferType : uint32_t
{
  CBuffer = 0,
  TBuffer = 1,
};

struct ConstantBufferDesc
{
  std::string Name;
  ConstantBufferType Type = ConstantBufferType::CBuffer;
  // Size in bytes, a multiple of 16 as the HLSL packing rules give it.
  uint32_t Size = 0;
  std::vector<ShaderVariableDesc> Variables;
};

enum class ShaderInputType : uint32_t
{
  CBuffer = 0,
  TBuffer = 1,
  Texture = 2,
  Sampler = 3,
  UavRwTyped = 4,
  Structured = 5,
  UavRwStructured = 6,
  ByteAddress = 7,
  UavRwByteAddress = 8,
  UavAppendStructured = 9,
  UavConsumeStructured = 10,
  UavRwStructuredWithCounter = 11,
};

enum class ResourceReturnType : uint32_t
{
  None = 0,
  UNorm = 1,
  SNorm = 2,
  SInt = 3,
  UInt = 4,
  Float = 5,
  Mixed = 6,
};

struct ShaderInputBindDesc
{
  std::string Name;
  ShaderInputType Type = ShaderInputType::Texture;
  // The register written in the source (or given by the compiler); the
  // renderer binds by reflection order instead.
  uint32_t BindPoint = 0;
  uint32_t BindCount = 1;
  Gpu::ViewDimension Dimension = Gpu::ViewDimension::Unknown;
  ResourceReturnType ReturnType = ResourceReturnType::None;
  // Element size in bytes of structured buffers.
  uint32_t NumSamples = 0;
  // Writable textures: the format the shader reads and writes them in.
  Gpu::Format ImageFormat = Gpu::Format::Unknown;
};

struct ShaderReflection
{
  std::vector<SignatureParameter> InputParameters;
  std::vector<SignatureParameter> OutputParameters;
  // Constant buffers in reflection order (slot n is the n-th).
  std::vector<ConstantBufferDesc> ConstantBuffers;
  // Bound resources: samplers, then views (textures and read-only buffers),
  // then unordered-access views, then constant buffers; each group in
  // register order.  The n-th of a group is bound at slot n of that group.
  std::vector<ShaderInputBindDesc> BoundResources;
  uint32_t ThreadGroupSize[3] = {0, 0, 0};
};

// How one resource of the GLSL text is fed: which context slot it reads and
// under which name it is found after linking.
struct GlslResource
{
  enum class Kind : uint32_t
  {
    UniformBlock,     // constant buffer slot `Slot`
    SampledTexture,   // view slot `Slot` with sampler slot `SamplerSlot` (-1: none)
    StorageBufferSrv, // read-only structured or byte-address view at view slot `Slot`
    Image,            // unordered-access texture or typed buffer at unordered-access slot `Slot`
    StorageBufferUav, // unordered-access buffer at unordered-access slot `Slot`
    UavCounter,       // the counter of the unordered-access view at slot `Slot`
  };
  enum class SampledType : uint32_t
  {
    Float,
    SInt,
    UInt,
  };

  Kind ResourceKind = Kind::UniformBlock;
  uint32_t Slot = 0;
  int32_t SamplerSlot = -1;
  // Name of the block (buffers) or uniform (textures and images) in the GLSL text.
  std::string GlslName;
  // Textures and images: the dimension and the type the shader samples.
  Gpu::ViewDimension Dimension = Gpu::ViewDimension::Texture2D;
  SampledType Sampled = SampledType::Float;
  bool Shadow = false;
  Gpu::Format ImageFormat = Gpu::Format::Unknown;
};

// A vertex-stage input as the GPU layer matches it against input layouts.
struct GlslVertexInput
{
  std::string SemanticName; // upper case
  uint32_t SemanticIndex = 0;
  uint32_t Location = 0;
};

// Names of the values passed between stages in the GLSL text: a stage's
// outputs are "eh<stage>_<SEMANTIC><index>" (for example "ehvs_TEXCOORD0");
// its inputs are "EH_IN_<SEMANTIC><index>" until the program they are linked
// into names the stage that feeds them.
constexpr const char* kStageInputPrefix = "EH_IN_";
std::string StageOutputPrefix(Gpu::ShaderStage stage);
// The GLSL of a stage with its inputs named after the outputs of `producer`.
std::string GlslWithProducer(const std::string& glsl, Gpu::ShaderStage producer);

class ShaderBytecode
{
public:
  Gpu::ShaderStage Stage = Gpu::ShaderStage::Vertex;
  std::string EntryPoint;
  std::vector<uint32_t> Spirv;
  std::string Glsl;
  std::vector<GlslResource> Resources;
  std::vector<GlslVertexInput> VertexInputs;
  ShaderReflection Reflection;

  // Size of the SPIR-V in bytes (what the renderer calls the code size).
  size_t GetBufferSize() const { return Spirv.size() * sizeof(uint32_t); }
};
}
