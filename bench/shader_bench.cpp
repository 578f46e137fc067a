// Compile time of a typical shader through the whole pipeline: description
// blocks out, HLSL to SPIR-V, SPIR-V to GLSL with reflection, and (with a
// device) the GL shader object.
#include "graphics/ShaderPreprocessor.h"
#include "platform/gpu/Device.h"
#include "platform/shader/ShaderCompiler.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
// A lighting pass much like the renderer's: G-buffer reads, a light list in
// a structured buffer, two constant buffers and a comparison sampler.
const char* kLightingPixel = R"(__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
__SamplerDesc s_Point
{ Filter MIN_MAG_MIP_POINT }
__SamplerDesc s_Shadow
{ Filter COMPARISON_MIN_MAG_MIP_LINEAR ComparisonFunc Less_Equal }

cbuffer Camera
{
  float4x4 m_InverseViewPerspective;
  float3 f3_CameraPos;
  float f_Time;
  uint2 ui2_ScreenSize;
  float2 f2_Pad;
};
cbuffer Shadow
{
  float4x4 m_LightViewPerspective;
  float4 f4_ShadowParams;
};
struct Light
{
  float4 f4_Diffuse;
  float4 f4_Specular;
  float3 f3_Position;
  float f_Range;
  float3 f3_Direction;
  float f_Type;
  float3 f3_Attenuation;
  float f_SpotCos;
};
StructuredBuffer<Light> sb_lights;
Texture2D t_Albedo;
Texture2D t_Normal;
Texture2D t_Depth;
Texture2D t_ShadowMap;
SamplerState s_Point;
SamplerComparisonState s_Shadow;

struct PSIn { float4 position : SV_Position; float2 uv : TEXCOORD0; };

float3 WorldPosition(float2 uv, float depth)
{
  float4 clip = float4(uv.x * 2 - 1, 1 - uv.y * 2, depth, 1);
  float4 world = mul(clip, m_InverseViewPerspective);
  return world.xyz / world.w;
}

float ShadowFactor(float3 world)
{
  float4 light = mul(float4(world, 1), m_LightViewPerspective);
  float2 uv = float2(light.x / light.w * 0.5 + 0.5, 0.5 - light.y / light.w * 0.5);
  float sum = 0;
  [unroll] for (int y = -1; y <= 1; ++y)
    [unroll] for (int x = -1; x <= 1; ++x)
      sum += t_ShadowMap.SampleCmpLevelZero(s_Shadow, uv + float2(x, y) * f4_ShadowParams.xy, light.z / light.w - f4_ShadowParams.z);
  return sum / 9;
}

float4 main(PSIn input) : SV_Target
{
  float4 albedo = t_Albedo.Sample(s_Point, input.uv);
  float3 normal = normalize(t_Normal.Sample(s_Point, input.uv).xyz * 2 - 1);
  float3 world = WorldPosition(input.uv, t_Depth.Sample(s_Point, input.uv).r);
  float3 view = normalize(f3_CameraPos - world);
  float3 color = 0;
  uint count, stride;
  sb_lights.GetDimensions(count, stride);
  for (uint i = 0; i < count; ++i)
  {
    Light light = sb_lights[i];
    float3 toLight = light.f_Type == 2 ? -light.f3_Direction : light.f3_Position - world;
    float distance = length(toLight);
    if (light.f_Type != 2 && distance > light.f_Range)
      continue;
    float3 l = toLight / max(distance, 0.0001);
    float attenuation = 1 / dot(light.f3_Attenuation, float3(1, distance, distance * distance));
    float diffuse = saturate(dot(normal, l));
    float specular = pow(saturate(dot(reflect(-l, normal), view)), 16);
    color += (albedo.rgb * light.f4_Diffuse.rgb * diffuse + light.f4_Specular.rgb * specular) * attenuation;
  }
  return float4(color * ShadowFactor(world), albedo.a);
}
)";

// Needs no graphics device: the work ends at the compiled code object. CompileAndCreateGlStage
// repeats the same steps and adds the GL stage, so the difference between the two times is roughly
// what the stage costs.
void PreprocessAndCompile(benchmark::State& state)
{
  // The preprocessor and the compiler are made ahead of the loop, so their set-up stays out of the
  // time per iteration.
  ShaderPreprocessor& preprocessor = ShaderPreprocessor::Get();
  Platform::ShaderCompiler compiler;
  for (auto _ : state)
  {
    // Declared inside the loop so that each iteration starts with an empty text and a fresh
    // description, with nothing carried over from the one before.
    std::string text;
    ShaderDescription description;
    if (!preprocessor.Preprocess("lighting", kLightingPixel, text, description))
      state.SkipWithError("the description did not read");
    // The entry point comes from the description that Preprocess has just filled, so the order of
    // the two calls matters. The profile is fixed to a pixel stage and has to agree with the
    // source's "Type Pixel".
    const Platform::ShaderCompileResult result =
      compiler.Compile(text, "lighting", description.EntryPoint, "ps_5_0", nullptr, 0);
    // A null Code is the sign of failure, and Messages then gives the text for the report.
    if (!result.Code)
      state.SkipWithError(result.Messages.c_str());
    benchmark::DoNotOptimize(result.Code);
  }
}
BENCHMARK(PreprocessAndCompile)->Unit(benchmark::kMillisecond);

// Runs the whole path up to a stage on a real device. The device is made once, outside the timed
// loop.
void CompileAndCreateGlStage(benchmark::State& state)
{
  // Set before the device is made, so that SDL needs no display. The last argument, 0, leaves a
  // value already in the environment as it is.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::string error;
  std::shared_ptr<Platform::Gpu::Device> device =
    Platform::Gpu::Device::Create(Platform::Gpu::DeviceOptions(), &error);
  // SkipWithError only records the reason, so the return is what keeps the null device from being
  // used below.
  if (!device)
  {
    state.SkipWithError(error.c_str());
    return;
  }
  ShaderPreprocessor& preprocessor = ShaderPreprocessor::Get();
  Platform::ShaderCompiler compiler;
  for (auto _ : state)
  {
    std::string text;
    ShaderDescription description;
    preprocessor.Preprocess("lighting", kLightingPixel, text, description);
    const Platform::ShaderCompileResult result =
      compiler.Compile(text, "lighting", description.EntryPoint, "ps_5_0", nullptr, 0);
    // Without code the stage stays null and CreateShader is not called, so a failed compile and a
    // failed creation both end in the one test below.
    Platform::Gpu::ShaderPtr stage = result.Code ? device->CreateShader(result.Code) : nullptr;
    if (!stage)
      state.SkipWithError("the stage could not be created");
    benchmark::DoNotOptimize(stage);
  }
}
BENCHMARK(CompileAndCreateGlStage)->Unit(benchmark::kMillisecond);
}

// The generated main runs both benchmarks; where no device can be made, only the second is
// reported as skipped.
BENCHMARK_MAIN();
