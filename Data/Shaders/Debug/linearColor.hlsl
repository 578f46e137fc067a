__ShaderDesc
{
  Type Pixel
  EntryPoint main
}

// The interpolated vertex colour.
float4 main(float4 position : SV_Position, float4 color : COLOR) : SV_Target0
{
  return color;
}
