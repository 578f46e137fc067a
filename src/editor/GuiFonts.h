#pragma once
#include "editor/GuiGlyphAtlas.h"
#include "reflection/TextPainter.h"

#include <memory>
#include <string>

namespace Platform
{
class TextFactory2D;
}
class GuiTextImages;

// The fonts of the editor's GUI, lent to the GUI's text widgets for its
// lifetime (the TextPainter): a text that the GUI's own font cannot show
// as written goes through the game's shaping text path (GuiTextImages),
// and the characters a field shows in the GUI's font get glyphs in it
// (GuiGlyphAtlas).  Both take their fonts as the game's 2D text does: the
// data folder's "Fonts/fonts.conf" and the fallbacks it names, or the
// system's fonts without it.  The fonts are looked up the first time a
// text needs them.
class GuiFonts : public Meta::Widgets::TextPainter
{
public:
  GuiFonts();
  ~GuiFonts() override;
  GuiFonts(const GuiFonts&) = delete;
  GuiFonts& operator=(const GuiFonts&) = delete;

  // Between two GUI frames: the GUI's font gets the glyphs noted since, and
  // the pictures of texts not shown for a while go.  True when the font
  // was built again.
  bool BetweenFrames();

  bool Ready() const override;
  ImVec2 Size(const std::string& text, float wrapWidth) override;
  void Draw(ImDrawList& drawList, const ImVec2& at, ImU32 colour, const ImVec4& clip,
            const std::string& text, float wrapWidth) override;
  void NoteFontText(std::string_view text) override;

  // The pictures of the shaped texts (null until fonts were found).
  GuiTextImages* Images() const { return m_Images.get(); }
  const GuiGlyphAtlas& Atlas() const { return m_Atlas; }

private:
  // The fonts, found once; null when none could be had.
  const Platform::TextFactory2D* Factory();

  std::unique_ptr<Platform::TextFactory2D> m_Factory;
  bool m_FactoryTried = false;
  std::unique_ptr<GuiTextImages> m_Images;
  GuiGlyphAtlas m_Atlas;
  Installation m_Installed{*this};
};
