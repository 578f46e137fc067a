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

// The world position of a point of the render target given in pixels (the
// centre of pixel (x, y) is at (x + 0.5, y + 0.5)), from its depth.
float3 WorldPositionAt(float2 centre, float depth)
{
  const float2 uv = centre / float2(ui2_ScreenSize);
  const float4 clip = float4(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, depth, 1.0);
  const float4 world = mul(clip, m_InverseViewPerspective);
  return world.xyz / world.w;
}

// The world position of a pixel of the render target from its depth.
float3 WorldPosition(uint2 pixel, float depth)
{
  return WorldPositionAt(float2(pixel) + 0.5, depth);
}

// What the lighting reads of one pixel of the G-buffer: its world position,
// normal, diffuse colour, specular colour and power, and the material's
// ambient factor and emissive value.
struct SurfacePoint
{
  float3 position;
  float3 normal;
  float3 albedo;
  float3 specular;
  float power;
  float ambient;
  float emissive;
};

// The G-buffer's values of a pixel at a world position as a surface point
// (see GBuffer.hlsl for the packing).
SurfacePoint SurfaceAt(float3 position, float4 normal, float4 diffuse, float4 specular,
                       float4 material)
{
  SurfacePoint surface;
  surface.position = position;
  surface.normal = normalize(normal.xyz * 2.0 - 1.0);
  surface.albedo = diffuse.rgb;
  surface.specular = specular.rgb;
  surface.power = specular.a * 255.0;
  surface.emissive = material.g;
  surface.ambient = material.b;
  return surface;
}

// The G-buffer's pixel as a surface point.
SurfacePoint ReadSurface(uint2 pixel, float depth, float4 normal, float4 diffuse, float4 specular,
                         float4 material)
{
  return SurfaceAt(WorldPosition(pixel, depth), normal, diffuse, specular, material);
}

// What a pixel gives off whatever the lights: its emissive share of its colour.
float3 EmissiveLight(SurfacePoint surface)
{
  return surface.albedo * surface.emissive;
}

// A spot light's cone as the lighting reads it: the cosines of its outer and
// inner angles and its axis (the light's direction, normalised).  The same
// for every pixel a light reaches, so it may be worked out once per light.
struct SpotCone
{
  float outerCosine;
  float innerCosine;
  float3 axis;
};

SpotCone ConeOf(LightRecord light)
{
  SpotCone cone;
  cone.outerCosine = cos(light.spot.y);
  cone.innerCosine = cos(light.spot.x);
  cone.axis = normalize(light.direction);
  return cone;
}

// The light of one light on a surface point: directional lights everywhere,
// point and spot lights within their range, fading by the attenuation
// coefficients; spot lights only inside their cone.  The light's ambient
// colour (scaled by the material's ambient factor), its diffuse colour and
// a specular highlight (normalised Blinn-Phong, of the material's specular
// colour and power; none at power 0) add up.
//
// Every term is worked out for every light type and the type's own terms are
// then selected, without branches: the software rasteriser runs both sides
// of a branch for every pixel anyway, and a branch costs it more than the
// selection.
float3 LightContribution(LightRecord light, SpotCone cone, SurfacePoint surface)
{
  const bool directional = light.type == 2;
  const float3 offset = light.position - surface.position;
  const float distance = length(offset);
  const float3 towards = offset / max(distance, 0.0001);
  const float attenuation =
    1.0 / max(dot(light.attenuation, float3(1.0, distance, distance * distance)), 0.0001);
  const float spot = smoothstep(cone.outerCosine, cone.innerCosine, dot(-towards, cone.axis));
  const float falloff = directional ? 1.0 : (light.type == 3 ? attenuation * spot : attenuation);
  const bool reached = directional || !(distance > light.range);

  const float3 toLight = normalize(directional ? -light.direction : towards);
  const float facing = saturate(dot(surface.normal, toLight));
  float3 result = light.ambient.rgb * surface.albedo * surface.ambient;
  result += light.diffuse.rgb * surface.albedo * facing;
  const float3 toEye = normalize(f3_CameraPos - surface.position);
  const float3 halfway = normalize(toLight + toEye);
  // Normalised so that the highlight keeps its energy: a low power (a rough
  // surface) spreads it wide and dim, a high one makes it small and bright.
  const float normalisation = (surface.power + 8.0) / (8.0 * 3.14159265);
  const float highlight =
    normalisation * pow(saturate(dot(surface.normal, halfway)), surface.power);
  const float3 specular = light.specular.rgb * surface.specular * highlight;
  result = surface.power > 0.0 && facing > 0.0 ? result + specular : result;
  return reached ? result * falloff : float3(0.0, 0.0, 0.0);
}

float3 LightContribution(LightRecord light, SurfacePoint surface)
{
  return LightContribution(light, ConeOf(light), surface);
}
