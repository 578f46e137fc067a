__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
#include "Globals.hlsl"
#include "Lighting.hlsl"
#include "LightVolume.hlsl"

// One light over the pixels its mesh covers, added to the light target;
// pixels where nothing was drawn (depth 1) get nothing.
cbuffer Light
{
  LightRecord s_Light;
};

Texture2D<float> rt_Depth;
Texture2D<float4> rt_Normal;
Texture2D<float4> rt_Diffuse;
Texture2D<float4> rt_Specular;
Texture2D<float4> rt_Material;

float4 main(LightVertex input) : SV_Target0
{
  const uint2 pixel = (uint2)input.position.xy;
  const float depth = rt_Depth[pixel];
  if (depth >= 1.0)
    discard;
  const SurfacePoint surface =
    SurfaceAt(WorldPositionAt(input.position.xy, depth), rt_Normal[pixel], rt_Diffuse[pixel],
              rt_Specular[pixel], rt_Material[pixel]);
  SpotCone cone;
  cone.axis = input.cone.xyz;
  cone.outerCosine = input.cone.w;
  cone.innerCosine = input.innerCosine;
  return float4(LightContribution(s_Light, cone, surface), 0.0);
}
