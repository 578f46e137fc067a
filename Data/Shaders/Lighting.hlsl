// The light record as the lighting shaders read it (112 bytes) and what one
// light adds to a pixel.  Included by the lighting shaders; needs Globals.hlsl.
struct LightRecord
{
  float4 ambient;
  float4 diffuse;
  float4 specular;
  float3 position;
  float range;
  float3 direction;
  float padding0;
  float3 spot;
  float padding1;
  float3 attenuation;
  uint type;
};

// The world position of a pixel of the render target from its depth.
float3 WorldPosition(uint2 pixel, float depth)
{
  const float2 uv = (float2(pixel) + 0.5) / float2(ui2_ScreenSize);
  const float4 clip = float4(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, depth, 1.0);
  const float4 world = mul(clip, m_InverseViewPerspective);
  return world.xyz / world.w;
}

// Diffuse light of one light: directional lights everywhere, point and spot
// lights within their range, fading by the attenuation coefficients; spot
// lights only inside their cone.
float3 LightContribution(LightRecord light, float3 position, float3 normal, float3 albedo)
{
  float3 toLight = -light.direction;
  float falloff = 1.0;
  if (light.type != 2)
  {
    toLight = light.position - position;
    const float distance = length(toLight);
    if (distance > light.range)
      return float3(0.0, 0.0, 0.0);
    toLight /= max(distance, 0.0001);
    falloff = 1.0 / max(dot(light.attenuation, float3(1.0, distance, distance * distance)), 0.0001);
    if (light.type == 3)
    {
      const float cosine = dot(-toLight, normalize(light.direction));
      falloff *= smoothstep(cos(light.spot.y), cos(light.spot.x), cosine);
    }
  }
  return light.diffuse.rgb * albedo * saturate(dot(normal, normalize(toLight))) * falloff;
}
