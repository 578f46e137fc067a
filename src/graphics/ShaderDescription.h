#pragma once
#include "platform/gpu/GpuTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The stage of a shader; the numbers index every per-stage table.
enum class ShaderType : int32_t
{
  None = -1,
  Vertex = 0,
  Geometry = 1,
  Hull = 2,
  Domain = 3,
  Pixel = 4,
  Compute = 5,
};

// A sampler state described in a shader file by name.
struct SamplerDescription
{
  std::string Name;
  Platform::Gpu::SamplerDesc Desc;
};

// What a shader file's description blocks yield.
struct ShaderDescription
{
  // Flag numbers.
  static constexpr int kForward = 0;
  static constexpr int kInstanced = 1;

  ShaderType Type = ShaderType::None;
  std::string EntryPoint;
  std::vector<SamplerDescription> Samplers;
  std::array<bool, 2> Flags{{false, false}};
};
