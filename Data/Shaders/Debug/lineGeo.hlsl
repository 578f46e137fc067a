__ShaderDesc
{
  Type Geometry
  EntryPoint main
}
#include "Globals.hlsl"

// Widens a line into a band of its thickness in pixels, perpendicular to
// the line on screen.  The band is emitted in both windings, so that it
// shows whichever faces the rasterizer culls.
struct LineVertex
{
  float4 position : SV_Position;
  float4 color : COLOR;
  float thickness : THICKNESS;
};

struct BandVertex
{
  float4 position : SV_Position;
  float4 color : COLOR;
};

[maxvertexcount(8)]
void main(line LineVertex ends[2], inout TriangleStream<BandVertex> band)
{
  const float2 screen = float2(max(ui2_ScreenSize.x, 1u), max(ui2_ScreenSize.y, 1u));
  const float2 a = ends[0].position.xy / ends[0].position.w * screen;
  const float2 b = ends[1].position.xy / ends[1].position.w * screen;
  float2 along = b - a;
  if (dot(along, along) < 0.000001)
    along = float2(1.0, 0.0);
  const float2 across = normalize(float2(-along.y, along.x));
  for (int side = 0; side < 2; ++side)
  {
    const float sign = side == 0 ? 1.0 : -1.0;
    for (int i = 0; i < 2; ++i)
    {
      const float2 offset = sign * across * ends[i].thickness / screen * ends[i].position.w;
      BandVertex vertex;
      vertex.color = ends[i].color;
      vertex.position = ends[i].position + float4(offset, 0.0, 0.0);
      band.Append(vertex);
      vertex.position = ends[i].position - float4(offset, 0.0, 0.0);
      band.Append(vertex);
    }
    band.RestartStrip();
  }
}
