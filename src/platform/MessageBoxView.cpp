/*
 * Lays out a message box's text and button labels once with Pango, measures them, and paints them
 * with Cairo on request. The constructor makes the layouts in the factory's font context, and
 * their pixel sizes go into the BoxGeometry that places everything. Draw uses the same layouts and
 * geometry, so what is painted matches what was measured. The object owns its layouts, held as
 * void pointers, until its destructor.
 */
#include "platform/MessageBoxView.h"

#include "platform/Text2D.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>

namespace Platform
{
namespace
{
constexpr double kTextSize = 14.0;
// The family the box asks for: the game's font and the fallbacks of the
// other scripts.
constexpr char kFamily[] = "sans-serif";

struct Colour
{
  double r, g, b;
};
constexpr Colour kBackground{0.93, 0.93, 0.93};
constexpr Colour kInk{0.1, 0.1, 0.1};
constexpr Colour kButtonFace{1.0, 1.0, 1.0};
constexpr Colour kButtonPressed{0.8, 0.8, 0.8};
constexpr Colour kButtonEdge{0.6, 0.6, 0.6};
constexpr Colour kScrollTrack{0.85, 0.85, 0.85};
constexpr Colour kScrollThumb{0.55, 0.55, 0.55};

PangoLayout* Layout(void* layout)
{
  return static_cast<PangoLayout*>(layout);
}

// The caller owns the returned layout and must release it with g_object_unref. The size is
// absolute, so the font resolution does not scale it: 14 * PANGO_SCALE (1024) gives 14336.
PangoLayout* NewLayout(const TextFactory2D& factory, const std::string& text)
{
  PangoLayout* layout = pango_layout_new(static_cast<PangoContext*>(factory.NativeContext()));
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, kFamily);
  pango_font_description_set_absolute_size(font, kTextSize * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  // Bytes that are no UTF-8 show as U+FFFD.
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  pango_layout_set_text(layout, valid, -1);
  g_free(valid);
  return layout;
}

// The text's layout, its lines broken within the box's width.
PangoLayout* TextLayout(const TextFactory2D& factory, const std::string& text, int widest)
{
  PangoLayout* layout = NewLayout(factory, text);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  // The margins come off both sides. The floor holds where widest leaves less than kNarrowestText
  // between them, so the text may then be laid out wider than asked.
  pango_layout_set_width(
    layout, std::max(BoxGeometry::kNarrowestText, widest - 2 * BoxGeometry::kMargin) * PANGO_SCALE);
  return layout;
}

std::vector<void*> LabelLayouts(const TextFactory2D& factory,
                                const std::vector<std::string>& labels)
{
  std::vector<void*> layouts;
  for (const std::string& label : labels)
    layouts.push_back(NewLayout(factory, label));
  return layouts;
}

BoxGeometry GeometryOf(void* text, const std::vector<void*>& labels, int highest)
{
  int width = 0;
  int height = 0;
  pango_layout_get_pixel_size(Layout(text), &width, &height);
  std::vector<int> labelWidths;
  for (void* label : labels)
  {
    int labelWidth = 0;
    pango_layout_get_pixel_size(Layout(label), &labelWidth, nullptr);
    labelWidths.push_back(labelWidth);
  }
  return BoxGeometry(width, height, highest, labelWidths);
}

void SetColour(cairo_t* cr, const Colour& colour)
{
  cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
}

void Fill(cairo_t* cr, const BoxGeometry::Rect& rect, const Colour& colour)
{
  cairo_rectangle(cr, rect.left, rect.top, rect.width, rect.height);
  SetColour(cr, colour);
  cairo_fill(cr);
}
}

// Members are initialised in the order the class declares them, and GeometryOf measures m_Text and
// m_Labels, so both must stay declared before m_Geometry.
MessageBoxView::MessageBoxView(const TextFactory2D& factory, const std::string& text,
                               const std::vector<std::string>& buttons, int widest, int highest)
  : m_Text(TextLayout(factory, text, widest)), m_Labels(LabelLayouts(factory, buttons)),
    m_Geometry(GeometryOf(m_Text, m_Labels, highest))
{
}

MessageBoxView::~MessageBoxView()
{
  for (void* label : m_Labels)
    g_object_unref(Layout(label));
  g_object_unref(Layout(m_Text));
}

int MessageBoxView::LineHeight() const
{
  // Lines are counted after wrapping, and the height is their average; the lower bound keeps the
  // divisor from being 0.
  const int lines = std::max(1, pango_layout_get_line_count(Layout(m_Text)));
  return std::max(1, m_Geometry.TextHeight() / lines);
}

int MessageBoxView::UnknownGlyphs() const
{
  return pango_layout_get_unknown_glyphs_count(Layout(m_Text));
}

void MessageBoxView::Draw(void* cairo, int pressed, int scroll) const
{
  cairo_t* cr = static_cast<cairo_t*>(cairo);
  cairo_save(cr);
  SetColour(cr, kBackground);
  cairo_paint(cr);

  // The text's part in view, and where it is in the text.
  const BoxGeometry::Rect& view = m_Geometry.TextView();
  cairo_save(cr);
  cairo_rectangle(cr, view.left, view.top, view.width, view.height);
  cairo_clip(cr);
  SetColour(cr, kInk);
  // Starting higher by the scroll brings later lines into view, and the clip cuts off the rest.
  // With view.top at 20 and a clamped scroll of 50, the text starts at -30.
  cairo_move_to(cr, view.left, view.top - m_Geometry.Clamped(scroll));
  pango_cairo_show_layout(cr, Layout(m_Text));
  // Drops the clip, which would otherwise cut off the scroll bar and the buttons.
  cairo_restore(cr);
  if (m_Geometry.Scrolls())
  {
    Fill(cr, m_Geometry.ScrollTrack(), kScrollTrack);
    Fill(cr, m_Geometry.ScrollThumb(scroll), kScrollThumb);
  }

  const std::vector<BoxGeometry::Rect>& buttons = m_Geometry.Buttons();
  for (std::size_t i = 0; i < buttons.size() && i < m_Labels.size(); ++i)
  {
    const BoxGeometry::Rect& button = buttons[i];
    // A stroke is centred on its path, so the half-pixel inset makes the edge cover whole pixels
    // inside the button. At left 10 and width 80 the path runs from 10.5 to 89.5 and the edge
    // covers 10 to 90.
    cairo_rectangle(cr, button.left + 0.5, button.top + 0.5, button.width - 1.0,
                    button.height - 1.0);
    SetColour(cr, static_cast<int>(i) == pressed ? kButtonPressed : kButtonFace);
    cairo_fill_preserve(cr);
    SetColour(cr, kButtonEdge);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(Layout(m_Labels[i]), &width, &height);
    SetColour(cr, kInk);
    cairo_move_to(cr, button.left + (button.width - width) / 2,
                  button.top + (button.height - height) / 2);
    pango_cairo_show_layout(cr, Layout(m_Labels[i]));
  }
  cairo_restore(cr);
}
}
