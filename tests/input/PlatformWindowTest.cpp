// The platform window itself, the display queries, the clipboard and the
// cursor file reader.
#include "platform/Window.h"
#include "platform/WindowCursor.h"
#include "support/EngineHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace Platform;

TEST(PlatformWindow, CreatesWithTitleSizeAndNativeHandle)
{
  WindowDesc desc;
  desc.title = "Emberhollow";
  desc.clientWidth = 1024;
  desc.clientHeight = 576;
  Window window(desc);
  EXPECT_NE(window.Id(), 0u);
  EXPECT_NE(window.NativeHandle(), nullptr);
  EXPECT_FALSE(window.IsOpenGL());
  EXPECT_EQ(window.GetTitle(), "Emberhollow");
  EXPECT_EQ(window.GetClientSize().width, 1024);
  EXPECT_EQ(window.GetClientSize().height, 576);

  window.SetTitle("Other");
  EXPECT_EQ(window.GetTitle(), "Other");
  EXPECT_FALSE(window.IsVisible());
  window.Show(false);
  EXPECT_TRUE(window.IsVisible());
}

TEST(PlatformWindow, FullscreenToggles)
{
  WindowDesc desc;
  desc.visible = true;
  Window window(desc);
  EXPECT_FALSE(window.IsFullscreen());
  EXPECT_TRUE(window.ToggleFullscreen());
  EXPECT_TRUE(window.IsFullscreen());
  const MonitorInfo monitor = Monitors().at(window.MonitorIndex());
  EXPECT_EQ(window.GetClientSize().width, monitor.bounds.width);
  EXPECT_TRUE(window.ToggleFullscreen());
  EXPECT_FALSE(window.IsFullscreen());
}

TEST(PlatformWindow, CursorCounterShowsAtZeroAndAbove)
{
  Window window(WindowDesc{});
  EXPECT_EQ(window.ShowCursor(false), -1);
  EXPECT_EQ(window.ShowCursor(false), -2);
  EXPECT_EQ(window.ShowCursor(true), -1);
  EXPECT_EQ(window.ShowCursor(true), 0);
  EXPECT_EQ(window.GetCursorCounter(), 0);
}

TEST(PlatformWindow, MissingCursorFileIsReportedAndKeepsTheWindow)
{
  Window window(WindowDesc{});
  std::string error;
  EXPECT_FALSE(window.SetCursorFromFile("no/such/cursor.cur", &error));
  EXPECT_NE(error.find("no/such/cursor.cur"), std::string::npos);
}

TEST(PlatformDisplay, MonitorsListThePrimaryFirst)
{
  const std::vector<MonitorInfo> monitors = Monitors();
  ASSERT_FALSE(monitors.empty());
  EXPECT_TRUE(monitors.front().primary);
  EXPECT_GT(monitors.front().bounds.width, 0);
  EXPECT_GT(monitors.front().bounds.height, 0);
  EXPECT_GE(monitors.front().scaleX, 1.0f);
  EXPECT_EQ(PrimaryMonitor().bounds.width, monitors.front().bounds.width);
}

// The text comes back whole when the read takes all its bytes, and not at
// all, with its length, when it takes fewer.
TEST(PlatformDisplay, ClipboardRoundTripsTextWithinTheBytesTheReadTakes)
{
  Window window(WindowDesc{}); // keeps the video system alive between the calls
  const std::string text = "Ember \xC3\xA9";
  ASSERT_TRUE(SetClipboardText(text));
  const ClipboardRead whole = ReadClipboardText(text.size());
  EXPECT_EQ(whole.outcome, ClipboardRead::Outcome::Whole);
  EXPECT_EQ(whole.text, text);
  const ClipboardRead cut = ReadClipboardText(text.size() - 1);
  EXPECT_EQ(cut.outcome, ClipboardRead::Outcome::TooLong);
  EXPECT_EQ(cut.bytes, text.size());
  EXPECT_EQ(cut.text, "");
}

// A paste takes UTF-8 text alone: one that holds bytes that are no UTF-8
// brings nothing, says where and what they are, and is a WARNING.
TEST(PlatformDisplay, AClipboardTextThatIsNoUtf8BringsNothing)
{
  Window window(WindowDesc{}); // keeps the video system alive between the calls
  ASSERT_TRUE(SetClipboardText("Caf\xE9"));
  ClipboardRead read;
  const std::string log = TestSupport::CaptureLog([&] { read = ReadClipboardText(100); });
  EXPECT_EQ(read.outcome, ClipboardRead::Outcome::NotUtf8);
  EXPECT_EQ(read.bytes, 3u);
  EXPECT_EQ(read.text, "");
  const std::string fault = "the byte \\xE9, which begins a UTF-8 character of three bytes, but the "
                            "text ends before its second byte";
  EXPECT_EQ(read.what, fault);
  EXPECT_NE(log.find("[WARNING] The clipboard's text could not be read: it is no UTF-8 (at byte "
                     "offset 3 it holds " +
                     fault + "); nothing was pasted."),
            std::string::npos)
    << log;
}

namespace
{
void PutU16(std::vector<std::uint8_t>& out, unsigned value)
{
  out.push_back(value & 0xFF);
  out.push_back((value >> 8) & 0xFF);
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
  for (int i = 0; i < 4; ++i)
    out.push_back((value >> (8 * i)) & 0xFF);
}

// A cursor file with one uncompressed entry: `colorRows` bottom-up, then the
// mask rows, `bits` per pixel with `palette` entries (BGRA each).
std::vector<std::uint8_t> MakeCursorFile(int size, int bits, int hotX, int hotY,
                                         const std::vector<std::uint32_t>& palette,
                                         const std::vector<std::uint8_t>& colorRows,
                                         const std::vector<std::uint8_t>& maskRows)
{
  std::vector<std::uint8_t> image;
  PutU32(image, 40);
  PutU32(image, size);
  PutU32(image, size * 2);
  PutU16(image, 1);
  PutU16(image, bits);
  PutU32(image, 0);
  PutU32(image, 0);
  PutU32(image, 0);
  PutU32(image, 0);
  PutU32(image, static_cast<std::uint32_t>(palette.size()));
  PutU32(image, 0);
  for (std::uint32_t entry : palette)
    PutU32(image, entry);
  image.insert(image.end(), colorRows.begin(), colorRows.end());
  image.insert(image.end(), maskRows.begin(), maskRows.end());

  std::vector<std::uint8_t> file;
  PutU16(file, 0);
  PutU16(file, 2); // cursor
  PutU16(file, 1);
  file.push_back(static_cast<std::uint8_t>(size));
  file.push_back(static_cast<std::uint8_t>(size));
  file.push_back(0);
  file.push_back(0);
  PutU16(file, hotX);
  PutU16(file, hotY);
  PutU32(file, static_cast<std::uint32_t>(image.size()));
  PutU32(file, 22);
  file.insert(file.end(), image.begin(), image.end());
  return file;
}
}

TEST(CursorFile, ThirtyTwoBitCursorKeepsAlphaAndHotspot)
{
  // 2x2 pixels; bottom-up rows: the bottom row is red, the top row half
  // transparent green and opaque blue.
  const std::vector<std::uint8_t> color = {
    0, 0,   255, 255, 0,   0, 255, 255, // bottom: red, red
    0, 255, 0,   128, 255, 0, 0,   255, // top: green (alpha 128), blue
  };
  const std::vector<std::uint8_t> mask(8, 0);
  const auto bytes = MakeCursorFile(2, 32, 1, 0, {}, color, mask);
  CursorImage image;
  std::string error;
  ASSERT_TRUE(DecodeCursorImage(bytes, "arrow.cur", image, error)) << error;
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.hotspotX, 1);
  EXPECT_EQ(image.hotspotY, 0);
  EXPECT_EQ(image.pixels[0], 0x8000FF00u);
  EXPECT_EQ(image.pixels[1], 0xFF0000FFu);
  EXPECT_EQ(image.pixels[2], 0xFFFF0000u);
  EXPECT_EQ(image.pixels[3], 0xFFFF0000u);
}

TEST(CursorFile, MonochromeCursorUsesItsMask)
{
  // 2x2, 1 bit: palette black and white.  Rows are 4 bytes long.
  // Bottom row colours 1,0 (white, black); top row 0,1.
  const std::vector<std::uint8_t> color = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
  // Mask: bottom row 0,1 (second pixel transparent), top row 1,1 (first
  // transparent black, second inverting white).
  const std::vector<std::uint8_t> mask = {0x40, 0, 0, 0, 0xC0, 0, 0, 0};
  const auto bytes = MakeCursorFile(2, 1, 0, 1, {0x00000000u, 0x00FFFFFFu}, color, mask);
  CursorImage image;
  std::string error;
  ASSERT_TRUE(DecodeCursorImage(bytes, "beam.cur", image, error)) << error;
  EXPECT_EQ(image.pixels[0], 0x00000000u); // transparent
  EXPECT_EQ(image.pixels[1], 0xFF000000u); // inverting pixel drawn black
  EXPECT_EQ(image.pixels[2], 0xFFFFFFFFu); // opaque white
  EXPECT_EQ(image.pixels[3], 0x00000000u); // transparent
}

TEST(CursorFile, DamagedFilesGiveErrorsNamingTheFile)
{
  const std::vector<std::uint8_t> color(8, 0);
  const std::vector<std::uint8_t> mask(8, 0);
  std::vector<std::uint8_t> whole = MakeCursorFile(2, 32, 0, 0, {}, color, mask);
  const std::vector<std::vector<std::uint8_t>> damaged = {
    {},
    {'B', 'M', 0, 0, 0, 0},
    std::vector<std::uint8_t>(whole.begin(), whole.begin() + 10),
    std::vector<std::uint8_t>(whole.begin(), whole.begin() + 50),
  };
  for (const auto& bytes : damaged)
  {
    CursorImage image;
    std::string error;
    EXPECT_FALSE(DecodeCursorImage(bytes, "damaged.cur", image, error));
    EXPECT_EQ(error.rfind("damaged.cur:", 0), 0u) << error;
  }
}

TEST(CursorFile, LoadsFromDiskWithEitherSeparator)
{
  const std::vector<std::uint8_t> color(8, 0xFF);
  const std::vector<std::uint8_t> mask(8, 0);
  const auto bytes = MakeCursorFile(2, 32, 0, 0, {}, color, mask);
  const std::string path = ::testing::TempDir() + "eh_cursor_test.cur";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::string windowsStyle = path;
  for (char& c : windowsStyle)
    if (c == '/')
      c = '\\';
  CursorImage image;
  std::string error;
  EXPECT_TRUE(LoadCursorImage(windowsStyle, image, error)) << error;
  EXPECT_EQ(image.width, 2);
  std::remove(path.c_str());
}

TEST(PlatformWindow, OpenGLWindowForTheGpuLayer)
{
  WindowDesc desc;
  desc.openGL = true;
  Window window(desc);
  EXPECT_TRUE(window.IsOpenGL());
  EXPECT_NE(window.NativeHandle(), nullptr);
}
