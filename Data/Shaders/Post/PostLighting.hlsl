__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
#include "Globals.hlsl"

// After lighting by light volumes: the global ambient light of every pixel
// added to what the lights gave it.
Texture2D<float4> rt_Texture;
Texture2D<float4> rt_Diffuse;

float4 main(float4 position : SV_Position) : SV_Target0
{
  const uint2 pixel = (uint2)position.xy;
  const float3 lit = rt_Texture[pixel].rgb + f4_GlobaAmbient.rgb * rt_Diffuse[pixel].rgb;
  return float4(lit, 1.0);
}
