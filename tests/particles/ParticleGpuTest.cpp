// The GPU side on llvmpipe: the particle shaders of the data folder
// compile, spawned particles are uploaded, emitted and simulated with their
// counts staying on the GPU, and statistics read those counts back.
#include "ParticleTestSupport.h"

#include "core/Files.h"
#include "engine/FileWatcher.h"
#include "engine/Space.h"
#include "graphics/GlobalShaderVariables.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/GraphicsSpace.h"
#include "graphics/ParticleManager.h"
#include "graphics/Shader.h"
#include "graphics/ShaderManager.h"
#include "graphics/ShaderProgram.h"
#include "particles/GpuParticleEmitter.h"
#include "particles/ParticleRecord.h"
#include "particles/ParticleResources.h"
#include "particles/ParticleUpdateShader.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"
#include "reflection/TypeOf.h"
#include "support/EngineHelpers.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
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

  // The first `count` particles of a particle-state buffer.
  static std::vector<ParticleRecord> Records(const Gpu::BufferPtr& buffer, uint32_t count)
  {
    Gpu::Device& device = *Graphics::GraphicsEngine::Get().GetDevice();
    Gpu::DeviceContext& context = *Graphics::GraphicsEngine::Get().GetDeviceContext();
    Gpu::BufferDesc desc;
    desc.ByteWidth = count * static_cast<uint32_t>(sizeof(ParticleRecord));
    desc.Usage = Gpu::Usage::Staging;
    desc.CPUAccessFlags = Gpu::CpuAccess::Read;
    Gpu::BufferPtr staging = device.CreateBuffer(desc, nullptr);
    Gpu::Box box;
    box.right = desc.ByteWidth;
    context.CopySubresourceRegion(staging, 0, 0, 0, 0, buffer, 0, &box);
    std::vector<ParticleRecord> records(count);
    Gpu::MappedSubresource mapped;
    if (context.Map(staging, 0, Gpu::MapType::Read, 0, &mapped))
    {
      std::memcpy(records.data(), mapped.pData, desc.ByteWidth);
      context.Unmap(staging, 0);
    }
    return records;
  }

  // What became of an outside edit of a watched file.
  struct Delivery
  {
    // The watcher delivered the change (ran the file's callbacks).
    bool delivered = false;
    // `done` held at the end of that very update: what it waits for came
    // with the watcher's delivery of this edit.
    bool doneWithDelivery = false;
  };

  // Saves a file of the scratch folder as an outside editor would, then
  // runs the watcher's updates as the frames do until the watcher has
  // delivered the change.  A watch of the test's own on the file marks the
  // update in which it did.  The wait ends only at the deadline of a loaded
  // machine (a slow compile, a late poll).
  Delivery EditAndWait(const std::string& relative, const std::string& text,
                       const std::function<bool()>& done)
  {
    using Clock = std::chrono::steady_clock;
    const std::string path = Folder() + relative;
    FileWatcher& watcher = FileWatcher::Get();
    bool delivered = false;
    const int owner = 0;
    watcher.AddFile(
      path, false, [&delivered](const std::string&) { delivered = true; }, &owner);
    watcher.Update(0.0f); // the new watches join the watch list

    const auto previousTime = std::filesystem::last_write_time(path);
    Write(relative, text);
    // A save within the clock tick of the last one would leave the time as
    // it was; an editor's save always moves it on.
    if (std::filesystem::last_write_time(path) <= previousTime)
      std::filesystem::last_write_time(path, previousTime + std::chrono::milliseconds(10));

    Delivery result;
    const Clock::time_point end = Clock::now() + TestSupport::OutcomeDeadline();
    while (!result.delivered && Clock::now() < end)
    {
      watcher.Update(0.0f);
      if (delivered)
      {
        result.delivered = true;
        result.doneWithDelivery = done();
      }
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    watcher.RemoveOwner(&owner);
    return result;
  }

  std::unique_ptr<ParticleSystem> m_Archetype;
  std::unique_ptr<ParticleSystem> m_Instance;
};

void SpawnMany(GpuParticleEmitter& emitter, int count, float life)
{
  for (int i = 0; i < count; ++i)
    emitter.SpawnParticle(Math::Point3D(0, 0, 0), Math::Vector3D(0, 1, 0),
                          Math::Point2D(0.1f, 0.1f), Math::Color(1.0f, 1.0f, 1.0f, 1.0f), life);
}
}

TEST_F(GpuParticles, TheParticleShadersCompile)
{
  Graphics::ShaderManager& shaders = Graphics::GraphicsEngine::Get().GetShaderManager();
  EXPECT_TRUE(shaders.GetComputeProgram("EmitParticle")->IsValid());
  EXPECT_TRUE(
    shaders.GetShaderProgram("ParticleVertex", "ParticleBillGeo", "", "", "ParticlePixel")
      ->IsValid());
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

TEST_F(GpuParticles, AFullEmitterKeepsItsFirstParticlesAndDropsTheRestSilently)
{
  struct Case
  {
    uint32_t capacity;
    int spawned;
  };
  for (const Case c : {Case{2000, 2500}, Case{40, 300}})
  {
    GpuParticleEmitter& emitter = Instance("ParticleSpawner { }", c.capacity);
    ASSERT_TRUE(emitter.m_Resources && emitter.m_Resources->IsUsable());
    emitter.m_EnableStatTracking = true;
    // Each particle's x tells which spawn it was.
    const std::string log = TestSupport::CaptureLog([&] {
      for (int i = 0; i < c.spawned; ++i)
        emitter.SpawnParticle(Math::Point3D(static_cast<float>(i), 0, 0), Math::Vector3D(),
                              Math::Point2D(0.1f, 0.1f), Math::Color(1.0f, 1.0f, 1.0f, 1.0f), 5.0f);
    });
    EXPECT_EQ(log, "") << "a full emitter drops particles without a report";
    EXPECT_EQ(emitter.m_Resources->NewParticleCount, c.capacity);

    emitter.Update(0.1f);
    const std::vector<uint32_t> words = Words(emitter.m_Resources->IndirectBuffers[1]);
    EXPECT_EQ(words[1], c.capacity) << "particles to draw";
    EXPECT_EQ(words[4], (c.capacity + 63) / 64) << "groups of 64 for the next update";
    std::vector<float> kept;
    for (const ParticleRecord& record : Records(emitter.m_Resources->StateBuffers[1], c.capacity))
      kept.push_back(record.Position[0]);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept.front(), 0.0f);
    EXPECT_EQ(kept.back(), static_cast<float>(c.capacity - 1)) << "the first spawns are kept";
    EXPECT_EQ(std::adjacent_find(kept.begin(), kept.end()), kept.end()) << "each once";

    emitter.Update(0.1f);
    EXPECT_EQ(emitter.m_StatCurrentParticles, c.capacity);
    // Spawning again into a full state buffer: the emission keeps the
    // buffer's capacity.
    SpawnMany(emitter, 10, 5.0f);
    emitter.Update(0.1f);
    emitter.Update(0.1f);
    EXPECT_EQ(emitter.m_StatCurrentParticles, c.capacity);
  }
}

// Reproducer: a capacity of 1,000,000,000 failed inside the making of the
// system, and a capacity of 0 reported "Failed To Create Vertex Buffer"
// without saying whose.  The first is held to the limit and gets its
// buffers; the second was reported by the reader and makes none.
TEST_F(GpuParticles, ACapacityHeldToTheLimitMakesBuffersAndCapacityZeroMakesNone)
{
  TestSupport::ReportSitesKeptOpen keptOpen;
  std::string log = TestSupport::CaptureLog([&] {
    GpuParticleEmitter& huge = Instance("ParticleSpawner { }", 1000000000u);
    EXPECT_EQ(huge.m_MaxParticles, ParticleResources::kMaxCapacity);
    ASSERT_TRUE(huge.m_Resources && huge.m_Resources->IsUsable());
    EXPECT_EQ(huge.m_Resources->Capacity, ParticleResources::kMaxCapacity);
    EXPECT_EQ(huge.m_Resources->StateBuffers[0]->GetDesc().ByteWidth,
              ParticleResources::kMaxCapacity * sizeof(ParticleRecord));
    SpawnMany(huge, 3, 1.0f);
    huge.Update(0.1f);
    EXPECT_FALSE(huge.m_Finished);
  });
  m_Instance.reset();
  EXPECT_NE(
    log.find("[ERROR] " + Folder() +
             "System.txt:1: the emitter \"Test\": MaxParticles 1000000000 is more than the"),
    std::string::npos)
    << log;

  log = TestSupport::CaptureLog([&] {
    GpuParticleEmitter& empty = Instance("ParticleSpawner { }", 0);
    EXPECT_FALSE(empty.m_Resources && empty.m_Resources->IsUsable());
    SpawnMany(empty, 3, 1.0f);
    empty.Update(0.1f);
    EXPECT_TRUE(empty.m_Finished) << "an emitter without room shows nothing";
  });
  EXPECT_NE(log.find("MaxParticles 0 leaves the emitter no room"), std::string::npos) << log;
  EXPECT_EQ(log.find("Failed To Create"), std::string::npos) << log;
}

// Reproducer: a template that did not compile printed "Error Compiling "
// with no name and lines of the generated text ("(memory):75"), a missing
// master template printed "Missing Shader Type in Description." once per
// emitter and a missing attribute template said nothing.  Each report now
// names the particle-system file and emitter, and compiler messages name
// the template file and its own line.
TEST_F(GpuParticles, TemplateReportsNameTheSystemTheEmitterAndTheTemplateFileWithItsLine)
{
  std::filesystem::create_directories(Folder() + "TemplateShaders");
  std::filesystem::copy_file(std::string(EMBERHOLLOW_SOURCE_DIR) +
                               "/Data/TemplateShaders/UpdateParticle.hlsl",
                             Folder() + "TemplateShaders/UpdateParticle.hlsl");
  Write("TemplateShaders/Vortex.hlsl",
        "// A broken swirl.\n<<Update>>\n  {\n"
        "    velocity += undefinedSwirl * <<Strength>>;\n  }\n<<>>\n");
  const std::string previous = Util::File::GetDataDirectory();
  Util::File::SetDataDirectory(Folder());
  const std::string emitter = Folder() + "System.txt, emitter \"Swirl\"";
  const std::string text = "Swirl { MaxParticles 10 ParticleSpawner { } Vortex { Strength 1 } "
                           "Acceleration { } }";
  const auto readAndInitialize = [&] {
    return TestSupport::CaptureLog([&] {
      m_Archetype = Read(text);
      m_Archetype->InitializeEmitters();
    });
  };

  TestSupport::ReportSitesKeptOpen keptOpen;
  std::string log = readAndInitialize();
  EXPECT_NE(log.find("[ERROR] Cannot read the template shader \"" + Folder() +
                     "TemplateShaders/Acceleration.hlsl\": No such file or directory; the "
                     "attribute Acceleration of " +
                     emitter + " adds no code"),
            std::string::npos)
    << log;
  EXPECT_NE(log.find("Error Compiling TemplateShaders/UpdateParticle.hlsl\n"), std::string::npos)
    << log;
  const size_t report = log.find("[ERROR] The update shader of " + emitter +
                                 " (TemplateShaders/UpdateParticle.hlsl with its attributes' "
                                 "templates) does not compile");
  ASSERT_NE(report, std::string::npos) << log;
  EXPECT_NE(log.find("TemplateShaders/Vortex.hlsl:4: error: 'undefinedSwirl'", report),
            std::string::npos)
    << log;

  // The master template's own lines keep their numbers after the code of
  // a tag.
  Write("TemplateShaders/Vortex.hlsl", "<<Update>>\n  velocity.y += <<Strength>>;\n<<>>\n");
  std::string master;
  {
    std::ifstream file(Folder() + "TemplateShaders/UpdateParticle.hlsl", std::ios::binary);
    std::ostringstream all;
    all << file.rdbuf();
    master = all.str();
  }
  const size_t end = master.rfind('}');
  const int lastLine = 1 + static_cast<int>(std::count(master.begin(), master.begin() + end, '\n'));
  Write("TemplateShaders/UpdateParticle.hlsl", master.substr(0, end) + "  brokenAtTheEnd;\n}\n");
  log = readAndInitialize();
  EXPECT_NE(log.find("TemplateShaders/UpdateParticle.hlsl:" + std::to_string(lastLine) +
                     ": error: 'brokenAtTheEnd'"),
            std::string::npos)
    << log;
  EXPECT_EQ(log.find("Vortex.hlsl:"), std::string::npos) << log;

  // No master template: a report naming the file and the system's reason,
  // and nothing compiled.
  std::filesystem::remove(Folder() + "TemplateShaders/UpdateParticle.hlsl");
  log = readAndInitialize();
  EXPECT_NE(log.find("[ERROR] Cannot read the master template of the particle update shaders \"" +
                     Folder() +
                     "TemplateShaders/UpdateParticle.hlsl\": No such file or directory; " +
                     emitter + " has no update shader"),
            std::string::npos)
    << log;
  EXPECT_EQ(log.find("Missing Shader Type"), std::string::npos) << log;
  EXPECT_EQ(static_cast<GpuParticleEmitter&>(*m_Archetype->Emitters()[0]).m_UpdateShader->m_Program,
            nullptr);
  m_Archetype.reset();
  Util::File::SetDataDirectory(previous);
}

namespace
{
// An emission program that only counts its thread groups into the word of
// the indirect arguments that nothing else reads.
const char kGroupCounter[] = R"(__ShaderDesc
{
  Type Compute
  EntryPoint main
}
RWBuffer<uint> b_Indirect;
[numthreads(256, 1, 1)]
void main(uint index : SV_GroupIndex)
{
  if (index == 0)
    InterlockedAdd(b_Indirect[7], 1);
}
)";
}

TEST_F(GpuParticles, TheEmissionDispatchesOneGroupPer256NewParticles)
{
  Graphics::Shader counter(kGroupCounter, Graphics::Shader::FromMemory());
  Graphics::ShaderProgram& program =
    *Graphics::GraphicsEngine::Get().GetShaderManager().GetComputeProgram("TestEmissionGroups");
  program.SetComputeShader(&counter);
  ASSERT_TRUE(program.IsValid());
  const std::pair<int, uint32_t> cases[] = {{300, 2}, {256, 1}, {257, 2}, {1, 1}, {0, 0}};
  for (const auto& c : cases)
  {
    GpuParticleEmitter& emitter = Instance("ParticleSpawner { }", 2000);
    emitter.m_EmitShaderName = "TestEmissionGroups";
    SpawnMany(emitter, c.first, 1.0f);
    emitter.Emit();
    EXPECT_EQ(Words(emitter.m_Resources->IndirectBuffers[0])[7], c.second) << c.first;
    EXPECT_EQ(emitter.m_Resources->NewParticleCount, 0u);
  }
  program.SetComputeShader(nullptr);
}

TEST_F(GpuParticles, AnEditedTemplateGeneratesTheUpdateShaderAgainInTheUpdateThatDeliversTheEdit)
{
  // The templates come from a copy of the sample's while the test runs.
  std::filesystem::copy(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/TemplateShaders",
                        Folder() + "TemplateShaders");
  const std::string previous = Util::File::GetDataDirectory();
  Util::File::SetDataDirectory(Folder());
  GpuParticleEmitter& emitter =
    Instance("ParticleSpawner { } Acceleration { Acceleration { 0 -2 0 } }", 16);
  ASSERT_NE(emitter.m_UpdateShader, nullptr);
  ParticleUpdateShader& shader = *emitter.m_UpdateShader;
  ASSERT_TRUE(shader.m_Program->IsValid()) << shader.m_Source;
  const std::string literal = "float3(0.000000,-2.000000,0.000000);";
  EXPECT_NE(shader.m_Source.find(literal), std::string::npos);

  // The shader is generated again in the update that delivers the edit.
  const Delivery attribute =
    EditAndWait("TemplateShaders/Acceleration.hlsl",
                "<<Update>>\n  {\n    const float3 pull = <<Acceleration>>\n"
                "    velocity += pull * f_dt * 2.0; // twice the pull\n  }\n<<>>\n",
                [&] { return shader.m_Source.find("// twice the pull") != std::string::npos; });
  EXPECT_TRUE(attribute.delivered) << "the watcher never delivered the edit";
  EXPECT_TRUE(attribute.doneWithDelivery) << shader.m_Source;
  EXPECT_NE(shader.m_Source.find("const float3 pull = " + literal), std::string::npos)
    << "the attribute's value is written into the edited template";
  EXPECT_TRUE(shader.m_Program->IsValid());

  // The master template is watched as well.
  std::ifstream master(Folder() + "TemplateShaders/UpdateParticle.hlsl", std::ios::binary);
  std::ostringstream text;
  text << master.rdbuf() << "\n// edited master\n";
  const Delivery edited = EditAndWait("TemplateShaders/UpdateParticle.hlsl", text.str(), [&] {
    return shader.m_Source.find("// edited master") != std::string::npos;
  });
  EXPECT_TRUE(edited.delivered) << "the watcher never delivered the edit";
  EXPECT_TRUE(edited.doneWithDelivery) << shader.m_Source;
  EXPECT_NE(shader.m_Source.find("// twice the pull"), std::string::npos);
  EXPECT_TRUE(shader.m_Program->IsValid());

  // The instance's emitter runs the new program.
  SpawnMany(emitter, 10, 1.0f);
  emitter.m_EnableStatTracking = true;
  emitter.Update(0.1f);
  emitter.Update(0.1f);
  EXPECT_EQ(emitter.m_StatCurrentParticles, 10u);
  m_Instance.reset();
  m_Archetype.reset();
  Util::File::SetDataDirectory(previous);
}

TEST_F(GpuParticles, ASystemWhoseSpawningEndsGoesOnceItsParticlesHaveDied)
{
  const std::string spawner = "ParticleSpawner { EmitRate 10 Duration { 2 0 } Lifetime { 0.5 0.5 }";
  Write("Timed.txt", "Timed { MaxParticles 100 " + spawner + " } }\n");
  Write("Looping.txt", "Looping { MaxParticles 100 " + spawner + " DelayOnlyFirstLoop false } }\n");
  Graphics::GraphicsEngine::Get().GetParticleManager().LoadParticleSystems(Folder());
  Engine::Space space(0);
  space.AddSystem(std::make_unique<Graphics::GraphicsSpace>(),
                  &Meta::TypeOf<Graphics::GraphicsSpace>());
  Graphics::GraphicsSpace& graphics = *space.GetSystem<Graphics::GraphicsSpace>();
  const uint32_t timed = graphics.CreateParticleSystem("Timed");
  const uint32_t looping = graphics.CreateParticleSystem("Looping");
  ParticleEmitter* timedEmitter = graphics.GetParticleSystem(timed)->GetEmitters().at(0);
  ParticleEmitter* loopingEmitter = graphics.GetParticleSystem(looping)->GetEmitters().at(0);
  timedEmitter->m_EnableStatTracking = true;
  loopingEmitter->m_EnableStatTracking = true;

  // Steps of 0.25 s: the first enters spawning, which ends just over 2 s
  // later, on the tenth.
  int step = 0;
  while (!timedEmitter->m_SpawningDone && step < 20)
  {
    graphics.Update(0.25f);
    ++step;
  }
  EXPECT_EQ(step, 10);
  graphics.Update(0.25f);
  EXPECT_GT(timedEmitter->m_StatCurrentParticles, 0u) << "the last particles still live";
  // They live half a second: the system goes once that is over.
  graphics.Update(0.25f);
  EXPECT_EQ(graphics.GetParticleSystem(timed), timedEmitter->GetSystem());
  graphics.Update(0.25f);
  EXPECT_EQ(graphics.GetParticleSystem(timed), nullptr);

  // Without the first-loop flag the spawner starts over, for ever.
  for (int i = 0; i < 40; ++i)
    graphics.Update(0.25f);
  ASSERT_EQ(graphics.GetParticleSystem(looping), loopingEmitter->GetSystem());
  EXPECT_FALSE(loopingEmitter->m_SpawningDone);
  EXPECT_GT(loopingEmitter->m_StatCurrentParticles, 0u);
}

namespace
{
// Where a world point lands on a target of `size` pixels for the camera of
// the frame's globals (the row counted from the top), and its depth.
struct Projected
{
  uint32_t column;
  uint32_t row;
  float depth;
};
Projected Project(const Math::Matrix4x4& viewPerspective, const Math::Point3D& point, uint32_t size)
{
  float clip[4];
  for (int j = 0; j < 4; ++j)
    clip[j] = point.x * viewPerspective.m[0][j] + point.y * viewPerspective.m[1][j] +
              point.z * viewPerspective.m[2][j] + viewPerspective.m[3][j];
  const float x = clip[0] / clip[3] * 0.5f + 0.5f;
  const float y = 0.5f - clip[1] / clip[3] * 0.5f;
  return {static_cast<uint32_t>(x * size), static_cast<uint32_t>(y * size), clip[2] / clip[3]};
}
}

TEST_F(GpuParticles, DepthCollisionBouncesOffTheDrawnSceneWhereTheCameraSawIt)
{
  // The frame's camera looks straight down from y = 6 onto a floor at
  // y = 1 that was drawn only in the quarter of the picture where the first
  // of four falling particles is seen.
  Graphics::GraphicsEngine& engine = Graphics::GraphicsEngine::Get();
  Graphics::GlobalShaderVariables& globals = engine.GetGlobalShaderVariables();
  const Math::Point3D eye(0.0f, 6.0f, 0.0f);
  globals.SetCamera(Math::MatrixLookAt(eye, Math::Point3D(), Math::Vector3D(0.0f, 0.0f, 1.0f)), eye,
                    Math::Vector3D(0.0f, -1.0f, 0.0f));
  globals.SetPerspective(Math::MatrixPerspectiveFov(1.0f, 1.0f, 0.1f, 100.0f));
  globals.Update(0.0f);
  const Math::Point3D starts[] = {
    {-1.0f, 2.0f, 1.0f}, {1.0f, 2.0f, 1.0f}, {-1.0f, 2.0f, -1.0f}, {1.0f, 2.0f, -1.0f}};
  constexpr uint32_t kSize = 16;
  const Projected first =
    Project(globals.GetViewPerspective(), Math::Point3D(starts[0].x, 1.0f, starts[0].z), kSize);
  std::vector<float> depth(kSize * kSize, 1.0f);
  for (uint32_t row = 0; row < kSize; ++row)
    for (uint32_t column = 0; column < kSize; ++column)
      if ((row < kSize / 2) == (first.row < kSize / 2) &&
          (column < kSize / 2) == (first.column < kSize / 2))
        depth[row * kSize + column] = first.depth;
  const std::vector<uint32_t> upward(kSize * kSize, 0xFF80FF80u); // normal (0, 1, 0)

  Gpu::Device& device = *engine.GetDevice();
  const auto makeView = [&](Gpu::Format format, const void* texels) {
    Gpu::Texture2DDesc desc;
    desc.Width = desc.Height = kSize;
    desc.Format = format;
    desc.BindFlags = Gpu::BindFlag::ShaderResource;
    Gpu::SubresourceData data;
    data.pSysMem = texels;
    data.SysMemPitch = kSize * 4;
    return device.CreateShaderResourceView(device.CreateTexture2D(desc, &data), nullptr);
  };
  const Gpu::ShaderResourceViewPtr previousDepth = globals.FindResource("rt_Depth")->View;
  const Gpu::ShaderResourceViewPtr previousNormal = globals.FindResource("rt_Normal")->View;
  globals.SetResource("rt_Depth", makeView(Gpu::Format::R32_Float, depth.data()));
  globals.SetResource("rt_Normal", makeView(Gpu::Format::R8G8B8A8_UNorm, upward.data()));

  for (const bool on : {true, false})
  {
    GpuParticleEmitter& emitter = Instance(
      std::string("ParticleSpawner { } DepthCollision { IsOn ") + (on ? "true" : "false") + " }",
      16);
    ASSERT_TRUE(emitter.m_UpdateShader->m_Program->IsValid()) << emitter.m_UpdateShader->m_Source;
    for (const Math::Point3D& start : starts)
      emitter.SpawnParticle(start, Math::Vector3D(0.0f, -4.0f, 0.0f), Math::Point2D(0.1f, 0.1f),
                            Math::Color(1.0f, 1.0f, 1.0f, 1.0f), 5.0f);
    for (int i = 0; i < 30; ++i)
      emitter.Update(1.0f / 30.0f);
    std::vector<ParticleRecord> particles =
      Records(emitter.m_Resources->StateBuffers[emitter.m_BufferIndex], 4);
    // The update keeps the particles in any order: find each by its start.
    std::sort(particles.begin(), particles.end(), [](const auto& a, const auto& b) {
      return std::make_pair(-a.Position[2], a.Position[0]) <
             std::make_pair(-b.Position[2], b.Position[0]);
    });
    for (size_t i = 0; i < 4; ++i)
    {
      const ParticleRecord& p = particles[i];
      // (The 8-bit normal leans a little: the bounce has some sideways speed.)
      EXPECT_NEAR(p.Position[0], starts[i].x, 0.05f);
      if (on && i == 0)
      {
        // Down to the floor in a quarter of a second, then up at half the speed.
        EXPECT_NEAR(p.Velocity[1], 2.0f, 0.01f) << "bounced";
        EXPECT_NEAR(p.Position[1], 2.5f, 0.15f);
      }
      else
      {
        EXPECT_FLOAT_EQ(p.Velocity[1], -4.0f) << "no floor where particle " << i << " was seen";
        EXPECT_NEAR(p.Position[1], -2.0f, 1e-3f);
      }
    }
  }
  m_Instance.reset();
  m_Archetype.reset();
  globals.SetResource("rt_Depth", previousDepth);
  globals.SetResource("rt_Normal", previousNormal);
}

TEST_F(GpuParticles, AnEmitterDrawsItsParticlesAsLightAndAsksForNoGlow)
{
  // A particle of size 2 at the origin, seen from 5 units away, drawn into
  // a light target and a material target that start black.
  Graphics::GraphicsEngine& engine = Graphics::GraphicsEngine::Get();
  Graphics::GlobalShaderVariables& globals = engine.GetGlobalShaderVariables();
  const Math::Point3D eye(0.0f, 0.0f, 5.0f);
  globals.SetCamera(Math::MatrixLookAt(eye, Math::Point3D(), Math::Vector3D(0.0f, 1.0f, 0.0f)), eye,
                    Math::Vector3D(0.0f, 0.0f, -1.0f));
  globals.SetPerspective(Math::MatrixPerspectiveFov(1.0f, 1.0f, 0.1f, 100.0f));
  globals.Update(0.0f);

  constexpr uint32_t kSize = 32;
  Gpu::Device& device = *engine.GetDevice();
  Gpu::DeviceContext& context = *engine.GetDeviceContext();
  Gpu::Texture2DDesc desc;
  desc.Width = desc.Height = kSize;
  desc.Format = Gpu::Format::R8G8B8A8_UNorm;
  desc.BindFlags = Gpu::BindFlag::RenderTarget | Gpu::BindFlag::ShaderResource;
  const Gpu::Texture2DPtr targets[2] = {device.CreateTexture2D(desc, nullptr),
                                        device.CreateTexture2D(desc, nullptr)};
  Gpu::RenderTargetViewPtr views[2];
  const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 2; ++i)
  {
    views[i] = device.CreateRenderTargetView(targets[i], nullptr);
    context.ClearRenderTargetView(views[i], black);
  }
  context.OMSetRenderTargets(2, views, nullptr);
  Gpu::Viewport viewport;
  viewport.Width = viewport.Height = static_cast<float>(kSize);
  context.RSSetViewports(1, &viewport);
  Gpu::RasterizerDesc noCull;
  noCull.CullMode = Gpu::CullMode::None;
  context.RSSetState(device.CreateRasterizerState(noCull));
  context.IASetPrimitiveTopology(Gpu::PrimitiveTopology::PointList);

  GpuParticleEmitter& emitter = Instance("ParticleSpawner { }", 16);
  emitter.SpawnParticle(Math::Point3D(), Math::Vector3D(), Math::Point2D(2.0f, 2.0f),
                        Math::Color(1.0f, 0.6f, 0.2f, 1.0f), 5.0f);
  emitter.Update(0.01f);
  emitter.Render();
  context.OMSetRenderTargets(0, nullptr, nullptr);
  context.RSSetState(nullptr);

  // The texels of a target, first row first.
  const auto pixels = [&](const Gpu::Texture2DPtr& texture) {
    Gpu::Texture2DDesc staging = desc;
    staging.BindFlags = 0;
    staging.Usage = Gpu::Usage::Staging;
    staging.CPUAccessFlags = Gpu::CpuAccess::Read;
    Gpu::Texture2DPtr copy = device.CreateTexture2D(staging, nullptr);
    context.CopySubresourceRegion(copy, 0, 0, 0, 0, texture, 0, nullptr);
    std::vector<uint8_t> bytes(kSize * kSize * 4);
    Gpu::MappedSubresource mapped;
    if (context.Map(copy, 0, Gpu::MapType::Read, 0, &mapped))
    {
      for (uint32_t y = 0; y < kSize; ++y)
        std::memcpy(&bytes[y * kSize * 4],
                    static_cast<const uint8_t*>(mapped.pData) + y * mapped.RowPitch, kSize * 4);
      context.Unmap(copy, 0);
    }
    return bytes;
  };
  const std::vector<uint8_t> light = pixels(targets[0]);
  const std::vector<uint8_t> material = pixels(targets[1]);
  const size_t centre = (kSize / 2 * kSize + kSize / 2) * 4;
  EXPECT_GT(static_cast<int>(light[centre]), 150) << "the particle's light, in its colour";
  EXPECT_GT(light[centre], light[centre + 2] + 80);
  EXPECT_EQ(light[0] + light[1] + light[2], 0) << "nothing in the corner";
  EXPECT_EQ(static_cast<int>(material[centre]), 0) << "no glow asked for under the particle";
}
