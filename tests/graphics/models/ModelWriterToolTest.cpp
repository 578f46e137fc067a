// The model writer tool: it makes the fixtures and the sample models of the
// data folder byte for byte, names the file and line of a bad description,
// and leaves an existing output alone when it fails.
#include "ModelTestSupport.h"

#include "graphics/MeshFileReader.h"
#include "graphics/ModelManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>

using namespace ModelTest;

namespace
{
// Carries what one run of the tool leaves behind from RunTool to the tests, which check the exit
// status and the printed text and then read the written files themselves. The status stays -1 when
// the run cannot be started or does not end by a normal exit. That value also passes a check for
// "not 0", so the failure tests look for the expected message as well.
struct RunResult
{
  int status = -1;
  std::string output;
};

// The arguments go to a shell unchanged, so callers must put each path through Quote and leave
// plain options as they are.
RunResult RunTool(const std::string& arguments)
{
  RunResult result;
  // popen captures only standard output; folding standard error into it lets the tests find a
  // message whichever stream the tool uses.
  const std::string command = std::string(EMBERHOLLOW_MODELWRITER) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return result;
  char buffer[256];
  // Reads to the end of the stream before pclose, so the tool can neither block on a full pipe nor
  // lose its reader. A line longer than 255 characters arrives in pieces, which appending joins
  // again.
  while (fgets(buffer, sizeof buffer, pipe))
    result.output += buffer;
  const int status = pclose(pipe);
  // pclose returns a wait status, not the exit code: on Linux an exit code of 1 arrives as 256,
  // and WEXITSTATUS turns it back into 1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Single quotes keep spaces and dollar signs literal for the shell. The path itself must not
// contain a single quote, which would end the quoting early.
std::string Quote(const std::string& path)
{
  return "'" + path + "'";
}
}

// The comparison is byte for byte, so a change to what the tool writes fails here until the
// expected files are made again.
TEST(ModelWriterTool, RemakesTheFixturesAndTheSampleModels)
{
  TestSupport::TemporaryFolder folder{"eh-models"};
  const std::string source(EMBERHOLLOW_SOURCE_DIR);
  struct Made
  {
    // The output is a bare name, joined to the temporary folder below. The names differ so that no
    // run overwrites the file of another.
    std::string input, expected, output;
  };
  const Made made[] = {
    {FixturePath("triangle_v1.txt"), FixturePath("triangle_v1.vbm"), "a.vbm"},
    {FixturePath("triangle_v2.txt"), FixturePath("triangle_v2.vbm"), "b.vbm"},
    {FixturePath("skinned.txt"), FixturePath("skinned.vbm"), "c.vbm"},
    {FixturePath("idle.txt"), FixturePath("idle.vba"), "d.vba"},
    {source + "/tools/modelwriter/samples/Pyramid.txt", source + "/Data/Models/Pyramid.vbm",
     "e.vbm"},
    {source + "/tools/modelwriter/samples/Gem.obj", source + "/Data/Models/Gem.vbm", "f.vbm"},
    {source + "/tools/modelwriter/samples/Lantern.txt", source + "/Data/Models/Lantern.vbm",
     "g.vbm"},
    {source + "/tools/modelwriter/samples/Sway.txt", source + "/Data/Models/Sway.vba", "h.vba"},
  };
  for (const Made& m : made)
  {
    SCOPED_TRACE(m.input);
    const RunResult run = RunTool(Quote(m.input) + " " + Quote(folder.Slash() + m.output));
    // A failed run ends the whole test here, with the tool's own message, before a missing file is
    // compared.
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadBytes(folder.Slash() + m.output), ReadBytes(m.expected));
  }

  // The samples load in the game's own folder.
  CapturedLog log;
  // The capture is set up before the manager loads anything, so that the final search for "ERROR"
  // covers the loading.
  Graphics::ModelManager manager;
  manager.LoadModels(source + "/Data/Models/");
  Graphics::Model* gem = manager.FindModel("gem");
  ASSERT_NE(gem, nullptr);
  EXPECT_EQ(gem->GetVertices().size(), 6u);
  // 24 indices are 8 triangles over only 6 vertices, so the corners have to be shared between
  // faces.
  EXPECT_EQ(gem->GetIndices().size(), 24u);
  ASSERT_NE(manager.FindModel("lantern"), nullptr);
  EXPECT_EQ(manager.FindModel("lantern")->GetBones().size(), 2u);
  EXPECT_NE(manager.FindModel("pyramid"), nullptr);
  ASSERT_NE(manager.GetAnimationSet("sway"), nullptr);
  EXPECT_EQ(manager.GetAnimationSet("sway")->clips.size(), 2u);
  EXPECT_EQ(log.Text().find("ERROR"), std::string::npos) << log.Text();
}

TEST(ModelWriterTool, BadDescriptionsNameFileAndLineAndKeepTheOldOutput)
{
  TestSupport::TemporaryFolder folder{"eh-models"};
  const std::string output = folder.Slash() + "kept.vbm";
  // These three bytes stand for an earlier good output; they need not be a valid mesh, since they
  // are only compared.
  WriteBytes(output, {'o', 'l', 'd'});
  struct Case
  {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
    {"vertex 0 0 0  0 0 1  1 0 0  0 0\ntriangle 0 1 2\n",
     "bad.txt:2: vertex 1 is not defined above"},
    {"# comment\nvertex 0 0 zero 0 0 1 1 0 0 0 0\n", "bad.txt:2: \"zero\" is not a number"},
    {"wobble 1\n", "bad.txt:1: unknown statement \"wobble\""},
    {"kind skinned\nbone A -1\nclip C\ntrack B\nkey 0\n", "no bone named \"B\""},
    {"kind skinned\nvertex 0 0 0  0 0 1  1 0 0  0 0\nvertex 1 0 0  0 0 1  1 0 0  0 0\n"
     "vertex 0 1 0  0 0 1  1 0 0  0 0\ntriangle 0 1 2\nbone A -1\nbone B 5\n",
     "parent 5"},
    {"clip C\nkey 0\n", "bad.txt:2: a key belongs to a track"},
    {"vertex 0 nan 0  0 0 1  1 0 0  0 0\n", "bad.txt:1: \"nan\" is not a finite number (position)"},
    {"kind skinned\nroot 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 -inf\n",
     "bad.txt:2: \"-inf\" is not a finite number"},
    // Neither vertices nor triangles: the game would refuse the file.
    {"# nothing but a comment\n", "the mesh has no vertices"},
    {"vertex 0 0 0  0 0 1  1 0 0  0 0\n", "the mesh has 1 vertices but no indices"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    const std::string input = folder.Slash() + "bad.txt";
    // strlen leaves out the closing zero, which would otherwise become a byte of the description.
    WriteBytes(input, std::vector<uint8_t>(c.text, c.text + std::strlen(c.text)));
    const RunResult run = RunTool(Quote(input) + " " + Quote(output));
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    EXPECT_EQ(ReadBytes(output), (std::vector<uint8_t>{'o', 'l', 'd'}));
  }
  // An animation file needs bone names.
  const std::string input = folder.Slash() + "anim.txt";
  // The track gives its bone by the number 0, and the .vba output is what makes the tool ask for a
  // name.
  const std::string text = "clip C\ntrack 0\nkey 0\n";
  WriteBytes(input, std::vector<uint8_t>(text.begin(), text.end()));
  const RunResult run = RunTool(Quote(input) + " " + Quote(folder.Slash() + "anim.vba"));
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("name the bone"), std::string::npos) << run.output;
}

// Face corners are position/uv/normal, counted from 1, and a negative number counts back from the
// latest entry: -1/-1/-1 is the fourth position, the fourth uv and the first normal.
TEST(ModelWriterTool, ObjQuadsBecomeTrianglesWithFlippedVAndTangentsAlongU)
{
  TestSupport::TemporaryFolder folder{"eh-models"};
  const std::string text = "# a quad in the plane z = 0\n"
                           "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\n"
                           "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                           "vn 0 0 1\n"
                           "o ignored\nusemtl ignored\n"
                           "f 1/1/1 2/2/1 3/3/1 -1/-1/-1\n";
  // The upper-case extension is deliberate: the file must still be read as an OBJ.
  const std::string input = folder.Slash() + "Quad.OBJ";
  WriteBytes(input, std::vector<uint8_t>(text.begin(), text.end()));
  const RunResult run =
    RunTool("--version=1 " + Quote(input) + " " + Quote(folder.Slash() + "quad.vbm"));
  ASSERT_EQ(run.status, 0) << run.output;

  Graphics::MeshFileContents mesh;
  std::string error;
  const std::vector<uint8_t> bytes = ReadBytes(folder.Slash() + "quad.vbm");
  ASSERT_TRUE(Graphics::MeshFileReader::Read(bytes.data(), bytes.size(), "quad.vbm", mesh, error))
    << error;
  EXPECT_EQ(mesh.version, 1);
  ASSERT_EQ(mesh.vertices.size(), 4u);
  // The quad is split as a fan around its first corner: 0 1 2, then 0 2 3.
  EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  // The third corner is "v 2 1 0" with "vt 1 1"; the flip stores its v as 1 - 1 = 0.
  const Vertex& corner = mesh.vertices[2];
  EXPECT_EQ(corner.position[0], 2.0f);
  EXPECT_EQ(corner.uv[0], 1.0f);
  EXPECT_EQ(corner.uv[1], 0.0f) << "OBJ's v runs upwards";
  EXPECT_EQ(mesh.vertices[0].uv[1], 1.0f);
  EXPECT_EQ(corner.normal[2], 1.0f);
  // From the first corner to the second, u grows from 0 to 1 while x grows from 0 to 2 and v stays
  // the same, so the tangent is x, scaled to length one.
  EXPECT_NEAR(corner.tangent[0], 1.0f, 1e-6f);
  EXPECT_NEAR(corner.tangent[1], 0.0f, 1e-6f);

  // A face that names a vertex the file does not have.
  const std::string bad = "v 0 0 0\nv 1 0 0\nf 1 2 3\n";
  WriteBytes(input, std::vector<uint8_t>(bad.begin(), bad.end()));
  const RunResult failed = RunTool(Quote(input) + " " + Quote(folder.Slash() + "bad.vbm"));
  EXPECT_NE(failed.status, 0);
  EXPECT_NE(failed.output.find("Quad.OBJ:3: corner \"3\""), std::string::npos) << failed.output;
}

// Reproducer: an OBJ without faces was written (exit 0) as a mesh without
// vertices, which then stopped every start of the game.  Such a file, and
// positions that are no finite numbers, are refused with a message and a
// failure status; nothing is written, and an existing output stays.
TEST(ModelWriterTool, ObjWithoutFacesOrWithNonFinitePositionsWritesNothing)
{
  TestSupport::TemporaryFolder folder{"eh-models"};
  const std::string kept = folder.Slash() + "kept.vbm";
  const std::string fresh = folder.Slash() + "fresh.vbm";
  struct Case
  {
    const char* text;
    const char* expected;
  };
  // 1e39 is an ordinary number for a double but exceeds the largest float, about 3.4e38, so it is
  // refused like nan.
  const Case cases[] = {
    {"# points only\nv 0 0 0\nv 1 0 0\nv 0 1 0\n", "Shape.obj: no faces (\"f\" lines)"},
    {"", "Shape.obj: no faces"},
    {"v 0 0 0\nv nan 0 0\nv 0 1 0\nf 1 2 3\n", "Shape.obj:2: \"v\" needs three numbers"},
    {"v 0 0 0\nv 1 0 0\nv 0 1e39 0\nf 1 2 3\n", "Shape.obj:3: \"v\" needs three numbers"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    const std::string input = folder.Slash() + "Shape.obj";
    WriteBytes(input, std::vector<uint8_t>(c.text, c.text + std::strlen(c.text)));
    // Written again for each case, so that damage done by one case cannot show up in the next.
    WriteBytes(kept, {'o', 'l', 'd'});
    // Runs each input against an existing output and against one that does not exist, as a failure
    // must neither change the first nor create the second.
    for (const std::string& output : {kept, fresh})
    {
      const RunResult run = RunTool(Quote(input) + " " + Quote(output));
      EXPECT_NE(run.status, 0) << run.output;
      EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    }
    EXPECT_EQ(ReadBytes(kept), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_FALSE(std::filesystem::exists(fresh));
    // No temporary file is left beside the outputs.
    size_t files = 0;
    // Shape.obj and kept.vbm make two; a leftover temporary file would make three.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
      files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2u) << "only the input and the kept output";
  }
}
