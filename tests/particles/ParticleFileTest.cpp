// Particle-system files: emitters read word by word, their spawners and
// attributes made from registered classes, and the errors of unknown names.
#include "ParticleTestSupport.h"

#include "particles/GpuParticleEmitter.h"
#include "particles/ParticleAttributes.h"
#include "particles/ParticleSpawnerShapes.h"
#include "support/EngineHelpers.h"

namespace
{
using ParticleTest::ScratchFolder;

const GpuParticleEmitter& Gpu(const ParticleSystem& system, size_t index)
{
  return static_cast<const GpuParticleEmitter&>(*system.Emitters().at(index));
}

std::string Names(const ParticleSystem& system)
{
  std::string names;
  for (const auto& emitter : system.Emitters())
    names += emitter->m_Name + ";";
  return names;
}

const char kTwoEmitters[] = R"(Sparks
{
  MaxParticles 500
  ParticleSpawner_Sphere
  {
    Radius 2.5 // a comment inside a block
    EmitRate 40
  }
  InitialColor
  {
    Color { 255 0 0 255 }
  }
  Acceleration
  {
    Acceleration { 0 -9.8 0 }
  }
}
Smoke
{
  Capacity 20
  ParticleSpawner_Cube
  {
    Width 3
  }
}
)";
}

TEST_F(ScratchFolder, TwoEmittersAreReadInFileOrderWithTheirSpawnersAndAttributes)
{
  std::unique_ptr<ParticleSystem> system = Read(kTwoEmitters);
  ASSERT_EQ(system->Emitters().size(), 2u);
  EXPECT_EQ(Names(*system), "Sparks;Smoke;");

  const GpuParticleEmitter& sparks = Gpu(*system, 0);
  EXPECT_TRUE(sparks.m_IsArchetype);
  EXPECT_EQ(sparks.GetSystem(), system.get());
  EXPECT_EQ(sparks.m_MaxParticles, 500u);
  auto* sphere = dynamic_cast<ParticleSpawner_Sphere*>(sparks.m_Spawner.get());
  ASSERT_NE(sphere, nullptr);
  EXPECT_FLOAT_EQ(sphere->m_Radius, 2.5f);
  EXPECT_FLOAT_EQ(sphere->m_EmitRate, 40.0f);
  ASSERT_EQ(sparks.m_Attributes.size(), 2u);
  auto* color = dynamic_cast<ParticleAttribute_InitialColor*>(sparks.m_Attributes[0].get());
  ASSERT_NE(color, nullptr);
  EXPECT_FLOAT_EQ(color->Color.r, 1.0f);
  EXPECT_FLOAT_EQ(color->Color.g, 0.0f);
  EXPECT_EQ(color->m_Emitter, &sparks);
  auto* gravity = dynamic_cast<ParticleAttribute_Acceleration*>(sparks.m_Attributes[1].get());
  ASSERT_NE(gravity, nullptr);
  EXPECT_FLOAT_EQ(gravity->Acceleration.y, -9.8f);

  // The word before the capacity is skipped whatever it says; an emitter
  // without attributes ends at its "}".
  const GpuParticleEmitter& smoke = Gpu(*system, 1);
  EXPECT_EQ(smoke.m_MaxParticles, 20u);
  ASSERT_NE(dynamic_cast<ParticleSpawner_Cube*>(smoke.m_Spawner.get()), nullptr);
  EXPECT_TRUE(smoke.m_Attributes.empty());
}

TEST_F(ScratchFolder, WhereTheReadingOfEmittersStops)
{
  const char* emitter = "Puff\n{\n  MaxParticles 5\n  ParticleSpawner\n  {\n  }\n}\n";
  struct Case
  {
    std::string text;
    const char* names;
  };
  const Case cases[] = {
    {"", ""},
    {"}", ""},
    {"}\n" + std::string(emitter), ""},
    {std::string(emitter) + "}\n" + emitter, "Puff;"},
    // Outside the blocks "//" is a word: the comment names the emitter and
    // the words up to the brace are skipped.
    {"// the puff\n" + std::string(emitter), "//;"},
    {std::string(emitter) + emitter, "Puff;Puff;"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Names(*Read(c.text)), c.names) << c.text;

  // A missing file gives no emitters.
  ParticleSystem missing;
  missing.SetPath(Folder() + "Missing.txt");
  missing.Load();
  EXPECT_TRUE(missing.Emitters().empty());
}

TEST_F(ScratchFolder, AnUnknownSpawnerOrAttributeEndsItsEmitterWithAnErrorNamingFileAndWord)
{
  const std::string text = "Bad\n{\n  MaxParticles 5\n  ParticleSpawner_Blob\n  {\n    Radius 1\n"
                           "  }\n  InitialColor\n  {\n  }\n}\n"
                           "Worse\n{\n  MaxParticles 5\n  ParticleSpawner\n  {\n  }\n"
                           "  Glitter\n  {\n  }\n  InitialColor\n  {\n  }\n}\n"
                           "Transformed\n{\n  MaxParticles 5\n  Transform\n  {\n  }\n}\n"
                           "Good\n{\n  MaxParticles 5\n  ParticleSpawner\n  {\n  }\n}\n";
  std::unique_ptr<ParticleSystem> system;
  const std::string log = TestSupport::CaptureLog([&] { system = Read(text); });
  EXPECT_EQ(Names(*system), "Bad;Worse;Transformed;Good;");
  EXPECT_NE(log.find("System.txt"), std::string::npos) << log;
  EXPECT_NE(log.find("\"ParticleSpawner_Blob\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"Glitter\""), std::string::npos) << log;
  // (A report site is silent once answered: the further names are not shown.)
  EXPECT_EQ(Gpu(*system, 0).m_Spawner, nullptr);
  EXPECT_TRUE(Gpu(*system, 1).m_Attributes.empty());
  EXPECT_EQ(Gpu(*system, 2).m_Spawner, nullptr);
  EXPECT_NE(Gpu(*system, 3).m_Spawner, nullptr);

  // The file ends where the spawner's name should stand.
  std::unique_ptr<ParticleSystem> cut = Read("Cut\n{\n  MaxParticles 5\n");
  EXPECT_EQ(Names(*cut), "Cut;");
  EXPECT_EQ(Gpu(*cut, 0).m_Spawner, nullptr);
}

TEST_F(ScratchFolder, AnInstanceClonesTheEmittersAndIsNoArchetype)
{
  std::unique_ptr<ParticleSystem> archetype = Read(kTwoEmitters);
  archetype->SetArchetypeNumber(7);
  std::unique_ptr<ParticleSystem> instance = archetype->CreateInstance();
  EXPECT_FALSE(instance->IsArchetype());
  EXPECT_EQ(instance->GetArchetypeNumber(), 7u);
  ASSERT_EQ(instance->Emitters().size(), 2u);
  const GpuParticleEmitter& sparks = Gpu(*instance, 0);
  EXPECT_FALSE(sparks.m_IsArchetype);
  EXPECT_FALSE(sparks.m_EnableStatTracking);
  EXPECT_EQ(sparks.GetSystem(), instance.get());
  EXPECT_EQ(sparks.m_MaxParticles, 500u);
  ASSERT_NE(sparks.m_Spawner, nullptr);
  EXPECT_NE(sparks.m_Spawner.get(), Gpu(*archetype, 0).m_Spawner.get());
  EXPECT_EQ(sparks.m_Spawner->m_Emitter, &sparks);
  EXPECT_FLOAT_EQ(static_cast<ParticleSpawner_Sphere&>(*sparks.m_Spawner).m_Radius, 2.5f);
  ASSERT_EQ(sparks.m_Attributes.size(), 2u);
  EXPECT_EQ(sparks.m_Attributes[1]->m_Emitter, &sparks);
  EXPECT_FLOAT_EQ(
    static_cast<ParticleAttribute_Acceleration&>(*sparks.m_Attributes[1]).Acceleration.y, -9.8f);
}
