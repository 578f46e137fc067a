// The font folder's configuration is found from a relative data folder too
// (the default "../Data/" is one): the font library gets an absolute path.
// What the library learns of the system's font folders goes into a cache
// folder of the game's own.
#include "platform/Text2D.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

TEST(FontFolder, ARelativeFolderUsesItsOwnConfiguration)
{
  namespace fs = std::filesystem;
  const fs::path absolute = fs::path(EMBERHOLLOW_SOURCE_DIR) / "Data" / "Fonts";
  const std::string relative = fs::relative(absolute).string() + "/";
  ASSERT_FALSE(fs::path(relative).is_absolute());
  std::string error;
  const auto factory = Platform::TextFactory2D::Create(relative, "", &error);
  ASSERT_TRUE(factory) << error;
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_TRUE(factory->UsesOwnFonts()) << relative;
}

// A fresh account has no ~/.cache: the font library finds no place of the
// user's to keep its cache and would say so on standard error at every
// start.  With the game's own cache folder it says nothing.
TEST(FontFolder, TheCacheGoesIntoTheGamesOwnFolderAndNothingIsPrinted)
{
  namespace fs = std::filesystem;
  const fs::path home = TestSupport::MakeTemporaryFolder("eh-fonthome");
  ASSERT_FALSE(home.empty());
  const fs::path cache = home / "share" / "FontCache";
  const std::string fonts = (fs::path(EMBERHOLLOW_SOURCE_DIR) / "Data" / "Fonts").string() + "/";
  struct Variable
  {
    const char* name;
    std::string before;
    bool had;
  };
  Variable variables[] = {{"HOME", "", false}, {"XDG_CACHE_HOME", "", false}};
  for (Variable& variable : variables)
    if (const char* value = std::getenv(variable.name))
    {
      variable.before = value;
      variable.had = true;
    }
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CACHE_HOME");

  std::string error;
  ::testing::internal::CaptureStderr();
  const auto factory = Platform::TextFactory2D::Create(fonts, cache.string() + "/", &error);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  for (const Variable& variable : variables)
    if (variable.had)
      setenv(variable.name, variable.before.c_str(), 1);
    else
      unsetenv(variable.name);

  ASSERT_TRUE(factory) << error;
  EXPECT_TRUE(factory->UsesOwnFonts());
  EXPECT_EQ(printed, "");
  EXPECT_TRUE(fs::is_directory(cache));
  EXPECT_FALSE(fs::exists(home / ".cache"));
  std::error_code ignored;
  fs::remove_all(home, ignored);
}
