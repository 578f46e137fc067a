__ShaderDesc
{
  Type Compute
  EntryPoint main
}
#include "Globals.hlsl"
#include "Lighting.hlsl"

// Lights the G-buffer in tiles of 16 x 16 pixels: the global ambient, the
// pixel's emissive light and every light that is on, for every pixel it
// reaches.  Pixels where nothing was drawn (depth 1) stay black without any
// light being looked at.  No shader reads per-tile light lists, so none are
// written.
StructuredBuffer<LightRecord> sb_lights;
Texture2D<float> rt_Depth;
Texture2D<float4> rt_Normal;
Texture2D<float4> rt_Diffuse;
Texture2D<float4> rt_Specular;
Texture2D<float4> rt_Material;
RWTexture2D<float4> rwt_Output;

cbuffer Lighting
{
  int i_lightCount;
};

[numthreads(16, 16, 1)]
void main(uint3 pixel : SV_DispatchThreadID)
{
  if (pixel.x >= ui2_ScreenSize.x || pixel.y >= ui2_ScreenSize.y)
    return;
  const float depth = rt_Depth[pixel.xy];
  if (depth >= 1.0)
  {
    rwt_Output[pixel.xy] = float4(0.0, 0.0, 0.0, 1.0);
    return;
  }
  const SurfacePoint surface = ReadSurface(pixel.xy, depth, rt_Normal[pixel.xy], rt_Diffuse[pixel.xy],
                                           rt_Specular[pixel.xy], rt_Material[pixel.xy]);
  float3 light = f4_GlobaAmbient.rgb * surface.albedo + EmissiveLight(surface);
  for (int i = 0; i < i_lightCount; ++i)
  {
    const LightRecord record = sb_lights[i];
    if (record.type == 0)
      break;
    light += LightContribution(record, surface);
  }
  rwt_Output[pixel.xy] = float4(light, 1.0);
}
