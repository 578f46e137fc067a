__ShaderDesc
{
  Type Geometry
  EntryPoint main
}
#include "Globals.hlsl"
#include "GBuffer.hlsl"
#include "Billboard.hlsl"

// Turns a billboard's point into a quad facing the camera (Billboard.hlsl)
// that writes the billboard's rows of the G-buffer.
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
  const float4 centre = mul(input[0].centre, m_View);
  const float2 extent = input[0].size * 0.5;
  for (int i = 0; i < 4; ++i)
  {
    const QuadCorner placed = BillboardCorner(centre, extent, i);
    Surface corner;
    corner.position = placed.position;
    corner.normal = -f3_CameraView;
    corner.uv = placed.uv;
    corner.diffuse = input[0].diffuse;
    corner.specular = input[0].specular;
    corner.material = input[0].material;
    quad.Append(corner);
  }
}
