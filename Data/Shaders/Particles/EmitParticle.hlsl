__ShaderDesc
{
  Type Compute
  EntryPoint main
}

#include "Particle.hlsl"

// Appends the particles spawned this frame to the current particle-state
// buffer and counts them into the current indirect arguments: the number of
// particles (word 1) and the groups of 64 the update needs (word 4).
StructuredBuffer<Particle> sb_NewParticles;
RWStructuredBuffer<Particle> sb_ParticleOut;
RWBuffer<uint> b_Indirect;
cbuffer Emission
{
  int i_NewParticleCount;
};

static const uint kUpdateGroupSize = 64;

[numthreads(256, 1, 1)]
void main(uint3 thread : SV_DispatchThreadID)
{
  if ((int)thread.x >= i_NewParticleCount)
    return;
  uint capacity;
  uint stride;
  sb_ParticleOut.GetDimensions(capacity, stride);
  const uint slot = sb_ParticleOut.IncrementCounter();
  if (slot >= capacity)
  {
    // Full: the particle is dropped and the counter keeps the capacity.
    sb_ParticleOut.DecrementCounter();
    return;
  }
  sb_ParticleOut[slot] = sb_NewParticles[thread.x];
  InterlockedAdd(b_Indirect[1], 1);
  InterlockedMax(b_Indirect[4], slot / kUpdateGroupSize + 1);
}
