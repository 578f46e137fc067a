#pragma once
#include <vector>

namespace Platform
{
// Where the parts of a message box lie, in its pixels: the view of its
// text at the top, inside a margin, and a row of buttons in the middle
// under it.  The box is as large as its text and buttons, but never
// higher than it may be: a taller text scrolls in its view, and a bar in
// the margin right of the view shows which part of the text is in view.
// The buttons stay in reach whatever the text's length.
class BoxGeometry
{
public:
  // The margin around the box's parts, and the narrowest a text is broken
  // at, in pixels.
  static constexpr int kMargin = 14;
  static constexpr int kNarrowestText = 240;

  struct Rect
  {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool Holds(int x, int y) const
    {
      return x >= left && x < left + width && y >= top && y < top + height;
    }
  };

  // The text's whole size, the most pixels the box may be high, and the
  // width of each button's label.
  BoxGeometry(int textWidth, int textHeight, int highest, const std::vector<int>& labelWidths);

  int Width() const { return m_Width; }
  int Height() const { return m_Height; }
  // Where the text shows.
  const Rect& TextView() const { return m_TextView; }
  int TextHeight() const { return m_TextHeight; }
  const std::vector<Rect>& Buttons() const { return m_Buttons; }
  // The button under the point; -1 when none.
  int ButtonAt(int x, int y) const;

  // Whether the text is taller than its view.
  bool Scrolls() const { return m_TextHeight > m_TextView.height; }
  // How far the text may be scrolled up: from 0 (its top in view) to its
  // end in view.
  int LongestScroll() const;
  // The scroll within those bounds.
  int Clamped(int scroll) const;
  // The bar beside the view, and the part of it that stands for the part
  // of the text in view at the scroll; both empty when nothing scrolls.
  Rect ScrollTrack() const;
  Rect ScrollThumb(int scroll) const;

private:
  int m_Width = 0;
  int m_Height = 0;
  int m_TextHeight = 0;
  Rect m_TextView;
  std::vector<Rect> m_Buttons;
};
}
