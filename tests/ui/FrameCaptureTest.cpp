// The capture switch: which presented frames it writes, and what it does
// with a malformed setting.
#include "UiTestSupport.h"

#include "graphics/FrameCapture.h"
#include "support/TestFiles.h"

#include <unistd.h>

#include <filesystem>

namespace
{
TEST(FrameCaptureSwitch, OnlyAWellFormedSettingCaptures)
{
  UiTest::PrepareInterfaceEnvironment();
  const struct
  {
    // The form is frame numbers, a colon and a folder. One bad number rejects the whole setting:
    // "4,x:@" stays off although 4 is valid.
    const char* setting;
    bool active;
  } cases[] = {
    {nullptr, false}, {"", false},   {"30:@", true}, {"1,5,12:@", true}, {"30", false},
    {"30:", false},   {":@", false}, {"0:@", false}, {"-3:@", false},    {"4,x:@", false},
  };
  // "@" stands for a folder of this test's own.
  const TestSupport::TemporaryFolder scratch("eh-ui-frames");
  const std::filesystem::path folder = scratch / "frames";
  for (const auto& c : cases)
  {
    std::string setting = c.setting ? c.setting : "";
    if (setting.find('@') != std::string::npos)
      setting.replace(setting.find('@'), 1, folder.string());
    const std::string output = UiTest::CaptureLog([&] {
      // An unset case passes a real null here; the empty string above only serves the replacement.
      Graphics::FrameCapture capture(c.setting ? setting.c_str() : nullptr);
      EXPECT_EQ(capture.IsActive(), c.active) << (c.setting ? c.setting : "(unset)");
    });
    // Null and empty settings are off without a report being required; other rejected ones must
    // name the variable.
    if (c.setting && *c.setting && !c.active)
      EXPECT_NE(output.find("EMBERHOLLOW_CAPTURE"), std::string::npos) << c.setting;
  }
  // The test makes only `scratch`, so the folder inside it comes from an active capture.
  EXPECT_TRUE(std::filesystem::is_directory(folder)) << "made for the frames";
}
}
