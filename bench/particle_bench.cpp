// 100,000 live particles of one emitter (a long life, so none dies during
// the run): one iteration is the emitter's update (the generated update
// shader with an acceleration and a colour over life, dispatched
// indirectly) and a wait for the GPU.  Reported: particles updated per
// second, and the ratio to a reference measured in the same run: copying
// the particle-state buffer (the same bytes) on the GPU and waiting.
#include "BenchRatios.h"

#include "app/TypeList.h"
#include "core/Files.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/ParticleSystem.h"
#include "input/Window.h"
#include "particles/GpuParticleEmitter.h"
#include "particles/ParticleResources.h"
#include "platform/gpu/DeviceContext.h"
#include "reflection/TypeRegistry.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
constexpr uint32_t kParticles = 100000;

struct Rig
{
  std::unique_ptr<ParticleSystem> archetype;
  std::unique_ptr<ParticleSystem> instance;
  GpuParticleEmitter* emitter = nullptr;
};

Rig& Particles()
{
  static Rig rig;
  if (rig.emitter)
    return rig;
  ::Window& window = ::Window::Get();
  if (!window.IsInitialized())
    window.Initialize();
  Graphics::GraphicsEngine& engine = Graphics::GraphicsEngine::Get();
  if (!engine.IsInitialized())
  {
    Util::File::SetDataDirectory(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/");
    engine.SetFullscreenFlag(false);
    engine.Initialize();
  }
  const std::string path =
    (std::filesystem::temp_directory_path() / "eh_particle_bench.txt").string();
  std::ofstream(path) << "Bench { MaxParticles " << kParticles
                      << " ParticleSpawner { } Acceleration { Acceleration { 0 -1 0 } }"
                         " ColorOverLife { BeginColor { 255 200 80 255 } EndColor { 200 40 10 0 } } }";
  rig.archetype = std::make_unique<ParticleSystem>();
  rig.archetype->SetArchetype(true);
  rig.archetype->SetPath(path);
  rig.archetype->Load();
  rig.archetype->InitializeEmitters();
  rig.instance = rig.archetype->CreateInstance();
  rig.instance->InitializeEmitters();
  rig.emitter = static_cast<GpuParticleEmitter*>(rig.instance->Emitters().at(0).get());
  for (uint32_t i = 0; i < kParticles; ++i)
    rig.emitter->SpawnParticle(Math::Point3D(0.0f, 0.0f, 0.0f), Math::Vector3D(0.0f, 1.0f, 0.0f),
                               Math::Point2D(0.1f, 0.1f), Math::Color(1.0f, 1.0f, 1.0f, 1.0f),
                               1.0e6f);
  rig.emitter->Update(0.0f);
  engine.GetDeviceContext()->Finish();
  return rig;
}

void Reference_CopyParticleState(benchmark::State& state)
{
  Rig& rig = Particles();
  Platform::Gpu::DeviceContext& context = *Graphics::GraphicsEngine::Get().GetDeviceContext();
  ParticleResources& resources = *rig.emitter->m_Resources;
  for (auto _ : state)
  {
    context.CopyResource(resources.StateBuffers[1], resources.StateBuffers[0]);
    context.Finish();
  }
}

void Particles_Update100k(benchmark::State& state)
{
  Rig& rig = Particles();
  Platform::Gpu::DeviceContext& context = *Graphics::GraphicsEngine::Get().GetDeviceContext();
  for (auto _ : state)
  {
    rig.emitter->Update(0.001f);
    context.Finish();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParticles);
}
}

BENCHMARK(Reference_CopyParticleState)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Particles_Update100k)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
  Meta::InitializeTypes();
  return BenchRatios::Run(argc, argv, {{"Particles_Update100k", "Reference_CopyParticleState", 0.0}});
}
