// The diffuse texture of a surface and the colour a pixel of it takes: the
// material's colour, times the texture's where the material has one
// (material.z set).  Included by the pixel shaders of surfaces; needs
// GBuffer.hlsl, and the stage describes the sampler s_Linear.
Texture2D t_DiffuseTexture;
SamplerState s_Linear;

float4 SurfaceColour(Surface input)
{
  float4 colour = input.diffuse;
  if (input.material.z > 0.5)
    colour *= t_DiffuseTexture.Sample(s_Linear, input.uv);
  return colour;
}
