#include "platform/MessageBoxView.h"

#include "platform/Text2D.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>

namespace Platform
{
namespace
{
// The box's measures, in pixels.
constexpr int kMargin = 14;
constexpr double kTextSize = 14.0;
constexpr int kTextToButtons = 16;
constexpr int kButtonGap = 10;
constexpr int kButtonPadding = 14;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 28;
constexpr int kNarrowest = 240;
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

PangoLayout* Layout(void* layout)
{
  return static_cast<PangoLayout*>(layout);
}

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

void SetColour(cairo_t* cr, const Colour& colour)
{
  cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
}
}

MessageBoxView::MessageBoxView(const TextFactory2D& factory, const std::string& text,
                               std::vector<std::string> buttons, int widest, int highest)
{
  PangoLayout* layout = NewLayout(factory, text);
  m_Text = layout;
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_width(layout, std::max(kNarrowest, widest - 2 * kMargin) * PANGO_SCALE);
  const int textHighest =
    std::max(kButtonHeight, highest - 2 * kMargin - kTextToButtons - kButtonHeight);
  pango_layout_set_height(layout, textHighest * PANGO_SCALE);
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  int textWidth = 0;
  int textHeight = 0;
  pango_layout_get_pixel_size(layout, &textWidth, &textHeight);

  int row = 0;
  for (std::string& label : buttons)
  {
    Button button;
    button.label = std::move(label);
    button.layout = NewLayout(factory, button.label);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(Layout(button.layout), &width, &height);
    button.width = std::max(kButtonWidth, width + 2 * kButtonPadding);
    button.height = kButtonHeight;
    row += (m_Buttons.empty() ? 0 : kButtonGap) + button.width;
    m_Buttons.push_back(std::move(button));
  }
  m_Width = std::max({kNarrowest, textWidth, row}) + 2 * kMargin;
  m_Height = kMargin + textHeight + kTextToButtons + kButtonHeight + kMargin;
  // The buttons in a row, in the middle under the text.
  int left = (m_Width - row) / 2;
  for (Button& button : m_Buttons)
  {
    button.left = left;
    button.top = m_Height - kMargin - kButtonHeight;
    left += button.width + kButtonGap;
  }
}

MessageBoxView::~MessageBoxView()
{
  for (Button& button : m_Buttons)
    g_object_unref(Layout(button.layout));
  g_object_unref(Layout(m_Text));
}

int MessageBoxView::ButtonAt(int x, int y) const
{
  for (std::size_t i = 0; i < m_Buttons.size(); ++i)
  {
    const Button& button = m_Buttons[i];
    if (x >= button.left && x < button.left + button.width && y >= button.top &&
        y < button.top + button.height)
      return static_cast<int>(i);
  }
  return -1;
}

int MessageBoxView::TextLeft() const
{
  return kMargin;
}

int MessageBoxView::TextTop() const
{
  return kMargin;
}

int MessageBoxView::UnknownGlyphs() const
{
  return pango_layout_get_unknown_glyphs_count(Layout(m_Text));
}

void MessageBoxView::Draw(void* cairo, int pressed) const
{
  cairo_t* cr = static_cast<cairo_t*>(cairo);
  cairo_save(cr);
  SetColour(cr, kBackground);
  cairo_paint(cr);
  SetColour(cr, kInk);
  cairo_move_to(cr, TextLeft(), TextTop());
  pango_cairo_show_layout(cr, Layout(m_Text));
  for (std::size_t i = 0; i < m_Buttons.size(); ++i)
  {
    const Button& button = m_Buttons[i];
    cairo_rectangle(cr, button.left + 0.5, button.top + 0.5, button.width - 1.0,
                    button.height - 1.0);
    SetColour(cr, static_cast<int>(i) == pressed ? kButtonPressed : kButtonFace);
    cairo_fill_preserve(cr);
    SetColour(cr, kButtonEdge);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(Layout(button.layout), &width, &height);
    SetColour(cr, kInk);
    cairo_move_to(cr, button.left + (button.width - width) / 2,
                  button.top + (button.height - height) / 2);
    pango_cairo_show_layout(cr, Layout(button.layout));
  }
  cairo_restore(cr);
}
}
