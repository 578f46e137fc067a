__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
#include "Globals.hlsl"

// After lighting by light volumes: the global ambient light and the
// material's emissive light of every pixel added to what the lights gave it
// (the material target's green channel holds the emissive value).
Texture2D<float4> rt_Texture;
Texture2D<float4> rt_Diffuse;
Texture2D<float4> rt_Material;

float4 main(float4 position : SV_Position) : SV_Target0
{
  const uint2 pixel = (uint2)position.xy;
  const float3 albedo = rt_Diffuse[pixel].rgb;
  const float3 lit =
    rt_Texture[pixel].rgb + (f4_GlobaAmbient.rgb + rt_Material[pixel].g) * albedo;
  return float4(lit, 1.0);
}
