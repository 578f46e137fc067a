float4 main() : SV_Target
{ return float4(0, 0, 0, 1); }
