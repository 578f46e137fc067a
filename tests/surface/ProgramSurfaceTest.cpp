// The emberhollow program on a small data folder whose game-state script
// prints what its input handlers read: a replayed W key, the keyboard's
// movement vector while W is held and after it is released, a lost
// controller, and the data folder given with "--datadir".
#include "SurfaceTestSupport.h"

#include "support/ProgramFolder.h"
#include "support/Replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using TestSupport::ProgramRun;

// The lines that begin with the prefix, in order.
std::vector<std::string> LinesStartingWith(const std::string& output, const std::string& prefix)
{
  std::istringstream in(output);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, prefix.size(), prefix) == 0)
      lines.push_back(line);
  return lines;
}

// The y values of the "move" lines with repeats collapsed: "0 1 0" for a key
// that was held for a while.
std::string MoveSequence(const std::string& output)
{
  std::string sequence;
  std::string last;
  for (const std::string& line : LinesStartingWith(output, "move "))
  {
    const std::string y = line.substr(line.rfind(' ') + 1);
    if (y != last)
      sequence += (sequence.empty() ? "" : " ") + y;
    last = y;
  }
  return sequence;
}

// Runs of the program on the surface data folder, in a home folder of the
// test's own.
class ProgramSurface : public ::testing::Test
{
protected:
  ProgramRun RunProgram(const std::string& extraOptions) const
  {
    TestSupport::ProgramOptions options;
    options.dataFolder = SurfaceTest::DataFolder();
    options.arguments = "--DisableLostFocus " + extraOptions;
    return m_Home.Run(options);
  }

  // A replay in the home folder: W (87) goes down in frame 2 and up in
  // frame 7.  Its path.
  std::string WriteReplay() const
  {
    TestSupport::Replay replay;
    replay.Key(2, 'W', 5);
    const std::filesystem::path path = m_Home.Root() / "w.replay";
    replay.Write(path);
    return path.string();
  }

private:
  TestSupport::ProgramFolder m_Home{"surface-program"};
};
}

TEST_F(ProgramSurface, InputHandlersReadTheReplayedKeyAndTheMovementVector)
{
  const ProgramRun run = RunProgram("--playback='" + WriteReplay() + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("Lua Error"), std::string::npos) << run.output;
  EXPECT_EQ(LinesStartingWith(run.output, "raw "), std::vector<std::string>{"raw 87 4"})
    << run.output;
  // W is bound to "InputMoveUp": the vector points up while it is held.
  EXPECT_EQ(MoveSequence(run.output), "0 1 0") << run.output;
  EXPECT_EQ(LinesStartingWith(run.output, "datadir "),
            std::vector<std::string>{"datadir " + SurfaceTest::DataFolder()});
  EXPECT_EQ(LinesStartingWith(run.output, "dump "), std::vector<std::string>{"dump function"});
}

TEST_F(ProgramSurface, ADisconnectHandlerReadsTheLostControllersIndex)
{
  // Controller 1 answers through the automation layer for a few frames and
  // is then lost (no real controller answers in the tests).
  const ProgramRun run = RunProgram("");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("Lua Error"), std::string::npos) << run.output;
  EXPECT_EQ(LinesStartingWith(run.output, "disconnect "), std::vector<std::string>{"disconnect 1"})
    << run.output;
}
