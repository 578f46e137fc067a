// The start-up call of the generator: "void" is registered on every start,
// the reference written only when "gendoc" asked for it.
#include "engine/GenerateDocumentation.h"
#include "core/Files.h"
#include "reflection/Data.h"
#include "reflection/DocumentationGenerator.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// A temporary working folder with a sub-folder to run in, so that the
// default "../VornDocumentation/" lands inside it; the data folder points at
// the sample data.
class StartUpRun : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Creates m_Root/Game in one call; the folder has to exist before the process can change into
    // it below.
    std::filesystem::create_directories(m_Root / "Game");
    // The working folder belongs to the whole process, so the old one is kept for TearDown to go
    // back to; otherwise later tests would run in a temporary folder.
    m_PreviousFolder = std::filesystem::current_path();
    std::filesystem::current_path(m_Root / "Game");
    m_PreviousData = Util::File::GetDataDirectory();
    Util::File::SetDataDirectory(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/");
    ResetDocumentationRequest();
  }
  void TearDown() override
  {
    ResetDocumentationRequest();
    Util::File::SetDataDirectory(m_PreviousData);
    // Members are destroyed only after TearDown, so the process has left the temporary folder by
    // the time m_Folder goes away.
    std::filesystem::current_path(m_PreviousFolder);
  }

  const TestSupport::TemporaryFolder m_Folder{"eh-gendoc-run"};
  // Initialised from m_Folder, so it must stay declared after it: members are initialised in order
  // of declaration.
  const std::filesystem::path m_Root{m_Folder.Path()};
  std::filesystem::path m_PreviousFolder;
  std::string m_PreviousData;
};

TEST_F(StartUpRun, WithoutTheOptionNothingIsWrittenButVoidIsRegistered)
{
  GenerateDocumentation();
  const Meta::Data* voidRecord = Meta::Data::Find("void");
  ASSERT_NE(voidRecord, nullptr);
  EXPECT_EQ(voidRecord->GetName(), "void");
  EXPECT_TRUE(voidRecord->IsBuiltin());
  EXPECT_EQ(voidRecord->GetSize(), 0u);
  EXPECT_FALSE(std::filesystem::exists(m_Root / "VornDocumentation"));
  // The run folder is checked as well, so output written directly into the working folder would
  // also fail the test.
  EXPECT_TRUE(std::filesystem::is_empty(m_Root / "Game"));
}

TEST_F(StartUpRun, OptionWithoutFolderWritesBesideTheWorkingFolder)
{
  // A null folder selects the default "../VornDocumentation/". Seen from m_Root/Game this is
  // m_Root/VornDocumentation, the folder checked below.
  EnableDocumentationGeneration(nullptr);
  GenerateDocumentation();
  const std::filesystem::path folder = m_Root / "VornDocumentation";
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "index.html"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "style.css"));
  for (const char* group :
       {"Components", "Events", "Space Systems", "Systems", "Math", "Enumerations", "Other"})
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "Files" / (std::string(group) + ".html")))
      << group;
}

TEST_F(StartUpRun, OptionWithFolderWritesThere)
{
  // The path's string has no slash at its end, so one is appended. The string is a temporary, so
  // the pointer is valid only during this call.
  EnableDocumentationGeneration((m_Root / "Reference").string().append("/").c_str());
  GenerateDocumentation();
  EXPECT_TRUE(std::filesystem::is_regular_file(m_Root / "Reference" / "index.html"));
  EXPECT_TRUE(std::filesystem::is_regular_file(m_Root / "Reference" / "Files" / "Other.html"));
  // A given folder replaces the default one; the reference is not written to both.
  EXPECT_FALSE(std::filesystem::exists(m_Root / "VornDocumentation"));
}
}
