// The instance buffer of the geometry stage: i_InstanceSize rows of four
// floats an instance, the first instance's rows from i_InstanceStart.
Buffer<float4> b_Instanced;
cbuffer Instancing
{
  int i_InstanceStart;
  int i_InstanceSize;
};

// The first row of the instance.
int InstanceRow(uint instance)
{
  return i_InstanceStart + (int)instance * i_InstanceSize;
}

// A material as three instance rows hold it: diffuse colour, specular
// colour and power, and ambient, emissive, texture flag (integer bits) and
// glow.
struct InstanceMaterial
{
  float4 diffuse;
  float4 specular;
  float4 material;
};

InstanceMaterial LoadMaterial(int row)
{
  InstanceMaterial loaded;
  loaded.diffuse = b_Instanced.Load(row);
  loaded.specular = b_Instanced.Load(row + 1);
  loaded.material = b_Instanced.Load(row + 2);
  // The flag's integer bits are a denormal float that interpolation may
  // flush to zero: the later stages get it as 1 or 0.
  loaded.material.z = asuint(loaded.material.z) != 0 ? 1.0 : 0.0;
  return loaded;
}
