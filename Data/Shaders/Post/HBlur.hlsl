__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
__SamplerDesc s_Clamp
{ Filter MIN_MAG_MIP_LINEAR AddressU Clamp AddressV Clamp }

// A nine-tap Gaussian blur across the glow map, on the mip level i_Depth.
// The coordinates come from the pixel's position in that level, so every
// level is blurred over its whole extent.
Texture2D<float4> rt_Texture;
SamplerState s_Clamp;
cbuffer Blur
{
  int i_Depth;
};

static const float kWeights[5] = { 0.2270270, 0.1945946, 0.1216216, 0.0540541, 0.0162162 };

float4 main(float4 position : SV_Position) : SV_Target0
{
  uint width;
  uint height;
  uint levels;
  rt_Texture.GetDimensions(i_Depth, width, height, levels);
  const float2 size = float2(width, height);
  const float2 uv = position.xy / size;
  // Taps one texel apart: the map is half the picture's size, so a texel
  // spans two pixels of the picture.
  const float2 step = float2(1.0, 0.0) / size;
  float3 sum = rt_Texture.SampleLevel(s_Clamp, uv, i_Depth).rgb * kWeights[0];
  for (int i = 1; i < 5; ++i)
  {
    sum += rt_Texture.SampleLevel(s_Clamp, uv + step * i, i_Depth).rgb * kWeights[i];
    sum += rt_Texture.SampleLevel(s_Clamp, uv - step * i, i_Depth).rgb * kWeights[i];
  }
  return float4(sum, 1.0);
}
