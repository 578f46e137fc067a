__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
__SamplerDesc s_Linear
{ Filter MIN_MAG_MIP_LINEAR AddressU Wrap AddressV Wrap }

#include "GBuffer.hlsl"
#include "SurfaceColour.hlsl"

// Fills the G-buffer (see GBuffer.hlsl); the diffuse colour is the
// texture's when the material has one.
GBuffer main(Surface input)
{
  const float4 colour = SurfaceColour(input);
  return FillGBuffer(input, colour);
}
