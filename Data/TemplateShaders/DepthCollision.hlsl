// Particles bounce off whatever the camera saw of the scene, losing half
// their speed into the surface and a fifth along it, when the attribute is
// on.  The update runs after the frame was drawn, so the scene's depth and
// normals in the G-buffer and the frame's camera belong together.
<<Declarations>>
Texture2D<float> rt_Depth;
Texture2D<float4> rt_Normal;

// Depth within which a point behind a drawn surface counts as touching it:
// particles passing behind an object further away do not bounce off it.
static const float kCollisionShell = 0.3;
<<>>
<<Update>>
  if (<<IsOn>>)
  {
    const float3 next = position + velocity * f_dt;
    const float4 clip = mul(float4(next, 1.0), m_ViewPerspective);
    const float2 ndc = clip.xy / clip.w;
    uint width;
    uint height;
    rt_Depth.GetDimensions(width, height);
    const float2 uv = float2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
    if (clip.w > 0.0 && all(uv >= 0.0) && all(uv < 1.0))
    {
      const uint2 pixel = uint2(uv * float2(width, height));
      const float sceneDepth = rt_Depth[pixel];
      const float4 seen = mul(float4(ndc, sceneDepth, 1.0), m_InverseViewPerspective);
      const float3 surface = seen.xyz / seen.w;
      const float3 normal = normalize(rt_Normal[pixel].xyz * 2.0 - 1.0);
      const float behind = dot(surface - next, normal);
      const float into = dot(velocity, normal);
      if (sceneDepth < 1.0 && clip.z / clip.w > sceneDepth && behind > 0.0 &&
          behind < kCollisionShell + abs(into) * f_dt && into < 0.0)
      {
        const float3 along = velocity - into * normal;
        velocity = along * 0.8 - into * 0.5 * normal;
      }
    }
  }
<<>>
