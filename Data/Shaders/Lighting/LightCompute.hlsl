__ShaderDesc
{
  Type Compute
  EntryPoint main
}
#include "Globals.hlsl"
#include "Lighting.hlsl"

// Lights the G-buffer in tiles of 16 x 16 pixels: the global ambient and
// every light that is on, for every pixel it reaches; the lights found per
// tile are kept in the tile's light list (slice 0 the count).
StructuredBuffer<LightRecord> sb_lights;
Texture2D<float> rt_Depth;
Texture2D<float4> rt_Normal;
Texture2D<float4> rt_Diffuse;
Texture2D<float4> rt_Specular;
RWTexture3D<uint> rwt_LightList;
RWTexture2D<float4> rwt_Output;

cbuffer Lighting
{
  int i_lightCount;
};

[numthreads(16, 16, 1)]
void main(uint3 pixel : SV_DispatchThreadID, uint3 tile : SV_GroupID, uint index : SV_GroupIndex)
{
  if (pixel.x >= ui2_ScreenSize.x || pixel.y >= ui2_ScreenSize.y)
    return;
  const float depth = rt_Depth[pixel.xy];
  const float3 normal = normalize(rt_Normal[pixel.xy].xyz * 2.0 - 1.0);
  const float3 albedo = rt_Diffuse[pixel.xy].rgb;
  const float3 position = WorldPosition(pixel.xy, depth);
  float3 light = f4_GlobaAmbient.rgb * albedo;
  uint found = 0;
  for (int i = 0; i < i_lightCount; ++i)
  {
    const LightRecord record = sb_lights[i];
    if (record.type == 0)
      break;
    light += LightContribution(record, position, normal, albedo);
    if (index == 0 && found < 1024)
    {
      rwt_LightList[uint3(tile.xy, found + 1)] = (uint)i;
      ++found;
    }
  }
  if (index == 0)
    rwt_LightList[uint3(tile.xy, 0)] = found;
  rwt_Output[pixel.xy] = float4(light, 1.0);
}
