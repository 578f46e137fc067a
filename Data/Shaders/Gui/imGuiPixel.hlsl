__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
__SamplerDesc s_Font
{ Filter MIN_MAG_MIP_LINEAR AddressU Wrap AddressV Wrap }

// The vertex colour times the font picture.
Texture2D t_Font;
SamplerState s_Font;

float4 main(float4 position : SV_Position, float4 color : COLOR, float2 uv : TEXCOORD0) : SV_Target0
{
  return color * t_Font.Sample(s_Font, uv);
}
