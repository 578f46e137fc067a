// Start-up of the program with shaders: every stage below "Shaders/" is
// compiled, a stage that fails is reported in the compiler's words, and the
// game goes on to draw its frames.
#include "support/ProgramFolder.h"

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

  // The compiler's failure: heading with the lines the preprocessor
  // counted, then the compiler's messages at the file's own line numbers.
  const std::string compile = "Error in Compile: broken(10)\n"
                              "Error Compiling broken\n"
                              "Errors: \n"
                              "broken:8: error: 'undefinedColor' : unknown variable\n";
  EXPECT_NE(run.output.find(compile), std::string::npos) << run.output;
  // A file without a description: both preprocessing messages.
  EXPECT_NE(run.output.find("Error Preprocessing: nodesc(3)\nMissing Shader Type in Description.\n"
                            "Error Preprocessing: nodesc(3)\nMissing EntryPoint in Description.\n"),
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
