#include "platform/Text2D.h"

#include "core/GameLog.h"
#include "core/ReadFailure.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace Platform
{
namespace
{
PangoLayout* Layout(void* layout)
{
  return static_cast<PangoLayout*>(layout);
}

// Sizes and widths beyond this count as unlimited (or unusable for a font).
constexpr float kLargest = 1e6f;

bool Finite(float value)
{
  return std::isfinite(value) && std::fabs(value) < kLargest;
}

// Fonts of bitmaps (the colour emoji fonts among them) come at the sizes of
// their bitmaps, the emoji font's about 109 pixels: these rules scale a
// bitmap font to the size asked for, as the system's own configuration
// does ("10-scale-bitmap-fonts.conf"), since the game's configuration is
// read instead of the system's.
const char kScaleBitmapFonts[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="font">
    <test name="outline" compare="eq"><bool>false</bool></test>
    <edit name="pixelsizefixupfactor" mode="assign">
      <divide>
        <name target="pattern">pixelsize</name>
        <name target="font">pixelsize</name>
      </divide>
    </edit>
  </match>
  <match target="font">
    <test name="outline" compare="eq"><bool>false</bool></test>
    <test name="pixelsizefixupfactor" compare="not_eq"><double>1.0</double></test>
    <edit name="matrix" mode="assign">
      <times>
        <name>matrix</name>
        <matrix>
          <name>pixelsizefixupfactor</name> <double>0</double>
          <double>0</double> <name>pixelsizefixupfactor</name>
        </matrix>
      </times>
    </edit>
    <edit name="size" mode="assign">
      <divide><name>size</name><name>pixelsizefixupfactor</name></divide>
    </edit>
  </match>
</fontconfig>
)";

// The layout's width in its own units: no limit for a width that is not a
// usable number.
int PangoWidth(float width)
{
  if (!Finite(width))
    return -1;
  return static_cast<int>(std::max(0.0f, width) * PANGO_SCALE);
}

Rect2D ToRect(const PangoRectangle& rect, float shift)
{
  const float scale = static_cast<float>(PANGO_SCALE);
  const float left = static_cast<float>(rect.x) / scale;
  const float top = static_cast<float>(rect.y) / scale + shift;
  return Rect2D{left, top, left + static_cast<float>(rect.width) / scale,
                top + static_cast<float>(rect.height) / scale};
}

// The text as the character data of an XML element.
std::string EscapedXml(const std::string& text)
{
  std::string escaped;
  for (const char c : text)
    switch (c)
    {
    case '&': escaped += "&amp;"; break;
    case '<': escaped += "&lt;"; break;
    case '>': escaped += "&gt;"; break;
    default: escaped += c; break;
    }
  return escaped;
}

// GLib ends the process when it cannot do what it must: a thread that the
// text library asks for among them (the system refuses threads when the
// address space or the processes are at their limit).  Such an end is one
// FATAL report naming what failed, and a failure status, instead of a
// breakpoint trap.
void EndOnLibraryError(const gchar*, GLogLevelFlags, const gchar* message, gpointer)
{
  EH_FATAL(std::string("The text library cannot go on (GLib: ") + (message ? message : "") +
           "); the game ends.");
  GameLog::Get().EndProgram(EXIT_FAILURE);
}
}

// ---- the factory ----------------------------------------------------------------

TextFactory2D::~TextFactory2D()
{
  if (m_Context)
    g_object_unref(static_cast<PangoContext*>(m_Context));
  if (m_FontMap)
    g_object_unref(static_cast<PangoFontMap*>(m_FontMap));
  if (m_OwnConfig)
    FcConfigDestroy(static_cast<FcConfig*>(m_OwnConfig));
}

std::unique_ptr<TextFactory2D> TextFactory2D::Create(const std::string& fontFolder,
                                                     const std::string& cacheFolder,
                                                     std::string* error)
{
  static const guint libraryErrors =
    g_log_set_handler("GLib", static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL),
                      &EndOnLibraryError, nullptr);
  (void)libraryErrors;
  std::unique_ptr<TextFactory2D> factory(new TextFactory2D());
  PangoFontMap* fontMap = pango_cairo_font_map_new();
  if (!fontMap)
  {
    if (error)
      *error = "no font map can be made";
    return nullptr;
  }
  factory->m_FontMap = fontMap;

  // The folder's own configuration: its aliases, its fonts and only the
  // fallback fonts it names, so the text looks and measures the same on
  // every machine.
  // The font library resolves a relative configuration path against its own
  // folder, not the working folder: it is handed an absolute one.
  std::error_code ignored;
  const std::filesystem::path folder =
    fontFolder.empty() ? std::filesystem::path() : std::filesystem::absolute(fontFolder, ignored);
  const std::filesystem::path configFile = folder / "fonts.conf";
  if (!fontFolder.empty() && std::filesystem::is_regular_file(configFile, ignored) &&
      PANGO_IS_FC_FONT_MAP(fontMap))
  {
    FcConfig* config = FcConfigCreate();
    bool parsed = config && FcConfigParseAndLoad(
                              config, reinterpret_cast<const FcChar8*>(configFile.c_str()), FcTrue);
    if (parsed)
      FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kScaleBitmapFonts),
                                     FcTrue);
    // The folders the configuration names (fallbacks for the characters the
    // game's font lacks) are scanned once and kept in the game's own cache
    // folder; the folder's font files are added one by one, uncached.
    if (parsed && !cacheFolder.empty())
    {
      const std::string cache =
        "<fontconfig><cachedir>" +
        EscapedXml(std::filesystem::absolute(cacheFolder, ignored).string()) +
        "</cachedir></fontconfig>";
      FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(cache.c_str()),
                                     FcTrue);
    }
    if (parsed)
      FcConfigBuildFonts(config);
    if (parsed)
      for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
      {
        const std::string extension = entry.path().extension().string();
        if (extension != ".ttf" && extension != ".otf" && extension != ".TTF" &&
            extension != ".OTF")
          continue;
        // The font library would wait at a named pipe for ever and read a
        // device without end: only regular files reach it.
        const Util::ReadFailure refusal = Util::CheckRegularFile(entry.path().string());
        if (refusal.Failed())
          EH_ERROR(Util::CannotRead("font", entry.path().string(), refusal) +
                   "; its fonts are left out.");
        else
          FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(entry.path().c_str()));
      }
    if (parsed)
    {
      pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap), config);
      factory->m_OwnConfig = config;
    }
    else
    {
      if (config)
        FcConfigDestroy(config);
      if (error)
        *error = configFile.string() + ": the font configuration cannot be read";
    }
  }
  else if (!fontFolder.empty() && std::filesystem::exists(configFile, ignored) && error)
  {
    // A named pipe, a device or a folder in the configuration's place is
    // never handed to the font library.
    *error = Util::CannotRead("font configuration", configFile.string(),
                              Util::CheckRegularFile(configFile.string())) +
             "; the system's fonts are used";
  }

  PangoContext* context = pango_font_map_create_context(fontMap);
  // Unhinted outlines and unrounded positions: a layout measures the same
  // at every display scale it is drawn at.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context, FALSE);
  pango_cairo_context_set_resolution(context, 96.0);
  factory->m_Context = context;
  return factory;
}

std::vector<TextFactory2D::FontFace> TextFactory2D::OutlineFacesFor(const std::string& family,
                                                                    char32_t character) const
{
  FcConfig* config = static_cast<FcConfig*>(m_OwnConfig);
  FcPattern* pattern = FcPatternCreate();
  if (!pattern)
    return {};
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* fonts = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  std::vector<FontFace> found;
  for (int i = 0; fonts && i < fonts->nfont; ++i)
  {
    const FcPattern* font = fonts->fonts[i];
    FcCharSet* characters = nullptr;
    FcBool outline = FcFalse;
    FcBool colour = FcFalse;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch ||
        !FcCharSetHasChar(characters, character))
      continue;
    if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline)
      continue;
    if (FcPatternGetBool(font, FC_COLOR, 0, &colour) == FcResultMatch && colour)
      continue;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file)
      continue;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    found.push_back(FontFace{reinterpret_cast<const char*>(file), index});
  }
  if (fonts)
    FcFontSetDestroy(fonts);
  FcPatternDestroy(pattern);
  return found;
}

// ---- formats --------------------------------------------------------------------

TextFormat2D::TextFormat2D(const std::string& family, int weight, bool italic, float size)
  : m_Family(family), m_Size(size)
{
  PangoFontDescription* font = pango_font_description_new();
  // The family list is taken as one name: a comma in it names no font.
  std::string name = family;
  std::replace(name.begin(), name.end(), ',', ' ');
  if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr))
    name.clear();
  pango_font_description_set_family(font, name.c_str());
  pango_font_description_set_weight(font, static_cast<PangoWeight>(std::clamp(weight, 100, 1000)));
  pango_font_description_set_style(font, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_stretch(font, PANGO_STRETCH_NORMAL);
  // A size that is no usable number draws at the smallest size.
  const float usable = Finite(size) && size > 0.0f ? size : 0.0f;
  pango_font_description_set_absolute_size(font, static_cast<double>(usable) * PANGO_SCALE);
  m_Font = font;
}

TextFormat2D::~TextFormat2D()
{
  pango_font_description_free(static_cast<PangoFontDescription*>(m_Font));
}

// ---- layouts --------------------------------------------------------------------

TextLayout2D::TextLayout2D(const TextFactory2D& factory, const std::string& text,
                           const TextFormat2D& format, float maxWidth, float maxHeight)
  : m_Text(text), m_MaxWidth(maxWidth), m_MaxHeight(maxHeight),
    m_ParagraphAlignment(format.GetParagraphAlignment())
{
  PangoLayout* layout = pango_layout_new(static_cast<PangoContext*>(factory.NativeContext()));
  pango_layout_set_font_description(layout,
                                    static_cast<const PangoFontDescription*>(format.NativeFont()));
  pango_layout_set_auto_dir(layout, FALSE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  switch (format.GetTextAlignment())
  {
  case TextAlignment2D::Leading: pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT); break;
  case TextAlignment2D::Center: pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER); break;
  case TextAlignment2D::Trailing: pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT); break;
  }
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  pango_layout_set_text(layout, valid, -1);
  g_free(valid);
  pango_layout_set_width(layout, PangoWidth(maxWidth));
  m_Layout = layout;
}

TextLayout2D::~TextLayout2D()
{
  g_object_unref(Layout(m_Layout));
}

void TextLayout2D::SetMaxWidth(float width)
{
  m_MaxWidth = width;
  if (pango_layout_get_width(Layout(m_Layout)) != PangoWidth(width))
    pango_layout_set_width(Layout(m_Layout), PangoWidth(width));
}

void TextLayout2D::SetMaxHeight(float height)
{
  m_MaxHeight = height;
}

float TextLayout2D::ParagraphShift() const
{
  if (m_ParagraphAlignment == ParagraphAlignment2D::Near || !Finite(m_MaxHeight))
    return 0.0f;
  PangoRectangle logical;
  pango_layout_get_extents(Layout(m_Layout), nullptr, &logical);
  const float height = static_cast<float>(logical.y + logical.height) / PANGO_SCALE;
  const float room = m_MaxHeight - height;
  return m_ParagraphAlignment == ParagraphAlignment2D::Center ? room / 2.0f : room;
}

Rect2D TextLayout2D::GetTextBounds() const
{
  PangoRectangle logical;
  pango_layout_get_extents(Layout(m_Layout), nullptr, &logical);
  return ToRect(logical, ParagraphShift());
}

Rect2D TextLayout2D::GetInkBounds() const
{
  PangoRectangle ink;
  pango_layout_get_extents(Layout(m_Layout), &ink, nullptr);
  return ToRect(ink, ParagraphShift());
}

int TextLayout2D::GetLineCount() const
{
  return pango_layout_get_line_count(Layout(m_Layout));
}

float TextLayout2D::GetBaseline() const
{
  return static_cast<float>(pango_layout_get_baseline(Layout(m_Layout))) / PANGO_SCALE +
         ParagraphShift();
}

int TextLayout2D::GetUnknownGlyphCount() const
{
  return pango_layout_get_unknown_glyphs_count(Layout(m_Layout));
}

void TextLayout2D::Draw(Canvas2D& canvas, float x, float y, const SolidBrush2D& brush) const
{
  if (!canvas.CanDraw() || !Finite(x) || !Finite(y))
    return;
  const float shift = ParagraphShift();
  const Rect2D ink = GetInkBounds();
  if (ink.right <= ink.left || ink.bottom <= ink.top)
    return;
  cairo_t* cr = static_cast<cairo_t*>(
    canvas.NativeContextFor(Rect2D{x + ink.left, y + ink.top, x + ink.right, y + ink.bottom}));
  cairo_save(cr);
  cairo_move_to(cr, x, y + shift);
  brush.Apply(cr);
  pango_cairo_show_layout(cr, Layout(m_Layout));
  cairo_restore(cr);
  canvas.FinishNativeDrawing();
}

TextLayout2D::Picture TextLayout2D::DrawPicture(float scale, int longestSide) const
{
  Picture picture;
  const Rect2D ink = GetInkBounds();
  if (!(ink.right > ink.left) || !(ink.bottom > ink.top) || !Finite(scale) || !(scale > 0.0f))
    return picture;
  // The ink's pixels and one more on each side (the edges' smoothing).
  const int left = static_cast<int>(std::floor(ink.left * scale)) - 1;
  const int top = static_cast<int>(std::floor(ink.top * scale)) - 1;
  const int right = static_cast<int>(std::ceil(ink.right * scale)) + 1;
  const int bottom = static_cast<int>(std::ceil(ink.bottom * scale)) + 1;
  Canvas2D canvas;
  if (!canvas.Resize(std::min(right - left, longestSide), std::min(bottom - top, longestSide),
                     scale, scale))
    return picture;
  picture.width = canvas.GetWidth();
  picture.height = canvas.GetHeight();
  picture.left = static_cast<float>(left) / scale;
  picture.top = static_cast<float>(top) / scale;
  canvas.BeginDraw();
  Draw(canvas, -picture.left, -picture.top, SolidBrush2D(Color2D{1.0f, 1.0f, 1.0f, 1.0f}));
  canvas.EndDraw();
  // The canvas's premultiplied BGRA as straight RGBA.
  picture.rgba.assign(std::size_t(picture.width) * std::size_t(picture.height) * 4, 0);
  const std::uint8_t* pixels = canvas.GetPixels();
  for (int y = 0; y < picture.height; ++y)
  {
    const std::uint8_t* row = pixels + std::size_t(y) * std::size_t(canvas.GetStride());
    for (int x = 0; x < picture.width; ++x)
    {
      const std::uint8_t* in = row + x * 4;
      std::uint8_t* out = &picture.rgba[(std::size_t(y) * std::size_t(picture.width) + x) * 4];
      const int alpha = in[3];
      if (alpha == 0)
        continue;
      out[0] = static_cast<std::uint8_t>(std::min(255, in[2] * 255 / alpha));
      out[1] = static_cast<std::uint8_t>(std::min(255, in[1] * 255 / alpha));
      out[2] = static_cast<std::uint8_t>(std::min(255, in[0] * 255 / alpha));
      out[3] = static_cast<std::uint8_t>(alpha);
    }
  }
  return picture;
}
}
