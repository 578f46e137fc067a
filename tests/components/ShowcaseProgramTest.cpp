// The sample data's lit showcase in the running program: the presented
// frame, written by the capture switch, shows the meshes on the level's
// floor, brighter where the lights reach them, a block in its own texture
// and a billboard.
#include "support/CapturedFrame.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <string>

TEST(ShowcaseProgram, TheSampleLevelShowsLitMeshes)
{
  const TestSupport::ProgramFolder folder("meshes-showcase");
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            std::string(EMBERHOLLOW_TEST_DIR) + "/ShowcaseQuit.lua");
  folder.WriteWindowedSettings();

  const TestSupport::ProgramRun run = folder.Run(TestSupport::ProgramOptions::Capturing({30}));
  const std::string& output = run.output;
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run, {"[ERROR]"}));
  EXPECT_NE(output.find("check showcase 5 meshes 3 lights"), std::string::npos) << output;

  const TestSupport::CapturedFrame frame(folder.Frame(30));
  ASSERT_TRUE(frame.Loaded()) << output;
  const int width = frame.Width();
  const int height = frame.Height();
  // The brightness (r + g + b) of a pixel.
  const auto brightness = [](const TestSupport::Rgba& pixel) {
    return pixel.r + pixel.g + pixel.b;
  };
  // The brightness at a fraction of the picture.
  const auto at = [&](float fx, float fy) {
    return brightness(frame.Pixel(static_cast<int>(fx * width), static_cast<int>(fy * height)));
  };
  // The level's camera looks down at the ball from above and behind:
  // nothing above the floor's far edge, the crate left of the centre and the
  // pyramid behind it, and the floor brighter in the spot light's circle and
  // near the ember than in its unlit front corner.
  // (Beside the wisp, whose glow reaches a few pixels above it.)
  EXPECT_EQ(at(0.3f, 0.15f), 0) << "beyond the floor";
  EXPECT_GT(at(0.5f, 0.75f), 30) << "the floor";
  EXPECT_GT(at(0.36f, 0.47f), 30) << "the crate";
  EXPECT_GT(at(0.5f, 0.35f), 30) << "the pyramid";
  const int unlit = at(0.2f, 0.8f);
  EXPECT_GT(at(0.7f, 0.55f), unlit + 30) << "the spot light's circle";
  EXPECT_GT(at(0.42f, 0.58f), unlit + 30) << "near the ember";
  // Whether a pixel in the rectangle between two fractions of the picture
  // passes the test.
  const auto anyIn = [&](float fx0, float fy0, float fx1, float fy1, auto test) {
    for (int y = static_cast<int>(fy0 * height); y < static_cast<int>(fy1 * height); ++y)
      for (int x = static_cast<int>(fx0 * width); x < static_cast<int>(fx1 * width); ++x)
      {
        const TestSupport::Rgba pixel = frame.Pixel(x, y);
        if (test(pixel.r, pixel.g, pixel.b))
          return true;
      }
    return false;
  };
  // The rune block at the front left shows its texture's teal runes, and the
  // wisp over the pyramid its golden star.
  EXPECT_TRUE(
    anyIn(0.22f, 0.57f, 0.32f, 0.73f, [](int r, int g, int b) { return g > r + 40 && b > r + 30; }))
    << "the rune block's texture";
  EXPECT_TRUE(anyIn(0.47f, 0.19f, 0.53f, 0.27f,
                    [](int r, int g, int b) { return r > 150 && g > 80 && r > b + 80; }))
    << "the wisp billboard";
}
