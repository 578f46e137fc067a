__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
__SamplerDesc s_Clamp
{ Filter MIN_MAG_MIP_LINEAR AddressU Clamp AddressV Clamp }

// A particle adds its light to the lit picture (premultiplied colour with
// alpha 0, so the blend adds it).  It adds nothing to the material target:
// glow asked for there would make the whole picture under the particle glow
// (a cloud of embers would bloom the room behind it); bright particles glow
// by their brightness alone.
Texture2D t_DiffuseTexture;
SamplerState s_Clamp;

struct Corner
{
  float4 position : SV_Position;
  float2 uv : TEXCOORD0;
  float4 colour : COLOR0;
};

struct Output
{
  float4 colour : SV_Target0;
  float4 material : SV_Target1;
};

Output main(Corner input)
{
  const float4 texel = t_DiffuseTexture.Sample(s_Clamp, input.uv);
  const float alpha = texel.a * input.colour.a;
  clip(alpha - 0.02);
  Output output;
  output.colour = float4(input.colour.rgb * texel.rgb * alpha, 0.0);
  output.material = float4(0.0, 0.0, 0.0, 0.0);
  return output;
}
