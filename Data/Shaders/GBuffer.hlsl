// What the geometry stage's vertex (or geometry) shaders hand the pixel
// shaders that fill the G-buffer, and the G-buffer's four targets.
struct Surface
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

// The G-buffer of a surface of the colour: normal, diffuse colour, specular
// colour and power (divided by 255), and the material target (glow, which
// the post-processing's glow map reads, emissive and the ambient factor).
GBuffer FillGBuffer(Surface input, float4 colour)
{
  GBuffer output;
  output.normal = float4(normalize(input.normal) * 0.5 + 0.5, 1.0);
  output.diffuse = colour;
  output.specular = float4(input.specular.rgb, saturate(input.specular.a / 255.0));
  output.material = float4(input.material.w, input.material.y, input.material.x, 1.0);
  return output;
}
