#pragma once
#include <cstdint>

// One particle as uploaded to the GPU and kept in the particle-state
// buffers: fifteen 32-bit floats, no padding.  The particle shaders of the
// data folder declare the same structure as fifteen scalar floats (a float3
// member would be padded to 16 bytes in the GPU's buffer layout).
struct ParticleRecord
{
  float Position[3];
  float Velocity[3];
  float Size[2];
  float Color[4];
  float Life;
  // The life the particle was born with (the shaders use it for fading).
  float StartLife;
  // Radians in [0, pi).
  float Rotation;
};
static_assert(sizeof(ParticleRecord) == 60, "a particle is fifteen floats on the GPU");
