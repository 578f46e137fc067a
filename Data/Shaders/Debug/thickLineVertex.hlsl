__ShaderDesc
{
  Type Vertex
  EntryPoint main
}
#include "Globals.hlsl"

// A thick debug line vertex (colour, world position, thickness in pixels);
// lineGeo widens each line into a band.
struct VertexIn
{
  float4 color : COLOR;
  float3 position : POSITION;
  float thickness : THICKNESS;
};

struct VertexOut
{
  float4 position : SV_Position;
  float4 color : COLOR;
  float thickness : THICKNESS;
};

VertexOut main(VertexIn input)
{
  VertexOut output;
  output.position = mul(float4(input.position, 1.0), m_ViewPerspective);
  output.color = input.color;
  output.thickness = input.thickness;
  return output;
}
