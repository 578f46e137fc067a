__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
__SamplerDesc s_Linear
{ Filter MIN_MAG_MIP_LINEAR AddressU Wrap AddressV Wrap }

// Fills the G-buffer: normal, diffuse colour (the texture's when the
// material has one), specular colour and power, and the material target
// (glow, which the post-processing's glow map reads, and emissive).
Texture2D t_DiffuseTexture;
SamplerState s_Linear;

struct PixelIn
{
  float4 position : SV_Position;
  float3 normal : NORMAL;
  float2 uv : TEXCOORD0;
  float4 diffuse : COLOR0;
  float4 specular : COLOR1;
  float4 material : COLOR2;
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
  float4 colour = input.diffuse;
  if (input.material.z > 0.5)
    colour *= t_DiffuseTexture.Sample(s_Linear, input.uv);
  output.diffuse = colour;
  output.specular = float4(input.specular.rgb, saturate(input.specular.a / 255.0));
  output.material = float4(input.material.w, input.material.y, 0.0, 1.0);
  return output;
}
