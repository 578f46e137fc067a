// The shader manager: which files become stages, how names resolve, and the
// programs it hands out.
#include "ProgramTestSupport.h"

#include "engine/FileWatcher.h"
#include "support/EngineHelpers.h"
#include "support/UnreadablePath.h"

namespace
{
using namespace ProgramTest;
using Graphics::ShaderManager;
using Graphics::ShaderProgram;

const std::string kVertexBody =
  "float4 main(float3 p : POSITION) : SV_Position { return float4(p, 1); }\n";
const std::string kPixelBody = "float4 main() : SV_Target { return float4(1, 0, 0, 1); }\n";
const std::string kComputeBody = "RWTexture2D<float4> rwt_Output;\n"
                                 "[numthreads(1, 1, 1)] void main(uint3 id : SV_DispatchThreadID)"
                                 " { rwt_Output[id.xy] = float4(1, 1, 1, 1); }\n";

class ShaderManagerFiles : public DataFolder
{
};

TEST_F(ShaderManagerFiles, StagesComeFromSubFoldersOnlyAndTheFirstOfANameIsFound)
{
  // Directly in Shaders/: an include file that would not even compile.
  Write("Shaders/Common.hlsl", "this is not a stage\n");
  Write("Shaders/A/Basic.hlsl", VertexSource("cbuffer First { float3 f3_Pad; float f_First; };\n"
                                             "float4 main(float3 p : POSITION) : SV_Position"
                                             " { return float4(p * f_First, 1); }\n"));
  Write("Shaders/B/Deeper/basic.fx", VertexSource(kVertexBody));
  Write("Shaders/B/Later.hlsl", VertexSource(kVertexBody));
  Write("Shaders/B/Plain.hlsl", PixelSource(kPixelBody));
  // A hidden folder is not a stage folder.
  Write("Shaders/.hidden/Ghost.hlsl", VertexSource(kVertexBody));

  std::string printed;
  ShaderManager& manager = Load(&printed);
  EXPECT_EQ(printed, "") << "the include file is never compiled";

  // Folders in enumeration order, each before its sub-folders: A, B, B/Deeper.
  const auto& vertices = manager.GetStageList(0);
  ASSERT_EQ(vertices.size(), 3u);
  EXPECT_EQ(vertices[0]->GetPath(), Path("Shaders/A/Basic.hlsl"));
  EXPECT_EQ(vertices[1]->GetPath(), Path("Shaders/B/Later.hlsl"));
  EXPECT_EQ(vertices[2]->GetPath(), Path("Shaders/B/Deeper/basic.fx"));
  for (const auto& stage : vertices)
    EXPECT_TRUE(stage->IsValid()) << stage->GetPath();

  // Both "basic" stages are kept; the name finds the first; every other
  // stage still resolves to itself; names are case-insensitive.
  struct Case
  {
    const char* Name;
    uint32_t Stage;
    uint32_t Index;
  } cases[] = {
    {"basic", 0, 0},
    {"BASIC", 0, 0},
    {"Later", 0, 1},
    {"plain", 4, 0},
    {"Plain", 0, ShaderManager::kNoShader},
    {"common", 0, ShaderManager::kNoShader},
    {"common", 4, ShaderManager::kNoShader},
    {"ghost", 0, ShaderManager::kNoShader},
    {"basic", 9, ShaderManager::kNoShader},
  };
  for (const Case& c : cases)
    EXPECT_EQ(manager.GetShaderIndex(c.Name, c.Stage), c.Index)
      << c.Name << " in stage " << c.Stage;
}

TEST_F(ShaderManagerFiles, ProgramsAreSharedByResolvedNamesAndUnknownPixelNamesGiveInvalidPrograms)
{
  Write("Shaders/Base/BaseVertex.hlsl", VertexSource(kVertexBody));
  Write("Shaders/Base/BasePixel.hlsl", PixelSource(kPixelBody));
  Write("Shaders/Compute/LightCompute.hlsl", ComputeSource(kComputeBody));
  ShaderManager& manager = Load();

  ShaderProgram* program = manager.GetShaderProgram("BaseVertex", "", "", "", "BasePixel");
  ASSERT_NE(program, nullptr);
  EXPECT_TRUE(program->IsValid());
  EXPECT_EQ(program->GetStages().size(), 2u);
  EXPECT_EQ(manager.GetShaderProgram("BaseVertex", "", "", "", "BasePixel"), program);
  EXPECT_EQ(manager.GetShaderProgram("BASEVERTEX", "nothing", "", "other", "basepixel"), program)
    << "unknown stage names all resolve to no stage";
  EXPECT_EQ(program->GetId(), 1u);

  ShaderProgram* noPixel = manager.GetShaderProgram("BaseVertex", "", "", "", "NoSuchPixel");
  ASSERT_NE(noPixel, nullptr);
  EXPECT_NE(noPixel, program);
  EXPECT_FALSE(noPixel->IsValid());
  EXPECT_TRUE(noPixel->GetStages().empty());
  EXPECT_EQ(noPixel->GetId(), 2u);
  EXPECT_TRUE(manager.GetStageList(0)[0]->m_Programs.size() == 1u)
    << "the invalid program registered nowhere";

  // The compute cache is keyed by the name as given; both use one shader.
  ShaderProgram* light = manager.GetComputeProgram("LightCompute");
  ShaderProgram* lower = manager.GetComputeProgram("lightcompute");
  EXPECT_NE(light, lower);
  EXPECT_NE(light->GetId(), lower->GetId());
  EXPECT_EQ(light->GetCompute(), lower->GetCompute());
  EXPECT_NE(light->GetCompute(), nullptr);
  EXPECT_TRUE(light->IsValid());
  EXPECT_EQ(manager.GetComputeProgram("LightCompute"), light);

  ShaderProgram* unknown = manager.GetComputeProgram("EmitParticle");
  EXPECT_FALSE(unknown->IsValid());
  EXPECT_TRUE(unknown->GetStages().empty());
}

TEST_F(ShaderManagerFiles, BrokenStagesAreKeptInvalidAndAFixRelinksTheirPrograms)
{
  Write("Shaders/Colors.hlsl", "float4 Color() { return undefinedName; }\n");
  Write("Shaders/Base/BaseVertex.hlsl", VertexSource(kVertexBody));
  Write("Shaders/Base/Tint.hlsl", PixelSource("#include \"Colors.hlsl\"\n"
                                              "float4 main() : SV_Target { return Color(); }\n"));
  // No description at all: the stage is unknown, so it is filed nowhere.
  Write("Shaders/Base/Notes.txt", "just some notes\n");
  std::string printed;
  ShaderManager& manager = Load(&printed);
  // Each failing file is an ERROR naming it.
  EXPECT_NE(
    printed.find("[ERROR] The shader stage \"" + Path("Shaders/Base/Tint.hlsl") + "\" failed"),
    std::string::npos)
    << printed;
  EXPECT_NE(printed.find("Error in Compile: " + Path("Shaders/Base/Tint.hlsl") + "("),
            std::string::npos)
    << printed;
  EXPECT_NE(printed.find("\n" + Path("Shaders/Colors.hlsl") + ":1: error: 'undefinedName'"),
            std::string::npos)
    << printed;
  EXPECT_NE(printed.find("Error Preprocessing: " + Path("Shaders/Base/Notes.txt") + "("),
            std::string::npos)
    << printed;
  ASSERT_EQ(manager.GetUnfiledShaders().size(), 1u);
  EXPECT_EQ(manager.GetShaderIndex("tint", 4), 0u);

  ShaderProgram* program = manager.GetShaderProgram("BaseVertex", "", "", "", "Tint");
  EXPECT_FALSE(program->IsValid());
  EXPECT_EQ(program->GetStages().size(), 2u) << "registered with its stages to be relinked later";

  // Fixing the include file reloads the stage through the include list, and
  // the program becomes valid without being requested again.
  Write("Shaders/Colors.hlsl", "float4 Color() { return float4(0, 1, 0, 1); }\n");
  Graphics::ShaderIncludeList* list =
    Graphics::GraphicsEngine::Get().GetShaderIncludes().Find(Path("Shaders/Colors.hlsl"));
  ASSERT_NE(list, nullptr);
  testing::internal::CaptureStdout();
  list->ReloadShaders(Path("Shaders/Colors.hlsl"));
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(program->IsValid());
}
}

// Reproducer: a stage file that cannot be read (mode 000, another account's
// file) gave a black scene and no line in the log.  The stage, an include it
// names and a folder of stages that cannot be read are each named with the
// system's reason.  A path through a file fails for every account; mode 000
// only where the test cannot read it.
TEST_F(ShaderManagerFiles, StagesIncludesAndFoldersThatCannotBeReadAreNamedWithTheReason)
{
  Write("Shaders/Colors.hlsl", "float4 Color() { return float4(0, 1, 0, 1); }\n");
  Write("Shaders/Base/Through.hlsl",
        PixelSource("#include \"Colors.hlsl/Part.hlsl\"\n" + kPixelBody));
  Write("Shaders/Base/Locked.hlsl", PixelSource(kPixelBody));
  Write("Shaders/Closed/Hidden.hlsl", PixelSource(kPixelBody));

  Graphics::Shader through(Path("Shaders/Colors.hlsl/Stage.hlsl"));
  std::string printed;
  {
    const TestSupport::ReportSitesKeptOpen everyReport;
    printed = TestSupport::CaptureLog([&] { through.Compile(); });
  }
  EXPECT_FALSE(through.IsValid());
  EXPECT_NE(printed.find("[ERROR] Cannot read the shader stage \"" +
                         Path("Shaders/Colors.hlsl/Stage.hlsl") +
                         "\": Not a directory; the stage is left out, so the programs that use "
                         "it draw nothing until it can be read again."),
            std::string::npos)
    << printed;

  TestSupport::UnreadablePath locked(Path("Shaders/Base/Locked.hlsl"));
  TestSupport::UnreadablePath closed(Path("Shaders/Closed"));
  ShaderManager& manager = Load(&printed);
  EXPECT_NE(printed.find("cannot open include file 'Colors.hlsl/Part.hlsl' (Cannot read the "
                         "shader include file \"" +
                         Path("Shaders/Colors.hlsl/Part.hlsl") + "\": Not a directory)"),
            std::string::npos)
    << printed;
  const uint32_t index = manager.GetShaderIndex("through", 4);
  ASSERT_NE(index, ShaderManager::kNoShader);
  EXPECT_FALSE(manager.GetStageList(4)[index]->IsValid());
  if (!locked.IsUnreadable() || !closed.IsUnreadable())
    GTEST_SKIP() << "this account reads files and folders of mode 000";
  EXPECT_EQ(TestSupport::Occurrences(printed, "[ERROR] Cannot read the shader stage \"" +
                                                Path("Shaders/Base/Locked.hlsl") +
                                                "\": Permission denied;"),
            1u)
    << printed;
  EXPECT_EQ(TestSupport::Occurrences(printed, "[ERROR] Cannot read the folder \"" +
                                                Path("Shaders/Closed/") + "\": Permission denied;"),
            1u)
    << printed;
  EXPECT_EQ(manager.GetShaderIndex("hidden", 4), ShaderManager::kNoShader);
}

namespace
{
using ShaderManagerReload = ShaderManagerFiles;

TEST_F(ShaderManagerReload, AStageUnknownAtStartJoinsItsStageOnItsFirstGoodReload)
{
  Write("Shaders/Base/BaseVertex.hlsl", VertexSource(kVertexBody));
  // Broken before its description: the stage is not known at start.
  Write("Shaders/Base/Late.hlsl", "__ShaderDesc\n{\n  Type\n");
  std::string printed;
  ShaderManager& manager = Load(&printed);
  ASSERT_EQ(manager.GetUnfiledShaders().size(), 1u) << printed;
  EXPECT_EQ(manager.GetShaderIndex("late", 4), ShaderManager::kNoShader);
  Graphics::Shader& late = *manager.GetUnfiledShaders()[0];

  // A reload that still fails keeps it unfiled.
  testing::internal::CaptureStdout();
  late.Reload(late.GetPath());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(manager.GetUnfiledShaders().size(), 1u);

  Write("Shaders/Base/Late.hlsl", PixelSource("float4 main() : SV_Target { return 1; }\n"));
  late.Reload(late.GetPath());
  EXPECT_TRUE(manager.GetUnfiledShaders().empty());
  const uint32_t index = manager.GetShaderIndex("late", 4);
  ASSERT_NE(index, ShaderManager::kNoShader);
  EXPECT_EQ(manager.GetStageList(4)[index].get(), &late);
  EXPECT_TRUE(manager.GetShaderProgram("BaseVertex", "", "", "", "Late")->IsValid());
}
}
