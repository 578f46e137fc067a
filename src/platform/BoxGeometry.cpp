/*
 * Lays out a message box once, in the constructor, from sizes passed in; the other methods only
 * read that layout. Hit testing walks the stored button rectangles, and the scroll bar is worked
 * out on demand from the heights of the text and its view. The scroll position is not stored here:
 * it is passed in and clamped when the thumb is placed.
 */
#include "platform/BoxGeometry.h"

#include <algorithm>

namespace Platform
{
namespace
{
// The box's measures, in pixels.
constexpr int kMargin = BoxGeometry::kMargin;
constexpr int kTextToButtons = 16;
constexpr int kButtonGap = 10;
constexpr int kButtonPadding = 14;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 28;
// The scroll bar, in the right margin.
constexpr int kBarGap = 4;
constexpr int kBarWidth = 6;
constexpr int kShortestThumb = 16;
}

BoxGeometry::BoxGeometry(int textWidth, int textHeight, int highest,
                         const std::vector<int>& labelWidths)
  : m_TextHeight(std::max(0, textHeight))
{
  int row = 0;
  for (const int label : labelWidths)
  {
    Rect button;
    button.width = std::max(kButtonWidth, label + 2 * kButtonPadding);
    button.height = kButtonHeight;
    row += (m_Buttons.empty() ? 0 : kButtonGap) + button.width;
    m_Buttons.push_back(button);
  }
  // At least one line's room for the text, however small the screen.
  const int viewHighest =
    std::max(kButtonHeight, highest - 2 * kMargin - kTextToButtons - kButtonHeight);
  m_TextView.left = kMargin;
  m_TextView.top = kMargin;
  m_TextView.width = std::max(0, textWidth);
  m_TextView.height = std::min(m_TextHeight, viewHighest);
  // Labels 40 and 90 wide give buttons of 80 and 118, a row of 208 with the gap; over a narrow
  // text the 240 minimum wins and the box is 268 wide.
  m_Width = std::max({kNarrowestText, m_TextView.width, row}) + 2 * kMargin;
  m_Height = kMargin + m_TextView.height + kTextToButtons + kButtonHeight + kMargin;
  // The buttons in a row, in the middle under the text.
  int left = (m_Width - row) / 2;
  for (Rect& button : m_Buttons)
  {
    button.left = left;
    button.top = m_Height - kMargin - kButtonHeight;
    left += button.width + kButtonGap;
  }
}

int BoxGeometry::ButtonAt(int x, int y) const
{
  for (std::size_t i = 0; i < m_Buttons.size(); ++i)
    if (m_Buttons[i].Holds(x, y))
      return static_cast<int>(i);
  return -1;
}

int BoxGeometry::LongestScroll() const
{
  return std::max(0, m_TextHeight - m_TextView.height);
}

int BoxGeometry::Clamped(int scroll) const
{
  return std::clamp(scroll, 0, LongestScroll());
}

BoxGeometry::Rect BoxGeometry::ScrollTrack() const
{
  if (!Scrolls())
    return Rect();
  return Rect{m_Width - kMargin + kBarGap, m_TextView.top, kBarWidth, m_TextView.height};
}

BoxGeometry::Rect BoxGeometry::ScrollThumb(int scroll) const
{
  Rect thumb = ScrollTrack();
  if (thumb.height <= 0)
    return thumb;
  const int track = thumb.height;
  // A view of 100 on a text of 400 gives a thumb of 25 with 75 to travel, so scroll 150 of 300
  // moves it down 37. The lower bound is capped at the track because std::clamp needs its bounds
  // in order.
  const int length =
    std::clamp(static_cast<int>(static_cast<long long>(track) * m_TextView.height / m_TextHeight),
               std::min(kShortestThumb, track), track);
  const int travel = track - length;
  thumb.top += static_cast<int>(static_cast<long long>(travel) * Clamped(scroll) /
                                std::max(1, LongestScroll()));
  thumb.height = length;
  return thumb;
}
}
