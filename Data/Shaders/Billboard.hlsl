// The quad a geometry shader makes of one point: the camera-facing square
// of billboards and particles, its size in world units, showing the window
// of the texture from f2_UVStart (top left) to f2_UVEnd (bottom right).
// Included by the billboard and particle geometry shaders; needs Globals.hlsl.
cbuffer Billboard
{
  float2 f2_UVStart;
  float2 f2_UVEnd;
};

// Bottom left, bottom right, top left, top right: counter-clockwise on the
// screen, so the four corners make a strip of two triangles.
static const float2 kQuadCorners[4] = { float2(-1.0, -1.0), float2(1.0, -1.0),
                                        float2(-1.0, 1.0), float2(1.0, 1.0) };

struct QuadCorner
{
  float4 position;
  float2 uv;
};

// Corner i of the quad around `centre` (in view space, where x is right and
// y up on the screen), `extent` its half size, turned by the angle whose
// sine and cosine are `turnSin` and `turnCos`.
QuadCorner BillboardCorner(float4 centre, float2 extent, float turnSin, float turnCos, int i)
{
  const float2 spread = kQuadCorners[i] * extent;
  const float2 turned = float2(spread.x * turnCos - spread.y * turnSin,
                               spread.x * turnSin + spread.y * turnCos);
  QuadCorner corner;
  corner.position = mul(centre + float4(turned, 0.0, 0.0), m_Perspective);
  const float2 along = kQuadCorners[i] * float2(0.5, -0.5) + 0.5;
  corner.uv = lerp(f2_UVStart, f2_UVEnd, along);
  return corner;
}

// Corner i of the quad around `centre`, not turned.
QuadCorner BillboardCorner(float4 centre, float2 extent, int i)
{
  return BillboardCorner(centre, extent, 0.0, 1.0, i);
}
