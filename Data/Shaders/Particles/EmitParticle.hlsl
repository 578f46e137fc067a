__ShaderDesc
{
  Type Compute
  EntryPoint main
}
#include "Globals.hlsl"

// Emits new particles into the append buffer of live particles, at the
// emitter's position with a random spread.
struct Particle
{
  float3 position;
  float age;
  float3 velocity;
  float life;
};

AppendStructuredBuffer<Particle> rwb_Particles;
cbuffer Emitter
{
  float3 f3_EmitPosition;
  float f_EmitSpeed;
  float f_Life;
  int i_EmitCount;
};

float Hash(float value)
{
  return frac(sin(value * 12.9898 + f_Rand * 78.233) * 43758.5453);
}

[numthreads(64, 1, 1)]
void main(uint3 thread : SV_DispatchThreadID)
{
  if ((int)thread.x >= i_EmitCount)
    return;
  const float seed = (float)thread.x + f_Time;
  const float3 direction = normalize(float3(Hash(seed) - 0.5, Hash(seed + 1.0), Hash(seed + 2.0) - 0.5) + 0.0001);
  Particle particle;
  particle.position = f3_EmitPosition;
  particle.age = 0.0;
  particle.velocity = direction * f_EmitSpeed;
  particle.life = f_Life;
  rwb_Particles.Append(particle);
}
