__ShaderDesc
{
  Type Geometry
  EntryPoint main
}
#include "Globals.hlsl"

// Turns a particle's point into a quad facing the camera, its size in world
// units, turned by the particle's rotation, showing the window of the
// texture from f2_UVStart to f2_UVEnd.
cbuffer Billboard
{
  float2 f2_UVStart;
  float2 f2_UVEnd;
};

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
  const float2 corners[4] = { float2(-1.0, -1.0), float2(1.0, -1.0), float2(-1.0, 1.0),
                              float2(1.0, 1.0) };
  for (int i = 0; i < 4; ++i)
  {
    const float2 spread = corners[i] * extent;
    const float2 turned = float2(spread.x * turnCos - spread.y * turnSin,
                                 spread.x * turnSin + spread.y * turnCos);
    Corner corner;
    corner.position = mul(centre + float4(turned, 0.0, 0.0), m_Perspective);
    const float2 along = corners[i] * float2(0.5, -0.5) + 0.5;
    corner.uv = lerp(f2_UVStart, f2_UVEnd, along);
    corner.colour = input[0].colour;
    quad.Append(corner);
  }
}
