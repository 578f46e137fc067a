// The autocompletion file: a Lua chunk that loads with dofile, lists every
// registered type with its methods under their script names (no operator
// without one) and its properties, and comes out the same on every run.
#include "ValuesTestSupport.h"

#include "support/EngineHelpers.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ValuesTest;

namespace
{
const char* const kPathVariable = "EMBERHOLLOW_AUTOCOMPLETE_PATH";

using TestSupport::ReadFile;
using TestSupport::TemporaryFolder;

// Writes the file from a new run of this program (its own start-up and registrations).
std::string WriteInNewRun(const std::string& name)
{
  const TemporaryFolder folder("eh-autocomplete");
  const std::string path = folder / (name + ".lua");
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = std::string(kPathVariable) + "='" + path + "' '" + self +
                              "' --gtest_also_run_disabled_tests "
                              "--gtest_filter=Autocomplete.DISABLED_WriteForAnotherRun >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return ReadFile(path);
}
}

// Run by WriteInNewRun in a process of its own.
TEST(Autocomplete, DISABLED_WriteForAnotherRun)
{
  const char* path = std::getenv(kPathVariable);
  ASSERT_NE(path, nullptr);
  LuaSystem::WriteAutocomplete(path);
}

TEST(Autocomplete, LoadsWithDofileAndListsScriptNames)
{
  const TemporaryFolder folder("eh-autocomplete");
  const std::string path = folder / "load.lua";
  LuaSystem::WriteAutocomplete(path);
  const std::string text = ReadFile(path);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.compare(0, 9, "return {\n"), 0);
  EXPECT_EQ(text.back(), '}');

  ASSERT_EQ(RunLua("complete = dofile('" + path + "')"), "");
  EXPECT_EQ(EvalLua("complete.Vector3D.type"), "class");
  EXPECT_EQ(EvalLua("complete.Vector3D.childs.__add.type"), "method");
  EXPECT_EQ(EvalLua("complete.Vector3D.childs.Length.type"), "method");
  EXPECT_EQ(EvalLua("complete.Vector3D.childs.assign.type"), "method");
  EXPECT_EQ(EvalLua("complete.Color.childs.r.type"), "value");
  EXPECT_EQ(EvalLua("complete.Probe.childs.Direction.type"), "value");
  EXPECT_EQ(EvalLua("complete.owner.valuetype"), "GameObject");
  // Overload groups that scripts call are methods and data members that
  // scripts reach are values; a type without any of them still has its
  // (empty) children.
  EXPECT_EQ(EvalLua("complete.Point2D.childs.__sub.type"), "method");
  EXPECT_EQ(EvalLua("complete.Point2D.childs.__add.type"), "method");
  EXPECT_EQ(EvalLua("complete.Probe.childs.Speed.type"), "value");
  EXPECT_EQ(EvalLua("complete.Probe.childs.Hidden"), "nil"); // not bound to scripts
  EXPECT_EQ(EvalLua("next(complete.Event.childs)"), "nil");
  // No name of a type or a child starts with "operator".
  EXPECT_EQ(RunLua("for typeName, entry in pairs(complete) do\n"
                   "  assert(not string.find(typeName, '^operator'), typeName)\n"
                   "  for name in pairs(entry.childs or {}) do\n"
                   "    assert(not string.find(name, '^operator'), typeName .. '.' .. name)\n"
                   "  end\n"
                   "end"),
            "");
  RunLua("complete = nil");
}

TEST(Autocomplete, TwoRunsWriteTheSameFile)
{
  const std::string first = WriteInNewRun("first");
  const std::string second = WriteInNewRun("second");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

// A path that cannot be written writes nothing and is an ERROR naming the
// file and the system's reason.
TEST(Autocomplete, APathThatCannotBeWrittenWritesNothingAndIsAnErrorWithTheReason)
{
  const TemporaryFolder folder("eh-autocomplete");
  std::filesystem::create_directories(folder / "folder.lua");
  const struct
  {
    std::string path;
    const char* reason;
  } cases[] = {
    {folder / "missing/no/such/folder/file.lua", "No such file or directory"},
    {folder / "folder.lua", "Is a directory"},
  };
  for (const auto& c : cases)
  {
    const std::string log = TestSupport::CaptureLog([&] { LuaSystem::WriteAutocomplete(c.path); });
    EXPECT_FALSE(std::filesystem::is_regular_file(c.path)) << c.path;
    EXPECT_NE(log.find("[ERROR] The autocompletion file " + c.path +
                       " could not be written: " + c.reason + ".\n"),
              std::string::npos)
      << log;
  }
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, std::vector<std::string>{"folder.lua"});
}
