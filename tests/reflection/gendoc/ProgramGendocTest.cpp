// The whole program with the option "gendoc".
#include "support/Fork.h"
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

using TestSupport::ReadFile;

class ProgramGendoc : public ::testing::Test
{
protected:
  void SetUp() override { fs::create_directories(m_Root / "Game"); }

  // Runs the program in <root>/Game until `done` holds (or it ends by itself),
  // then ends it; its guard ends a program that never gets there.
  void Run(const std::vector<std::string>& options, const std::function<bool()>& done)
  {
    std::vector<std::string> arguments{std::string("--datadir=") + EMBERHOLLOW_SOURCE_DIR +
                                       "/Data/"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const pid_t child = TestSupport::StartProgram(
      {EMBERHOLLOW_BINARY, arguments, TestSupport::GameEnvironment(m_Root, FirstFrameFile()),
       (m_Root / "Game").string()});
    ASSERT_GT(child, 0);
    const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(TestSupport::GuardSeconds());
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline)
    {
      if (waitpid(child, &status, WNOHANG) == child)
        return;
      if (done())
      {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    TestSupport::EndHeldProgram(child, [&] { return waitpid(child, &status, WNOHANG) == child; });
    ADD_FAILURE() << TestSupport::GuardReport(
      "", (m_Root / "share/Halvick/VornGame/MiniDumps").string());
  }

  // The file the program writes once its first frame is over (the start-up
  // times, EMBERHOLLOW_STARTUP_TIMES).
  fs::path FirstFrameFile() const { return m_Root / "first-frame.txt"; }

  const TestSupport::TemporaryFolder m_Folder{"eh-gendoc-program"};
  const fs::path m_Root{m_Folder.Path()};
};

TEST_F(ProgramGendoc, WritesTheReferenceIntoTheGivenFolder)
{
  const fs::path folder = m_Root / "doc";
  const std::vector<std::string> groups{"Components", "Events",       "Space Systems", "Systems",
                                        "Math",       "Enumerations", "Other"};
  Run({"--gendoc=" + folder.string() + "/"}, [&] {
    // The index is written last.
    return fs::exists(folder / "index.html") && !ReadFile(folder / "index.html").empty();
  });

  EXPECT_FALSE(ReadFile(folder / "index.html").empty());
  EXPECT_EQ(ReadFile(folder / "style.css"),
            ReadFile(fs::path(EMBERHOLLOW_SOURCE_DIR) / "Data" / "DocumentationGen" / "style.css"));
  for (const std::string& group : groups)
    EXPECT_TRUE(fs::is_regular_file(folder / "Files" / (group + ".html"))) << group;

  const std::string transform = ReadFile(folder / "Files" / "Transform.html");
  EXPECT_NE(transform.find("Parent Class: <a href=\"Component.html\">Component</a>"),
            std::string::npos);
  EXPECT_NE(transform.find("Holds transformation data for the object."), std::string::npos);
  for (const char* member : {"<a href=\"Point3D.html\">Point3D</a> <b>Position</b>",
                             "<a href=\"Point3D.html\">Point3D</a> <b>Offset</b>",
                             "<a href=\"Vector3D.html\">Vector3D</a> <b>Scale</b>",
                             "<a href=\"Quaternion.html\">Quaternion</a> <b>Rotation</b>"})
    EXPECT_NE(transform.find(member), std::string::npos) << member;
}

TEST_F(ProgramGendoc, WithoutTheOptionNothingIsWritten)
{
  // The program runs until its first frame is over, well past the
  // generator's place in the start-up.
  Run({}, [&] { return fs::exists(FirstFrameFile()); });
  ASSERT_TRUE(fs::exists(FirstFrameFile())) << "the program ended before its first frame was over";
  EXPECT_FALSE(fs::exists(m_Root / "VornDocumentation"));
  EXPECT_TRUE(fs::is_empty(m_Root / "Game"));
}
}

// Writers of the start-up that cannot write say which file and why, and the
// game starts all the same: the reference into a folder that cannot be made
// (a file stands in its path), the autocompletion file onto a folder.
TEST(ProgramWriters, AReferenceOrAutocompletionThatCannotBeWrittenIsAnErrorAndTheGameStarts)
{
  const TestSupport::ProgramFolder home("unwritable-writers");
  home.CopySampleData();
  std::ofstream(home.Data() / TestSupport::kLevelState, std::ios::trunc)
    << "function Initialize() print('check level reached') end\n"
       "function Update(dt) GameStateManager.Next = GameStateManager.Quit end\n";
  fs::create_directories(home.Data() / "LuaScripts/vorn_autocomplete.lua");
  std::ofstream(home.Root() / "file") << "a file, not a folder";
  TestSupport::ProgramOptions options;
  options.arguments = "--gendoc='" + (home.Root() / "file/doc/").string() + "' --gen-autocomplete";
  const TestSupport::ProgramRun run = home.Run(options);

  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("check level reached"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[ERROR] The folder of the reference " +
                            (home.Root() / "file/doc/Files/").string() +
                            " could not be made: Not a directory; no page of the reference is "
                            "written.\n"),
            std::string::npos)
    << run.output;
  EXPECT_NE(run.output.find("[ERROR] The autocompletion file " + home.Data().string() +
                            "/LuaScripts/vorn_autocomplete.lua could not be written: Is a "
                            "directory.\n"),
            std::string::npos)
    << run.output;
  EXPECT_TRUE(fs::is_directory(home.Data() / "LuaScripts/vorn_autocomplete.lua"));
}
