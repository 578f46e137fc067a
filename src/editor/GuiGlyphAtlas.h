#pragma once
#include "platform/FontFaceReader.h"

#include <imgui.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The font of the GUI: the built-in font, which holds Latin-1, with the
// glyphs of the other characters that the GUI shows with it (the text of a
// field, edited character by character) merged in from the fonts that the
// game's text draws them with.  Those glyphs are drawn by the system's font
// library, which checks what it reads, from the first of those fonts that
// it takes (Platform::FontFaceReader): a damaged or oversized font is left
// out, said once in the log, and the next font that has the character
// draws it; a character no font draws stays the built-in font's mark.
// Only the characters met are in the font's picture, which is built again
// between frames when new ones come: a whole script (tens of thousands of
// ideographs) would make it large.  Each character is drawn by its own
// glyph, as the font's other characters are: nothing joins, reorders or
// combines.  Characters beyond U+FFFF are not held (the GUI's characters
// are 16 bits wide).
class GuiGlyphAtlas
{
public:
  // A face of a font file: the file and the face's index in it.
  using Face = std::pair<std::string, int>;
  // The faces that have a glyph for a character, in the order the game's
  // text tries them; none when no font has one.
  using FaceFinder = std::function<std::vector<Face>(char32_t)>;

  explicit GuiGlyphAtlas(FaceFinder findFaces);

  // Characters of a text the GUI's font shows: those it lacks get their
  // glyphs at the next Update.
  void Note(std::string_view text);
  // Between frames (no GUI frame begun): builds the GUI's font again, with
  // its picture, when a character noted since has a glyph; the picture's
  // texture id is cleared, so that the renderer takes the new picture.
  // True when it did.
  bool Update();
  // The characters the font holds beyond the built-in font's.
  std::size_t MergedCount() const { return m_Glyphs.size(); }

private:
  // The built-in font's size and ascent in pixels: the merged glyphs are
  // as high as its own and stand on its baseline.
  struct BuiltIn
  {
    float size = 0.0f;
    float ascent = 0.0f;
  };
  const BuiltIn& BuiltInFont();
  // The character's glyph from the first face that the font library takes
  // and that draws it.
  std::optional<Platform::FontFaceReader::Glyph> GlyphOf(char32_t character);
  void Build();

  FaceFinder m_FindFaces;
  Platform::FontFaceReader m_Reader;
  std::optional<BuiltIn> m_BuiltIn;
  // Characters looked up already (with a glyph or without one).
  std::set<char32_t> m_Known;
  std::set<char32_t> m_Noted;
  std::map<ImWchar, Platform::FontFaceReader::Glyph> m_Glyphs;
  // The faces left out, each said once.
  std::set<Face> m_Refused;
};
