#include "editor/GuiGlyphAtlas.h"

#include "core/GameLog.h"
#include "core/Utf8.h"

#include <algorithm>
#include <cmath>

namespace
{
// The last character of the built-in font, and of the GUI's characters.
constexpr char32_t kLastBuiltIn = 0xFF;
constexpr char32_t kLastHeld = 0xFFFF;
}

GuiGlyphAtlas::GuiGlyphAtlas(FaceFinder findFaces) : m_FindFaces(std::move(findFaces)) {}

void GuiGlyphAtlas::Note(std::string_view text)
{
  for (std::size_t at = 0; at < text.size();)
  {
    const Util::Utf8Character character = Util::Utf8CharacterAt(text, at);
    at += character.size;
    if (character.valid && character.code > kLastBuiltIn && character.code <= kLastHeld &&
        m_Known.count(character.code) == 0)
      m_Noted.insert(character.code);
  }
}

const GuiGlyphAtlas::BuiltIn& GuiGlyphAtlas::BuiltInFont()
{
  if (!m_BuiltIn)
  {
    // Measured on an atlas of its own, which holds the built-in font alone.
    ImFontAtlas alone;
    const ImFont* font = alone.AddFontDefault();
    alone.Build();
    m_BuiltIn = BuiltIn{font->FontSize, font->Ascent};
  }
  return *m_BuiltIn;
}

std::optional<Platform::FontFaceReader::Glyph> GuiGlyphAtlas::GlyphOf(char32_t character)
{
  if (!m_FindFaces)
    return std::nullopt;
  for (const Face& face : m_FindFaces(character))
  {
    const std::string& refusal = m_Reader.Refusal(face.first, face.second);
    if (!refusal.empty())
    {
      if (m_Refused.insert(face).second)
        EH_WARNING("The font " + face.first +
                   (face.second > 0 ? " (its face " + std::to_string(face.second) + ")" : "") +
                   " " + refusal + "; the editor's fields take no letters from it.");
      continue;
    }
    if (auto glyph = m_Reader.Draw(face.first, face.second, character, BuiltInFont().size))
      return glyph;
  }
  return std::nullopt;
}

bool GuiGlyphAtlas::Update()
{
  if (m_Noted.empty())
    return false;
  bool found = false;
  for (const char32_t character : m_Noted)
  {
    m_Known.insert(character);
    if (auto glyph = GlyphOf(character))
    {
      m_Glyphs[static_cast<ImWchar>(character)] = std::move(*glyph);
      found = true;
    }
  }
  m_Noted.clear();
  if (!found)
    return false;
  Build();
  return true;
}

void GuiGlyphAtlas::Build()
{
  const BuiltIn builtIn = BuiltInFont();
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  atlas.Clear();
  ImFont* font = atlas.AddFontDefault();
  // Each glyph a rectangle of the picture of its own (at least a pixel: a
  // joiner's glyph has no ink), placed on the built-in font's baseline and
  // on whole pixels, as the built-in font's glyphs are.
  std::vector<std::pair<int, const Platform::FontFaceReader::Glyph*>> rectangles;
  const float baseline = std::round(builtIn.ascent);
  for (const auto& [character, glyph] : m_Glyphs)
  {
    const ImVec2 offset(static_cast<float>(glyph.left), baseline - static_cast<float>(glyph.top));
    const int id =
      atlas.AddCustomRectFontGlyph(font, character, std::max(glyph.width, 1),
                                   std::max(glyph.height, 1), std::round(glyph.advance), offset);
    rectangles.emplace_back(id, &glyph);
  }
  if (!atlas.Build())
  {
    // The merged glyphs do not fit: the built-in font alone.
    atlas.Clear();
    atlas.AddFontDefault();
    atlas.Build();
    m_Glyphs.clear();
    rectangles.clear();
  }
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
  for (const auto& [id, glyph] : rectangles)
  {
    const ImFontAtlasCustomRect& rectangle = *atlas.GetCustomRectByIndex(id);
    for (int row = 0; row < glyph->height; ++row)
      std::copy_n(glyph->alpha.begin() + std::size_t(row) * glyph->width, glyph->width,
                  pixels + std::size_t(rectangle.Y + row) * width + rectangle.X);
  }
  atlas.ClearInputData();
  atlas.SetTexID(nullptr);
}
