// The font folder's configuration is found from a relative data folder too
// (the default "../Data/" is one): the font library gets an absolute path.
#include "platform/Text2D.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(FontFolder, ARelativeFolderUsesItsOwnConfiguration)
{
  namespace fs = std::filesystem;
  const fs::path absolute = fs::path(EMBERHOLLOW_SOURCE_DIR) / "Data" / "Fonts";
  const std::string relative = fs::relative(absolute).string() + "/";
  ASSERT_FALSE(fs::path(relative).is_absolute());
  std::string error;
  const auto factory = Platform::TextFactory2D::Create(relative, &error);
  ASSERT_TRUE(factory) << error;
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_TRUE(factory->UsesOwnFonts()) << relative;
}
