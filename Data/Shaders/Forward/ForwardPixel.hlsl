__ShaderDesc
{
  Type Pixel
  EntryPoint main
  Flag Forward
}

// A translucent surface drawn after lighting, back to front: its colour
// with premultiplied alpha, and its glow in the material target.
cbuffer Material
{
  float4 f4_Color;
  float f_Glow;
};

struct PixelIn
{
  float4 position : SV_Position;
  float3 normal : NORMAL;
  float2 uv : TEXCOORD0;
};

struct Output
{
  float4 colour : SV_Target0;
  float4 material : SV_Target1;
};

Output main(PixelIn input)
{
  Output output;
  output.colour = float4(f4_Color.rgb * f4_Color.a, f4_Color.a);
  output.material = float4(f_Glow, 0.0, 0.0, f4_Color.a);
  return output;
}
