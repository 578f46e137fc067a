// The shader cache: a stored compilation serves the same stage again, a
// changed include file or a damaged entry makes the stage compile anew (and
// the entry is written again), the stored form of compiled code reads back
// whole, and stages compiled ahead on worker threads report in file order.
#include "graphics/ShaderCache.h"
#include "core/ThreadStart.h"
#include "engine/FileWatcher.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/Shader.h"
#include "graphics/ShaderManager.h"
#include "graphics/ShaderPreprocessor.h"
#include "platform/StopSignal.h"
#include "platform/shader/ShaderBytecode.h"
#include "platform/shader/ShaderBytecodeCoding.h"
#include "support/EngineHelpers.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
namespace fs = std::filesystem;
using Graphics::Shader;

const char* kPixel = R"(__ShaderDesc
{
  Type Pixel
  EntryPoint main
}
#include "Tint.hlsl"
Texture2D t_Albedo : register(t0);
SamplerState s_Linear : register(s0);
cbuffer Material : register(b0) { float4 m_Scale; float m_Gloss; };
float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target
{
  return t_Albedo.Sample(s_Linear, uv) * Tint() * m_Scale * m_Gloss;
}
)";

class ShaderCacheTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    if (!Graphics::GraphicsEngine::Get().GetDevice())
    {
      ASSERT_TRUE(Graphics::GraphicsEngine::Get().CreateDevice(nullptr));
    }
  }

  void SetUp() override
  {
    fs::create_directories(m_Root + "/Shaders/Stages");
    ShaderPreprocessor& preprocessor = ShaderPreprocessor::Get();
    m_OldFolder = preprocessor.GetCache().GetFolder();
    preprocessor.SetCacheFolder(m_Root + "/Cache/");
    preprocessor.m_Include.SetDirectories(m_Root + "/Shaders/", m_Root + "/Shaders/");
    Write("Shaders/Tint.hlsl", "float4 Tint() { return float4(1, 0.5, 0.25, 1); }\n");
    Write("Shaders/Stages/Lit.hlsl", kPixel);
  }

  void TearDown() override { ShaderPreprocessor::Get().SetCacheFolder(m_OldFolder); }

  void Write(const std::string& relative, const std::string& text) const
  {
    m_Folder.Write(relative, text);
  }
  std::string Path(const std::string& relative) const { return m_Folder / relative; }

  // The stage's file compiled into a new stage, its reports captured.
  std::unique_ptr<Shader> CompileStage(std::string* printed = nullptr)
  {
    auto stage = std::make_unique<Shader>(Path("Shaders/Stages/Lit.hlsl"));
    const TestSupport::ReportSitesKeptOpen everyReport;
    const std::string text = TestSupport::CaptureLog([&stage] { stage->Compile(); });
    if (printed)
      *printed = text;
    return stage;
  }

  // The cache entry the stage file's compilation is stored under.
  std::string EntryPath() const
  {
    Graphics::CompileRequest request;
    if (!Shader::PlanCompile(Path("Shaders/Stages/Lit.hlsl"), request))
      return std::string();
    const ShaderPreprocessor& preprocessor = ShaderPreprocessor::Get();
    return preprocessor.GetCache().EntryPath(preprocessor.CacheKey(request));
  }
  std::string EntryKey() const
  {
    Graphics::CompileRequest request;
    Shader::PlanCompile(Path("Shaders/Stages/Lit.hlsl"), request);
    return ShaderPreprocessor::Get().CacheKey(request);
  }

  const TestSupport::TemporaryFolder m_Folder{"eh-shader-cache"};
  const std::string m_Root{m_Folder.Path()};
  std::string m_OldFolder;
};
}

TEST_F(ShaderCacheTest, AStoredCompilationServesTheSameStageAgain)
{
  std::string printed;
  const std::unique_ptr<Shader> first = CompileStage(&printed);
  ASSERT_TRUE(first->IsValid()) << printed;
  ASSERT_TRUE(fs::exists(EntryPath())) << "the compilation was stored";

  const std::unique_ptr<Shader> second = CompileStage(&printed);
  ASSERT_TRUE(second->IsValid()) << printed;
  EXPECT_EQ(Platform::EncodeBytecode(*second->m_Code), Platform::EncodeBytecode(*first->m_Code))
    << "the same code, reflection and linkage";
  EXPECT_EQ(second->m_Includes, first->m_Includes);
  EXPECT_EQ(second->m_Includes, std::vector<std::string>{Path("Shaders/Tint.hlsl")});
  EXPECT_EQ(second->m_Variables.size(), first->m_Variables.size());
  EXPECT_EQ(second->m_ResourceSlots, first->m_ResourceSlots);
  EXPECT_NE(second->m_Shader, nullptr);

  // The second stage came from the entry: an entry holding other (valid)
  // code for the same key is what a compile then gives.
  Platform::ShaderBytecode marked = *first->m_Code;
  marked.Glsl += "\n// stored\n";
  std::vector<Graphics::ShaderCache::IncludedFile> includes;
  const std::string tint = TestSupport::ReadFile(Path("Shaders/Tint.hlsl"));
  includes.push_back({Path("Shaders/Tint.hlsl"), tint.size(), Graphics::ShaderCache::Hash(tint)});
  ASSERT_TRUE(ShaderPreprocessor::Get().GetCache().Store(EntryKey(), marked, includes));
  const std::unique_ptr<Shader> third = CompileStage();
  ASSERT_TRUE(third->IsValid());
  EXPECT_EQ(third->m_Code->Glsl, marked.Glsl);
}

TEST_F(ShaderCacheTest, AChangedIncludeFileMissesAndTheNewCodeIsStored)
{
  const std::unique_ptr<Shader> first = CompileStage();
  ASSERT_TRUE(first->IsValid());
  const std::string before = TestSupport::ReadFile(EntryPath());

  Write("Shaders/Tint.hlsl", "float4 Tint() { return float4(0.125, 0.5, 0.25, 1); }\n");
  std::vector<std::string> includes;
  EXPECT_EQ(ShaderPreprocessor::Get().GetCache().Find(EntryKey(), includes), nullptr)
    << "the entry no longer matches its include file";

  const std::unique_ptr<Shader> second = CompileStage();
  ASSERT_TRUE(second->IsValid());
  EXPECT_NE(second->m_Code->Glsl, first->m_Code->Glsl);
  EXPECT_NE(second->m_Code->Glsl.find("0.125"), std::string::npos);
  EXPECT_NE(TestSupport::ReadFile(EntryPath()), before) << "the entry was written anew";
  EXPECT_NE(ShaderPreprocessor::Get().GetCache().Find(EntryKey(), includes), nullptr);

  // A changed stage file is another key altogether.
  Write("Shaders/Stages/Lit.hlsl", std::string(kPixel) + "// edited\n");
  EXPECT_EQ(ShaderPreprocessor::Get().GetCache().Find(EntryKey(), includes), nullptr);
}

TEST_F(ShaderCacheTest, ADamagedEntryIsIgnoredAndWrittenAgain)
{
  const std::unique_ptr<Shader> first = CompileStage();
  ASSERT_TRUE(first->IsValid());
  const std::string path = EntryPath();
  const std::string good = TestSupport::ReadFile(path);
  ASSERT_GT(good.size(), 100u);

  std::string flipped = good;
  flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x5A);
  std::string badMagic = good;
  badMagic[0] = 'X';
  const struct
  {
    const char* What;
    std::string Bytes;
  } damages[] = {
    {"cut short", good.substr(0, good.size() / 3)},
    {"one byte changed", flipped},
    {"empty", std::string()},
    {"another format", badMagic},
    {"garbage", std::string(4096, '\xEE')},
  };
  for (const auto& damage : damages)
  {
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << damage.Bytes;
    }
    std::vector<std::string> includes;
    EXPECT_EQ(ShaderPreprocessor::Get().GetCache().Find(EntryKey(), includes), nullptr)
      << damage.What;
    std::string printed;
    const std::unique_ptr<Shader> again = CompileStage(&printed);
    ASSERT_TRUE(again->IsValid()) << damage.What << "\n" << printed;
    EXPECT_TRUE(printed.empty()) << damage.What << ": a damaged entry is no error\n" << printed;
    EXPECT_EQ(Platform::EncodeBytecode(*again->m_Code), Platform::EncodeBytecode(*first->m_Code))
      << damage.What;
    EXPECT_EQ(TestSupport::ReadFile(path), good) << damage.What << ": the entry was written again";
  }
}

TEST_F(ShaderCacheTest, StoredCodeReadsBackWholeAndCutBytesAreRefused)
{
  const std::unique_ptr<Shader> stage = CompileStage();
  ASSERT_TRUE(stage->IsValid());
  const std::string bytes = Platform::EncodeBytecode(*stage->m_Code);
  Platform::ShaderBytecode decoded;
  ASSERT_TRUE(Platform::DecodeBytecode(bytes, decoded));
  EXPECT_EQ(Platform::EncodeBytecode(decoded), bytes);
  EXPECT_EQ(decoded.Glsl, stage->m_Code->Glsl);
  EXPECT_EQ(decoded.Spirv, stage->m_Code->Spirv);
  EXPECT_EQ(decoded.Resources.size(), stage->m_Code->Resources.size());
  EXPECT_EQ(decoded.Reflection.BoundResources.size(),
            stage->m_Code->Reflection.BoundResources.size());
  for (size_t cut = 0; cut < bytes.size(); cut += 7)
  {
    Platform::ShaderBytecode partial;
    EXPECT_FALSE(Platform::DecodeBytecode(bytes.substr(0, cut), partial)) << cut;
  }
  Platform::ShaderBytecode longer;
  EXPECT_FALSE(Platform::DecodeBytecode(bytes + "x", longer));
}

// Reproducer: a byte-order mark at the start of an include file failed every
// stage that included it, with an empty compiler message.  Stage and include
// files read as every other text file, in the compilation ahead as in a
// single one, and the cache compares the include's bytes as they are, so a
// marked include is reused while it stays the same.
TEST_F(ShaderCacheTest, MarkedStageAndIncludeFilesCompileAheadAndAreServedAgain)
{
  const std::string mark = "\xEF\xBB\xBF";
  Write("Shaders/Tint.hlsl", mark + "float4 Tint() { return float4(1, 0.5, 0.25, 1); }\r\n");
  Write("Shaders/Stages/Lit.hlsl", mark + kPixel);
  {
    Graphics::ShaderManager manager(m_Root + "/", nullptr);
    const TestSupport::ReportSitesKeptOpen everyReport;
    const std::string printed = TestSupport::CaptureLog([&manager] { manager.LoadShaders(); });
    EXPECT_EQ(printed.find("[ERROR]"), std::string::npos) << printed;
    const auto& pixels = manager.GetStageList(static_cast<uint32_t>(ShaderType::Pixel));
    ASSERT_EQ(pixels.size(), 1u);
    EXPECT_TRUE(pixels[0]->IsValid());
    EXPECT_EQ(pixels[0]->m_Includes, std::vector<std::string>{Path("Shaders/Tint.hlsl")});
  }
  ASSERT_TRUE(fs::exists(EntryPath())) << "the compilation was stored";
  std::vector<std::string> includes;
  EXPECT_NE(ShaderPreprocessor::Get().GetCache().Find(EntryKey(), includes), nullptr)
    << "the entry matches the marked include";
  std::string printed;
  const std::unique_ptr<Shader> again = CompileStage(&printed);
  EXPECT_TRUE(again->IsValid()) << printed;
  EXPECT_EQ(again->m_Includes, std::vector<std::string>{Path("Shaders/Tint.hlsl")});
}

// Stages compile on worker threads ahead of the manager's loop; the reports
// still come one stage after another in the order of the files.
TEST_F(ShaderCacheTest, StagesCompiledAheadReportInFileOrder)
{
  Write("Shaders/Stages/A_Broken.hlsl",
        "__ShaderDesc\n{ Type Pixel EntryPoint main }\nfloat4 main() : SV_Target { return "
        "missingA; }\n");
  Write("Shaders/Stages/B_Good.hlsl", kPixel);
  Write("Shaders/Stages/C_Broken.hlsl",
        "__ShaderDesc\n{ Type Pixel EntryPoint main }\nfloat4 main() : SV_Target { return "
        "missingC; }\n");
  Write("Shaders/Stages/D_NoType.hlsl", "float4 main() : SV_Target { return 0; }\n");
  Graphics::ShaderManager manager(m_Root + "/", nullptr);
  const TestSupport::ReportSitesKeptOpen everyReport;
  const std::string printed = TestSupport::CaptureLog([&manager] { manager.LoadShaders(); });

  const size_t a = printed.find("Error in Compile: " + Path("Shaders/Stages/A_Broken.hlsl") + "(");
  const size_t c = printed.find("Error in Compile: " + Path("Shaders/Stages/C_Broken.hlsl") + "(");
  const size_t d =
    printed.find("Error Preprocessing: " + Path("Shaders/Stages/D_NoType.hlsl") + "(");
  ASSERT_NE(a, std::string::npos) << printed;
  ASSERT_NE(c, std::string::npos) << printed;
  ASSERT_NE(d, std::string::npos) << printed;
  EXPECT_LT(a, c);
  EXPECT_LT(c, d);
  EXPECT_NE(printed.find("missingA", a), std::string::npos);
  EXPECT_LT(printed.find("missingA", a), c);

  const auto& pixels = manager.GetStageList(static_cast<uint32_t>(ShaderType::Pixel));
  ASSERT_EQ(pixels.size(), 4u);
  EXPECT_EQ(pixels[0]->GetName(), "a_broken");
  EXPECT_FALSE(pixels[0]->IsValid());
  EXPECT_EQ(pixels[1]->GetName(), "b_good");
  EXPECT_TRUE(pixels[1]->IsValid());
  EXPECT_EQ(pixels[1]->m_Includes, std::vector<std::string>{Path("Shaders/Tint.hlsl")});
  EXPECT_FALSE(pixels[2]->IsValid());
  EXPECT_EQ(pixels[3]->GetName(), "lit");
  EXPECT_TRUE(pixels[3]->IsValid());
  ASSERT_EQ(manager.GetUnfiledShaders().size(), 1u);
  EXPECT_EQ(manager.GetUnfiledShaders()[0]->GetName(), "d_notype");
}

// Without threads (the system refuses them) every stage is compiled on the
// calling thread, the HLSL front end included: the stages are as they are
// with threads, and the log says once that the threads could not start.
TEST_F(ShaderCacheTest, StagesCompileOnTheCallingThreadWhenNoThreadCanStart)
{
  Write("Shaders/Stages/A_Broken.hlsl",
        "__ShaderDesc\n{ Type Pixel EntryPoint main }\nfloat4 main() : SV_Target { return "
        "missingA; }\n");
  Graphics::ShaderManager manager(m_Root + "/", nullptr);
  const TestSupport::ReportSitesKeptOpen everyReport;
  const Core::RefuseThreadStarts refuse;
  const std::string printed = TestSupport::CaptureLog([&manager] { manager.LoadShaders(); });

  EXPECT_NE(printed.find("[WARNING] Only 0 of "), std::string::npos) << printed;
  EXPECT_NE(printed.find(" shader compile threads could start (Resource temporarily "
                         "unavailable); their work is done on fewer threads."),
            std::string::npos)
    << printed;
  EXPECT_NE(printed.find("missingA"), std::string::npos) << printed;
  const auto& pixels = manager.GetStageList(static_cast<uint32_t>(ShaderType::Pixel));
  ASSERT_EQ(pixels.size(), 2u);
  EXPECT_FALSE(pixels[0]->IsValid());
  EXPECT_EQ(pixels[1]->GetName(), "lit");
  EXPECT_TRUE(pixels[1]->IsValid());
}

// A stop signal during the start's compilation of the stages ends it: the
// stages not yet compiled are left out without a report of their own, and
// one line of the log says why.
TEST_F(ShaderCacheTest, AStopSignalLeavesTheStagesNotYetCompiledOutWithoutReports)
{
  for (const char* name : {"A", "B", "C"})
    Write(std::string("Shaders/Stages/") + name + ".hlsl", kPixel);
  Graphics::ShaderManager manager(m_Root + "/", nullptr);
  const TestSupport::ReportSitesKeptOpen everyReport;
  Platform::StopSignal::Request();
  const std::string printed = TestSupport::CaptureLog([&manager] { manager.LoadShaders(); });
  Platform::StopSignal::Acknowledge();

  EXPECT_EQ(printed.find("[ERROR]"), std::string::npos) << printed;
  EXPECT_NE(
    printed.find("[INFO] 4 of 4 shader stages are not compiled: a stop signal ends the game."),
    std::string::npos)
    << printed;
  EXPECT_TRUE(manager.GetStageList(static_cast<uint32_t>(ShaderType::Pixel)).empty());
}
