float4 Tint() { return float4(1, 0.5, 0, 1); }
