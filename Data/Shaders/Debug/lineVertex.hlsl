__ShaderDesc
{
  Type Vertex
  EntryPoint main
}
#include "Globals.hlsl"

// A debug line vertex (colour, then world position) onto the screen.
struct VertexIn
{
  float4 color : COLOR;
  float3 position : POSITION;
};

struct VertexOut
{
  float4 position : SV_Position;
  float4 color : COLOR;
};

VertexOut main(VertexIn input)
{
  VertexOut output;
  output.position = mul(float4(input.position, 1.0), m_ViewPerspective);
  output.color = input.color;
  return output;
}
