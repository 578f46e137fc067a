// Particle-system files: emitters read word by word, their spawners and
// attributes made from registered classes, and the errors of unknown names.
#include "ParticleTestSupport.h"

#include "particles/GpuParticleEmitter.h"
#include "particles/ParticleAttributes.h"
#include "particles/ParticleResources.h"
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

// Reproducer: MaxParticles had no bound (10 M took 25 s and 2.5 GB to
// start; 1,000,000,000 or -1 failed inside CreateParticleSystem), and a
// missing or non-numeric value made the reader take the following words
// for the spawner ("names the spawner \"\""), naming nothing useful.  Each
// case is reported with the file, line and emitter; the capacity is held to
// the limit (or keeps its default) and the rest of the emitter is read.
TEST_F(ScratchFolder, CapacitiesBeyondTheLimitMissingOrNoNumberAreReportedAndTheEmitterIsRead)
{
  const std::string limit = std::to_string(ParticleResources::kMaxCapacity);
  const struct
  {
    std::string capacityLine;
    uint32_t capacity;
    int reportLine;
    std::string report; // after "<file>:<line>: the emitter "Puff""; empty: none
  } cases[] = {
    {"MaxParticles 500", 500, 0, ""},
    {"MaxParticles " + limit, ParticleResources::kMaxCapacity, 0, ""},
    {"MaxParticles 10000000", ParticleResources::kMaxCapacity, 3,
     ": MaxParticles 10000000 is more than the " + limit + " an emitter may hold; it holds " +
       limit + " particles"},
    {"MaxParticles 1000000000", ParticleResources::kMaxCapacity, 3,
     ": MaxParticles 1000000000 is more than the " + limit},
    {"MaxParticles 123456789012345678901234567890", ParticleResources::kMaxCapacity, 3,
     ": MaxParticles 123456789012345678901234567890 is more than the " + limit},
    {"MaxParticles -1", 2000, 3,
     ": MaxParticles -1 is below 0; it holds the default 2000 particles"},
    {"MaxParticles lots", 2000, 3,
     ": MaxParticles \"lots\" is no whole number; it holds the default 2000 particles"},
    {"MaxParticles 1e9", 2000, 3, ": MaxParticles \"1e9\" is no whole number"},
    {"MaxParticles", 2000, 3,
     " has no MaxParticles value before its spawner; it holds the default 2000 particles"},
    {"", 2000, 4, " has no MaxParticles value before its spawner"},
    {"MaxParticles 0", 0, 3, ": MaxParticles 0 leaves the emitter no room for particles"},
  };
  for (const auto& c : cases)
  {
    TestSupport::ReportSitesKeptOpen keptOpen;
    std::unique_ptr<ParticleSystem> system;
    const std::string log = TestSupport::CaptureLog([&] {
      system = Read("Puff\n{\n  " + c.capacityLine +
                    "\n  ParticleSpawner_Sphere\n  {\n    Radius 2\n  }\n"
                    "  InitialColor\n  {\n  }\n}\nNext\n{\n  MaxParticles 7\n"
                    "  ParticleSpawner\n  {\n  }\n}\n");
    });
    ASSERT_EQ(Names(*system), "Puff;Next;") << c.capacityLine;
    const GpuParticleEmitter& puff = Gpu(*system, 0);
    EXPECT_EQ(puff.m_MaxParticles, c.capacity) << c.capacityLine;
    auto* sphere = dynamic_cast<ParticleSpawner_Sphere*>(puff.m_Spawner.get());
    ASSERT_NE(sphere, nullptr) << c.capacityLine;
    EXPECT_FLOAT_EQ(sphere->m_Radius, 2.0f) << c.capacityLine;
    EXPECT_EQ(puff.m_Attributes.size(), 1u) << c.capacityLine;
    EXPECT_EQ(Gpu(*system, 1).m_MaxParticles, 7u) << c.capacityLine;
    // The reports of the reader: "<file>:<line>: ...".
    const size_t readerReports = TestSupport::Occurrences(log, Folder() + "System.txt:");
    if (c.report.empty())
      EXPECT_EQ(readerReports, 0u) << log;
    else
    {
      const std::string where = "[ERROR] " + Folder() +
                                "System.txt:" + std::to_string(c.reportLine) +
                                ": the emitter \"Puff\"" + c.report;
      EXPECT_EQ(TestSupport::Occurrences(log, where), 1u) << where << "\n" << log;
      EXPECT_EQ(readerReports, 1u) << log;
    }
  }
}

TEST_F(ScratchFolder, AnEmitterCutShortIsReportedWithItsFileAndLine)
{
  TestSupport::ReportSitesKeptOpen keptOpen;
  std::unique_ptr<ParticleSystem> system;
  const std::string log = TestSupport::CaptureLog([&] {
    system = Read("Cut\n{\n  MaxParticles 5\n");
    system = Read("Empty\n{\n}\nNext\n{\n  MaxParticles 7\n  ParticleSpawner\n  {\n  }\n}\n");
  });
  EXPECT_NE(log.find("[ERROR] " + Folder() +
                     "System.txt:4: the emitter \"Cut\" ends with the file, before its spawner"),
            std::string::npos)
    << log;
  EXPECT_NE(log.find("[ERROR] " + Folder() + "System.txt:3: the emitter \"Empty\" is empty"),
            std::string::npos)
    << log;
  EXPECT_EQ(Names(*system), "Empty;Next;");
  EXPECT_EQ(Gpu(*system, 1).m_MaxParticles, 7u);
}

// Reproducer: most cuts of a particle-system file that fall inside an open
// block loaded without a word (the emitter readers stop quietly at the end
// of the file).  Every such cut is an error naming the file and the line
// where the emitter's block began, and Load says the file was not whole.
TEST_F(ScratchFolder, AFileCutShortInsideABlockIsReportedWithTheLineWhereItsBlockOpened)
{
  const std::string whole = kTwoEmitters;
  const size_t smoke = whole.find("Smoke");
  for (size_t length = 0; length <= whole.size(); ++length)
  {
    const std::string text = whole.substr(0, length);
    // The emitter block the cut falls in, if any: from its "{" to its "}".
    size_t line = 0;
    if (length > whole.find('{') && length <= whole.rfind('}', smoke))
      line = 2;
    else if (length > whole.find('{', smoke) && length <= whole.rfind('}'))
      line = 19;
    // A file of its own per cut: a report repeated word for word is only counted.
    const std::string file = "Cut" + std::to_string(length) + ".txt";
    Write(file, text);
    ParticleSystem system;
    system.SetArchetype(true);
    system.SetPath(Folder() + file);
    TestSupport::ReportSitesKeptOpen keptOpen;
    bool read = false;
    const std::string log = TestSupport::CaptureLog([&] { read = system.Load(); });
    const std::string report = "[ERROR] The particle-system file ends inside the block that opens "
                               "at line " +
                               std::to_string(line) + ": it was cut short.\nFile: " + Folder() +
                               file + "\nLine: " + std::to_string(line) + "\n";
    EXPECT_EQ(read, line == 0) << text;
    EXPECT_EQ(TestSupport::Occurrences(log, report), line == 0 ? 0u : 1u) << text << "\n" << log;
    EXPECT_EQ(TestSupport::Occurrences(log, "cut short"), line == 0 ? 0u : 1u) << text;
  }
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
