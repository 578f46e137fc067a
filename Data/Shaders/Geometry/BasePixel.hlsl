__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
__SamplerDesc s_Linear
{ Filter MIN_MAG_MIP_LINEAR AddressU Wrap AddressV Wrap }

#include "GBuffer.hlsl"

// Fills the G-buffer (see GBuffer.hlsl); the diffuse colour is the
// texture's when the material has one.
Texture2D t_DiffuseTexture;
SamplerState s_Linear;

GBuffer main(Surface input)
{
  float4 colour = input.diffuse;
  if (input.material.z > 0.5)
    colour *= t_DiffuseTexture.Sample(s_Linear, input.uv);
  return FillGBuffer(input, colour);
}
