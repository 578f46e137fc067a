/*
 * Turns a character of a font file into a grey picture through FreeType. Refusal and Draw both
 * reach a face through Opened, which opens and checks it on the first request and keeps the
 * result, a refusal included, under its file and index. Draw then sets the size, loads the
 * outline, measures it, renders it and copies the pixels out. A FreeType face holds one current
 * size and one glyph slot, which each Draw changes without a lock, so calls on one reader must not
 * overlap.
 */
#include "platform/FontFaceReader.h"

#include "core/ReadFailure.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace Platform
{
namespace
{
// A glyph's outline reaches at most this many times the font's height from
// the pen: larger, it is no letter's but a spoiled one's, whose picture
// would be large for nothing.
constexpr float kLargestGlyphHeights = 16.0f;
// The sizes glyphs are drawn at, in pixels.
constexpr float kLargestPixelHeight = 1024.0f;

// Big-endian numbers of a font file's bytes.
std::uint32_t Number32(const std::vector<FT_Byte>& bytes, std::size_t at)
{
  // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not
  // fit a signed int. The caller makes sure that four bytes lie at `at`.
  return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
         std::uint32_t(bytes[at + 2]) << 8 | std::uint32_t(bytes[at + 3]);
}

std::uint16_t Number16(const std::vector<FT_Byte>& bytes, std::size_t at)
{
  return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// `length` bytes of the face's file from `offset`, read by the font library
// (which refuses a read past the file's end).
bool ReadBytes(FT_Face face, std::uint64_t offset, std::uint64_t length,
               std::vector<FT_Byte>& bytes)
{
  bytes.assign(length, 0);
  FT_ULong read = static_cast<FT_ULong>(length);
  // A length of zero never reaches the library, which would take it as a question for the size.
  // Tag 0 makes the offset count from the start of the file instead of from a table.
  return length == 0 ||
         FT_Load_Sfnt_Table(face, 0, static_cast<FT_Long>(offset), bytes.data(), &read) == 0;
}

// A table's tag as its four letters.
std::string TagText(std::uint32_t tag)
{
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8)
  {
    const char letter = static_cast<char>((tag >> shift) & 0xFF);
    // A spoiled directory can hold any bytes as a tag; those outside printable ASCII become '?' so
    // that the message stays readable.
    text += letter >= 0x20 && letter < 0x7F ? letter : '?';
  }
  return text;
}

// Why the face of an OpenType or TrueType file (its face `number` in a
// collection) is not used: a table of its directory lies past the file's
// end, or an offset of its glyphs past its glyph table.  Empty when all lie
// within.
std::string LayoutRefusal(FT_Face face, int number, std::uint64_t fileSize)
{
  std::vector<FT_Byte> bytes;
  if (!ReadBytes(face, 0, 12, bytes))
    return "its table directory lies past the file's end";
  std::uint64_t directory = 0;
  if (Number32(bytes, 0) == TTAG_ttcf)
  {
    // The count of faces at byte 8 is compared before ReadBytes overwrites the buffer. The offsets
    // of the directories follow the 12-byte header, four bytes each: that of face 2 lies at byte
    // 20.
    if (std::uint32_t(number) >= Number32(bytes, 8) || !ReadBytes(face, 12 + 4u * number, 4, bytes))
      return "its collection lists no face " + std::to_string(number);
    directory = Number32(bytes, 0);
    if (!ReadBytes(face, directory, 12, bytes))
      return "its table directory lies past the file's end";
  }
  const std::uint16_t tableCount = Number16(bytes, 4);
  // From here the buffer holds the table records, 16 bytes each: tag, checksum, offset and length.
  if (!ReadBytes(face, directory + 12, 16u * tableCount, bytes))
    return "its table directory lies past the file's end";
  std::uint64_t glyphTableLength = 0;
  std::uint64_t offsetTableLength = 0;
  bool glyphTable = false;
  for (std::size_t table = 0; table < tableCount; ++table)
  {
    const std::uint32_t tag = Number32(bytes, 16 * table);
    const std::uint64_t offset = Number32(bytes, 16 * table + 8);
    const std::uint64_t length = Number32(bytes, 16 * table + 12);
    // Testing the offset first keeps the subtraction from wrapping below zero. In a file of 1000
    // bytes, a table at 900 with length 200 is refused, as only 100 bytes remain.
    if (offset > fileSize || length > fileSize - offset)
      return "its table \"" + TagText(tag) + "\" lies past the file's end";
    if (tag == TTAG_glyf)
    {
      glyphTable = true;
      glyphTableLength = length;
    }
    if (tag == TTAG_loca)
      offsetTableLength = length;
  }
  const auto* header = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  // A face without these tables, such as one with CFF outlines, has no such offsets to check and
  // passes.
  if (!glyphTable || offsetTableLength == 0 || !header)
    return std::string();
  // The offsets of the glyphs (one more than the glyphs), in words of two
  // bytes or in bytes.
  const bool shortOffsets = header->Index_To_Loc_Format == 0;
  const std::uint64_t entrySize = shortOffsets ? 2 : 4;
  FT_ULong length = static_cast<FT_ULong>(offsetTableLength);
  // The record check above bounds this allocation by the file's size.
  bytes.assign(offsetTableLength, 0);
  if (FT_Load_Sfnt_Table(face, TTAG_loca, 0, bytes.data(), &length) != 0)
    return "its glyph offsets cannot be read";
  const std::uint64_t entries =
    std::min<std::uint64_t>(offsetTableLength / entrySize, std::uint64_t(face->num_glyphs) + 1);
  for (std::uint64_t entry = 0; entry < entries; ++entry)
  {
    // Short offsets count words: a stored 256 means byte 512. An offset equal to the table's
    // length is allowed, as the last entry marks the end of the last glyph.
    const std::uint64_t offset =
      shortOffsets ? 2u * Number16(bytes, entry * 2) : Number32(bytes, entry * 4);
    if (offset > glyphTableLength)
      return "the offset of its glyph " + std::to_string(entry) + " points past its glyph table";
  }
  return std::string();
}
}

struct FontFaceReader::Library
{
  FT_Library library = nullptr;
  // A failed start leaves the pointer null, which Opened turns into a refusal.
  Library() { FT_Init_FreeType(&library); }
  ~Library()
  {
    if (library)
      FT_Done_FreeType(library);
  }
};

struct FontFaceReader::Face
{
  FT_Face face = nullptr;
  std::string refusal;
  float pixelHeight = 0.0f;
  ~Face()
  {
    if (face)
      FT_Done_Face(face);
  }
};

FontFaceReader::FontFaceReader() : m_Library(std::make_unique<Library>()) {}

// Defaulted here, where Library and Face are complete types. m_Faces is declared after m_Library
// and so is destroyed first: each face must be closed before the library is.
FontFaceReader::~FontFaceReader() = default;

FontFaceReader::Face& FontFaceReader::Opened(const std::string& file, int index)
{
  std::unique_ptr<Face>& opened = m_Faces[{file, index}];
  if (opened)
    return *opened;
  opened = std::make_unique<Face>();
  Face& face = *opened;
  // The font library would wait at a named pipe for ever and read a device
  // without end: only a regular file reaches it.
  const Util::ReadFailure failure = Util::CheckRegularFile(file);
  std::error_code error;
  const std::uintmax_t size = failure.Failed() ? 0 : std::filesystem::file_size(file, error);
  if (failure.Failed())
    face.refusal = "cannot be read: " + failure.Reason();
  else if (error)
    face.refusal = "cannot be read: " + error.message();
  else if (size > kLargestFontBytes)
    face.refusal = "is " + std::to_string(size) + " bytes long; the game takes fonts of at most " +
                   std::to_string(kLargestFontBytes) + " bytes";
  else if (!m_Library->library)
    face.refusal = "cannot be read: the font library could not be started";
  else if (const FT_Error opening =
             FT_New_Face(m_Library->library, file.c_str(), index, &face.face))
  {
    // Keeps ~Face from closing a face that was never opened.
    face.face = nullptr;
    char code[16];
    std::snprintf(code, sizeof(code), "0x%02X", static_cast<unsigned>(opening));
    face.refusal = std::string("is no face the font library reads (its error ") + code + ")";
  }
  else if (!FT_IS_SCALABLE(face.face))
    face.refusal = "holds no outlines";
  else if (FT_IS_SFNT(face.face))
  {
    // The low 16 bits of the index are the face's number in the file; the higher ones select a
    // named instance of a variable font.
    const std::string layout = LayoutRefusal(face.face, index & 0xFFFF, size);
    if (!layout.empty())
      face.refusal = "is spoiled: " + layout;
  }
  return face;
}

const std::string& FontFaceReader::Refusal(const std::string& file, int index)
{
  // The reference stays valid as long as the reader, since entries are never removed from the map.
  return Opened(file, index).refusal;
}

std::optional<FontFaceReader::Glyph> FontFaceReader::Draw(const std::string& file, int index,
                                                          char32_t character, float pixelHeight)
{
  Face& face = Opened(file, index);
  // Written as negated comparisons so that a NaN height is refused too.
  if (!face.refusal.empty() || !face.face || !(pixelHeight >= 1.0f) ||
      !(pixelHeight <= kLargestPixelHeight))
    return std::nullopt;
  FT_Face font = face.face;
  if (face.pixelHeight != pixelHeight)
  {
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
    // FreeType takes sizes in 64ths of a pixel: 20.5 pixels become 1312.
    request.height = static_cast<FT_Long>(std::lround(pixelHeight * 64.0f));
    if (FT_Request_Size(font, &request) != 0)
      return std::nullopt;
    face.pixelHeight = pixelHeight;
  }
  const FT_UInt glyphIndex = FT_Get_Char_Index(font, character);
  // Index 0 is the font's picture for missing characters. Embedded bitmaps are skipped so that
  // there is an outline to measure.
  if (glyphIndex == 0 ||
      FT_Load_Glyph(font, glyphIndex, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0 ||
      font->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return std::nullopt;
  FT_BBox box;
  // The control box also encloses the curves' control points, so it is never smaller than the
  // outline. It is checked before rendering, which allocates the picture. At 20 pixels the limit
  // is 20 * 16 * 64 = 20480.
  FT_Outline_Get_CBox(&font->glyph->outline, &box);
  const FT_Pos largest = static_cast<FT_Pos>(pixelHeight * kLargestGlyphHeights * 64.0f);
  const auto within = [largest](FT_Pos value) { return value >= -largest && value <= largest; };
  if (!within(box.xMin) || !within(box.xMax) || !within(box.yMin) || !within(box.yMax) ||
      !within(font->glyph->advance.x))
    return std::nullopt;
  if (FT_Render_Glyph(font->glyph, FT_RENDER_MODE_NORMAL) != 0)
    return std::nullopt;
  const FT_Bitmap& bitmap = font->glyph->bitmap;
  Glyph glyph;
  glyph.advance = static_cast<float>(font->glyph->advance.x) / 64.0f;
  glyph.left = font->glyph->bitmap_left;
  glyph.top = font->glyph->bitmap_top;
  // A blank still returns its advance, so the pen moves on.
  if (bitmap.width == 0 || bitmap.rows == 0)
    return glyph;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < 0 || !bitmap.buffer)
    return std::nullopt;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.height = static_cast<int>(bitmap.rows);
  glyph.alpha.resize(std::size_t(glyph.width) * std::size_t(glyph.height));
  for (int row = 0; row < glyph.height; ++row)
  {
    // The slot's rows lie `pitch` bytes apart, the copy's are packed: with a pitch of 12 and a
    // width of 10, row 2 goes from byte 24 to byte 20.
    const FT_Byte* from = bitmap.buffer + std::size_t(row) * std::size_t(bitmap.pitch);
    std::copy(from, from + glyph.width, glyph.alpha.begin() + std::size_t(row) * glyph.width);
  }
  return glyph;
}
}
