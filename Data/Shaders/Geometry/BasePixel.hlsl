__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
__SamplerDesc s_Linear
{ Filter MIN_MAG_MIP_LINEAR AddressU Wrap AddressV Wrap }

// Fills the G-buffer: normal, diffuse colour, specular colour and material.
Texture2D t_Diffuse;
SamplerState s_Linear;
cbuffer Material
{
  float4 f4_Color;
  float4 f4_Specular;
  float3 f3_Unused;
  float f_Glow;
};

struct PixelIn
{
  float4 position : SV_Position;
  float3 normal : NORMAL;
  float2 uv : TEXCOORD0;
};

struct GBuffer
{
  float4 normal : SV_Target0;
  float4 diffuse : SV_Target1;
  float4 specular : SV_Target2;
  float4 material : SV_Target3;
};

GBuffer main(PixelIn input)
{
  GBuffer output;
  output.normal = float4(normalize(input.normal) * 0.5 + 0.5, 1.0);
  output.diffuse = t_Diffuse.Sample(s_Linear, input.uv) * f4_Color;
  output.specular = f4_Specular;
  output.material = float4(f_Glow, 0.0, 0.0, 1.0);
  return output;
}
