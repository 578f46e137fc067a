#pragma once
#include "platform/Canvas2D.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform
{
// Horizontal placement of the lines in a layout's width.
enum class TextAlignment2D
{
  Leading,
  Center,
  Trailing,
};

// Vertical placement of the text in a layout's height.
enum class ParagraphAlignment2D
{
  Near,
  Center,
  Far,
};

// The fonts of the 2D layer: a font configuration of the game's own (the
// fonts and aliases of one folder) from which every text format and layout
// is made.  Layouts are measured in device-independent pixels, whatever
// the display scale they are drawn at.
class TextFactory2D
{
public:
  ~TextFactory2D();
  TextFactory2D(const TextFactory2D&) = delete;
  TextFactory2D& operator=(const TextFactory2D&) = delete;

  // A factory on the fonts of `fontFolder` and its "fonts.conf" (family
  // aliases).  Without that file the system's font configuration is used.
  // The font library keeps what it learns of the font folders that the
  // configuration names in `cacheFolder` (made when missing; empty: nowhere,
  // and the library complains on standard error that it cannot).  Null,
  // with the reason in `error`, when no font map can be made.
  static std::unique_ptr<TextFactory2D> Create(const std::string& fontFolder,
                                               const std::string& cacheFolder, std::string* error);
  // Whether the factory uses the folder's own configuration.
  bool UsesOwnFonts() const { return m_OwnConfig != nullptr; }

  // A face of a font file: the file and the face's index in it.
  struct FontFace
  {
    std::string file;
    int index = 0;
  };
  // The faces that text of the family may draw the character with, among
  // the faces of outlines (no bitmaps, no colour glyphs): those of the
  // family's fallback list that have a glyph for it, in the list's order
  // (the first is the one text draws it with).  Empty when none has.
  std::vector<FontFace> OutlineFacesFor(const std::string& family, char32_t character) const;

  void* NativeContext() const { return m_Context; }

private:
  TextFactory2D() = default;
  void* m_FontMap = nullptr;
  void* m_Context = nullptr;
  void* m_OwnConfig = nullptr;
};

// A font and the alignments of the text drawn with it.
class TextFormat2D
{
public:
  // `size` in device-independent pixels (the em size); `weight` 100 to 900.
  TextFormat2D(const std::string& family, int weight, bool italic, float size);
  ~TextFormat2D();
  TextFormat2D(const TextFormat2D&) = delete;
  TextFormat2D& operator=(const TextFormat2D&) = delete;

  void SetTextAlignment(TextAlignment2D alignment) { m_TextAlignment = alignment; }
  void SetParagraphAlignment(ParagraphAlignment2D alignment) { m_ParagraphAlignment = alignment; }
  TextAlignment2D GetTextAlignment() const { return m_TextAlignment; }
  ParagraphAlignment2D GetParagraphAlignment() const { return m_ParagraphAlignment; }
  const std::string& GetFamily() const { return m_Family; }
  float GetSize() const { return m_Size; }
  void* NativeFont() const { return m_Font; }

private:
  std::string m_Family;
  float m_Size = 0.0f;
  void* m_Font = nullptr;
  TextAlignment2D m_TextAlignment = TextAlignment2D::Leading;
  ParagraphAlignment2D m_ParagraphAlignment = ParagraphAlignment2D::Near;
};

// One string laid out in a box of a maximum width and height with a format:
// lines wrap at word boundaries (inside a word when one word is wider than
// the box) and are aligned in the box as the format says; text taller than
// the box overflows it by the paragraph alignment.  The lines are shaped
// once and kept until the layout changes.
class TextLayout2D
{
public:
  // The text is UTF-8; bytes that are not valid UTF-8 show as U+FFFD.
  TextLayout2D(const TextFactory2D& factory, const std::string& text, const TextFormat2D& format,
               float maxWidth, float maxHeight);
  ~TextLayout2D();
  TextLayout2D(const TextLayout2D&) = delete;
  TextLayout2D& operator=(const TextLayout2D&) = delete;

  void SetMaxWidth(float width);
  void SetMaxHeight(float height);
  float GetMaxWidth() const { return m_MaxWidth; }
  float GetMaxHeight() const { return m_MaxHeight; }
  const std::string& GetText() const { return m_Text; }

  // The box of the laid-out lines (their logical extents) relative to the
  // layout's origin, in device-independent pixels.
  Rect2D GetTextBounds() const;
  // The same for the glyphs' ink (what drawing may touch).
  Rect2D GetInkBounds() const;
  int GetLineCount() const;
  // The distance from the box's top to the first line's baseline.
  float GetBaseline() const;
  // How many characters no font of the factory has a glyph for (they draw
  // as boxes).
  int GetUnknownGlyphCount() const;

  // Draws the text with its box's top-left corner at (x, y) under the
  // canvas's current transform, with the brush's colour.
  void Draw(Canvas2D& canvas, float x, float y, const SolidBrush2D& brush) const;

  // The text's ink drawn alone in white (colour glyphs in their colours),
  // as straight RGBA pixels, row after row, at `scale` pixels a
  // device-independent pixel, with a clear pixel around it; `left` and
  // `top` tell where its top-left pixel lies from the box's top-left corner
  // (where Draw puts it; in device-independent pixels).  At most `longestSide` pixels a side (the
  // rest is cut); empty when nothing shows.
  struct Picture
  {
    int width = 0;
    int height = 0;
    float left = 0.0f;
    float top = 0.0f;
    std::vector<std::uint8_t> rgba;
  };
  Picture DrawPicture(float scale, int longestSide) const;

private:
  // Vertical shift of the lines inside the box by the paragraph alignment.
  float ParagraphShift() const;

  void* m_Layout = nullptr;
  std::string m_Text;
  float m_MaxWidth = 0.0f;
  float m_MaxHeight = 0.0f;
  ParagraphAlignment2D m_ParagraphAlignment = ParagraphAlignment2D::Near;
};
}
