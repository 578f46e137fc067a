/*
 * Gives each archetype test a disposable copy of the fixture data. A static initialiser prepares
 * the environment before main; SetUp then redirects the data directory and drops the archetype
 * manager, and TearDown drops it again and restores the old directory.
 */
#include "ArchetypeTestSupport.h"

#include <cstdlib>
#include <unistd.h>

namespace ArchetypeTest
{
namespace
{
std::string MakeTemporaryFolder(const char* prefix)
{
  // mkdtemp replaces the X's in place, so the pattern itself becomes the created path.
  std::string pattern =
    (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Before main: every report answered Retry (the site stays on) and the
// application-data folder in a folder of this process.
const bool g_Environment = [] {
  setenv("EMBERHOLLOW_REPORT_ANSWER", "retry", 1);
  DataHome();
  return true;
}();
}

const std::string& DataHome()
{
  // The static local makes the folder once, whoever asks first.
  static const std::string home = [] {
    const std::string folder = MakeTemporaryFolder("emberhollow-archetypes-home");
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    return folder + "/";
  }();
  return home;
}

void DataFolderTest::SetUp()
{
  // Saved before the ASSERT below, because TearDown runs even when SetUp fails.
  m_OldDataDirectory = Util::File::GetDataDirectory();
  m_Folder = MakeTemporaryFolder("emberhollow-archetypes");
  ASSERT_FALSE(m_Folder.empty());
  m_Data = m_Folder + "/Data/";
  std::filesystem::copy(std::string(EMBERHOLLOW_TEST_DIR) + "/Fixture", m_Data,
                        std::filesystem::copy_options::recursive);
  Util::File::SetDataDirectory(m_Data);
  Util::SetRemoveFileErrors(false);
  Engine::ArchetypeManager::Destroy();
}

void DataFolderTest::TearDown()
{
  Engine::ArchetypeManager::Destroy();
  Util::SetRemoveFileErrors(false);
  Util::File::SetDataDirectory(m_OldDataDirectory);
  std::error_code ignored;
  std::filesystem::remove_all(m_Folder, ignored);
}

std::string DataFolderTest::CaptureLog(const std::function<void()>& action)
{
  GameLog::Get().Open("");
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}
}
