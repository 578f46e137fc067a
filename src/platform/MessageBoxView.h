#pragma once
#include "platform/BoxGeometry.h"

#include <string>
#include <vector>

namespace Platform
{
class TextFactory2D;

// What a message box shows: its text as written (UTF-8, through the game's
// text path, so that every script the fonts hold is joined and ordered as
// it is written), its lines broken at a width, and a row of buttons under
// it (BoxGeometry).  A text taller than the box may be scrolls in its
// view, so that the buttons stay in reach and every line can be read.
// Drawn on a cairo context, in the box's pixels.
class MessageBoxView
{
public:
  // A text of `widest` pixels at most, in a box of `highest` pixels at
  // most; `factory` gives the fonts.
  MessageBoxView(const TextFactory2D& factory, const std::string& text,
                 const std::vector<std::string>& buttons, int widest, int highest);
  ~MessageBoxView();
  MessageBoxView(const MessageBoxView&) = delete;
  MessageBoxView& operator=(const MessageBoxView&) = delete;

  const BoxGeometry& Geometry() const { return m_Geometry; }
  // The height of one line of the text.
  int LineHeight() const;
  // How many characters of the text no font has a glyph for (drawn as
  // boxes).
  int UnknownGlyphs() const;

  // Draws the box on the cairo context (a cairo_t), the button `pressed`
  // (-1: none) pressed down, the text scrolled up by `scroll` pixels.
  void Draw(void* cairo, int pressed, int scroll) const;

private:
  // The layouts of the text and of the buttons' labels.
  void* m_Text = nullptr;
  std::vector<void*> m_Labels;
  BoxGeometry m_Geometry;
};
}
