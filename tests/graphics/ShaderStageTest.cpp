// Stages from shader files: compilation with includes, reloads after edits,
// include lists, the watches of destroyed stages, and the reflected tables
// that programs write into.
#include "core/Files.h"
#include "engine/FileWatcher.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/Shader.h"
#include "graphics/ShaderPreprocessor.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"
#include "support/EngineHelpers.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace
{
namespace fs = std::filesystem;
namespace Gpu = Platform::Gpu;
using Graphics::Shader;

// Gives each test its own temporary data folder with a Shaders directory, while the graphics
// device, the preprocessor's include folders and the data directory are shared by the whole
// process. SetUp points the shared settings at the temporary folder before any stage is compiled.
class ShaderStage : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    // The device belongs to the engine and outlives a single test, so it is created only when none
    // exists yet.
    if (!Graphics::GraphicsEngine::Get().GetDevice())
    {
      ASSERT_TRUE(Graphics::GraphicsEngine::Get().CreateDevice(nullptr));
    }
  }

  void SetUp() override
  {
    fs::create_directories(m_Root + "/Shaders/Stages");
    // Quoted and angle-bracket includes both get the temporary Shaders folder, so no include is
    // looked up among the real data.
    ShaderPreprocessor::Get().m_Include.SetDirectories(m_Root + "/Shaders/", m_Root + "/Shaders/");
    // Stages name their files as under the data folder.
    Util::File::SetDataDirectory(m_Root);
    // The context is shared between tests, so bindings left by an earlier one are dropped first.
    Context().ClearState();
  }
  // The data directory is process-wide. Without putting it back, later tests would look for their
  // files in this test's temporary folder.
  void TearDown() override { Util::File::SetDataDirectory(m_DataFolderBefore); }

  void Write(const std::string& relative, const std::string& text) const
  {
    m_Folder.Write(relative, text);
  }
  std::string Path(const std::string& relative) const { return m_Folder / relative; }

  // Compiles with the log (where a failing stage is reported) captured;
  // every report is logged whole, repeats too.
  bool Compile(Shader& shader, std::string* printed = nullptr)
  {
    // Must live until the log has been captured, because it keeps repeated reports from being
    // silenced for as long as it exists.
    const TestSupport::ReportSitesKeptOpen everyReport;
    bool ok = false;
    const std::string text = TestSupport::CaptureLog([&] { ok = shader.Compile(); });
    if (printed)
      *printed = text;
    // Success is returned separately from the text, so a caller can show the log as the
    // explanation when its check fails.
    return ok;
  }
  // Same capture for a reload. It returns no result, so callers look at IsValid() afterwards; the
  // given string is replaced, not extended, which lets one variable serve several reloads.
  void Reload(Shader& shader, std::string* printed = nullptr)
  {
    const TestSupport::ReportSitesKeptOpen everyReport;
    const std::string text = TestSupport::CaptureLog([&] { shader.Reload(""); });
    if (printed)
      *printed = text;
  }

  // Dereferences without a check and so relies on SetUpTestSuite having created the device.
  static Gpu::Device& Device() { return *Graphics::GraphicsEngine::Get().GetDevice(); }
  static Gpu::DeviceContext& Context()
  {
    return *Graphics::GraphicsEngine::Get().GetDeviceContext();
  }

  // Declaration order matters: m_Root is built from this member and therefore has to follow it.
  const TestSupport::TemporaryFolder m_Folder{"eh-shaders"};
  const std::string m_Root{m_Folder.Path()};
  // Read while the fixture is constructed, which is before SetUp replaces the directory.
  const std::string m_DataFolderBefore{Util::File::GetDataDirectory()};
};

// The start of the log entry of a stage file that failed.
std::string FailureHeading(const std::string& sourceName)
{
  return "[ERROR] The shader stage \"" + sourceName +
         "\" failed, so the programs that use it draw nothing until it compiles again:\n";
}

// A pixel stage that compiles only if Shaders/Color.hlsl supplies Color(), so tests write that
// file first. Code appended to it can add a second description block to override single settings
// such as the entry point.
const char* kPixel = R"(__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
#include "Color.hlsl"
float4 main() : SV_Target { return Color(); }
)";

// Stands in for a program that uses a stage and only counts how often the stage asks it to relink.
struct CountingProgram : Graphics::ShaderProgramBase
{
  int Relinks = 0;
  void Relink() override { ++Relinks; }
};
}

TEST_F(ShaderStage, NameIsTheLowerCaseFileNameWithoutFolderOrExtension)
{
  // None of these files is written: the name is worked out from the path alone, with either kind
  // of slash as separator. "LightCompute.hlsl" becomes "lightcompute".
  Shader upper(Path("Shaders/Stages/LightCompute.hlsl"));
  EXPECT_EQ(upper.GetName(), "lightcompute");
  Shader noDot(Path("Shaders/Stages/PostLighting"));
  EXPECT_EQ(noDot.GetName(), "postlighting");
  Shader backslash("C:\\Data\\Shaders\\Lights\\BaseLightPixel.fx");
  EXPECT_EQ(backslash.GetName(), "baselightpixel");
}

TEST_F(ShaderStage, IncludesWithQuotesAndAngleBracketsResolveToTheShaderFolderNestedToo)
{
  // The chain runs from the stage to Color, then Palette, then Scale, mixing both include forms
  // and both kinds of line end.
  Write("Shaders/Color.hlsl",
        "#include <Palette.hlsl>\nfloat4 Color() { return Red() * Scale(); }\n");
  Write("Shaders/Palette.hlsl",
        "#include \"Scale.hlsl\"\r\nfloat4 Red() { return float4(1, 0, 0, 1); }\r\n");
  Write("Shaders/Scale.hlsl", "float Scale() { return 0.5; }\n");
  // A file of the same name beside the stage is never used.
  Write("Shaders/Stages/Color.hlsl", "this is not HLSL\n");
  Write("Shaders/Stages/Tinted.hlsl", kPixel);
  Shader stage(Path("Shaders/Stages/Tinted.hlsl"));
  std::string printed;
  ASSERT_TRUE(Compile(stage, &printed)) << printed;
  EXPECT_TRUE(stage.IsValid());
  EXPECT_EQ(stage.GetType(), ShaderType::Pixel);
  // Nested includes are listed as well, in the order they are opened and with full paths. The size
  // is asserted first because the entries are indexed below.
  ASSERT_EQ(stage.m_Includes.size(), 3u);
  EXPECT_EQ(stage.m_Includes[0], Path("Shaders/Color.hlsl"));
  EXPECT_EQ(stage.m_Includes[1], Path("Shaders/Palette.hlsl"));
  EXPECT_EQ(stage.m_Includes[2], Path("Shaders/Scale.hlsl"));
  EXPECT_EQ(ShaderPreprocessor::Get().m_Include.OpenCount(), 0u) << "every include closed";

  Graphics::ShaderIncludeTable& table = Graphics::GraphicsEngine::Get().GetShaderIncludes();
  ASSERT_NE(table.Find(Path("Shaders/Palette.hlsl")), nullptr);
  // The table works in the other direction, from an include file to the stages that read it. Even
  // a file reached only through another include must lead back to the stage.
  EXPECT_EQ(table.Find(Path("Shaders/Palette.hlsl"))->GetShaders(), std::vector<Shader*>{&stage});
  EXPECT_TRUE(FileWatcher::Get().IsWatched(Path("Shaders/Palette.hlsl")));
}

// Reproducer: a byte-order mark at the start of an include file (as several
// editors write one) failed every stage that included it with an empty
// compiler message.  Stage and include files read as every other text file:
// without the mark, with plain line ends.
TEST_F(ShaderStage, StageAndIncludeFilesWithAByteOrderMarkCompile)
{
  const std::string mark = "\xEF\xBB\xBF";
  Write("Shaders/Color.hlsl",
        mark + "#include \"Palette.hlsl\"\r\nfloat4 Color() { return Red(); }\r\n");
  Write("Shaders/Palette.hlsl", mark + "float4 Red() { return float4(1, 0, 0, 1); }\n");
  // The mark sits directly before the "__ShaderDesc" keyword, so if it were kept, the first word
  // would no longer match and the description would be lost.
  Write("Shaders/Stages/Marked.hlsl", mark + kPixel);
  Shader stage(Path("Shaders/Stages/Marked.hlsl"));
  std::string printed;
  ASSERT_TRUE(Compile(stage, &printed)) << printed;
  EXPECT_EQ(printed.find("[ERROR]"), std::string::npos) << printed;
  EXPECT_EQ(stage.GetType(), ShaderType::Pixel);
  EXPECT_EQ(stage.m_Includes,
            (std::vector<std::string>{Path("Shaders/Color.hlsl"), Path("Shaders/Palette.hlsl")}));
}

TEST_F(ShaderStage, EditingTheStageFileRecompilesABrokenEditInvalidatesAndTheFixRestores)
{
  Write("Shaders/Color.hlsl", "float4 Color() { return float4(0, 1, 0, 1); }\n");
  Write("Shaders/Stages/Edited.hlsl", kPixel);
  Shader stage(Path("Shaders/Stages/Edited.hlsl"));
  CountingProgram program;
  // Registered before the first compilation, yet the count below is 1 after the reload: a plain
  // Compile() does not relink programs, a reload does.
  stage.AddProgram(&program);
  ASSERT_TRUE(Compile(stage));
  EXPECT_TRUE(FileWatcher::Get().IsWatched(Path("Shaders/Stages/Edited.hlsl")));

  // A new constant buffer appears in the tables after the reload.
  Write("Shaders/Stages/Edited.hlsl", std::string(kPixel) +
                                        "cbuffer Extra { float4 f4_Tint; };\n"
                                        "float4 Tinted() : SV_Target { return f4_Tint; }\n"
                                        "__ShaderDesc\n{ EntryPoint Tinted }\n");
  Reload(stage);
  EXPECT_TRUE(stage.IsValid());
  EXPECT_EQ(program.Relinks, 1);
  // The appended block names only an entry point, so it replaces "main" while the pixel type of
  // the first block stays in force.
  EXPECT_EQ(stage.m_EntryPoint, "Tinted");
  EXPECT_EQ(stage.m_Variables.count("f4_Tint"), 1u);

  // Remembers the stage object of the last good compilation, to show that the broken edit does not
  // replace it.
  const Gpu::ShaderPtr before = stage.m_Shader;
  Write("Shaders/Stages/Edited.hlsl", std::string(kPixel) +
                                        "float4 Broken() : SV_Target { return nothing; }\n"
                                        "__ShaderDesc\n{ EntryPoint Broken }\n");
  std::string printed;
  Reload(stage, &printed);
  EXPECT_FALSE(stage.IsValid());
  // Programs are relinked after a failed reload too, so they learn that the stage has become
  // invalid.
  EXPECT_EQ(program.Relinks, 2);
  EXPECT_EQ(printed.rfind(FailureHeading("Shaders/Stages/Edited.hlsl") +
                            "Error in Compile: Shaders/Stages/Edited.hlsl(",
                          0),
            0u)
    << printed;
  EXPECT_NE(printed.find("Error Compiling Shaders/Stages/Edited.hlsl\nErrors: \n"),
            std::string::npos)
    << printed;
  EXPECT_NE(printed.find("'nothing'"), std::string::npos) << printed;
  EXPECT_EQ(stage.m_Shader, before) << "a failed compilation keeps the old stage object";
  // The reflected tables are emptied although the old stage object is kept. A non-null m_Shader
  // therefore does not mean the stage is usable; IsValid() decides that.
  EXPECT_TRUE(stage.m_Variables.empty());

  Write("Shaders/Stages/Edited.hlsl", kPixel);
  Reload(stage);
  EXPECT_TRUE(stage.IsValid());
  EXPECT_EQ(stage.m_EntryPoint, "main");

  // A missing file makes the stage invalid without a message.
  fs::remove(Path("Shaders/Stages/Edited.hlsl"));
  Reload(stage, &printed);
  EXPECT_FALSE(stage.IsValid());
  EXPECT_TRUE(printed.empty()) << printed;
}

// A stage saved again and again with one error (or reloaded by its include
// file each time) must not flood the log: the report site is silenced by
// the default answer, repeats are only counted, and a different failure is
// logged whole.
TEST_F(ShaderStage, AFailureRepeatedByReloadsIsCountedAndEachNewFailureIsLoggedWhole)
{
  const TestSupport::ScopedReportAnswer ignore("ignore");
  Write("Shaders/Stages/Saved.hlsl", "__ShaderDesc\n{ Type Pixel EntryPoint main }\n"
                                     "float4 main() : SV_Target { return firstMistake; }\n");
  Shader stage(Path("Shaders/Stages/Saved.hlsl"));
  // Calls the stage directly instead of through the fixture's helpers, since those keep report
  // sites open and would log each repeat.
  const std::string log = TestSupport::CaptureLog([&] {
    EXPECT_FALSE(stage.Compile());
    for (int i = 0; i < 5; ++i)
      stage.Reload("");
    Write("Shaders/Stages/Saved.hlsl", "__ShaderDesc\n{ Type Pixel EntryPoint main }\n\n"
                                       "float4 main() : SV_Target { return secondMistake; }\n");
    stage.Reload("");
    stage.Reload("");
  });
  EXPECT_FALSE(stage.IsValid());
  // Eight failures happen, six with the first mistake and two with the second, and exactly two are
  // logged whole.
  EXPECT_EQ(TestSupport::Occurrences(log, FailureHeading("Shaders/Stages/Saved.hlsl")), 2u) << log;
  EXPECT_EQ(TestSupport::Occurrences(log, "Shaders/Stages/Saved.hlsl:3: error: 'firstMistake'"), 1u)
    << log;
  EXPECT_EQ(TestSupport::Occurrences(log, "Shaders/Stages/Saved.hlsl:4: error: 'secondMistake'"), 1u)
    << log;
}

TEST_F(ShaderStage, ChangingAnIncludeReloadsEveryStageThatUsedItAndABrokenIncludeCanBeFixed)
{
  Write("Shaders/Color.hlsl", "float4 Color() { return float4(0, 0, 1, 1); }\n");
  Write("Shaders/Stages/A.hlsl", kPixel);
  Write("Shaders/Stages/B.hlsl", kPixel);
  Write("Shaders/Stages/C.hlsl",
        "__ShaderDesc\n{ Type Pixel EntryPoint main }\nfloat4 main() : SV_Target { return 1; }\n");
  Shader a(Path("Shaders/Stages/A.hlsl"));
  Shader b(Path("Shaders/Stages/B.hlsl"));
  Shader c(Path("Shaders/Stages/C.hlsl"));
  ASSERT_TRUE(Compile(a) && Compile(b) && Compile(c));
  // The programs are attached after the first compilation, so their counts come from the include
  // reloads alone. Stage C includes nothing and serves as the control.
  CountingProgram programA, programC;
  a.AddProgram(&programA);
  c.AddProgram(&programC);

  Graphics::ShaderIncludeList* list =
    Graphics::GraphicsEngine::Get().GetShaderIncludes().Find(Path("Shaders/Color.hlsl"));
  ASSERT_NE(list, nullptr);
  // The list holds plain pointers to the stages, here in the order in which they were compiled.
  EXPECT_EQ(list->GetShaders(), (std::vector<Shader*>{&a, &b}));

  Write("Shaders/Color.hlsl", "float4 Color() { return oops; }\n");
  // Captured only to keep the expected compiler errors out of the test output; the text is thrown
  // away.
  testing::internal::CaptureStdout();
  list->ReloadShaders(Path("Shaders/Color.hlsl"));
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(a.IsValid());
  EXPECT_FALSE(b.IsValid());
  EXPECT_TRUE(c.IsValid());
  EXPECT_EQ(programA.Relinks, 1);
  EXPECT_EQ(programC.Relinks, 0);
  // Staying on the list is what makes recovery possible: if a failure removed the stages,
  // correcting the include would no longer reach them.
  EXPECT_EQ(list->GetShaders().size(), 2u) << "stages that failed on the include stay on its list";

  Write("Shaders/Color.hlsl", "float4 Color() { return float4(1, 1, 0, 1); }\n");
  testing::internal::CaptureStdout();
  list->ReloadShaders(Path("Shaders/Color.hlsl"));
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(a.IsValid());
  EXPECT_TRUE(b.IsValid());
  // Still two entries, so recompiling does not enter a stage a second time.
  EXPECT_EQ(list->GetShaders().size(), 2u);
}

TEST_F(ShaderStage, ADestroyedStageWithdrawsItsIncludeAndFileWatches)
{
  Write("Shaders/Color.hlsl", "float4 Color() { return 1; }\n");
  Write("Shaders/Stages/Gone.hlsl", kPixel);
  Write("Shaders/Stages/Stays.hlsl", kPixel);
  Shader stays(Path("Shaders/Stages/Stays.hlsl"));
  ASSERT_TRUE(Compile(stays));
  {
    // The inner scope destroys this stage while the other one, which shares its include, lives on.
    Shader gone(Path("Shaders/Stages/Gone.hlsl"));
    ASSERT_TRUE(Compile(gone));
    EXPECT_TRUE(FileWatcher::Get().IsWatched(Path("Shaders/Stages/Gone.hlsl")));
  }
  EXPECT_FALSE(FileWatcher::Get().IsWatched(Path("Shaders/Stages/Gone.hlsl")));
  EXPECT_TRUE(FileWatcher::Get().IsWatched(Path("Shaders/Stages/Stays.hlsl")));
  Graphics::ShaderIncludeList* list =
    Graphics::GraphicsEngine::Get().GetShaderIncludes().Find(Path("Shaders/Color.hlsl"));
  ASSERT_NE(list, nullptr);
  // A pointer left behind here would make the reload below call into a destroyed stage.
  EXPECT_EQ(list->GetShaders(), std::vector<Shader*>{&stays});
  // A later change of the include reaches only the living stage.
  testing::internal::CaptureStdout();
  list->ReloadShaders(Path("Shaders/Color.hlsl"));
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(stays.IsValid());
}

TEST_F(ShaderStage, AFailedDescriptionNeverReachesTheStageTable)
{
  // "Type Flag" reads as stage 6, which has no table: an ERROR naming the
  // file (it ended the game as a FATAL report), and the stage is left out.
  Write("Shaders/Stages/Six.hlsl",
        "__ShaderDesc\n{ Type Flag EntryPoint main }\nfloat4 main() : SV_Target { return 1; }\n");
  Shader six(Path("Shaders/Stages/Six.hlsl"));
  std::string sixPrinted;
  EXPECT_FALSE(Compile(six, &sixPrinted));
  EXPECT_NE(sixPrinted.find("[ERROR] The shader stage \"Shaders/Stages/Six.hlsl\" names no stage "
                            "its description can have (type 6); the stage is left out."),
            std::string::npos)
    << sixPrinted;
  EXPECT_EQ(sixPrinted.find("[FATAL]"), std::string::npos) << sixPrinted;
  EXPECT_FALSE(six.IsValid());
  // Type 6 has no table of stage functions, so the pointer has to stay null, and callers of
  // StageFunctions() must expect null for such types.
  EXPECT_EQ(six.m_StageFunctions, nullptr);
  EXPECT_EQ(Graphics::StageFunctions(static_cast<ShaderType>(6)), nullptr);
  EXPECT_EQ(Graphics::StageFunctions(ShaderType::None), nullptr);

  Write("Shaders/Stages/None.hlsl", "float4 main() : SV_Target { return 1; }\n");
  Shader none(Path("Shaders/Stages/None.hlsl"));
  std::string printed;
  EXPECT_FALSE(Compile(none, &printed));
  EXPECT_EQ(printed.rfind(FailureHeading("Shaders/Stages/None.hlsl") +
                            "Error Preprocessing: Shaders/Stages/None.hlsl(2)\n"
                            "Missing Shader Type in Description.\n"
                            "Error Preprocessing: Shaders/Stages/None.hlsl(2)\n"
                            "Missing EntryPoint in Description.\nFunction: ",
                          0),
            0u)
    << printed;
}

TEST_F(ShaderStage, InMemoryStagesCompileAtOnceAndPrintWithoutAName)
{
  // These constructors compile immediately, so the capture has to be open before the first stage
  // is built.
  testing::internal::CaptureStdout();
  Shader good(
    "__ShaderDesc\n{ Type Compute EntryPoint main }\n[numthreads(1, 1, 1)] void main() {}\n",
    Shader::FromMemory());
  Shader bad("float4 main() : SV_Target { return 1; }\n", Shader::FromMemory());
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(good.IsValid());
  EXPECT_EQ(good.GetType(), ShaderType::Compute);
  EXPECT_FALSE(bad.IsValid());
  // The good stage is built first, yet the output begins with the bad one's report, so the good
  // one printed nothing before it.
  EXPECT_EQ(printed.rfind("Error Preprocessing: (2)\n", 0), 0u) << printed;
}

// Reproducer: 4,000 nested parentheses overflowed the compiler's stack and
// ended the program; now the stage fails with its error like any other.
TEST_F(ShaderStage, AStageNestedTooDeeplyFailsLikeAnyBrokenStage)
{
  // 4000 levels are far beyond the limit of 256, and the refusal has to arrive in the log through
  // the usual failure path.
  Write("Shaders/Stages/Deep.hlsl", "__ShaderDesc\n{\n  Type Pixel\n  EntryPoint main\n}\n"
                                    "float4 main() : SV_Target { return " +
                                      std::string(4000, '(') + "1" + std::string(4000, ')') +
                                      "; }\n");
  Shader stage(Path("Shaders/Stages/Deep.hlsl"));
  std::string printed;
  EXPECT_FALSE(Compile(stage, &printed));
  EXPECT_FALSE(stage.IsValid());
  EXPECT_NE(printed.find("nested deeper than 256 levels"), std::string::npos) << printed;
}

// Reproducer: include files that include each other kept the compiler
// going without end.  The stage fails with the chain in its messages, and a
// fix of the include file compiles it again.
TEST_F(ShaderStage, IncludeFilesThatIncludeEachOtherFailTheStageUntilOneIsFixed)
{
  Write("Shaders/Color.hlsl", "#include \"Palette.hlsl\"\nfloat4 Color() { return Red(); }\n");
  Write("Shaders/Palette.hlsl",
        "#include \"Color.hlsl\"\nfloat4 Red() { return float4(1, 0, 0, 1); }\n");
  // The stage includes Color, Color includes Palette, and Palette asks for Color again while it is
  // still open. That third step is the one refused.
  Write("Shaders/Stages/Looped.hlsl", kPixel);
  Shader stage(Path("Shaders/Stages/Looped.hlsl"));
  std::string printed;
  EXPECT_FALSE(Compile(stage, &printed));
  EXPECT_NE(printed.find("include file 'Color.hlsl': it is already open on the include chain "
                         "Shaders/Stages/Looped.hlsl -> Color.hlsl -> Palette.hlsl -> Color.hlsl"),
            std::string::npos)
    << printed;
  // Giving up in the middle of the chain must still close the files opened so far.
  EXPECT_EQ(ShaderPreprocessor::Get().m_Include.OpenCount(), 0u) << "every include closed";

  // Removing one of the two includes breaks the cycle. Only Palette's list is reloaded, which
  // works because the failed stage was registered for that file too.
  Write("Shaders/Palette.hlsl", "float4 Red() { return float4(1, 0, 0, 1); }\n");
  Graphics::ShaderIncludeList* list =
    Graphics::GraphicsEngine::Get().GetShaderIncludes().Find(Path("Shaders/Palette.hlsl"));
  ASSERT_NE(list, nullptr) << "the stage waits for changes of the files it included";
  testing::internal::CaptureStdout();
  list->ReloadShaders(Path("Shaders/Palette.hlsl"));
  printed = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(stage.IsValid()) << printed;
}
