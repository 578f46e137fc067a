__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
#include "Globals.hlsl"
#include "Lighting.hlsl"

// One light over the pixels its mesh covers, added to the light target.
cbuffer Light
{
  LightRecord s_Light;
};

Texture2D<float> rt_Depth;
Texture2D<float4> rt_Normal;
Texture2D<float4> rt_Diffuse;

float4 main(float4 position : SV_Position) : SV_Target0
{
  const uint2 pixel = (uint2)position.xy;
  const float depth = rt_Depth[pixel];
  const float3 normal = normalize(rt_Normal[pixel].xyz * 2.0 - 1.0);
  const float3 albedo = rt_Diffuse[pixel].rgb;
  const float3 world = WorldPosition(pixel, depth);
  return float4(LightContribution(s_Light, world, normal, albedo), 0.0);
}
