#pragma once
#include <imgui.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The font of the GUI: the built-in font, which holds Latin-1, with the
// glyphs of the other characters that the GUI shows with it (the text of a
// field, edited character by character) merged in from the fonts that the
// game's text draws them with.  Only the characters met are in its
// picture, which is built again between frames when new ones come: a whole
// script (tens of thousands of ideographs) would make it large.  Each
// character is drawn by its own glyph, as the font's other characters are:
// nothing joins, reorders or combines.  Characters beyond U+FFFF are not
// held (the GUI's characters are 16 bits wide).
class GuiGlyphAtlas
{
public:
  // A font file's face (its file and its index in it) for a character; no
  // file when no font has it.
  using FaceFinder = std::function<std::pair<std::string, int>(char32_t)>;

  explicit GuiGlyphAtlas(FaceFinder findFace);

  // Characters of a text the GUI's font shows: those it lacks get their
  // glyphs at the next Update.
  void Note(std::string_view text);
  // Between frames (no GUI frame begun): builds the GUI's font again, with
  // its picture, when a character noted since has a font; the picture's
  // texture id is cleared, so that the renderer takes the new picture.
  // True when it did.
  bool Update();
  // The characters the font holds beyond the built-in font's.
  std::size_t MergedCount() const { return m_Merged; }

private:
  // Characters of one face of a font file, in ascending order.
  using Face = std::pair<std::string, int>;

  void Build();

  FaceFinder m_FindFace;
  // Characters looked up already (with a face or without one).
  std::set<char32_t> m_Known;
  std::set<char32_t> m_Noted;
  std::map<Face, std::vector<ImWchar>> m_Faces;
  std::size_t m_Merged = 0;
};
