__ShaderDesc
{
  Type Vertex
  EntryPoint main
  Flag Instanced
}
#include "Instancing.hlsl"

// A billboard is one point without vertex data: everything comes from its
// instance rows (Instancing.hlsl), 7 rows an instance: the world matrix
// (rows 0-3) and the material (row 4 diffuse colour, row 5 specular colour
// and power, row 6 ambient, emissive, texture flag as integer bits, glow).
// BillboardGeometry turns the point into a quad.

struct VertexIn
{
  uint instance : SV_InstanceID;
};

struct PointOut
{
  float4 centre : POSITION;
  float2 size : SIZE;
  float4 diffuse : COLOR0;
  float4 specular : COLOR1;
  float4 material : COLOR2;
};

PointOut main(VertexIn input)
{
  const int row = InstanceRow(input.instance);
  const float4 x = b_Instanced.Load(row);
  const float4 y = b_Instanced.Load(row + 1);
  PointOut output;
  // The world position is the matrix's last row; its first two rows' lengths
  // are the scale along x and y, the quad's width and height.
  output.centre = float4(b_Instanced.Load(row + 3).xyz, 1.0);
  output.size = float2(length(x.xyz), length(y.xyz));
  const InstanceMaterial material = LoadMaterial(row + 4);
  output.diffuse = material.diffuse;
  output.specular = material.specular;
  output.material = material.material;
  return output;
}
