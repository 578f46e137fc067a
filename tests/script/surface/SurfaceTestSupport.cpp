/*
 * Registers a gtest environment during static initialisation, so the Lua system starts once,
 * before the first test, and its stdout text is kept for StartupOutput.
 */
#include "SurfaceTestSupport.h"

#include "core/Files.h"
#include "script/LuaSystem.h"

#include <gtest/gtest.h>

namespace SurfaceTest
{
namespace
{
std::string& Startup()
{
  static std::string output;
  return output;
}

class Environment : public ::testing::Environment
{
public:
  void SetUp() override
  {
    Util::File::SetDataDirectory(DataFolder());
    ::testing::internal::CaptureStdout();
    LuaSystem::Get().Initialize();
    Startup() = ::testing::internal::GetCapturedStdout();
  }
};

// gtest takes ownership of the environment, so nothing here deletes it.
const bool g_Installed = [] {
  ::testing::AddGlobalTestEnvironment(new Environment);
  return true;
}();
}

std::string DataFolder()
{
  return std::string(EMBERHOLLOW_TEST_DIR) + "/SurfaceData/";
}

const std::string& StartupOutput()
{
  return Startup();
}
}
