// Start-up of the program with shaders: every stage below "Shaders/" is
// compiled, a stage that fails is reported in the compiler's words, and the
// game goes on to draw its frames.
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
using TestSupport::ProgramRun;

ProgramRun RunProgram(const std::string& fixture)
{
  const TestSupport::ProgramFolder home("programs-startup");
  TestSupport::ProgramOptions options;
  options.dataFolder = std::string(EMBERHOLLOW_TEST_DIR) + "/" + fixture;
  return home.Run(options);
}
}

TEST(Startup, FailingStagesAreReportedWithTheirHeadingsAndTheGameGoesOn)
{
  const ProgramRun run = RunProgram("StartupData");
  EXPECT_EQ(run.status, 0) << run.output;

  // The compiler's failure, an ERROR naming the file: heading with the
  // lines the preprocessor counted, then the compiler's messages at the
  // file's own line numbers.
  const std::string compile =
    "[ERROR] The shader stage \"Shaders/Stages/Broken.hlsl\" failed, so the programs that use "
    "it draw nothing until it compiles again:\n"
    "Error in Compile: Shaders/Stages/Broken.hlsl(10)\n"
    "Error Compiling Shaders/Stages/Broken.hlsl\n"
    "Errors: \n"
    "Shaders/Stages/Broken.hlsl:8: error: 'undefinedColor' : unknown variable\n";
  EXPECT_NE(run.output.find(compile), std::string::npos) << run.output;
  // A file without a description: both preprocessing messages.
  EXPECT_NE(run.output.find("[ERROR] The shader stage \"Shaders/Stages/NoDesc.hlsl\" failed"),
            std::string::npos)
    << run.output;
  EXPECT_NE(run.output.find("Error Preprocessing: Shaders/Stages/NoDesc.hlsl(3)\n"
                            "Missing Shader Type in Description.\n"
                            "Error Preprocessing: Shaders/Stages/NoDesc.hlsl(3)\n"
                            "Missing EntryPoint in Description.\n"),
            std::string::npos)
    << run.output;
  // The include file in "Shaders/" itself and the good stage say nothing.
  EXPECT_EQ(run.output.find("common"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("good"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("[FATAL]"), std::string::npos) << run.output;

  const size_t frame = run.output.find("First frame drawn");
  ASSERT_NE(frame, std::string::npos) << run.output;
  EXPECT_GT(frame, run.output.find("Missing EntryPoint")) << "shaders load before the first frame";
}

// Reproducer: a read-me or a TIFF among the textures ended every start with
// a FATAL report naming only the first such file, and a particle capacity
// of 1,000,000,000 stopped the script that made the system.  Now each bad
// file and value is an ERROR naming it, and the game plays on.
TEST(Startup, FilesThatAreNoPicturesAndHugeParticleCapacitiesAreReportedAndTheGameStarts)
{
  TestSupport::ProgramFolder home("programs-bad-data");
  home.CopySampleData();
  const std::filesystem::path data = home.Data();
  std::ofstream(data / "3DTextures/README.txt") << "Put the game's pictures here.\n";
  std::ofstream(data / "3DTextures/Stone.tif", std::ios::binary)
    << std::string("II*\0\x08\0\0\0", 8);
  const std::string emitter = "\n{\n  MaxParticles %\n  ParticleSpawner\n  {\n  }\n}\n";
  const auto system = [&](const std::string& name, const std::string& capacity) {
    std::string text = name + emitter;
    text.replace(text.find('%'), 1, capacity);
    std::ofstream(data / "ParticleSystems" / (name + ".txt")) << text;
  };
  system("Huge", "1000000000");
  system("Large", "10000000");
  system("Negative", "-1");
  std::ofstream(data / TestSupport::kDebugScript)
    << "Frames = Frames or 0\n"
       "function DebugUpdate()\n"
       "  Frames = Frames + 1\n"
       "  if Frames == 20 then\n"
       "    print('check huge ' .. tostring(Space.Level.Graphics:CreateParticleSystem('Huge')))\n"
       "  end\n"
       "  if Frames >= 24 then GameStateManager.Next = GameStateManager.Quit end\n"
       "end\n";

  // Answered Retry, so that every report of a site is shown.
  TestSupport::ProgramOptions options;
  options.reportAnswer = "retry";
  const ProgramRun run = home.Run(options);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("[FATAL]"), std::string::npos) << run.output;
  const std::string textures = (data / "3DTextures").string() + "/";
  for (const char* file : {"README.txt", "Stone.tif"})
    EXPECT_NE(run.output.find("[ERROR] File \"" + textures + file +
                              "\" could not be read into a texture: unknown image type. The "
                              "missing texture stands in for it."),
              std::string::npos)
      << file << "\n"
      << run.output;
  const std::string particles = (data / "ParticleSystems").string() + "/";
  for (const char* name : {"Huge", "Large", "Negative"})
    EXPECT_NE(run.output.find("[ERROR] " + particles + name + ".txt:3: the emitter \"" + name +
                              "\": MaxParticles "),
              std::string::npos)
      << name << "\n"
      << run.output;
  // The script made the system, held to the limit.
  const std::string made = TestSupport::CheckLine(run.output, "check huge ");
  EXPECT_NE(made, "") << run.output;
  EXPECT_NE(made, "check huge 0") << run.output;
}

// Reproducer: a shader stage that did not compile printed the compiler's
// words on standard output only, naming the stage by its lower-cased file
// name, and the log said nothing of why the 3D view (with a broken include
// file, the whole window) stayed black.  Now each failing stage is an ERROR
// in GameLog.log naming the stage's file as under the data folder, with the
// compiler's message and its line: at start, for a stage broken by an
// include file, and on the hot reload of a stage saved broken while the
// game runs.  The report site is silenced by the default answer, and each
// new failure still reaches the log whole.
TEST(Startup, BrokenStagesAndIncludesAreErrorsInTheLogAtStartAndOnHotReload)
{
  TestSupport::ProgramFolder home("programs-broken-shaders");
  home.CopySampleData();
  const std::filesystem::path shaders = home.Data() / "Shaders";
  std::ofstream(shaders / "Debug/linearColor.hlsl")
    << "__ShaderDesc\n{\n  Type Pixel\n  EntryPoint main\n}\n\n"
       "float4 main(float4 position : SV_Position, float4 color : COLOR) : SV_Target0\n"
       "{\n  return color +;\n}\n";
  // Line 30 of the include file, after its 29 lines.
  std::ofstream(shaders / "GlowBlur.hlsl", std::ios::app)
    << "float3 BrokenGlow() { return 1 +; }\n";
  // Saved broken while the game runs: line 28, after its 27 lines.
  const std::string reloaded = (shaders / "Debug/lineVertex.hlsl").string();
  const std::string log = (home.AppData() / "GameLog.log").string();
  std::ofstream(home.Data() / TestSupport::kDebugScript)
    << "Frames = Frames or 0\n"
       "local function LogHas(text)\n"
       "  local file = io.open('"
    << log
    << "', 'r')\n"
       "  if not file then return false end\n"
       "  local all = file:read('*a')\n"
       "  file:close()\n"
       "  return string.find(all, text, 1, true) ~= nil\n"
       "end\n"
       "function DebugUpdate()\n"
       "  Frames = Frames + 1\n"
       "  if Frames == 5 then\n"
       "    local file = io.open('"
    << reloaded
    << "', 'a')\n"
       "    file:write('float4 BrokenLine() { return 1 +; }\\n')\n"
       "    file:close()\n"
       "    Saved = os.time()\n"
       "  elseif Saved and (LogHas('lineVertex.hlsl:28:') or os.time() - Saved > 30) then\n"
       "    print('check reload waited ' .. (os.time() - Saved) .. ' s')\n"
       "    GameStateManager.Next = GameStateManager.Quit\n"
       "  end\n"
       "end\n";

  const TestSupport::ProgramRun run = home.Run();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("[FATAL]"), std::string::npos) << run.output;
  EXPECT_NE(TestSupport::CheckLine(run.output, "check reload waited"), "") << run.output;
  const std::string text = TestSupport::ReadFile(log);

  // Each report: the stage's file, then the messages, the compiler's with
  // the line of the file it stands in.
  const auto report = [&text](const std::string& stage) {
    const size_t at = text.find("[ERROR] The shader stage \"Shaders/" + stage + "\" failed");
    return at == std::string::npos ? std::string()
                                   : text.substr(at, text.find("\nFunction: ", at) - at);
  };
  const std::string broken = report("Debug/linearColor.hlsl");
  EXPECT_NE(broken.find("\nShaders/Debug/linearColor.hlsl:9: error: "), std::string::npos) << text;
  for (const char* stage : {"Post/HBlur.hlsl", "Post/VBlur.hlsl"})
    EXPECT_NE(report(stage).find("\nShaders/GlowBlur.hlsl:30: error: "), std::string::npos)
      << stage << "\n"
      << text;
  const std::string hot = report("Debug/lineVertex.hlsl");
  EXPECT_NE(hot.find("\nShaders/Debug/lineVertex.hlsl:28: error: "), std::string::npos) << text;
  // The game went on with the stages that compile.
  EXPECT_EQ(report("Geometry/BasePixel.hlsl"), "") << text;
}
