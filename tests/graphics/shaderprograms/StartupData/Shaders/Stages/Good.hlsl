__ShaderDesc
{ Type Pixel EntryPoint main }
#include "Common.hlsl"
float4 main() : SV_Target { return Tint(); }
