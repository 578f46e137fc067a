__ShaderDesc
{
  Type Vertex
  EntryPoint main
  Flag Instanced
}
#include "Globals.hlsl"

// Per-instance rows: the world matrix of each drawable, four rows per
// instance, starting at i_InstanceStart.
Buffer<float4> b_Instanced;
cbuffer Instancing
{
  int i_InstanceStart;
  int i_InstanceSize;
};

struct VertexIn
{
  float3 position : POSITION;
  float3 normal : NORMAL;
  float3 tangent : TANGENT;
  float2 uv : TEXCOORD0;
  uint instance : SV_InstanceID;
};

struct VertexOut
{
  float4 position : SV_Position;
  float3 normal : NORMAL;
  float2 uv : TEXCOORD0;
};

VertexOut main(VertexIn input)
{
  const int row = i_InstanceStart + (int)input.instance * i_InstanceSize;
  const float4x4 world = float4x4(b_Instanced.Load(row), b_Instanced.Load(row + 1),
                                  b_Instanced.Load(row + 2), b_Instanced.Load(row + 3));
  const float4 worldPosition = mul(float4(input.position, 1.0), world);
  VertexOut output;
  output.position = mul(worldPosition, m_ViewPerspective);
  output.normal = normalize(mul(input.normal, (float3x3)world));
  output.uv = input.uv + step(3.0e38, abs(input.tangent.x)) * input.tangent.x;
  return output;
}
