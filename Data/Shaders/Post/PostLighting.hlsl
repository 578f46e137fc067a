__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
__SamplerDesc s_Point
{ Filter MIN_MAG_MIP_POINT AddressU Clamp AddressV Clamp }
#include "Globals.hlsl"

// After lighting by light volumes: the global ambient light and the
// material's emissive light of every pixel added to what the lights gave it
// (the material target's green channel holds the emissive value).
Texture2D<float4> rt_Texture;
Texture2D<float4> rt_Diffuse;
Texture2D<float4> rt_Material;
SamplerState s_Point;

float4 main(float4 position : SV_Position) : SV_Target0
{
  // Every target read has the render size: point sampling at the pixel's
  // centre reads the pixel's own texel (faster than loading it on the
  // software rasteriser).
  const float2 uv = position.xy / float2(ui2_ScreenSize);
  const float3 albedo = rt_Diffuse.Sample(s_Point, uv).rgb;
  const float3 lit = rt_Texture.Sample(s_Point, uv).rgb +
                     (f4_GlobaAmbient.rgb + rt_Material.Sample(s_Point, uv).g) * albedo;
  return float4(lit, 1.0);
}
