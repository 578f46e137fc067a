// The GPU side on llvmpipe: the particle shaders of the data folder
// compile, spawned particles are uploaded, emitted and simulated with their
// counts staying on the GPU, and statistics read those counts back.
#include "ParticleTestSupport.h"

#include "engine/FileWatcher.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/ShaderManager.h"
#include "graphics/ShaderProgram.h"
#include "particles/GpuParticleEmitter.h"
#include "particles/ParticleResources.h"
#include "particles/ParticleUpdateShader.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"
#include "support/EngineHelpers.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace
{
namespace Gpu = Platform::Gpu;

class GpuParticles : public ParticleTest::ScratchFolder
{
protected:
  static void SetUpTestSuite()
  {
    TestSupport::StartGraphicsEngine(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/");
  }

  // An instance of a one-emitter system with the given spawner block and
  // attributes, ready to update (the archetype's update shader generated).
  GpuParticleEmitter& Instance(const std::string& body, uint32_t capacity)
  {
    m_Archetype = Read("Test { MaxParticles " + std::to_string(capacity) + " " + body + " }");
    m_Archetype->InitializeEmitters();
    m_Instance = m_Archetype->CreateInstance();
    m_Instance->InitializeEmitters();
    return static_cast<GpuParticleEmitter&>(*m_Instance->Emitters().at(0));
  }

  // The eight words of an indirect-argument buffer.
  static std::vector<uint32_t> Words(const Gpu::BufferPtr& buffer)
  {
    Gpu::Device& device = *Graphics::GraphicsEngine::Get().GetDevice();
    Gpu::DeviceContext& context = *Graphics::GraphicsEngine::Get().GetDeviceContext();
    Gpu::BufferDesc desc;
    desc.ByteWidth = 32;
    desc.Usage = Gpu::Usage::Staging;
    desc.CPUAccessFlags = Gpu::CpuAccess::Read;
    Gpu::BufferPtr staging = device.CreateBuffer(desc, nullptr);
    context.CopyResource(staging, buffer);
    Gpu::MappedSubresource mapped;
    std::vector<uint32_t> words(8, 0xDEADu);
    if (context.Map(staging, 0, Gpu::MapType::Read, 0, &mapped))
    {
      std::memcpy(words.data(), mapped.pData, 32);
      context.Unmap(staging, 0);
    }
    return words;
  }

  std::unique_ptr<ParticleSystem> m_Archetype;
  std::unique_ptr<ParticleSystem> m_Instance;
};

void SpawnMany(GpuParticleEmitter& emitter, int count, float life)
{
  for (int i = 0; i < count; ++i)
    emitter.SpawnParticle(Math::Point3D(0, 0, 0), Math::Vector3D(0, 1, 0), Math::Point2D(0.1f, 0.1f),
                          Math::Color(1.0f, 1.0f, 1.0f, 1.0f), life);
}
}

TEST_F(GpuParticles, TheParticleShadersCompile)
{
  Graphics::ShaderManager& shaders = Graphics::GraphicsEngine::Get().GetShaderManager();
  EXPECT_TRUE(shaders.GetComputeProgram("EmitParticle")->IsValid());
  EXPECT_TRUE(
    shaders.GetShaderProgram("ParticleVertex", "ParticleBillGeo", "", "", "ParticlePixel")->IsValid());
  GpuParticleEmitter& emitter =
    Instance("ParticleSpawner { } InitialColor { } ColorOverLife { } InitialSize { } "
             "SizeOverLife { } ChangingSizeOverLife { } Acceleration { } Vortex { } "
             "DepthCollision { } RandomColor { }",
             16);
  ASSERT_NE(emitter.m_UpdateShader, nullptr);
  EXPECT_TRUE(emitter.m_UpdateShader->m_Program->IsValid()) << emitter.m_UpdateShader->m_Source;
}

TEST_F(GpuParticles, CountsStayOnTheGpuAndStatisticsReadThemBack)
{
  GpuParticleEmitter& emitter = Instance("ParticleSpawner { }", 2000);
  ASSERT_TRUE(emitter.m_Resources && emitter.m_Resources->IsUsable());
  emitter.m_EnableStatTracking = true;
  SpawnMany(emitter, 300, 0.5f);
  EXPECT_EQ(emitter.m_Resources->NewParticleCount, 300u);
  EXPECT_FLOAT_EQ(emitter.m_LifeLeft, 0.5f);
  emitter.Update(0.1f);
  EXPECT_EQ(emitter.m_Resources->NewParticleCount, 0u);
  EXPECT_EQ(emitter.m_BufferIndex, 1u);
  const std::vector<uint32_t> words = Words(emitter.m_Resources->IndirectBuffers[1]);
  EXPECT_EQ(words[0], 1u);
  EXPECT_EQ(words[1], 300u) << "particles to draw";
  EXPECT_EQ(words[4], 5u) << "groups of 64 for the next update";
  emitter.Update(0.1f);
  EXPECT_EQ(emitter.m_StatCurrentParticles, 300u);
  EXPECT_EQ(emitter.m_BufferIndex, 0u);
  for (int i = 0; i < 5; ++i)
    emitter.Update(0.1f);
  EXPECT_EQ(emitter.m_StatCurrentParticles, 0u);
  EXPECT_EQ(emitter.m_StatMaxParticles, 300u);
  EXPECT_TRUE(emitter.m_SpawningDone == false);
}
