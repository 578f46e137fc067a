__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
__SamplerDesc s_Clamp
{ Filter MIN_MAG_MIP_LINEAR AddressU Clamp AddressV Clamp }

// The picture with the blurred glow of every mip level added over it.
Texture2D<float4> rt_Texture;
Texture2D<float4> rt_Orginal;
SamplerState s_Clamp;

float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target0
{
  float3 glow = float3(0.0, 0.0, 0.0);
  for (int level = 0; level < 4; ++level)
    glow += rt_Texture.SampleLevel(s_Clamp, uv, level).rgb;
  const float4 picture = rt_Orginal.SampleLevel(s_Clamp, uv, 0);
  return float4(picture.rgb + glow, 1.0);
}
