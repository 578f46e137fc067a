__ShaderDesc
{
  Type Pixel
  EntryPoint main
}

// The glow map blurred down, on every mip level in turn.
#include "GlowBlur.hlsl"

float4 main(float4 position : SV_Position) : SV_Target0
{
  return BlurGlow(position, int2(0, 1));
}
