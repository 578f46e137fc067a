#include "ArchetypeTestSupport.h"

namespace ArchetypeTest
{
const std::string& DataHome()
{
  return TestSupport::RetryingDataHome("emberhollow-archetypes-home");
}

namespace
{
// Before main: reports that stay on and the application-data folder in a
// folder of this process.
const bool g_Environment = (DataHome(), true);
}

DataFolderTest::DataFolderTest()
  : FixtureFolderTest("emberhollow-archetypes", std::string(EMBERHOLLOW_TEST_DIR) + "/Fixture")
{
}

void DataFolderTest::SetUp()
{
  ASSERT_NO_FATAL_FAILURE(FixtureFolderTest::SetUp());
  Engine::ArchetypeManager::Destroy();
}

void DataFolderTest::TearDown()
{
  Engine::ArchetypeManager::Destroy();
  FixtureFolderTest::TearDown();
}
}
