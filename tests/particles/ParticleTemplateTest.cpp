// Attribute templates and the generated update shader text: markers become
// HLSL literals, templates are cut into tagged blocks, and the master
// template's tags take the attributes' blocks in list order.
#include "ParticleTestSupport.h"

#include "core/Files.h"
#include "engine/FileWatcher.h"
#include "particles/GpuParticleEmitter.h"
#include "particles/ParticleAttributes.h"
#include "particles/ParticleRecord.h"
#include "particles/ParticleUpdateShader.h"
#include "support/EngineHelpers.h"

#include <chrono>

namespace
{
// Templates come from a scratch data folder while a test runs.
class TemplateFolder : public ParticleTest::ScratchFolder
{
protected:
  void SetUp() override
  {
    ScratchFolder::SetUp();
    m_Previous = Util::File::GetDataDirectory();
    Util::File::SetDataDirectory(Folder());
  }
  void TearDown() override
  {
    Util::File::SetDataDirectory(m_Previous);
    ScratchFolder::TearDown();
  }
  std::string m_Previous;
};
}

TEST(ParticleLiterals, PropertyValuesBecomeHlslLiterals)
{
  EXPECT_EQ(ParticleAttribute::Literal(Math::Vector3D(0.0f, -9.8f, 0.0f)),
            "float3(0.000000,-9.800000,0.000000);");
  EXPECT_EQ(ParticleAttribute::Literal(Math::Color(1.0f, 0.5f, 0.0f, 1.0f)),
            "float4(1.000000,0.500000,0.000000,1.000000);");
  EXPECT_EQ(ParticleAttribute::Literal(Math::Vector2D(0.25f, -2.0f)),
            "float2(0.250000,-2.000000);");
  EXPECT_EQ(ParticleAttribute::Literal(0.5f), "0.500000");
  EXPECT_EQ(ParticleAttribute::Literal(true), "1");
  EXPECT_EQ(ParticleAttribute::Literal(false), "0");
}

TEST_F(TemplateFolder, TemplatesAreFilledInAndCutIntoTaggedBlocks)
{
  Write("TemplateShaders/Acceleration.hlsl", "ignored text <<Update>>old<<>>\n"
                                             "<<Update>>v += <<Acceleration>> <<Other>><<>>\n"
                                             "<<Spawn>>s<<>> <<Acceleration>>lost<<>> end");
  ParticleAttribute_Acceleration gravity;
  gravity.Acceleration = Math::Vector3D(0.0f, -9.8f, 0.0f);
  gravity.Attach(nullptr);
  EXPECT_TRUE(gravity.m_Loaded);
  EXPECT_EQ(gravity.m_Name, "Acceleration");
  EXPECT_TRUE(gravity.CutTemplate());
  // The later block of a tag wins; a marker of another name stays.
  EXPECT_EQ(gravity.GetCode("Update"), "v += float3(0.000000,-9.800000,0.000000); <<Other>>");
  EXPECT_EQ(gravity.GetCode("Spawn"), "s");
  // A tag named like a property was replaced before the cut: its block is
  // gone, and its end marker outside a block opens nothing.
  EXPECT_EQ(gravity.m_Code.size(), 2u);
  EXPECT_EQ(gravity.m_Code.count("Acceleration"), 0u);
  EXPECT_EQ(gravity.GetCode("Missing"), "");

  // A clone keeps the blocks but no source.
  std::unique_ptr<ParticleAttribute> copy(gravity.Clone());
  EXPECT_EQ(copy->GetCode("Spawn"), "s");
  EXPECT_TRUE(copy->m_Source.empty());
  EXPECT_FLOAT_EQ(static_cast<ParticleAttribute_Acceleration&>(*copy).Acceleration.y, -9.8f);

  // A template that does not open gives no blocks.
  ParticleAttribute_Vortex vortex;
  vortex.Attach(nullptr);
  vortex.CutTemplate();
  EXPECT_FALSE(vortex.m_Loaded);
  EXPECT_TRUE(vortex.m_Code.empty());
}

// Reproducer: a template shader cut short (a save still being written)
// gave the blocks before the cut, or none, without a word.  It is an error
// naming the file and the line of the marker or block left open, the
// attribute adds no code from it, and a reload through the file watcher
// keeps the blocks read before until the whole file comes.
TEST_F(TemplateFolder, AHalfWrittenTemplateIsReportedAndAReloadKeepsTheBlocksReadBefore)
{
  const std::string whole =
    "// A swirl\n<<Update>>\n  {\n    const float strength = <<Strength>>;\n"
    "  }\n<<>>\n<<Spawn>>s<<>>\n";
  const std::string path = Folder() + "TemplateShaders/Vortex.hlsl";
  const struct
  {
    const char* name;
    std::string text;
    int line;
  } cases[] = {
    {"in a block", whole.substr(0, whole.find("  }")), 2},
    {"in its end marker", whole.substr(0, whole.find("<<>>") + 2), 2},
    {"in a marker", whole.substr(0, whole.find("<<Strength>>") + 5), 2},
    {"in a later tag", whole.substr(0, whole.find("<<Spawn>>") + 4), 7},
  };
  const TestSupport::ReportSitesKeptOpen everyReport;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    Write("TemplateShaders/Vortex.hlsl", c.text);
    ParticleAttribute_Vortex vortex;
    bool cut = false;
    const std::string log = TestSupport::CaptureLog([&] {
      vortex.Attach(nullptr);
      cut = !vortex.CutTemplate();
    });
    EXPECT_TRUE(cut);
    EXPECT_TRUE(vortex.m_Code.empty());
    const std::string line = std::to_string(c.line);
    EXPECT_NE(log.find("[ERROR] The template shader ends inside the marker or block that opens "
                       "at line " +
                       line +
                       ": it was cut short.  The attribute Vortex of no emitter adds no "
                       "code from it until it is whole.\nFile: " +
                       path + "\nLine: " + line + "\n"),
              std::string::npos)
      << log;
  }

  Write("TemplateShaders/Vortex.hlsl", whole);
  ParticleAttribute_Vortex vortex;
  vortex.Strength = 2.0f;
  vortex.Attach(nullptr);
  ASSERT_TRUE(vortex.CutTemplate());
  const std::string update = vortex.GetCode("Update");
  EXPECT_NE(update.find("strength = 2.000000;"), std::string::npos) << update;
  FileWatcher::Get().Update(0.0f); // the new entry joins the watch list

  Write("TemplateShaders/Vortex.hlsl", cases[0].text);
  const std::string log =
    TestSupport::CaptureLog([] { EXPECT_TRUE(TestSupport::UpdateWatcherUntilCaughtUp()); });
  EXPECT_NE(log.find("it was cut short"), std::string::npos) << log;
  EXPECT_NE(log.find("[WARNING] The attribute Vortex of no emitter keeps the template read "
                     "before: " +
                     path),
            std::string::npos)
    << log;
  EXPECT_EQ(vortex.GetCode("Update"), update);
  EXPECT_EQ(vortex.GetCode("Spawn"), "s");

  Write("TemplateShaders/Vortex.hlsl", "<<Update>>mended<<>>\n");
  EXPECT_TRUE(
    TestSupport::UpdateWatcherUntil([&] { return vortex.GetCode("Update") == "mended"; }));
  EXPECT_EQ(vortex.GetCode("Spawn"), "");
}

TEST_F(TemplateFolder, TheMasterTemplateTakesTheBlocksOfEachTagInAttributeOrder)
{
  Write("TemplateShaders/InitialColor.hlsl", "<<Spawn>>[colour <<Color>>]<<>>");
  Write("TemplateShaders/InitialSize.hlsl", "<<Spawn>>[size <<Size>>]<<>><<Age>>[grow]<<>>");
  const std::string master = "begin <<Spawn>> middle <<Age>> <<Nobody>>end <<open";
  struct Case
  {
    const char* file;
    std::string expected;
  };
  const std::string colour = "[colour float4(1.000000,0.000000,0.000000,1.000000);]";
  const std::string size = "[size float2(2.000000,2.000000);]";
  const Case cases[] = {
    {"InitialColor { Color { 255 0 0 255 } } InitialSize { Size { 2 2 } } }",
     "begin " + colour + size + " middle [grow] end <<open"},
    {"InitialSize { Size { 2 2 } } InitialColor { Color { 255 0 0 255 } } }",
     "begin " + size + colour + " middle [grow] end <<open"},
    {"}", "begin  middle  end <<open"},
  };
  for (const Case& c : cases)
  {
    std::unique_ptr<ParticleSystem> system =
      Read(std::string("Fire { MaxParticles 4 ParticleSpawner { } ") + c.file);
    ASSERT_EQ(system->Emitters().size(), 1u);
    auto& emitter = static_cast<GpuParticleEmitter&>(*system->Emitters()[0]);
    ParticleUpdateShader shader(&emitter);
    EXPECT_EQ(shader.ExpandTags(master), c.expected) << c.file;
  }
}

TEST_F(TemplateFolder, TagsOnTheirOwnLinesKeepTheLinesOfTheTemplateFilesForTheCompiler)
{
  Write("TemplateShaders/InitialColor.hlsl", "// colour\n<<Update>>\n  c = <<Color>>\n<<>>\n");
  Write("TemplateShaders/InitialSize.hlsl", "<<Update>>  s = 1;<<>>");
  std::unique_ptr<ParticleSystem> system =
    Read("Fire { MaxParticles 4 ParticleSpawner { } InitialColor { Color { 255 0 0 255 } } "
         "InitialSize { } }");
  auto& emitter = static_cast<GpuParticleEmitter&>(*system->Emitters()[0]);
  ParticleUpdateShader shader(&emitter);
  EXPECT_EQ(shader.ExpandTags("a\n  <<Update>>\nb\n<<Nobody>>\nc\n"),
            "a\n  \n#line 2 \"TemplateShaders/InitialColor.hlsl\"\n"
            "\n  c = float4(1.000000,0.000000,0.000000,1.000000);\n"
            "#line 1 \"TemplateShaders/InitialSize.hlsl\"\n  s = 1;\n"
            "#line 2 \"TemplateShaders/UpdateParticle.hlsl\"\n\nb\n\nc\n");
}

TEST(ParticleRandomColor, WeightsPickTheColourAndStayWithinTheColours)
{
  const Math::Color red(1.0f, 0.0f, 0.0f, 1.0f);
  const Math::Color blue(0.0f, 0.0f, 1.0f, 1.0f);
  ParticleAttribute_RandomColor random;
  random.m_Colors = {red, blue};
  random.m_ColorWeights = {1.0f, 3.0f};
  const std::pair<float, size_t> draws[] = {{0.0f, 0}, {0.5f, 0}, {1.0f, 0}, {1.01f, 1}, {3.9f, 1}};
  for (const auto& draw : draws)
    EXPECT_EQ(random.PickIndex(draw.first), draw.second) << draw.first;

  // Weights beyond the colours stop at the last colour; weights all 0 pick the first.
  random.m_ColorWeights = {1.0f, 1.0f, 1.0f, 1.0f};
  EXPECT_EQ(random.PickIndex(3.5f), 1u);
  random.m_ColorWeights = {0.0f, 0.0f};
  ParticleRecord particle{};
  random.OnSpawn(particle);
  EXPECT_FLOAT_EQ(particle.Color[0], 1.0f);
  EXPECT_FLOAT_EQ(particle.Color[2], 0.0f);

  // No colours: black with alpha 1.
  ParticleAttribute_RandomColor none;
  particle.Color[3] = 0.0f;
  none.OnSpawn(particle);
  EXPECT_FLOAT_EQ(particle.Color[0], 0.0f);
  EXPECT_FLOAT_EQ(particle.Color[3], 1.0f);
}
