#pragma once
#include <memory>
#include <string>
#include <vector>

namespace Platform
{
class TextFactory2D;

// What a message box shows: its text as written (UTF-8, through the game's
// text path, so that every script the fonts hold is joined and ordered as
// it is written), its lines broken at a width, and a row of buttons under
// it.  The box is as large as its text and buttons; a text taller than the
// screen allows is cut with an ellipsis, so that the buttons stay in
// reach.  Drawn on a cairo context, in the box's pixels.
class MessageBoxView
{
public:
  // A text of `widest` pixels at most, in a box of `highest` pixels at
  // most; `factory` gives the fonts.
  MessageBoxView(const TextFactory2D& factory, const std::string& text,
                 std::vector<std::string> buttons, int widest, int highest);
  ~MessageBoxView();
  MessageBoxView(const MessageBoxView&) = delete;
  MessageBoxView& operator=(const MessageBoxView&) = delete;

  int Width() const { return m_Width; }
  int Height() const { return m_Height; }
  // The button under the point (pixels of the box); -1 when none.
  int ButtonAt(int x, int y) const;
  // Where the text's box lies in the box: its left and top pixel.
  int TextLeft() const;
  int TextTop() const;
  // How many characters of the text no font has a glyph for (drawn as
  // boxes).
  int UnknownGlyphs() const;

  // Draws the box on the cairo context (a cairo_t), the button `pressed`
  // (-1: none) pressed down.
  void Draw(void* cairo, int pressed) const;

private:
  struct Button
  {
    std::string label;
    void* layout = nullptr;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
  };

  void* m_Text = nullptr;
  std::vector<Button> m_Buttons;
  int m_Width = 0;
  int m_Height = 0;
};
}
