#pragma once
// Internal to the GPU layer: the GL context behind a device, the programs
// linked from stage combinations, and the zero-filled stand-ins bound where
// a slot is empty.
#include "platform/gpu/GpuTypes.h"
#include "platform/shader/ShaderBytecode.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace Platform
{
namespace Gpu
{
class Shader;

namespace detail
{
// One resource of a linked program and the GL binding point it was given.
struct ProgramBinding
{
  GlslResource::Kind Kind = GlslResource::Kind::UniformBlock;
  ShaderStage Stage = ShaderStage::Vertex;
  uint32_t Slot = 0;
  int32_t SamplerSlot = -1;
  unsigned GlBinding = 0;
  ViewDimension Dimension = ViewDimension::Texture2D;
  GlslResource::SampledType Sampled = GlslResource::SampledType::Float;
  bool Shadow = false;
  Format ImageFormat = Format::Unknown;
};

struct LinkedProgram
{
  unsigned Program = 0;
  bool Linked = false;
  std::vector<ProgramBinding> Bindings;
  std::vector<GlslVertexInput> VertexInputs;
  // Serials of the stages (0 where a stage is absent).
  std::array<uint64_t, kStageCount> Serials{};
};

// Reads the window framebuffer's colour (rows from the bottom in GL) into
// `out` with its first row on top, `bytes` per pixel; nothing when `capacity`
// is too small.
void ReadWindowRows(uint32_t width, uint32_t height, unsigned pixelFormat, unsigned pixelType,
                    uint32_t bytes, uint8_t* out, size_t capacity);

class GlDevice
{
public:
  // Takes the context (and the window when `ownsWindow`; and the video
  // subsystem when `ownsVideo`, which ends with the device).
  GlDevice(SDL_Window* window, bool ownsWindow, void* context, bool ownsVideo);
  ~GlDevice();
  GlDevice(const GlDevice&) = delete;
  GlDevice& operator=(const GlDevice&) = delete;

  SDL_Window* Window() const { return m_Window; }
  // True while the device's GL context is current on this thread.
  bool IsCurrent() const;
  uint64_t NextSerial() { return ++m_LastSerial; }

  // The program of a stage combination, linked on first use.  Null when the
  // combination does not link (reported once).
  LinkedProgram* GetProgram(const std::array<const Shader*, kStageCount>& stages);
  // Drops every program that uses the stage with this serial.
  void ForgetShader(uint64_t serial);

  // Zero-filled stand-ins.
  unsigned DummyUniformBuffer();
  unsigned DummyStorageBuffer(bool writable);
  unsigned DummyCounterBuffer();
  unsigned DummyTexture(ViewDimension dimension, GlslResource::SampledType sampled, bool shadow);
  // The sampler of an empty sampler slot (linear, clamped) and the one used
  // with texel fetches that name no sampler.
  unsigned DefaultSampler();
  unsigned FetchSampler();

  uint32_t StorageBufferAlignment() const { return m_StorageAlignment; }
  size_t MaxUniformBlockSize() const { return m_MaxUniformBlockSize; }

private:
  void Link(LinkedProgram& program, const std::array<const Shader*, kStageCount>& stages);
  unsigned MakeZeroBuffer(size_t bytes);

  SDL_Window* m_Window = nullptr;
  bool m_OwnsWindow = false;
  void* m_Context = nullptr;
  bool m_OwnsVideo = false;
  uint64_t m_LastSerial = 0;
  std::map<std::array<uint64_t, kStageCount>, std::unique_ptr<LinkedProgram>> m_Programs;

  unsigned m_DummyUniform = 0;
  unsigned m_DummyStorageRead = 0;
  unsigned m_DummyStorageWrite = 0;
  unsigned m_DummyCounter = 0;
  unsigned m_DummyTexelBuffer = 0;
  std::map<uint32_t, unsigned> m_DummyTextures;
  unsigned m_DefaultSampler = 0;
  unsigned m_FetchSampler = 0;
  uint32_t m_StorageAlignment = 16;
  size_t m_MaxUniformBlockSize = 65536;
};
}
}
}
