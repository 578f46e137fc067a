__ShaderDesc
{
  Type Vertex
  EntryPoint main
}

// A model vertex of a debug wireframe, in one colour.
#include "ModelVertex.hlsl"

cbuffer Wireframe
{
  float4x4 m_WorldViewPerspective;
  float4 f4_Color;
};

struct VertexOut
{
  float4 position : SV_Position;
  float4 color : COLOR;
};

VertexOut main(ModelVertex input)
{
  VertexOut output;
  output.position = mul(float4(input.position, 1.0), m_WorldViewPerspective);
  output.color = f4_Color + KeepAllInputs(input);
  return output;
}
