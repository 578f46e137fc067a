#pragma once
#include "core/HookInstallation.h"

#include <imgui.h>

#include <string>
#include <string_view>

namespace Meta
{
namespace Widgets
{
// What draws the texts of the GUI that its own font cannot show as
// written: the built-in font holds Latin-1 alone, one glyph for each
// character, and cannot join, reorder or combine the letters of other
// scripts.  The editor lends one for its lifetime (its text goes through
// the game's shaping text path); without one, the GUI's font draws every
// text, each character by its own glyph where the font has one.
class TextPainter
{
public:
  using Installation = Util::HookInstallation<TextPainter>;

  virtual ~TextPainter() = default;

  // Whether texts can be drawn now (the painter may need a device).
  virtual bool Ready() const = 0;
  // The size a text takes as Draw draws it: one line of the GUI's line
  // height when it has no line break and `wrapWidth` is 0 or less (its
  // letters are then fitted into the line), else its lines broken at
  // `wrapWidth` (0: only at its line breaks).
  virtual ImVec2 Size(const std::string& text, float wrapWidth) = 0;
  // Draws the text with the top-left corner of its box at `at` on the draw
  // list, in `colour`, clipped to `clip` (left, top, right, bottom).
  virtual void Draw(ImDrawList& drawList, const ImVec2& at, ImU32 colour, const ImVec4& clip,
                    const std::string& text, float wrapWidth) = 0;
  // A text the GUI's own font shows as it is (the text of a field, which
  // is edited character by character): its characters get glyphs of the
  // system's fonts from a later frame on.
  virtual void NoteFontText(std::string_view text) = 0;
};
}
}
