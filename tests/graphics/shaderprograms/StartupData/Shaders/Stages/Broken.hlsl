__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
float4 main() : SV_Target
{
  return undefinedColor;
}
