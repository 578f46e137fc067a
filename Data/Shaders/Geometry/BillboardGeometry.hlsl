__ShaderDesc
{
  Type Geometry
  EntryPoint main
}
#include "Globals.hlsl"
#include "GBuffer.hlsl"

// Turns a billboard's point into a quad facing the camera, its size in
// world units, showing the window of the texture from f2_UVStart (top left)
// to f2_UVEnd (bottom right).
cbuffer Billboard
{
  float2 f2_UVStart;
  float2 f2_UVEnd;
};

struct PointIn
{
  float4 centre : POSITION;
  float2 size : SIZE;
  float4 diffuse : COLOR0;
  float4 specular : COLOR1;
  float4 material : COLOR2;
};


[maxvertexcount(4)]
void main(point PointIn input[1], inout TriangleStream<Surface> quad)
{
  // Spread in view space, where x is right and y up on the screen.
  const float4 centre = mul(input[0].centre, m_View);
  const float2 extent = input[0].size * 0.5;
  // Bottom left, bottom right, top left, top right: counter-clockwise on
  // the screen.
  const float2 corners[4] = { float2(-1.0, -1.0), float2(1.0, -1.0), float2(-1.0, 1.0),
                              float2(1.0, 1.0) };
  for (int i = 0; i < 4; ++i)
  {
    Surface corner;
    const float4 at = centre + float4(corners[i] * extent, 0.0, 0.0);
    corner.position = mul(at, m_Perspective);
    corner.normal = -f3_CameraView;
    const float2 along = corners[i] * float2(0.5, -0.5) + 0.5;
    corner.uv = lerp(f2_UVStart, f2_UVEnd, along);
    corner.diffuse = input[0].diffuse;
    corner.specular = input[0].specular;
    corner.material = input[0].material;
    quad.Append(corner);
  }
}
