// Mesh files the game refuses, in a whole run of the program on a copy of
// the sample data.
#include "ModelTestSupport.h"

#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace ModelTest;

// Reproducer: a mesh file without vertices (as the model writer once wrote
// from an OBJ without faces) passed the reader, and every start then ended
// with the FATAL report "Failed To Create Vertex Buffer" naming no file.
// Now that file, and one with a position that is not a number, are each an
// ERROR naming the file, the box stands in, and the game plays on.
TEST(MeshProgram, MeshesWithoutVerticesOrWithNaNPositionsAreRefusedByNameAndTheGameStarts)
{
  TestSupport::ProgramFolder home("programs-bad-meshes");
  home.CopySampleData();
  const std::string models = (home.Data() / "Models").string() + "/";
  WriteBytes(models + "Hollow.vbm", Graphics::ModelFileWriter::MeshBytes({}));
  Graphics::ModelFileWriter::MeshDescription spiked;
  spiked.vertices = {Vertex(0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0),
                     Vertex(1, std::nanf(""), 0, 0, 1, 0, 1, 0, 0, 1, 0),
                     Vertex(0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1)};
  spiked.indices = {0, 1, 2};
  WriteBytes(models + "Spiked.vbm", Graphics::ModelFileWriter::MeshBytes(spiked));
  std::ofstream(home.Data() / TestSupport::kDebugScript)
    << "Frames = Frames or 0\n"
       "function DebugUpdate()\n"
       "  Frames = Frames + 1\n"
       "  if Frames == 10 then\n"
       "    print('check played 10 frames')\n"
       "    GameStateManager.Next = GameStateManager.Quit\n"
       "  end\n"
       "end\n";

  const TestSupport::ProgramRun run = home.Run();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("[FATAL]"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Failed To Create Vertex Buffer"), std::string::npos) << run.output;
  const std::string log = TestSupport::ReadFile((home.AppData() / "GameLog.log").string());
  EXPECT_NE(log.find("[ERROR] " + models +
                     "Hollow.vbm: the mesh has no vertices at byte 16; the built-in box stands "
                     "in for the model \"hollow\""),
            std::string::npos)
    << log;
  EXPECT_NE(log.find("[ERROR] " + models +
                     "Spiked.vbm: vertex 1 has a position that is not a finite number"),
            std::string::npos)
    << log;
  EXPECT_EQ(TestSupport::CheckLine(run.output, "check played"), "check played 10 frames")
    << run.output;
}
