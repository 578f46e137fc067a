// The deferred frame at 1024 x 576 on the engine's device: 200 lit boxes in
// one instanced batch, eight point lights on the compute path, the glow and
// the final scaling, presented.  Prints frames per second and the
// milliseconds of each stage (each stage waits for its GPU work here, so
// the costly stage is plain), and the ratio of a whole frame to a frame
// without drawables measured in the same run (the fixed cost of the
// full-screen passes); and the 200 objects on the light-volume path, for the
// lighting of the two paths side by side.
#include "app/TypeList.h"
#include "core/Files.h"
#include "graphics/DeferredRenderer.h"
#include "graphics/Drawable.h"
#include "graphics/GlobalShaderVariables.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/InstanceBuffer.h"
#include "graphics/LightManager.h"
#include "graphics/LightingStage.h"
#include "graphics/Model.h"
#include "graphics/ModelManager.h"
#include "graphics/RenderLists.h"
#include "graphics/ShaderManager.h"
#include "graphics/ShaderProgram.h"
#include "graphics/TextureManager.h"
#include "math/Matrix4x4.h"
#include "math/Vector3D.h"
#include "platform/Image.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"
#include "platform/gpu/SwapChain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
using Graphics::GraphicsEngine;
namespace Gpu = Platform::Gpu;

constexpr int kObjects = 200;
constexpr int kLights = 8;

// The initializer of the local static runs once, at the first call. Later calls get the stored
// result, so a start that failed is not tried again and each benchmark then reports "no device".
bool StartEngine()
{
  static bool started = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The data directory, the types and the window settings are in place before Initialize, which
    // starts the engine with them.
    Util::File::SetDataDirectory(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/");
    Meta::InitializeTypes();
    GraphicsEngine& engine = GraphicsEngine::Get();
    engine.SetFullscreenFlag(false);
    engine.SetUseWindowSize(false);
    const unsigned first = 0; // 1024 x 576
    engine.SetResolution(first);
    engine.Initialize();
    return engine.IsInitialized();
  }();
  return started;
}

// Point lights over the boxes, uploaded like the light manager does.
class BenchLights : public Graphics::LightSource
{
public:
  // Needs a started engine, since it takes the device at once. Frame sees to that by calling
  // StartEngine before its static Scene is built.
  BenchLights()
  {
    Gpu::Device& device = *GraphicsEngine::Get().GetDevice();
    Gpu::BufferDesc desc;
    // One record more than there are lights: UploadLights writes a default light behind the last
    // one, so eight lights need nine records.
    desc.ByteWidth = (kLights + 1) * sizeof(Graphics::LightRecord);
    // Dynamic with CPU write access, because UploadLights maps the buffer and writes it anew at
    // each call.
    desc.Usage = Gpu::Usage::Dynamic;
    desc.BindFlags = Gpu::BindFlag::ShaderResource;
    desc.CPUAccessFlags = Gpu::CpuAccess::Write;
    desc.MiscFlags = Gpu::ResourceMisc::BufferStructured;
    desc.StructureByteStride = sizeof(Graphics::LightRecord);
    m_Buffer = device.CreateBuffer(desc, nullptr);
    GraphicsEngine::Get().GetGlobalShaderVariables().SetResource(
      "sb_lights", device.CreateShaderResourceView(m_Buffer, nullptr));
    Gpu::Texture3DDesc list;
    // Width and height are filled in by DispatchSize from the render size, so the list fits the
    // grid the lighting stage dispatches. The engine's resolution must therefore be settled before
    // this runs.
    Graphics::LightingStage::DispatchSize(
      GraphicsEngine::Get().GetWidth(), GraphicsEngine::Get().GetHeight(), list.Width, list.Height);
    list.Depth = 1025;
    list.Format = Gpu::Format::R16_UInt;
    // Bound both ways: written through the unordered access view made below, and readable as a
    // shader resource.
    list.BindFlags = Gpu::BindFlag::ShaderResource | Gpu::BindFlag::UnorderedAccess;
    m_List = device.CreateTexture3D(list, nullptr);
    m_ListAccess = device.CreateUnorderedAccessView(m_List, nullptr);
    for (int i = 0; i < kLights; ++i)
    {
      Graphics::LightRecord light = Graphics::LightManager::DefaultLight();
      light.Type = Graphics::LightingStage::kPoint;
      // The lights stand in a row two units apart, from x = -7 for the first to x = 7 for the
      // eighth, while z steps through -1, 0 and 1.
      light.Position[0] = -7.0f + 2.0f * static_cast<float>(i);
      light.Position[1] = 2.0f;
      light.Position[2] = static_cast<float>(i % 3) - 1.0f;
      light.Range = 6.0f;
      // Red and blue take turns: even lights have red 0.5 and blue 1.0, odd lights red 1.0 and
      // blue 0.5.
      light.Diffuse[0] = 0.5f + 0.5f * static_cast<float>(i % 2);
      light.Diffuse[1] = 0.6f;
      light.Diffuse[2] = 0.5f + 0.5f * static_cast<float>((i + 1) % 2);
      light.Attenuation[1] = 0.3f;
      m_Records.push_back(light);
    }
  }
  const std::vector<Graphics::LightRecord>& GetLightRecords() const override { return m_Records; }
  // Returns the number of real lights, or 0 when the buffer cannot be mapped, in which case
  // nothing is written.
  uint32_t UploadLights() override
  {
    Gpu::DeviceContext& context = *GraphicsEngine::Get().GetDeviceContext();
    Gpu::MappedSubresource mapped;
    // WriteDiscard gives up the old contents, so the records are written in full each time
    // although the lights do not change.
    if (!context.Map(m_Buffer, 0, Gpu::MapType::WriteDiscard, 0, &mapped))
      return 0;
    auto* out = static_cast<Graphics::LightRecord*>(mapped.pData);
    for (size_t i = 0; i < m_Records.size(); ++i)
      out[i] = m_Records[i];
    // Goes to index 8, behind the eight lights. The returned count leaves it out.
    out[m_Records.size()] = Graphics::LightManager::DefaultLight();
    context.Unmap(m_Buffer, 0);
    return static_cast<uint32_t>(m_Records.size());
  }
  Gpu::UnorderedAccessViewPtr GetLightListUAV() const override { return m_ListAccess; }

private:
  std::vector<Graphics::LightRecord> m_Records;
  Gpu::BufferPtr m_Buffer;
  Gpu::Texture3DPtr m_List;
  Gpu::UnorderedAccessViewPtr m_ListAccess;
};

// A box drawn with the sample geometry program.
class BenchBox : public Graphics::Drawable
{
public:
  // Model and program are borrowed as raw pointers and must outlive the box. The program is set
  // here directly and Changed is cleared, so the selection starts out as already made.
  BenchBox(Graphics::Model* model, Graphics::ShaderProgram* program) : m_Model(model)
  {
    m_Selection.Program = program;
    m_Selection.Changed = false;
  }
  GameObject* GetDrawableOwner() const override { return nullptr; }
  uint32_t GetModelId() const override { return m_Model->GetId(); }
  Graphics::ShaderSelection& GetShaderSelection() override { return m_Selection; }
  // Reports no hit for any ray; the boxes are here to be drawn, not picked.
  bool RayTest(float&, float, const Math::Point3D&, const Math::Vector3D&) override
  {
    return false;
  }
  void BindGeometry() override { m_Model->Bind(); }
  int GetDrawMode() const override { return 0; }
  uint32_t GetElementCount() const override { return m_Model->GetIndexCount(); }

private:
  Graphics::Model* m_Model;
  Graphics::ShaderSelection m_Selection;
};

// The members are built before the constructor's body runs, so the lights have already published
// their buffer when the boxes are set up. The batches hold raw pointers to the drawable and are
// declared after it, so they are destroyed first. Since lists points into this same object, a
// copied Scene would still refer to the batches of the original.
struct Scene
{
  Scene()
  {
    GraphicsEngine& engine = GraphicsEngine::Get();
    Graphics::Model* box = engine.GetModelManager().GetModel("box");
    Graphics::ShaderProgram* program =
      engine.GetShaderManager().GetShaderProgram("BaseVertex", "", "", "", "BasePixel");
    Platform::Image white;
    white.Assign(1, 1, {255, 255, 255, 255});
    texture = Graphics::TextureManager::CreateTexture(white);
    program->SetTexture("t_DiffuseTexture", texture);
    // A program without this variable gives null, and the colour is then left as it is.
    if (Graphics::ProgramVariable* colour = program->FindVariable("f4_Color"))
      program->SetVariable(*colour, Math::Color(0.8f, 0.7f, 0.6f, 1.0f));
    drawable = std::make_unique<BenchBox>(box, program);
    // The key is the pair of model and program. The first access creates the batch, and since the
    // boxes share both ids they land in this one batch.
    Graphics::DeferredBatch& batch = batches[{box->GetId(), program->GetId()}];
    batch.ModelId = box->GetId();
    for (int i = 0; i < kObjects; ++i)
    {
      // A grid of 20 columns and 10 rows, one unit apart: box 0 is at (-9.5, -4.5) and box 199 at
      // (9.5, 4.5), from 199 % 20 = 19 and 199 / 20 = 9. Scaled to 0.7, the boxes have gaps
      // between them.
      const float x = -9.5f + static_cast<float>(i % 20);
      const float z = -4.5f + static_cast<float>(i / 20);
      // The instances differ in their matrix alone; they share the one drawable.
      batch.Instances.push_back({Math::MatrixScaling(Math::Vector3D(0.7f, 0.7f, 0.7f)) *
                                   Math::MatrixTranslation(Math::Point3D(x, 0.0f, z)),
                                 drawable.get()});
    }
    lists.Batches = &batches;
    const Math::Point3D eye(0.0f, 9.0f, 12.0f);
    const Math::Matrix4x4 view =
      Math::MatrixLookAt(eye, Math::Point3D(0.0f, 0.0f, 0.0f), Math::Vector3D(0.0f, 1.0f, 0.0f));
    // The direction must agree with the view matrix: from (0, 9, 12) to the origin is (0, -9,
    // -12), and divided by its length of 15 that is (0, -0.6, -0.8).
    engine.GetGlobalShaderVariables().SetCamera(view, eye, Math::Vector3D(0.0f, -0.6f, -0.8f));
  }
  Graphics::Texture texture;
  std::unique_ptr<BenchBox> drawable;
  Graphics::BatchMap batches;
  Graphics::FrameLists lists;
  BenchLights lights;
};

// Milliseconds per frame of the two runs, for the closing comparison.
double g_FrameMs[2] = {0.0, 0.0};

// A renderer of its own on the light-volume path, with the engine's shaders,
// models and shader variables, at the engine's render size.
Graphics::DeferredRenderer& VolumeRenderer()
{
  // Made at the first call and kept until the program ends, so repeated calls of the benchmark
  // reuse its targets. The engine must be running by then, as its sizes and managers are read
  // here.
  static std::unique_ptr<Graphics::DeferredRenderer> renderer = [] {
    GraphicsEngine& engine = GraphicsEngine::Get();
    // The shader variables are the engine's own, shared with its renderer, so the camera and
    // lights set by Scene apply here too.
    auto made = std::make_unique<Graphics::DeferredRenderer>(engine.GetGlobalShaderVariables());
    made->CreateDepthBuffer(engine.GetWidth(), engine.GetHeight());
    made->CreateTargets(engine.GetWidth(), engine.GetHeight());
    made->SetViewports(engine.GetWidth(), engine.GetHeight(), engine.GetWindowWidth(),
                       engine.GetWindowHeight());
    made->PublishTargets();
    made->Initialize(engine.GetShaderManager(), engine.GetModelManager(),
                     &engine.GetTextureManager().GetGuiTexture(), false, true);
    return made;
  }();
  return *renderer;
}

// Shared body of the three benchmarks. The library may call it several times with growing
// iteration counts until the minimum time is reached, so the line of stage times can be printed
// more than once, and the last call's figures remain in g_FrameMs.
void Frame(benchmark::State& state, bool withObjects, bool lightVolumes = false)
{
  if (!StartEngine())
  {
    state.SkipWithError("no device");
    return;
  }
  // Static, so the scene is built once for the three benchmarks, and placed after the engine check
  // because its constructor uses the device, the models and the shaders.
  static Scene scene;
  // Has no batches, but the reference frame is still rendered with the same lights.
  static const Graphics::FrameLists empty;
  GraphicsEngine& engine = GraphicsEngine::Get();
  Graphics::DeferredRenderer& renderer = lightVolumes ? VolumeRenderer() : engine.GetRenderer();
  // Warm-up frames: the first draws of each program compile its code.
  for (int i = 0; i < 3; ++i)
    renderer.Render(withObjects ? scene.lists : empty, &scene.lights, engine.GetBackBuffer());
  // Switched on after the warm-up and off again after the loop. The waits make each stage's time
  // its own, at the price of a slower frame.
  renderer.SetStageSync(true);
  Graphics::StageTimes sum;
  for (auto _ : state)
  {
    engine.GetGlobalShaderVariables().Update(1.0f / 60.0f);
    renderer.Render(withObjects ? scene.lists : empty, &scene.lights, engine.GetBackBuffer());
    engine.GetSwapChain()->Present(0, 0);
    // Waits for the GPU, so that a frame's work is counted in its own iteration and does not spill
    // into the next one.
    engine.GetDeviceContext()->Finish();
    // The renderer's times are read after each frame and added up here; dividing the sums by the
    // iterations below gives the mean per frame.
    const Graphics::StageTimes& times = renderer.GetStageTimes();
    sum.Geometry += times.Geometry;
    sum.Lighting += times.Lighting;
    sum.Forward += times.Forward;
    sum.Particles += times.Particles;
    sum.Debug += times.Debug;
    sum.Post += times.Post;
  }
  renderer.SetStageSync(false);
  const double frames = static_cast<double>(state.iterations());
  // Leaves before g_FrameMs is written, so the closing comparison covers the compute path alone.
  if (lightVolumes)
  {
    state.counters["lighting_ms"] = sum.Lighting / frames;
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    return;
  }
  g_FrameMs[withObjects ? 0 : 1] = 0.0;
  std::printf(
    "%s: geometry %.2f ms, lighting %.2f ms, forward %.2f ms, particles %.2f ms, debug %.2f ms, "
    "post %.2f ms\n",
    lightVolumes ? "200 lit objects, light volumes"
                 : (withObjects ? "200 lit objects" : "no objects"),
    sum.Geometry / frames, sum.Lighting / frames,
    sum.Forward / frames, sum.Particles / frames, sum.Debug / frames, sum.Post / frames);
  // Slot 0 is the frame with objects, slot 1 the one without. The sum covers the six stages but
  // not presenting or the final wait, so it is less than the whole iteration.
  g_FrameMs[withObjects ? 0 : 1] =
    (sum.Geometry + sum.Lighting + sum.Forward + sum.Particles + sum.Debug + sum.Post) / frames;
  // A rate over the measured time, which is wall-clock time because the benchmarks ask for
  // UseRealTime. It therefore includes presenting, unlike the sum of the stages.
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["geometry_ms"] = sum.Geometry / frames;
  state.counters["lighting_ms"] = sum.Lighting / frames;
  state.counters["forward_ms"] = sum.Forward / frames;
  state.counters["particles_ms"] = sum.Particles / frames;
  state.counters["debug_ms"] = sum.Debug / frames;
  state.counters["post_ms"] = sum.Post / frames;
}

void BM_Frame200LitObjects(benchmark::State& state)
{
  Frame(state, true);
}
// Real time is used because a thread waiting for the GPU uses little CPU time, which would make
// the frame look too cheap.
BENCHMARK(BM_Frame200LitObjects)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Reference: the same frame with nothing in the G-buffer.
void BM_FrameWithoutObjects(benchmark::State& state)
{
  Frame(state, false);
}
BENCHMARK(BM_FrameWithoutObjects)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The same frame on the light-volume path (a sphere per point light, the
// ambient light in a pass of its own), against the compute path above.
void BM_Frame200LitObjectsLightVolumes(benchmark::State& state)
{
  Frame(state, true, true);
}
// Registered with the same unit, clock and minimum time as the two above, so that its figures can
// be set beside theirs.
BENCHMARK(BM_Frame200LitObjectsLightVolumes)
  ->Unit(benchmark::kMillisecond)
  ->UseRealTime()
  ->MinTime(2.0);
}

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Both slots must be filled: if a filter leaves out one of the two benchmarks, its slot stays 0
  // and the comparison is dropped, which also avoids dividing by zero. The rate is an upper bound
  // taken from the stages alone: 5 ms of stages would give 1000 / 5 = 200 frames per second.
  if (g_FrameMs[0] > 0.0 && g_FrameMs[1] > 0.0)
    std::printf(
      "frame of 200 lit objects: %.2f ms of stages (%.1f fps at most); without objects: %.2f ms; "
      "ratio %.2f\n",
      g_FrameMs[0], 1000.0 / g_FrameMs[0], g_FrameMs[1], g_FrameMs[0] / g_FrameMs[1]);
  return 0;
}
