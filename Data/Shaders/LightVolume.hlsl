// What the light-volume vertex shader hands the light-volume pixel shader:
// the position and texture coordinates of the placed mesh, and the spot cone
// of the light being drawn, worked out once per vertex instead of once per
// pixel (the same for the whole draw, so it is not interpolated).
struct LightVertex
{
  float4 position : SV_Position;
  float2 uv : TEXCOORD0;
  nointerpolation float4 cone : TEXCOORD1;
  nointerpolation float innerCosine : TEXCOORD2;
};
