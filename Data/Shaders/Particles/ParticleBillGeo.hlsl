__ShaderDesc
{
  Type Geometry
  EntryPoint main
}
#include "Globals.hlsl"
#include "Billboard.hlsl"

// Turns a particle's point into a quad facing the camera (Billboard.hlsl),
// turned by the particle's rotation, in the particle's colour.
struct PointIn
{
  float4 centre : POSITION;
  float2 size : SIZE;
  float4 colour : COLOR0;
  float rotation : ROTATION;
};

struct Corner
{
  float4 position : SV_Position;
  float2 uv : TEXCOORD0;
  float4 colour : COLOR0;
};

[maxvertexcount(4)]
void main(point PointIn input[1], inout TriangleStream<Corner> quad)
{
  if (input[0].colour.a <= 0.0)
    return;
  const float4 centre = mul(input[0].centre, m_View);
  const float2 extent = input[0].size * 0.5;
  float turnSin;
  float turnCos;
  sincos(input[0].rotation, turnSin, turnCos);
  for (int i = 0; i < 4; ++i)
  {
    const QuadCorner placed = BillboardCorner(centre, extent, turnSin, turnCos, i);
    Corner corner;
    corner.position = placed.position;
    corner.uv = placed.uv;
    corner.colour = input[0].colour;
    quad.Append(corner);
  }
}
