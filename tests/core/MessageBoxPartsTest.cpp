// The parts of the game's message box that need no display: where its text
// and buttons lie, however long its text, and the pixels of its colours at
// each depth of a display.
#include "platform/BoxGeometry.h"
#include "platform/PixelMasks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Platform::BoxGeometry;
using Platform::PixelMasks;

// The box took only displays whose pixels hold 8 bits of red, green and
// blue at 0xFF0000, 0xFF00 and 0xFF.  Its colours become the pixels of
// each true-colour visual, rounded to the visual's steps, and read back
// as they show.
TEST(MessageBoxPixels, EachColourBecomesThePixelOfTheDisplaysMasks)
{
  const struct
  {
    const char* visual;
    unsigned long red, green, blue;
    std::uint32_t colour;
    unsigned long pixel;
    std::uint32_t shown;
  } cases[] = {
    {"depth 24", 0xFF0000, 0xFF00, 0xFF, 0x1A2B3C, 0x1A2B3C, 0x1A2B3C},
    {"depth 24, blue first", 0xFF, 0xFF00, 0xFF0000, 0x1A2B3C, 0x3C2B1A, 0x1A2B3C},
    {"depth 16", 0xF800, 0x7E0, 0x1F, 0xFFFFFF, 0xFFFF, 0xFFFFFF},
    {"depth 16, the box's background", 0xF800, 0x7E0, 0x1F, 0xEDEDED, 0xEF7D, 0xEFEFEF},
    {"depth 16, the box's ink", 0xF800, 0x7E0, 0x1F, 0x1A1A1A, 0x18C3, 0x191819},
    {"depth 15", 0x7C00, 0x3E0, 0x1F, 0x808080, 0x4210, 0x848484},
    {"depth 30", 0x3FF00000, 0xFFC00, 0x3FF, 0xFF0080, 0x3FF00202, 0xFF0080},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.visual);
    const PixelMasks masks(c.red, c.green, c.blue);
    EXPECT_EQ(masks.PixelOf(c.colour), c.pixel);
    EXPECT_EQ(masks.ColourOf(c.pixel), c.shown);
  }
}

// A report of thousands of letters was cut at the box's greatest height
// with an ellipsis, its last lines (the File: line) out of reach.  The box
// never grows beyond its greatest height, its buttons inside it under the
// text's view; the text scrolls from its top to its end, and the bar beside
// the view follows.  A short text shows whole, with no bar.
TEST(MessageBoxGeometry, ATextTallerThanTheBoxScrollsToItsEndWithTheButtonsInView)
{
  const std::vector<int> labels = {40, 40, 50};
  const int highest = 680;
  const BoxGeometry tall(900, 3000, highest, labels);
  EXPECT_LE(tall.Height(), highest);
  EXPECT_TRUE(tall.Scrolls());
  const BoxGeometry::Rect& view = tall.TextView();
  for (const BoxGeometry::Rect& button : tall.Buttons())
  {
    EXPECT_GE(button.top, view.top + view.height);
    EXPECT_LE(button.top + button.height, tall.Height());
    EXPECT_LE(button.left + button.width, tall.Width());
    EXPECT_EQ(tall.ButtonAt(button.left + 1, button.top + 1),
              static_cast<int>(&button - tall.Buttons().data()));
  }
  // Scrolled to its end, the text's last line stands at the view's foot.
  EXPECT_EQ(tall.Clamped(1 << 20), 3000 - view.height);
  EXPECT_EQ(tall.Clamped(-5), 0);
  const BoxGeometry::Rect track = tall.ScrollTrack();
  const BoxGeometry::Rect top = tall.ScrollThumb(0);
  const BoxGeometry::Rect end = tall.ScrollThumb(1 << 20);
  EXPECT_GE(track.left, view.left + view.width);
  EXPECT_LE(track.left + track.width, tall.Width());
  EXPECT_EQ(top.top, track.top);
  EXPECT_EQ(end.top + end.height, track.top + track.height);
  EXPECT_LT(top.height, track.height);

  const BoxGeometry shortText(300, 60, highest, labels);
  EXPECT_FALSE(shortText.Scrolls());
  EXPECT_EQ(shortText.TextView().height, 60);
  EXPECT_EQ(shortText.Clamped(100), 0);
  EXPECT_EQ(shortText.ScrollTrack().height, 0);
}
