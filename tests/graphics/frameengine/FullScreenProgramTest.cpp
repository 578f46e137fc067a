// The program with its default settings (full screen) on the sample data:
// the presented frame is whole, every row painted by the frame, not a band
// of the window that the picture never reaches.
#include "support/CapturedFrame.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace
{
// The rows that the sample HUD's title (orange text in the top-left corner)
// covers in a frame: its first and last row.
std::pair<int, int> TitleRows(const TestSupport::CapturedFrame& frame)
{
  int first = -1;
  int last = -1;
  for (int y = 0; y < frame.Height() / 6; ++y)
    for (int x = 0; x < frame.Width() / 3; ++x)
    {
      const TestSupport::Rgba pixel = frame.Pixel(x, y);
      if (pixel.r > 180 && pixel.g > 110 && pixel.r > pixel.b + 70)
      {
        first = first < 0 ? y : first;
        last = y;
        break;
      }
    }
  return {first, last};
}
}

TEST(FullScreenProgram, TheDefaultFullScreenFrameHasNoUnpaintedBand)
{
  const TestSupport::ProgramFolder folder("frame-full-screen");
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            std::string(EMBERHOLLOW_TEST_DIR) + "/QuitAfterFrames.lua");
  // No stored settings: full screen, the resolution chosen from the monitor.
  const TestSupport::ProgramRun run = folder.Run(TestSupport::ProgramOptions::Capturing({30}));
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run, {"[ERROR]"}));

  const TestSupport::CapturedFrame frame(folder.Frame(30));
  ASSERT_TRUE(frame.Loaded()) << run.output;
  const int width = frame.Width();
  const int height = frame.Height();
  // The sample's picture: a black background with the lit floor in the
  // middle.  Rows of the window that the picture never reaches read back as
  // whatever the window held (white under the offscreen driver): no row may
  // be white from edge to edge.
  int whiteRows = 0;
  for (int y = 0; y < height; ++y)
  {
    int white = 0;
    for (int x = 0; x < width; ++x)
    {
      const TestSupport::Rgba pixel = frame.Pixel(x, y);
      white += pixel.r == 255 && pixel.g == 255 && pixel.b == 255 ? 1 : 0;
    }
    whiteRows += white == width ? 1 : 0;
  }
  EXPECT_EQ(whiteRows, 0) << "rows the frame never painted, of " << height;
  // The top corners are the background, and the floor fills the middle.
  for (const int y : {1, height / 8})
  {
    const TestSupport::Rgba corner = frame.Pixel(width / 3, y);
    EXPECT_LT(corner.r + corner.g + corner.b, 60) << "background at row " << y;
  }
  const TestSupport::Rgba middle = frame.Pixel(width / 2, height * 3 / 4);
  EXPECT_GT(middle.r + middle.g + middle.b, 30) << "the floor";
}

TEST(FullScreenProgram, TheFullScreenHudHasTheSizeOfTheWindowedOne)
{
  // Under SDL's offscreen driver the full-screen window keeps a surface of
  // 1024 x 576 while SDL reports the display's 1024 x 768: the 2D layer and
  // the GUI follow the surface, so the HUD is not squeezed into it.
  const TestSupport::ProgramFolder full("frame-hud-full");
  full.CopySampleDataWith(TestSupport::kDebugScript,
                          std::string(EMBERHOLLOW_TEST_DIR) + "/QuitAfterFrames.lua");
  const TestSupport::ProgramRun fullRun = full.Run(TestSupport::ProgramOptions::Capturing({30}));
  const TestSupport::ProgramFolder windowed("frame-hud-windowed");
  windowed.CopySampleDataWith(TestSupport::kDebugScript,
                              std::string(EMBERHOLLOW_TEST_DIR) + "/QuitAfterFrames.lua");
  windowed.WriteWindowedSettings();
  const TestSupport::ProgramRun windowedRun =
    windowed.Run(TestSupport::ProgramOptions::Capturing({30}));

  const TestSupport::CapturedFrame fullFrame(full.Frame(30));
  const TestSupport::CapturedFrame windowedFrame(windowed.Frame(30));
  ASSERT_TRUE(fullFrame.Loaded()) << fullRun.output;
  ASSERT_TRUE(windowedFrame.Loaded()) << windowedRun.output;
  ASSERT_EQ(fullFrame.Height(), windowedFrame.Height());
  const std::pair<int, int> fullTitle = TitleRows(fullFrame);
  const std::pair<int, int> windowedTitle = TitleRows(windowedFrame);
  ASSERT_GE(windowedTitle.first, 0) << "no title in the windowed frame";
  EXPECT_EQ(fullTitle.first, windowedTitle.first);
  EXPECT_EQ(fullTitle.second, windowedTitle.second);
}
