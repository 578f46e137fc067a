__ShaderDesc
{
  Type Compute
  EntryPoint main
}
#include "Globals.hlsl"

// Lights the G-buffer in tiles of 16 x 16 pixels: every light that is on
// lights every pixel it reaches, and the lights found per tile are kept in
// the tile's light list.
struct LightRecord
{
  float4 ambient;
  float4 diffuse;
  float4 specular;
  float3 position;
  float range;
  float3 direction;
  float padding0;
  float3 spot;
  float padding1;
  float3 attenuation;
  uint type;
};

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

float3 WorldPosition(uint2 pixel, float depth)
{
  const float2 uv = (float2(pixel) + 0.5) / float2(ui2_ScreenSize);
  const float4 clip = float4(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, depth, 1.0);
  const float4 world = mul(clip, m_InverseViewPerspective);
  return world.xyz / world.w;
}

[numthreads(16, 16, 1)]
void main(uint3 pixel : SV_DispatchThreadID, uint3 tile : SV_GroupID, uint index : SV_GroupIndex)
{
  if (pixel.x >= ui2_ScreenSize.x || pixel.y >= ui2_ScreenSize.y)
    return;
  const float depth = rt_Depth[pixel.xy];
  const float3 normal = normalize(rt_Normal[pixel.xy].xyz * 2.0 - 1.0);
  const float4 albedo = rt_Diffuse[pixel.xy];
  const float3 position = WorldPosition(pixel.xy, depth);
  float3 light = f4_GlobaAmbient.rgb * albedo.rgb;
  uint found = 0;
  for (int i = 0; i < i_lightCount; ++i)
  {
    const LightRecord record = sb_lights[i];
    if (record.type == 0)
      break;
    float3 toLight = -record.direction;
    float falloff = 1.0;
    if (record.type != 2)
    {
      toLight = record.position - position;
      const float distance = length(toLight);
      if (distance > record.range)
        continue;
      toLight /= max(distance, 0.0001);
      falloff = 1.0 / dot(record.attenuation, float3(1.0, distance, distance * distance));
    }
    light += record.diffuse.rgb * albedo.rgb * saturate(dot(normal, toLight)) * falloff;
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
