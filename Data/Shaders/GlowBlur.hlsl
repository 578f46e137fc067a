// A nine-tap Gaussian blur of the glow map along one axis, on the mip level
// i_Depth.  The taps are read from the pixel's position in that level, so
// every level is blurred over its whole extent; they are one texel apart
// (the map is half the picture's size, so a texel spans two pixels of the
// picture) and stop at the map's edges.
Texture2D<float4> rt_Texture;
cbuffer Blur
{
  int i_Depth;
};

static const float kBlurWeights[5] = { 0.2270270, 0.1945946, 0.1216216, 0.0540541, 0.0162162 };

float4 BlurGlow(float4 position, int2 axis)
{
  uint width;
  uint height;
  uint levels;
  rt_Texture.GetDimensions(i_Depth, width, height, levels);
  const int2 last = int2(width, height) - 1;
  const int2 pixel = int2(position.xy);
  float3 sum = rt_Texture.Load(int3(pixel, i_Depth)).rgb * kBlurWeights[0];
  for (int i = 1; i < 5; ++i)
  {
    sum += rt_Texture.Load(int3(clamp(pixel + axis * i, 0, last), i_Depth)).rgb * kBlurWeights[i];
    sum += rt_Texture.Load(int3(clamp(pixel - axis * i, 0, last), i_Depth)).rgb * kBlurWeights[i];
  }
  return float4(sum, 1.0);
}
