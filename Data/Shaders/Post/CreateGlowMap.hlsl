__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
__SamplerDesc s_Clamp
{ Filter MIN_MAG_MIP_LINEAR AddressU Clamp AddressV Clamp }

// The parts of the picture that glow: pixels near full brightness, and
// pixels whose material asks for glow (the material target's red channel).
Texture2D<float4> rt_Texture;
Texture2D<float4> rt_Material;
SamplerState s_Clamp;

float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target0
{
  const float3 colour = rt_Texture.SampleLevel(s_Clamp, uv, 0).rgb;
  const float brightness = max(colour.r, max(colour.g, colour.b));
  const float glow = max(smoothstep(0.8, 0.95, brightness), rt_Material.SampleLevel(s_Clamp, uv, 0).r);
  return float4(colour * glow, 1.0);
}
