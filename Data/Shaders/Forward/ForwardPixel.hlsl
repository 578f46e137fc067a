__ShaderDesc
{
  Type Pixel
  EntryPoint main
  Flag Forward
}
__SamplerDesc s_Linear
{ Filter MIN_MAG_MIP_LINEAR AddressU Wrap AddressV Wrap }

#include "GBuffer.hlsl"
#include "SurfaceColour.hlsl"

// A translucent surface drawn after lighting, back to front: its material's
// colour (the texture's when it has one, as in the geometry pass) with
// premultiplied alpha, brightened by its emissive value, and its glow in the
// material target.
struct Output
{
  float4 colour : SV_Target0;
  float4 material : SV_Target1;
};

Output main(Surface input)
{
  const float4 colour = SurfaceColour(input);
  const float3 rgb = colour.rgb * (1.0 + input.material.y);
  Output output;
  output.colour = float4(rgb * colour.a, colour.a);
  output.material = float4(input.material.w, input.material.y, input.material.x, colour.a);
  return output;
}
