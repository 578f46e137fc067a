// Pictures whose header claims a huge size are refused before decoding.
#include "CoreTestSupport.h"

#include "platform/Image.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace
{
// The peak never falls, even after memory is freed, so the difference of two readings also shows
// memory held only briefly between them. Linux gives it in kilobytes.
long PeakKilobytes()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}
}

TEST(ImageLimits, ATinyFileClaimingAHugePictureIsRefusedWithoutTheMemory)
{
  TestSupport::TemporaryFolder folder{"eh-core"};
  // 20 bytes claiming 1024 x 55,677 pixels (228 MB decoded).
  const std::string tiny = std::string("P6\n1024 55677\n255\n") + "\x01\x02";
  // 3 bytes of "P6", 11 of dimensions, 4 of maximum value, each with its newline, and 2 of pixels.
  ASSERT_EQ(tiny.size(), 20u);
  const std::string path = folder / "tiny.ppm";
  TestSupport::WriteFile(path, tiny);

  const long before = PeakKilobytes();
  Platform::Image image;
  std::string error;
  EXPECT_FALSE(image.LoadFile(path, &error));
  EXPECT_NE(error.find("claims 1024 x 55677 pixels"), std::string::npos) << error;
  EXPECT_FALSE(image.LoadMemory(tiny.data(), tiny.size(), &error));
  EXPECT_NE(error.find("claims 1024 x 55677 pixels"), std::string::npos) << error;
  EXPECT_TRUE(image.IsEmpty());
  // At 4 bytes a pixel the claimed picture would add some 228 MB, far beyond these 10.
  EXPECT_LT(PeakKilobytes() - before, 10 * 1024) << "kilobytes of peak memory added";

  // Pictures within the limits decode as before.
  const std::string small =
    std::string("P6\n2 1\n255\n") + std::string("\xFF\x00\x00\x00\xFF\x00", 6);
  ASSERT_TRUE(image.LoadMemory(small.data(), small.size(), &error)) << error;
  EXPECT_EQ(image.GetWidth(), 2u);
  EXPECT_EQ(image.GetPixels()[0], 0xFF);
  // Pixels decode to 4 bytes, so index 5 is the second pixel's green.
  EXPECT_EQ(image.GetPixels()[5], 0xFF);
}
