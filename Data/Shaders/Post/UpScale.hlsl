__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
__SamplerDesc s_Clamp
{ Filter MIN_MAG_MIP_LINEAR AddressU Clamp AddressV Clamp }

// The finished picture, scaled from the render size to the window.
Texture2D<float4> rt_Texture;
SamplerState s_Clamp;

float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target0
{
  return float4(rt_Texture.SampleLevel(s_Clamp, uv, 0).rgb, 1.0);
}
