__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
__SamplerDesc s_Linear
{ Filter MIN_MAG_MIP_LINEAR AddressU Wrap AddressV Wrap }

#include "GBuffer.hlsl"
#include "SurfaceColour.hlsl"

// Fills the G-buffer for a billboard's quad like BasePixel, but the
// texture's transparent texels (alpha below one half) are cut out, so that
// a picture shows its own outline.
GBuffer main(Surface input)
{
  const float4 colour = SurfaceColour(input);
  clip(colour.a - 0.5);
  return FillGBuffer(input, colour);
}
