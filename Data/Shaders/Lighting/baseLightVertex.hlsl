__ShaderDesc
{
  Type Vertex
  EntryPoint main
}

// Places a light's mesh (a sphere around a point or spot light, or the
// full-screen quad of a directional light) and the full-screen quad of the
// final scaling to the window; hands on the spot cone of the light drawn.
#include "Globals.hlsl"
#include "Lighting.hlsl"
#include "LightVolume.hlsl"
#include "ModelVertex.hlsl"

cbuffer Object
{
  float4x4 m_WorldViewPerspective;
};

cbuffer Light
{
  LightRecord s_Light;
};

LightVertex main(ModelVertex input)
{
  LightVertex output;
  output.position = mul(float4(input.position, 1.0), m_WorldViewPerspective);
  output.uv = input.uv + KeepAllInputs(input);
  const SpotCone cone = ConeOf(s_Light);
  output.cone = float4(cone.axis, cone.outerCosine);
  output.innerCosine = cone.innerCosine;
  return output;
}
