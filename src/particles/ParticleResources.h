#pragma once
#include "particles/ParticleRecord.h"
#include "platform/gpu/GpuObjects.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The GPU buffers of one instance emitter: two particle-state buffers that
// swap roles every update (each with a counter view for the compute shaders
// and a view for drawing), the upload buffer of a frame's new particles, two
// indirect-argument buffers (draw arguments at byte 0, the update dispatch
// at byte 16) and a staging buffer for reading the particle count back; and
// the CPU array of the particles spawned since the last emission.
class ParticleResources
{
public:
  // Words of an indirect-argument buffer at creation: one vertex per
  // particle, no particles, no update groups.
  static constexpr uint32_t kIndirectInitial[8] = {1, 0, 0, 0, 0, 1, 1, 0};
  static constexpr uint32_t kDrawArgumentsOffset = 0;
  static constexpr uint32_t kDispatchArgumentsOffset = 16;
  // The most particles an emitter may hold: each takes a record in the
  // upload buffer, in both state buffers and in the CPU array (240 bytes in
  // all), so this many cost 240 MB per live emitter.
  static constexpr uint32_t kMaxCapacity = uint32_t(1) << 20;

  // (Re)creates every buffer and view for `capacity` particles (at most
  // kMaxCapacity) and zeroes both counters.  A failed buffer is reported
  // naming `owner` (the emitter and its file); the rest is still made.  A
  // capacity of 0 makes nothing (the file's reader reported it).
  void CreateBuffers(uint32_t capacity, const std::string& owner);
  // True when every buffer and view exists (never for capacity 0).
  bool IsUsable() const;

  // Empties state buffer `index` for an update to fill: its counter and
  // the words of its indirect arguments back to their start, so that the
  // update shader can count the particles it keeps into them.
  void ResetForOutput(uint32_t index);

  // Appends a particle to the new-particle array; false (dropped) when full.
  bool AddNewParticle(const ParticleRecord& particle);

  std::array<Platform::Gpu::BufferPtr, 2> StateBuffers;
  Platform::Gpu::BufferPtr UploadBuffer;
  std::array<Platform::Gpu::UnorderedAccessViewPtr, 2> StateUavs;
  Platform::Gpu::ShaderResourceViewPtr UploadView;
  std::array<Platform::Gpu::ShaderResourceViewPtr, 2> StateViews;
  std::array<Platform::Gpu::BufferPtr, 2> IndirectBuffers;
  Platform::Gpu::BufferPtr StatisticsBuffer;
  std::array<Platform::Gpu::UnorderedAccessViewPtr, 2> IndirectUavs;
  uint32_t Capacity = 0;
  std::vector<ParticleRecord> NewParticles;
  uint32_t NewParticleCount = 0;
};
