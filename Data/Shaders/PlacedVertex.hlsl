// A model's vertex placed by one world-view-perspective matrix, with its
// texture coordinates: the light meshes, and the full-screen quads of the
// post-processing passes and of the final scaling to the window.
#include "ModelVertex.hlsl"

cbuffer Object
{
  float4x4 m_WorldViewPerspective;
};

struct VertexOut
{
  float4 position : SV_Position;
  float2 uv : TEXCOORD0;
};

VertexOut main(ModelVertex input)
{
  VertexOut output;
  output.position = mul(float4(input.position, 1.0), m_WorldViewPerspective);
  output.uv = input.uv + KeepAllInputs(input);
  return output;
}
