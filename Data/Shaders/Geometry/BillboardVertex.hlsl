__ShaderDesc
{
  Type Vertex
  EntryPoint main
  Flag Instanced
}

// A billboard is one point without vertex data: everything comes from its
// instance rows, i_InstanceSize (7) rows an instance from i_InstanceStart:
// the world matrix (rows 0-3) and the material (row 4 diffuse colour, row 5
// specular colour and power, row 6 ambient, emissive, texture flag as
// integer bits, glow).  BillboardGeometry turns the point into a quad.
Buffer<float4> b_Instanced;
cbuffer Instancing
{
  int i_InstanceStart;
  int i_InstanceSize;
};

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
  const int row = i_InstanceStart + (int)input.instance * i_InstanceSize;
  const float4 x = b_Instanced.Load(row);
  const float4 y = b_Instanced.Load(row + 1);
  PointOut output;
  // The world position is the matrix's last row; its first two rows' lengths
  // are the scale along x and y, the quad's width and height.
  output.centre = float4(b_Instanced.Load(row + 3).xyz, 1.0);
  output.size = float2(length(x.xyz), length(y.xyz));
  output.diffuse = b_Instanced.Load(row + 4);
  output.specular = b_Instanced.Load(row + 5);
  output.material = b_Instanced.Load(row + 6);
  // The flag's integer bits are a denormal float that interpolation may
  // flush to zero: the later stages get it as 1 or 0.
  output.material.z = asuint(output.material.z) != 0 ? 1.0 : 0.0;
  return output;
}
