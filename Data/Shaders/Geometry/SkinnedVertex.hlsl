__ShaderDesc
{
  Type Vertex
  EntryPoint main
  Flag Instanced
}
#include "Globals.hlsl"
#include "GBuffer.hlsl"
#include "Instancing.hlsl"

// Per-instance rows of a skinned mesh, i_InstanceSize (523) rows an
// instance: the world matrix (rows 0-3), its inverse transpose (4-7), 64
// skinning matrices (8-263), 64 normal matrices (264-519), the material
// (520-522).  Each vertex blends up to three bones: its skin values are four
// bone indices and three weights.

struct VertexIn
{
  float3 position : POSITION;
  float3 normal : NORMAL;
  float3 tangent : TANGENT;
  float2 uv : TEXCOORD0;
  uint4 bones : BLENDINDICES;
  float3 weights : BLENDWEIGHT;
  uint instance : SV_InstanceID;
};


float4x4 LoadMatrix(int row)
{
  return float4x4(b_Instanced.Load(row), b_Instanced.Load(row + 1), b_Instanced.Load(row + 2),
                  b_Instanced.Load(row + 3));
}

Surface main(VertexIn input)
{
  const int row = InstanceRow(input.instance);
  const float4x4 world = LoadMatrix(row);
  float4 skinned = float4(0.0, 0.0, 0.0, 0.0);
  float3 normal = float3(0.0, 0.0, 0.0);
  const float4 position = float4(input.position, 1.0);
  for (int i = 0; i < 3; ++i)
  {
    const int bone = (int)min(input.bones[i], 63u);
    const float weight = input.weights[i];
    skinned += mul(position, LoadMatrix(row + 8 + bone * 4)) * weight;
    normal += mul(input.normal, (float3x3)LoadMatrix(row + 264 + bone * 4)) * weight;
  }
  // Vertices without weights (static data) stay in their bind pose.
  const float total = input.weights.x + input.weights.y + input.weights.z;
  if (total <= 0.0)
  {
    skinned = position;
    normal = input.normal;
  }
  const float4 worldPosition = mul(float4(skinned.xyz / max(skinned.w, 1e-6), 1.0), world);
  Surface output;
  output.position = mul(worldPosition, m_ViewPerspective);
  output.normal = normalize(mul(normal, (float3x3)LoadMatrix(row + 4)));
  // The tangent is read so that the input layout keeps the model vertex's offsets.
  output.uv = input.uv + step(3.0e38, abs(input.tangent.x)) * input.tangent.x;
  // The material rows follow the bones' rows, as the geometry pixel shader reads them.
  const InstanceMaterial material = LoadMaterial(row + 520);
  output.diffuse = material.diffuse;
  output.specular = material.specular;
  output.material = material.material;
  return output;
}
