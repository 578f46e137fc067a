#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Platform
{
// The largest font file the game takes.  The largest fonts in use, the
// collections of Chinese, Japanese and Korean faces, hold some tens of
// megabytes; a file many times larger is no font a person installs but a
// spoiled one, or one made to take the game's memory.
constexpr std::uintmax_t kLargestFontBytes = std::uintmax_t(256) << 20;

// Faces of font files read by the system's font library (FreeType), which
// checks each offset it follows against the file, and draws their glyphs.
// A face is checked once, the first time it is asked for, and kept open:
// it is used only when its file is a regular file of at most
// kLargestFontBytes, the library reads it as a face of outlines, the tables
// its directory lists lie within the file and the offsets of its glyphs
// within its glyph table (the library would draw a glyph whose offset
// points elsewhere as nothing).
class FontFaceReader
{
public:
  FontFaceReader();
  ~FontFaceReader();
  FontFaceReader(const FontFaceReader&) = delete;
  FontFaceReader& operator=(const FontFaceReader&) = delete;

  // Why the face (the file's face of that index) is not used, in words
  // that follow the file's name ("is 3221225472 bytes long, ..."); empty
  // when it is.
  const std::string& Refusal(const std::string& file, int index);

  // A glyph's coverage, one byte a pixel, row after row; its top-left
  // pixel lies `left` pixels right of the pen and `top` pixels above the
  // baseline, and the next pen stands `advance` pixels further.
  struct Glyph
  {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    float advance = 0.0f;
    std::vector<std::uint8_t> alpha;
  };
  // The character's glyph in the face, drawn `pixelHeight` pixels from the
  // face's ascent to its descent; none when the face is refused, has no
  // glyph for the character, or its outline is no letter's (far larger than
  // the font).  A character of no ink (a joiner) has a glyph of no pixels.
  std::optional<Glyph> Draw(const std::string& file, int index, char32_t character,
                            float pixelHeight);

private:
  struct Library;
  struct Face;
  Face& Opened(const std::string& file, int index);

  std::unique_ptr<Library> m_Library;
  std::map<std::pair<std::string, int>, std::unique_ptr<Face>> m_Faces;
};
}
