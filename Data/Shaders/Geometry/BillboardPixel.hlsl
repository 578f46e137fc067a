__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
__SamplerDesc s_Linear
{ Filter MIN_MAG_MIP_LINEAR AddressU Wrap AddressV Wrap }

#include "GBuffer.hlsl"

// Fills the G-buffer for a billboard's quad like BasePixel, but the
// texture's transparent texels (alpha below one half) are cut out, so that
// a picture shows its own outline.
Texture2D t_DiffuseTexture;
SamplerState s_Linear;

GBuffer main(Surface input)
{
  float4 colour = input.diffuse;
  if (input.material.z > 0.5)
    colour *= t_DiffuseTexture.Sample(s_Linear, input.uv);
  clip(colour.a - 0.5);
  return FillGBuffer(input, colour);
}
