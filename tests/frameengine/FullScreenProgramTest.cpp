// The program with its default settings (full screen) on the sample data:
// the presented frame is whole, every row painted by the frame, not a band
// of the window that the picture never reaches.
#include "support/CapturedFrame.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <string>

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
