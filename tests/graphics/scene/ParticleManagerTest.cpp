// Particle-system loading: archetypes by file stem, numbered instances, and
// reloads that hand the new emitters to the live copies of their archetype.
#include "graphics/ParticleManager.h"
#include "graphics/ParticleSystem.h"
#include "particles/GpuParticleEmitter.h"
#include "support/EngineHelpers.h"
#include "support/TestFiles.h"
#include "support/UnreadablePath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using Graphics::ParticleManager;

namespace
{
class ParticleFolder : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The manager's bookkeeping needs no GPU: plain emitters skip their bodies.
    ParticleSystem::SetEmitterFactory([] { return std::make_unique<ParticleEmitter>(); });
  }
  void TearDown() override { GpuParticleEmitter::InstallFactory(); }

  std::string Folder() const { return m_Folder.Slash(); }
  void Write(const std::string& name, const std::string& text) const { m_Folder.Write(name, text); }
  // One emitter as a file holds it.
  static std::string Emitter(const std::string& name)
  {
    return name + "\n{\n  MaxParticles 10\n  ParticleSpawner\n  {\n    EmitRate 2\n  }\n  "
                  "InitialColor\n  {\n  }\n}\n";
  }
  static std::string Names(const ParticleSystem& system)
  {
    std::string all;
    for (const auto& emitter : system.Emitters())
      all += emitter->GetName() + ";";
    return all;
  }

  const TestSupport::TemporaryFolder m_Folder{"eh-particles"};
};
}

TEST_F(ParticleFolder, ArchetypesAreKeptByStemAndNumberedInLoadOrder)
{
  Write("Fire.txt", Emitter("Flame") + Emitter("Sparks"));
  Write("smoke.txt", Emitter("Puff"));
  Write("Glow", Emitter("Halo"));
  ParticleManager particles;
  particles.LoadParticleSystems(Folder());

  struct Case
  {
    const char* name;
    uint32_t number;
    const char* names;
  };
  // Name order: "Fire.txt", "Glow", "smoke.txt".
  const Case cases[] = {
    {"Fire", 1, "Flame;Sparks;"},
    {"Glow", 2, "Halo;"},
    {"smoke", 3, "Puff;"},
  };
  for (const Case& c : cases)
  {
    ParticleSystem* archetype = particles.FindArchetype(c.name);
    ASSERT_NE(archetype, nullptr) << c.name;
    EXPECT_TRUE(archetype->IsArchetype());
    EXPECT_EQ(archetype->GetArchetypeNumber(), c.number);
    EXPECT_EQ(Names(*archetype), c.names);
  }
  // Names are case-sensitive; unknown names give nothing.
  EXPECT_EQ(particles.CreateInstance("fire"), nullptr);
  EXPECT_EQ(particles.CreateInstance("Ash"), nullptr);
}

TEST_F(ParticleFolder, InstancesAreNumberedAndReloadsReachOnlyTheirArchetypesCopies)
{
  Write("Fire.txt", Emitter("Flame"));
  Write("smoke.txt", Emitter("Puff"));
  ParticleManager particles;
  particles.LoadParticleSystems(Folder());

  std::unique_ptr<ParticleSystem> fire1 = particles.CreateInstance("Fire");
  std::unique_ptr<ParticleSystem> fire2 = particles.CreateInstance("Fire");
  std::unique_ptr<ParticleSystem> smoke = particles.CreateInstance("smoke");
  ASSERT_TRUE(fire1 && fire2 && smoke);
  EXPECT_EQ(fire1->GetInstanceNumber(), 1u);
  EXPECT_EQ(fire2->GetInstanceNumber(), 2u);
  EXPECT_EQ(smoke->GetInstanceNumber(), 3u);
  EXPECT_FALSE(fire1->IsArchetype());
  EXPECT_EQ(fire1->GetArchetypeNumber(), 1u);
  fire1->m_Transform.m_Position = Math::Point3D(1.0f, 2.0f, 3.0f);

  Write("Fire.txt", Emitter("Flame2") + Emitter("Embers"));
  particles.ReloadParticleSystem(Folder() + "Fire.txt");
  EXPECT_EQ(Names(*particles.FindArchetype("Fire")), "Flame2;Embers;");
  EXPECT_EQ(particles.FindArchetype("Fire")->GetArchetypeNumber(), 1u);
  EXPECT_EQ(Names(*fire1), "Flame2;Embers;");
  EXPECT_EQ(Names(*fire2), "Flame2;Embers;");
  EXPECT_EQ(Names(*smoke), "Puff;");
  // Copies keep their place and number; the reloaded archetype took number 4.
  EXPECT_FLOAT_EQ(fire1->m_Transform.m_Position.y, 2.0f);
  EXPECT_EQ(fire1->GetInstanceNumber(), 1u);
  EXPECT_EQ(particles.CreateInstance("smoke")->GetInstanceNumber(), 5u);

  // A destroyed copy leaves the list; a later reload does not reach it.
  ParticleSystem* gone = fire2.get();
  fire2.reset();
  for (ParticleSystem* live : particles.GetInstances())
    EXPECT_NE(live, gone);
  particles.ReloadParticleSystem(Folder() + "Fire.txt");
  EXPECT_EQ(Names(*fire1), "Flame2;Embers;");
}

// Reproducer: a reload of a half-written file (an editor still writing it)
// replaced the archetype and the emitters of its live copies by what came
// before the cut.  The cut is reported and both stay as they were; the
// complete write then reloads as usual.
TEST_F(ParticleFolder, AHalfWrittenFileKeepsTheArchetypeAndItsCopiesAsTheyWere)
{
  Write("Fire.txt", Emitter("Flame"));
  ParticleManager particles;
  particles.LoadParticleSystems(Folder());
  std::unique_ptr<ParticleSystem> fire = particles.CreateInstance("Fire");
  ParticleSystem* archetype = particles.FindArchetype("Fire");
  const uint32_t counter = particles.GetInstanceCounter();

  const std::string whole = Emitter("Flame2") + Emitter("Embers");
  Write("Fire.txt", whole.substr(0, whole.size() - 20));
  const std::string log =
    TestSupport::CaptureLog([&] { particles.ReloadParticleSystem(Folder() + "Fire.txt"); });
  EXPECT_NE(log.find("[ERROR] The particle-system file ends inside the block that opens at line "
                     "13: it was cut short.\nFile: " +
                     Folder() + "Fire.txt\nLine: 13\n"),
            std::string::npos)
    << log;
  EXPECT_NE(log.find("[WARNING] The particle system Fire keeps the version read before"),
            std::string::npos)
    << log;
  EXPECT_EQ(particles.FindArchetype("Fire"), archetype);
  EXPECT_EQ(Names(*archetype), "Flame;");
  EXPECT_EQ(Names(*fire), "Flame;");
  EXPECT_EQ(particles.GetInstanceCounter(), counter);

  Write("Fire.txt", whole);
  particles.ReloadParticleSystem(Folder() + "Fire.txt");
  EXPECT_EQ(Names(*particles.FindArchetype("Fire")), "Flame2;Embers;");
  EXPECT_EQ(Names(*fire), "Flame2;Embers;");
}

// Reproducer: a particle-system file that cannot be read was left out
// without a word.  It is named with the system's reason; its archetype has
// no emitters until a readable write, and a reload that cannot read the file
// keeps the version read before.
TEST_F(ParticleFolder, AFileThatCannotBeReadIsNamedWithTheReasonAndAReloadKeepsTheVersionBefore)
{
  // A path through a file fails for every account.
  Write("Plain.txt", Emitter("Flame"));
  ParticleSystem through;
  through.SetArchetype(true);
  through.SetPath(Folder() + "Plain.txt/Inner.txt");
  bool read = true;
  std::string log = TestSupport::CaptureLog([&] { read = through.Load(); });
  EXPECT_FALSE(read);
  EXPECT_TRUE(through.Emitters().empty());
  EXPECT_NE(log.find("[ERROR] Cannot read the particle-system file \"" + Folder() +
                     "Plain.txt/Inner.txt\": Not a directory; the particle system has no emitters "
                     "until the file can be read."),
            std::string::npos)
    << log;

  Write("Fire.txt", Emitter("Flame"));
  Write("Smoke.txt", Emitter("Puff"));
  ParticleManager particles;
  {
    TestSupport::UnreadablePath locked(Folder() + "Smoke.txt");
    if (!locked.IsUnreadable())
      GTEST_SKIP() << "this account reads files of mode 000";
    const TestSupport::ReportSitesKeptOpen everyReport;
    log = TestSupport::CaptureLog([&] { particles.LoadParticleSystems(Folder()); });
    EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR] Cannot read the particle-system file \"" +
                                              Folder() + "Smoke.txt\": Permission denied"),
              1u)
      << log;
    ASSERT_NE(particles.FindArchetype("Smoke"), nullptr);
    EXPECT_TRUE(particles.FindArchetype("Smoke")->Emitters().empty());
    EXPECT_EQ(Names(*particles.FindArchetype("Fire")), "Flame;");
  }

  // Readable again: the watch loads it.
  particles.ReloadParticleSystem(Folder() + "Smoke.txt");
  EXPECT_EQ(Names(*particles.FindArchetype("Smoke")), "Puff;");
  ParticleSystem* fire = particles.FindArchetype("Fire");
  TestSupport::UnreadablePath locked(Folder() + "Fire.txt");
  log = TestSupport::CaptureLog([&] { particles.ReloadParticleSystem(Folder() + "Fire.txt"); });
  EXPECT_NE(log.find("Cannot read the particle-system file \"" + Folder() +
                     "Fire.txt\": Permission denied"),
            std::string::npos)
    << log;
  EXPECT_NE(log.find("[WARNING] The particle system Fire keeps the version read before"),
            std::string::npos)
    << log;
  EXPECT_EQ(particles.FindArchetype("Fire"), fire);
  EXPECT_EQ(Names(*fire), "Flame;");
}

TEST_F(ParticleFolder, ReloadsFindTheFileTheyWatchWhateverItsStem)
{
  // A file without an extension, and two files of one stem.
  Write("Glow", Emitter("Halo"));
  Write("Fire.cfg", Emitter("Cfg"));
  Write("Fire.txt", Emitter("Txt"));
  ParticleManager particles;
  particles.LoadParticleSystems(Folder());
  // The file loaded later owns the name.
  EXPECT_EQ(Names(*particles.FindArchetype("Fire")), "Txt;");

  Write("Glow", Emitter("Bright"));
  particles.ReloadParticleSystem(Folder() + "Glow");
  EXPECT_EQ(Names(*particles.FindArchetype("Glow")), "Bright;");

  // Editing the earlier file rebuilds that file's archetype, not the named one.
  Write("Fire.cfg", Emitter("Cfg2"));
  particles.ReloadParticleSystem(Folder() + "Fire.cfg");
  EXPECT_EQ(Names(*particles.FindArchetype("Fire")), "Txt;");

  // A path that was never loaded is ignored.
  particles.ReloadParticleSystem(Folder() + "Unknown.txt");
  EXPECT_EQ(particles.FindArchetype("Unknown"), nullptr);
}

TEST(ParticleStem, StemsOfNamesAndPaths)
{
  const std::pair<const char*, const char*> cases[] = {
    {"Fire.txt", "Fire"},
    {"Glow", "Glow"},
    {"../Data/ParticleSystems/Glow", "Glow"},
    {"..\\Data\\ParticleSystems\\Fire.part.txt", "Fire.part"},
    {"dir/.hidden", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParticleManager::Stem(c.first), c.second) << c.first;
}
