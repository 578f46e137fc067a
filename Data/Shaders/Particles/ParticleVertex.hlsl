__ShaderDesc
{
  Type Vertex
  EntryPoint main
}

#include "Particle.hlsl"

// One point per particle (one vertex, one instance per particle): the
// particle's place, size, colour and turn for ParticleBillGeo.
StructuredBuffer<Particle> sb_Particle;

struct PointOut
{
  float4 centre : POSITION;
  float2 size : SIZE;
  float4 colour : COLOR0;
  float rotation : ROTATION;
};

PointOut main(uint instance : SV_InstanceID)
{
  const Particle p = sb_Particle[instance];
  PointOut output;
  output.centre = float4(p.px, p.py, p.pz, 1.0);
  output.size = float2(p.sx, p.sy);
  output.colour = float4(p.r, p.g, p.b, p.a);
  output.rotation = p.rotation;
  return output;
}
