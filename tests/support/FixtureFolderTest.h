#pragma once
// Tests that change the files they load: each works on a fresh copy of a
// fixture data folder.
#include <gtest/gtest.h>

#include <string>

namespace TestSupport
{
// A test whose data folder is a copy of `fixture` in "Data/" of a new
// temporary folder "<prefix>-XXXXXX"; the former data folder comes back and
// the copy goes after the test.  Reports of files that cannot be removed are
// off at both ends, as a test may have switched them on.
class FixtureFolderTest : public ::testing::Test
{
protected:
  FixtureFolderTest(std::string prefix, std::string fixture);

  void SetUp() override;
  void TearDown() override;

  // The copy, ending in "/".
  const std::string& Data() const { return m_Data; }

private:
  std::string m_Prefix;
  std::string m_Fixture;
  std::string m_Folder;
  std::string m_Data;
  std::string m_OldDataDirectory;
};
}
