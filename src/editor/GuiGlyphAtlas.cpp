#include "editor/GuiGlyphAtlas.h"

#include "core/ReadFailure.h"
#include "core/TextFile.h"
#include "core/Utf8.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
// The last character of the built-in font, and of the GUI's characters.
constexpr char32_t kLastBuiltIn = 0xFF;
constexpr char32_t kLastHeld = 0xFFFF;

// The ranges of the GUI's font of the characters (ascending), each a first
// and a last character, ended by a zero.
std::vector<ImWchar> RangesOf(const std::vector<ImWchar>& characters)
{
  std::vector<ImWchar> ranges;
  for (const ImWchar character : characters)
  {
    if (!ranges.empty() && ranges.back() + 1 == character)
      ranges.back() = character;
    else
    {
      ranges.push_back(character);
      ranges.push_back(character);
    }
  }
  ranges.push_back(0);
  return ranges;
}

// Whether the font's rasteriser takes the face of the file's bytes: the
// GUI library ends the program on a face it cannot read.
bool Readable(const std::string& bytes, int index)
{
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const int offset = stbtt_GetFontOffsetForIndex(data, index);
  stbtt_fontinfo font;
  return offset >= 0 && stbtt_InitFont(&font, data, offset) != 0;
}
}

GuiGlyphAtlas::GuiGlyphAtlas(FaceFinder findFace) : m_FindFace(std::move(findFace)) {}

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

bool GuiGlyphAtlas::Update()
{
  if (m_Noted.empty())
    return false;
  bool found = false;
  for (const char32_t character : m_Noted)
  {
    m_Known.insert(character);
    const Face face = m_FindFace ? m_FindFace(character) : Face();
    if (face.first.empty())
      continue;
    m_Faces[face].push_back(static_cast<ImWchar>(character));
    found = true;
  }
  m_Noted.clear();
  if (!found)
    return false;
  Build();
  return true;
}

void GuiGlyphAtlas::Build()
{
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  atlas.Clear();
  atlas.AddFontDefault();
  // The merged glyphs are as high as the built-in font's.
  const float size = atlas.ConfigData.back().SizePixels;
  // The files' bytes and the ranges live until the picture is made; the
  // atlas then lets go of them.
  std::vector<std::unique_ptr<std::string>> files;
  std::vector<std::vector<ImWchar>> ranges;
  m_Merged = 0;
  for (auto& [face, characters] : m_Faces)
  {
    std::sort(characters.begin(), characters.end());
    characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
    auto bytes = std::make_unique<std::string>();
    if (!Util::ReadFileBytes(face.first, *bytes) || !Readable(*bytes, face.second))
      continue;
    ImFontConfig config;
    config.MergeMode = true;
    config.FontNo = face.second;
    config.FontDataOwnedByAtlas = false;
    // Placed on whole pixels, as the built-in font's glyphs are.
    config.PixelSnapH = true;
    config.OversampleH = 1;
    std::snprintf(config.Name, sizeof(config.Name), "%s", face.first.c_str());
    ranges.push_back(RangesOf(characters));
    atlas.AddFontFromMemoryTTF(bytes->data(), static_cast<int>(bytes->size()), size, &config,
                               ranges.back().data());
    files.push_back(std::move(bytes));
    m_Merged += characters.size();
  }
  if (!atlas.Build())
  {
    // The merged faces could not be used: the built-in font alone.
    atlas.Clear();
    atlas.AddFontDefault();
    atlas.Build();
    m_Merged = 0;
  }
  atlas.ClearInputData();
  atlas.SetTexID(nullptr);
}
