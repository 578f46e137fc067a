/*
 * Builds and resets the GPU buffers behind one particle emitter and keeps the CPU array in which
 * its new particles wait. CreateBuffers must run first, as it sizes everything by one clamped
 * capacity and reports each buffer that fails without stopping. IsUsable then tells whether the
 * whole set came out complete. ResetForOutput relies on that set and empties one half of the state
 * and indirect pairs, while AddNewParticle touches only the CPU array and its count.
 */
#include "particles/ParticleResources.h"

#include "core/GameLog.h"
#include "graphics/GraphicsEngine.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"

#include <algorithm>

namespace Gpu = Platform::Gpu;

// The array's address is handed to the device, so before C++17 it needs this definition outside
// the class to link.
constexpr uint32_t ParticleResources::kIndirectInitial[8];

namespace
{
// Reads the locals owner and capacity, so it works only in a function that has both under these
// names.
#define EH_PARTICLE_BUFFER_REPORT(message)                                                         \
  EH_ERROR(std::string(message) + " for " + owner + " (" + std::to_string(capacity) + " particles)")

Gpu::ViewDesc BufferView(Gpu::Format format, uint32_t elements, uint32_t flags)
{
  Gpu::ViewDesc desc;
  desc.Format = format;
  desc.ViewDimension = Gpu::ViewDimension::Buffer;
  desc.FirstElement = 0;
  desc.NumElements = elements;
  desc.Flags = flags;
  return desc;
}
}

void ParticleResources::CreateBuffers(uint32_t capacity, const std::string& owner)
{
  // Assigning a fresh object drops what an earlier call made, so IsUsable turns false.
  if (capacity == 0)
  {
    *this = ParticleResources();
    return;
  }
  // The reader holds capacities to the limit; one set by other means is
  // held to it here, so that the sizes below stay within 32 bits.
  capacity = std::min(capacity, kMaxCapacity);
  Capacity = capacity;
  // The array gets its full size at once; NewParticleCount, not size(), tells how many entries are
  // in use.
  NewParticles.assign(capacity, ParticleRecord{});
  NewParticleCount = 0;
  Gpu::Device& device = *Graphics::GraphicsEngine::Get().GetDevice();
  // The four copies of a record take 240 bytes, so one takes 60, and the largest capacity gives
  // 1048576 * 60 = 62914560 bytes.
  const uint32_t bytes = capacity * static_cast<uint32_t>(sizeof(ParticleRecord));

  Gpu::BufferDesc upload;
  upload.ByteWidth = bytes;
  upload.Usage = Gpu::Usage::Dynamic;
  upload.BindFlags = Gpu::BindFlag::ShaderResource;
  upload.CPUAccessFlags = Gpu::CpuAccess::Write;
  upload.MiscFlags = Gpu::ResourceMisc::BufferStructured;
  upload.StructureByteStride = sizeof(ParticleRecord);
  UploadBuffer = device.CreateBuffer(upload, nullptr);
  if (!UploadBuffer)
    EH_PARTICLE_BUFFER_REPORT("Failed To Create Vertex Buffer");
  const Gpu::ViewDesc structured = BufferView(Gpu::Format::Unknown, capacity, 0);
  UploadView = UploadBuffer ? device.CreateShaderResourceView(UploadBuffer, &structured) : nullptr;

  Gpu::BufferDesc state;
  state.ByteWidth = bytes;
  state.Usage = Gpu::Usage::Default;
  state.BindFlags = Gpu::BindFlag::ShaderResource | Gpu::BindFlag::UnorderedAccess;
  state.MiscFlags = Gpu::ResourceMisc::BufferStructured;
  state.StructureByteStride = sizeof(ParticleRecord);
  for (Gpu::BufferPtr& buffer : StateBuffers)
  {
    buffer = device.CreateBuffer(state, nullptr);
    if (!buffer)
      EH_PARTICLE_BUFFER_REPORT("Failed To Create Particle Buffer");
  }

  Gpu::BufferDesc statistics;
  // Eight 32-bit words, the same size as an indirect buffer, so one can be copied here whole. A
  // staging buffer cannot be bound to a shader.
  statistics.ByteWidth = 32;
  statistics.Usage = Gpu::Usage::Staging;
  statistics.CPUAccessFlags = Gpu::CpuAccess::Read;
  StatisticsBuffer = device.CreateBuffer(statistics, nullptr);
  if (!StatisticsBuffer)
    EH_PARTICLE_BUFFER_REPORT("Failed To Create Draw Buffer");

  Gpu::BufferDesc indirect;
  indirect.ByteWidth = sizeof(kIndirectInitial);
  indirect.Usage = Gpu::Usage::Default;
  indirect.BindFlags = Gpu::BindFlag::ShaderResource | Gpu::BindFlag::UnorderedAccess;
  indirect.MiscFlags = Gpu::ResourceMisc::DrawIndirectArgs;
  Gpu::SubresourceData initial;
  initial.pSysMem = kIndirectInitial;
  for (Gpu::BufferPtr& buffer : IndirectBuffers)
  {
    buffer = device.CreateBuffer(indirect, &initial);
    if (!buffer)
      EH_PARTICLE_BUFFER_REPORT("Failed To Create Draw Buffer");
  }

  // The counter belongs to the view's flag; a structured buffer's view has no format of its own,
  // hence Unknown.
  const Gpu::ViewDesc counted =
    BufferView(Gpu::Format::Unknown, capacity, Gpu::BufferViewFlag::Counter);
  // An indirect-argument buffer cannot be structured in Direct3D 11, so shaders reach its 32 bytes
  // as eight typed words.
  const Gpu::ViewDesc words = BufferView(Gpu::Format::R32_UInt, 8, 0);
  for (int i = 0; i < 2; ++i)
  {
    StateViews[i] =
      StateBuffers[i] ? device.CreateShaderResourceView(StateBuffers[i], &structured) : nullptr;
    StateUavs[i] =
      StateBuffers[i] ? device.CreateUnorderedAccessView(StateBuffers[i], &counted) : nullptr;
  }
  // Both counters start at zero; the slots are emptied again at once.
  Gpu::DeviceContext& context = *Graphics::GraphicsEngine::Get().GetDeviceContext();
  // Binding with initial counts is what sets the hidden counters; no dispatch is needed.
  const uint32_t zeroes[2] = {0, 0};
  context.CSSetUnorderedAccessViews(0, 2, StateUavs.data(), zeroes);
  const Gpu::UnorderedAccessViewPtr none[2];
  context.CSSetUnorderedAccessViews(0, 2, none, nullptr);
  for (int i = 0; i < 2; ++i)
    IndirectUavs[i] =
      IndirectBuffers[i] ? device.CreateUnorderedAccessView(IndirectBuffers[i], &words) : nullptr;
}

bool ParticleResources::IsUsable() const
{
  // Capacity is stored before any buffer is made, so it alone does not prove that creation
  // succeeded.
  if (Capacity == 0 || !UploadBuffer || !UploadView || !StatisticsBuffer)
    return false;
  for (int i = 0; i < 2; ++i)
    if (!StateBuffers[i] || !StateUavs[i] || !StateViews[i] || !IndirectBuffers[i] ||
        !IndirectUavs[i])
      return false;
  return true;
}

// The index must be 0 or 1 and the buffers must exist, since neither is tested here.
void ParticleResources::ResetForOutput(uint32_t index)
{
  Gpu::DeviceContext& context = *Graphics::GraphicsEngine::Get().GetDeviceContext();
  const uint32_t zero = 0;
  context.CSSetUnorderedAccessViews(0, 1, &StateUavs[index], &zero);
  const Gpu::UnorderedAccessViewPtr none;
  context.CSSetUnorderedAccessViews(0, 1, &none, nullptr);
  // The null box means the whole buffer, so the draw words return to 1, 0, 0, 0 and the dispatch
  // words to 0, 1, 1.
  context.UpdateSubresource(IndirectBuffers[index], 0, nullptr, kIndirectInitial, 0, 0);
}

bool ParticleResources::AddNewParticle(const ParticleRecord& particle)
{
  // With a capacity of 100 the hundredth particle lands at index 99 and the next is refused; at
  // capacity 0 each one is.
  if (NewParticleCount >= Capacity)
    return false;
  NewParticles[NewParticleCount++] = particle;
  return true;
}
