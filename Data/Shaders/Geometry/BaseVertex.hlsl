__ShaderDesc
{
  Type Vertex
  EntryPoint main
  Flag Instanced
}
#include "Globals.hlsl"
#include "GBuffer.hlsl"
#include "Instancing.hlsl"

// Per-instance rows (Instancing.hlsl): the world matrix (rows 0-3); with eight rows or more its inverse transpose
// for the normals (rows 4-7); with eleven, the material (row 8 diffuse
// colour, row 9 specular colour and power, row 10 ambient, emissive, texture
// flag as integer bits, glow).  Drawables with fewer rows take the material
// of the program's constants.
cbuffer Material
{
  float4 f4_Color;
  float4 f4_Specular;
  float3 f3_Unused;
  float f_Glow;
};

struct VertexIn
{
  float3 position : POSITION;
  float3 normal : NORMAL;
  float3 tangent : TANGENT;
  float2 uv : TEXCOORD0;
  uint instance : SV_InstanceID;
};


Surface main(VertexIn input)
{
  const int row = InstanceRow(input.instance);
  const float4x4 world = float4x4(b_Instanced.Load(row), b_Instanced.Load(row + 1),
                                  b_Instanced.Load(row + 2), b_Instanced.Load(row + 3));
  const float4 worldPosition = mul(float4(input.position, 1.0), world);
  Surface output;
  output.position = mul(worldPosition, m_ViewPerspective);
  float3 normal = mul(input.normal, (float3x3)world);
  if (i_InstanceSize >= 8)
  {
    const float3x3 normals = float3x3(b_Instanced.Load(row + 4).xyz, b_Instanced.Load(row + 5).xyz,
                                      b_Instanced.Load(row + 6).xyz);
    normal = mul(input.normal, normals);
  }
  output.normal = normalize(normal);
  // The tangent is read so that the input layout keeps the model vertex's offsets.
  output.uv = input.uv + step(3.0e38, abs(input.tangent.x)) * input.tangent.x;
  if (i_InstanceSize >= 11)
  {
    const InstanceMaterial material = LoadMaterial(row + 8);
    output.diffuse = material.diffuse;
    output.specular = material.specular;
    output.material = material.material;
  }
  else
  {
    output.diffuse = f4_Color;
    output.specular = f4_Specular;
    output.material = float4(0.0, 0.0, 1.0, f_Glow);
  }
  return output;
}
