__ShaderDesc
{
  Type Vertex
  EntryPoint main
}

// A GUI vertex (display pixels, font coordinates, colour) onto the screen.
cbuffer Gui
{
  float4x4 m_OView;
};

struct VertexIn
{
  float2 position : POSITION;
  float2 uv : TEXCOORD0;
  float4 color : COLOR;
};

struct VertexOut
{
  float4 position : SV_Position;
  float4 color : COLOR;
  float2 uv : TEXCOORD0;
};

VertexOut main(VertexIn input)
{
  VertexOut output;
  output.position = mul(float4(input.position, 0.0, 1.0), m_OView);
  output.color = input.color;
  output.uv = input.uv;
  return output;
}
