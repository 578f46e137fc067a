// The sample's particle effects in the running program: the frame written by
// the capture switch shows sparks over the floor, embers rising from the
// brazier and a trail behind the swaying tendril's tip, where a frame just
// after the particle systems were deleted shows none of them.
#include "support/CapturedFrame.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

TEST(ParticleProgram, TheSampleLevelShowsSparksEmbersAndATrail)
{
  const TestSupport::ProgramFolder folder("particles-shown");
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            std::string(EMBERHOLLOW_TEST_DIR) + "/ParticlesShown.lua");
  folder.WriteWindowedSettings();

  const TestSupport::ProgramRun run =
    folder.Run(TestSupport::ProgramOptions::Capturing({88, 94}));
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run, {"[ERROR]"}));
  EXPECT_NE(run.output.find("check particle systems 3"), std::string::npos) << run.output;
  const TestSupport::CapturedFrame with(folder.Frame(88));
  const TestSupport::CapturedFrame without(folder.Frame(94));
  ASSERT_TRUE(with.Loaded() && without.Loaded()) << run.output;

  // The pixels of a rectangle (fractions of the picture) where the frame
  // with particles is brighter than the one without in the way `test`
  // (given the differences of red, green and blue) asks.
  const auto count = [&](float fx0, float fy0, float fx1, float fy1,
                         const std::function<bool(int, int, int)>& test) {
    int found = 0;
    for (int y = static_cast<int>(fy0 * with.Height()); y < static_cast<int>(fy1 * with.Height());
         ++y)
      for (int x = static_cast<int>(fx0 * with.Width()); x < static_cast<int>(fx1 * with.Width());
           ++x)
      {
        const TestSupport::Rgba a = with.Pixel(x, y);
        const TestSupport::Rgba b = without.Pixel(x, y);
        found += test(a.r - b.r, a.g - b.g, a.b - b.b) ? 1 : 0;
      }
    return found;
  };
  const int area = with.Width() * with.Height();
  // Yellow and white sparks flying out from over the pyramid's left.
  EXPECT_GT(count(0.42f, 0.31f, 0.53f, 0.46f,
                  [](int r, int g, int b) { return r > 60 && g > 40 && r >= b; }),
            area / 5000)
    << "sparks";
  // A green-blue trail behind the tendril's tip.
  EXPECT_GT(count(0.52f, 0.31f, 0.60f, 0.45f,
                  [](int r, int g, int b) { return g > 50 && g > r + 20 && b > 20; }),
            area / 5000)
    << "trail";
  // Orange embers over the brazier.
  EXPECT_GT(count(0.29f, 0.48f, 0.39f, 0.68f,
                  [](int r, int g, int b) { return r > 40 && r >= g && r > b + 20; }),
            area / 5000)
    << "embers";
}
