// The vertex of a model as its vertex buffer holds it (72 bytes; the skin
// values follow the texture coordinates and are not read here).
struct ModelVertex
{
  float3 position : POSITION;
  float3 normal : NORMAL;
  float3 tangent : TANGENT;
  float2 uv : TEXCOORD0;
};

// The input layout is made from the inputs a vertex shader reads, packed one
// after another; a shader that ignores some of them would read the rest at
// the wrong offsets.  Adding this (0 for every finite vertex; a plain
// multiplication by 0 would be folded away) keeps every input read.
float KeepAllInputs(ModelVertex input)
{
  const float sum = input.position.x + input.normal.x + input.tangent.x + input.uv.x;
  return step(3.0e38, abs(sum)) * sum;
}
