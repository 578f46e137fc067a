/*
 * Copies the fixture into a new temporary folder before each test, points the process-wide data
 * folder at the copy, and undoes both afterwards.
 */
#include "support/FixtureFolderTest.h"

#include "core/Files.h"
#include "support/TestFiles.h"

#include <filesystem>

namespace TestSupport
{
FixtureFolderTest::FixtureFolderTest(std::string prefix, std::string fixture)
  : m_Prefix(std::move(prefix)), m_Fixture(std::move(fixture))
{
}

void FixtureFolderTest::SetUp()
{
  // Kept before anything can fail, as TearDown also runs after a failed assertion here and sets
  // this folder again.
  m_OldDataDirectory = Util::File::GetDataDirectory();
  m_Folder = MakeTemporaryFolder(m_Prefix);
  ASSERT_FALSE(m_Folder.empty());
  m_Data = m_Folder + "/Data/";
  std::filesystem::copy(m_Fixture, m_Data, std::filesystem::copy_options::recursive);
  Util::File::SetDataDirectory(m_Data);
  Util::SetRemoveFileErrors(false);
}

void FixtureFolderTest::TearDown()
{
  Util::SetRemoveFileErrors(false);
  Util::File::SetDataDirectory(m_OldDataDirectory);
  std::error_code ignored;
  std::filesystem::remove_all(m_Folder, ignored);
}
}
