__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
__SamplerDesc s_Point
{ Filter MIN_MAG_MIP_POINT AddressU Clamp AddressV Clamp }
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
SamplerState s_Point;

float4 main(LightVertex input) : SV_Target0
{
  // The G-buffer has the render size: point sampling at the pixel's centre
  // reads the pixel's own texel, and the software rasteriser samples a
  // single-level texture faster than it loads a texel.
  const float2 uv = input.position.xy / float2(ui2_ScreenSize);
  const float depth = rt_Depth.Sample(s_Point, uv);
  if (depth >= 1.0)
    discard;
  const SurfacePoint surface =
    SurfaceAt(WorldPositionAt(input.position.xy, depth), rt_Normal.Sample(s_Point, uv),
              rt_Diffuse.Sample(s_Point, uv), rt_Specular.Sample(s_Point, uv),
              rt_Material.Sample(s_Point, uv));
  SpotCone cone;
  cone.axis = input.cone.xyz;
  cone.outerCosine = input.cone.w;
  cone.innerCosine = input.innerCosine;
  return float4(LightContribution(s_Light, cone, surface), 0.0);
}
