/*
 * Draws shapes and bitmaps through cairo into a premultiplied 32-bit image and records which
 * pixels may have been touched. The drawing methods share one path: check the state and the
 * values, build a path, let the brush set the source, record the extents, paint, then replace the
 * context if cairo refused something. The extents have to be taken before painting, because
 * painting consumes the path they are measured from. BeginDraw clears only the recorded area, so
 * drawing done on the native context must be recorded as well. Nothing is drawn until a Resize has
 * succeeded.
 */
#include "platform/Canvas2D.h"

#include "platform/Image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Platform
{
namespace
{
// The header keeps cairo objects as void pointers, so code including it needs no cairo header;
// these two helpers turn them back.
cairo_t* Cr(void* context)
{
  return static_cast<cairo_t*>(context);
}

cairo_surface_t* Surface(void* surface)
{
  return static_cast<cairo_surface_t*>(surface);
}

// Values beyond this are not drawn: they lie far outside any layer and
// could overflow the drawing library's fixed-point arithmetic.
constexpr double kLimit = 1e7;

bool Usable(double value)
{
  return std::isfinite(value) && std::fabs(value) < kLimit;
}

// Only the size of the four edges is tested. A rectangle whose right lies before its left passes
// and reaches cairo with a negative width.
bool Usable(const Rect2D& rect)
{
  return Usable(rect.left) && Usable(rect.top) && Usable(rect.right) && Usable(rect.bottom);
}

bool UsableWidth(float width)
{
  return Usable(width) && width >= 0.0f;
}
}

PixelRect2D PixelRect2D::Union(const PixelRect2D& other) const
{
  // An empty rectangle is left out rather than merged, since its zeros would stretch the union to
  // the image's top left corner.
  if (other.IsEmpty())
    return *this;
  if (IsEmpty())
    return other;
  return PixelRect2D{std::min(left, other.left), std::min(top, other.top),
                     std::max(right, other.right), std::max(bottom, other.bottom)};
}

// ---- bitmaps ------------------------------------------------------------------

Bitmap2D::~Bitmap2D()
{
  if (m_Surface)
    cairo_surface_destroy(Surface(m_Surface));
}

std::shared_ptr<Bitmap2D> Bitmap2D::FromRgba(int width, int height, const uint8_t* rgba)
{
  if (width <= 0 || height <= 0 || !rgba)
    return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
  {
    // On failure cairo returns a surface in an error state, not null, and that one is released
    // like any other.
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // Cairo wants a flush before its pixels are written directly and a mark_dirty afterwards, so
  // that it does not work from stale content.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y)
  {
    uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    const uint8_t* source = rgba + static_cast<size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x, source += 4)
    {
      // Premultiplied, in the native 32-bit word 0xAARRGGBB.
      const uint32_t a = source[3];
      // Adding 127 rounds to the nearest value: 100 at alpha 130 gives 13127 / 255 = 51, where
      // plain division would give 50. At alpha 255 a channel stays as it is.
      const uint32_t r = (source[0] * a + 127) / 255;
      const uint32_t g = (source[1] * a + 127) / 255;
      const uint32_t b = (source[2] * a + 127) / 255;
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(surface);
  // The constructor is private, which rules out make_shared. From here the bitmap owns the surface
  // and its destructor releases it.
  std::shared_ptr<Bitmap2D> bitmap(new Bitmap2D());
  bitmap->m_Surface = surface;
  bitmap->m_Width = width;
  bitmap->m_Height = height;
  return bitmap;
}

std::shared_ptr<Bitmap2D> Bitmap2D::Load(const std::string& path, std::string* error)
{
  Image image;
  std::string reason;
  if (!image.LoadFile(path, &reason))
  {
    if (error)
      *error = path + ": " + reason;
    return nullptr;
  }
  std::shared_ptr<Bitmap2D> bitmap =
    FromRgba(static_cast<int>(image.GetWidth()), static_cast<int>(image.GetHeight()),
             image.GetPixels().data());
  if (!bitmap && error)
    *error = path + ": no image memory";
  return bitmap;
}

// ---- brushes ------------------------------------------------------------------

void SolidBrush2D::Apply(void* context) const
{
  cairo_set_source_rgba(Cr(context), m_Color.r, m_Color.g, m_Color.b, m_Color.a);
}

LinearGradientBrush2D::LinearGradientBrush2D(std::vector<GradientStop2D> stops, float startX,
                                             float startY, float endX, float endY)
  : m_Stops(std::move(stops))
{
  cairo_pattern_t* pattern = cairo_pattern_create_linear(startX, startY, endX, endY);
  // The loop reads the member, because the parameter has already been moved from.
  for (const GradientStop2D& stop : m_Stops)
    cairo_pattern_add_color_stop_rgba(pattern, stop.position, stop.color.r, stop.color.g,
                                      stop.color.b, stop.color.a);
  // Beyond the ends the end colours continue (clamp).
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  m_Pattern = pattern;
}

LinearGradientBrush2D::~LinearGradientBrush2D()
{
  cairo_pattern_destroy(static_cast<cairo_pattern_t*>(m_Pattern));
}

void LinearGradientBrush2D::Apply(void* context) const
{
  // Cairo fixes a source to the transform in force at this call, so the gradient's points are in
  // the canvas's coordinates, not relative to the shape being painted.
  cairo_set_source(Cr(context), static_cast<cairo_pattern_t*>(m_Pattern));
}

void BitmapBrush2D::Apply(void* context) const
{
  // Without a bitmap a fully transparent source is set; otherwise the shape would be painted with
  // whatever source the previous drawing left.
  if (m_Bitmap)
    cairo_set_source_surface(Cr(context), Surface(m_Bitmap->NativeSurface()), 0.0, 0.0);
  else
    cairo_set_source_rgba(Cr(context), 0.0, 0.0, 0.0, 0.0);
}

// ---- the canvas ---------------------------------------------------------------

Canvas2D::Canvas2D() = default;

Canvas2D::~Canvas2D()
{
  Release();
}

void Canvas2D::Release()
{
  // The context holds its own reference to the surface, so the image goes only once both are
  // released. Clearing the members makes a second call harmless.
  if (m_Context)
    cairo_destroy(Cr(m_Context));
  if (m_Surface)
    cairo_surface_destroy(Surface(m_Surface));
  m_Context = nullptr;
  m_Surface = nullptr;
  m_Width = 0;
  m_Height = 0;
  m_Dirty = PixelRect2D();
}

bool Canvas2D::Resize(int width, int height, float scaleX, float scaleY)
{
  // The old image goes first, so after a failure the canvas has no context and drawings return
  // early until a later Resize succeeds.
  Release();
  width = std::max(1, width);
  height = std::max(1, height);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
  {
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_t* context = cairo_create(surface);
  if (cairo_status(context) != CAIRO_STATUS_SUCCESS)
  {
    cairo_destroy(context);
    cairo_surface_destroy(surface);
    return false;
  }
  m_Surface = surface;
  m_Context = context;
  m_Width = width;
  m_Height = height;
  // A factor that is zero, negative or not a number fails the comparison and becomes 1.
  m_ScaleX = scaleX > 0.0f ? scaleX : 1.0f;
  m_ScaleY = scaleY > 0.0f ? scaleY : 1.0f;
  // This has to follow the assignments above: SetTransform needs the context and multiplies by the
  // stored scale factors.
  SetIdentityTransform();
  return true;
}

void Canvas2D::BeginDraw()
{
  if (!m_Context)
    return;
  cairo_t* cr = Cr(m_Context);
  // The recorded area is in image pixels, so it is cleared without transform or clip. The save and
  // restore keep the clearing operator from reaching the frame's drawings.
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_reset_clip(cr);
  if (!m_Dirty.IsEmpty())
  {
    cairo_rectangle(cr, m_Dirty.left, m_Dirty.top, m_Dirty.right - m_Dirty.left,
                    m_Dirty.bottom - m_Dirty.top);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  m_Dirty = PixelRect2D();
  SetIdentityTransform();
}

void Canvas2D::MarkUserExtents(double x1, double y1, double x2, double y2)
{
  // Cairo reports all zeros as the extents of an empty path, and those end here without touching
  // the recorded area.
  if (x2 <= x1 || y2 <= y1)
    return;
  cairo_t* cr = Cr(m_Context);
  // The four corners in image pixels (the transform may rotate).
  double xs[4] = {x1, x2, x1, x2};
  double ys[4] = {y1, y1, y2, y2};
  double left = 0, top = 0, right = 0, bottom = 0;
  // The first corner seeds the bounds and the others widen them. A quarter turn that maps (x, y)
  // to (-y, x) takes a box of 10 by 4 at the origin to x from -4 to 0 and y from 0 to 10.
  for (int i = 0; i < 4; ++i)
  {
    cairo_user_to_device(cr, &xs[i], &ys[i]);
    left = i == 0 ? xs[i] : std::min(left, xs[i]);
    right = i == 0 ? xs[i] : std::max(right, xs[i]);
    top = i == 0 ? ys[i] : std::min(top, ys[i]);
    bottom = i == 0 ? ys[i] : std::max(bottom, ys[i]);
  }
  // One pixel more on each side for the edges' smoothing.
  PixelRect2D area;
  // Extents from 2.3 to 7.6 become 1 to 9 on a wide enough image. A drawing wholly off one side
  // has both edges clamped to the same value, which leaves an empty rectangle that Union ignores.
  area.left = std::clamp(static_cast<int>(std::floor(left)) - 1, 0, m_Width);
  area.top = std::clamp(static_cast<int>(std::floor(top)) - 1, 0, m_Height);
  area.right = std::clamp(static_cast<int>(std::ceil(right)) + 1, 0, m_Width);
  area.bottom = std::clamp(static_cast<int>(std::ceil(bottom)) + 1, 0, m_Height);
  m_Dirty = m_Dirty.Union(area);
}

// Call it once the path is complete and before cairo_fill, which empties the path.
void Canvas2D::MarkFill()
{
  double x1, y1, x2, y2;
  cairo_fill_extents(Cr(m_Context), &x1, &y1, &x2, &y2);
  MarkUserExtents(x1, y1, x2, y2);
}

// The extents depend on line width, caps, joins and dashes as well as the path, so all of these
// must be set before the call.
void Canvas2D::MarkStroke()
{
  double x1, y1, x2, y2;
  cairo_stroke_extents(Cr(m_Context), &x1, &y1, &x2, &y2);
  MarkUserExtents(x1, y1, x2, y2);
}

void* Canvas2D::NativeContext()
{
  // What the caller will draw is not known here, so the next BeginDraw clears the whole image.
  m_Dirty = PixelRect2D{0, 0, m_Width, m_Height};
  return m_Context;
}

void* Canvas2D::NativeContextFor(const Rect2D& area)
{
  // The area is converted with the transform current now, so the caller's transform has to be set
  // before this call.
  if (m_Context)
    MarkUserExtents(area.left, area.top, area.right, area.bottom);
  return m_Context;
}

void Canvas2D::EndDraw()
{
  if (m_Surface)
    cairo_surface_flush(Surface(m_Surface));
}

void Canvas2D::SetTransform(float m11, float m12, float m21, float m22, float dx, float dy)
{
  if (!m_Context)
    return;
  // Device-independent pixels to image pixels, after the caller's transform.
  cairo_matrix_t matrix;
  // The scale applies after the caller's matrix, so it multiplies the offsets too: at a scale of
  // 2, a dx of 10 moves a drawing by 20 image pixels.
  cairo_matrix_init(&matrix, m11 * m_ScaleX, m12 * m_ScaleY, m21 * m_ScaleX, m22 * m_ScaleY,
                    dx * m_ScaleX, dy * m_ScaleY);
  // A transform that is not finite or flattens everything draws nothing
  // until a usable one is set.
  const double determinant = matrix.xx * matrix.yy - matrix.xy * matrix.yx;
  m_TransformUsable = Usable(matrix.xx) && Usable(matrix.yx) && Usable(matrix.xy) &&
                      Usable(matrix.yy) && Usable(matrix.x0) && Usable(matrix.y0) &&
                      std::isfinite(determinant) && determinant != 0.0;
  // Cairo puts a context into an error state when given a matrix it cannot invert, so such a
  // matrix is held back. Cairo keeps the previous one, and Ready() stops the drawings meanwhile.
  if (m_TransformUsable)
    cairo_set_matrix(Cr(m_Context), &matrix);
}

bool Canvas2D::Ready() const
{
  return m_Context && m_TransformUsable;
}

void Canvas2D::Recover()
{
  // A drawing the library refused leaves its context unusable for good: a
  // new context on the same image keeps the pixels and draws on.
  if (!m_Context || cairo_status(Cr(m_Context)) == CAIRO_STATUS_SUCCESS)
    return;
  cairo_destroy(Cr(m_Context));
  m_Context = cairo_create(Surface(m_Surface));
  // A new context starts with cairo's defaults, so the display scale must be applied again. The
  // caller's own transform is replaced by the identity.
  SetIdentityTransform();
}

void Canvas2D::FillRectangle(const Rect2D& rect, const Brush2D& brush)
{
  if (!Ready() || !Usable(rect))
    return;
  cairo_t* cr = Cr(m_Context);
  cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  // The source is set under the canvas's transform, so gradients and bitmaps stay anchored to the
  // layer's origin and do not move with the rectangle.
  brush.Apply(cr);
  MarkFill();
  cairo_fill(cr);
  Recover();
}

void Canvas2D::DrawRectangle(const Rect2D& rect, const Brush2D& brush, float strokeWidth)
{
  if (!Ready() || !Usable(rect) || !UsableWidth(strokeWidth))
    return;
  cairo_t* cr = Cr(m_Context);
  cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  brush.Apply(cr);
  cairo_set_line_width(cr, strokeWidth);
  MarkStroke();
  cairo_stroke(cr);
  Recover();
}

void Canvas2D::DrawRectangle(const Rect2D& rect, const Brush2D& brush, float strokeWidth,
                             const StrokeStyle2D& style)
{
  if (!Ready() || !Usable(rect) || !UsableWidth(strokeWidth))
    return;
  std::vector<double> dashes;
  bool anyLength = false;
  // Dashes are given in stroke widths and cairo takes lengths: 2, 2, 0, 2 at width 3 becomes 6, 6,
  // 0, 6. A negative or unusable entry drops the whole outline before the context has been
  // changed.
  for (const float dash : style.dashes)
  {
    if (!Usable(dash) || dash < 0.0f)
      return;
    dashes.push_back(static_cast<double>(dash) * strokeWidth);
    anyLength = anyLength || dash > 0.0f;
  }
  cairo_t* cr = Cr(m_Context);
  // The other outlines set only their line width, so without this save the dashes, caps and joins
  // chosen here would carry over to them.
  cairo_save(cr);
  cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  brush.Apply(cr);
  cairo_set_line_width(cr, strokeWidth);
  cairo_set_line_cap(cr, style.roundCaps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, 10.0);
  // A pattern of nothing but zero lengths would draw nothing at all.
  if (anyLength)
    cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()),
                   Usable(style.dashOffset) ? style.dashOffset * strokeWidth : 0.0);
  MarkStroke();
  cairo_stroke(cr);
  cairo_restore(cr);
  Recover();
}

namespace
{
// Builds the ellipse as a unit circle under a temporary translation and scale.
void EllipsePath(cairo_t* cr, float centerX, float centerY, float radiusX, float radiusY)
{
  // cairo_arc draws a line from the current point to the arc's start, so a leftover path would add
  // a stray edge.
  cairo_new_path(cr);
  // Scaling by zero would put the context into an error state. The path stays empty instead, so
  // nothing is recorded or painted.
  if (radiusX == 0.0f || radiusY == 0.0f)
    return;
  cairo_save(cr);
  cairo_translate(cr, centerX, centerY);
  cairo_scale(cr, radiusX, radiusY);
  cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, 6.283185307179586);
  // The points were transformed as they were added, so the path keeps its shape. Restoring before
  // the stroke keeps the line equally thick all round, which the ellipse's own scale would
  // distort.
  cairo_restore(cr);
}
}

void Canvas2D::FillEllipse(float centerX, float centerY, float radiusX, float radiusY,
                           const Brush2D& brush)
{
  if (!Ready() || !Usable(centerX) || !Usable(centerY) || !Usable(radiusX) || !Usable(radiusY))
    return;
  cairo_t* cr = Cr(m_Context);
  EllipsePath(cr, centerX, centerY, radiusX, radiusY);
  brush.Apply(cr);
  MarkFill();
  cairo_fill(cr);
  Recover();
}

void Canvas2D::DrawEllipse(float centerX, float centerY, float radiusX, float radiusY,
                           const Brush2D& brush, float strokeWidth)
{
  if (!Ready() || !Usable(centerX) || !Usable(centerY) || !Usable(radiusX) || !Usable(radiusY) ||
      !UsableWidth(strokeWidth))
    return;
  cairo_t* cr = Cr(m_Context);
  EllipsePath(cr, centerX, centerY, radiusX, radiusY);
  brush.Apply(cr);
  cairo_set_line_width(cr, strokeWidth);
  MarkStroke();
  cairo_stroke(cr);
  Recover();
}

void Canvas2D::DrawLine(float x0, float y0, float x1, float y1, const Brush2D& brush,
                        float strokeWidth)
{
  if (!Ready() || !Usable(x0) || !Usable(y0) || !Usable(x1) || !Usable(y1) ||
      !UsableWidth(strokeWidth))
    return;
  cairo_t* cr = Cr(m_Context);
  cairo_new_path(cr);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  brush.Apply(cr);
  cairo_set_line_width(cr, strokeWidth);
  MarkStroke();
  cairo_stroke(cr);
  Recover();
}

// Cuts the source rectangle down to the bitmap, finds the share of the destination that belongs to
// the rest, and paints only that piece through a clip.
void Canvas2D::DrawBitmap(const Bitmap2D& bitmap, const Rect2D& destination, float opacity,
                          Interpolation interpolation, const Rect2D* source)
{
  if (!Ready() || !bitmap.NativeSurface() || !Usable(destination) || !Usable(opacity))
    return;
  Rect2D from;
  if (source)
    from = *source;
  else
  {
    from.right = static_cast<float>(bitmap.GetWidth());
    from.bottom = static_cast<float>(bitmap.GetHeight());
  }
  if (!Usable(from))
    return;
  const double sourceWidth = from.right - from.left;
  const double sourceHeight = from.bottom - from.top;
  const double destinationWidth = destination.right - destination.left;
  const double destinationHeight = destination.bottom - destination.top;
  // The source must have a positive size, as it divides below. The destination only has to be
  // non-zero: a negative width or height gives a negative scale and mirrors the picture.
  if (sourceWidth <= 0.0 || sourceHeight <= 0.0 || destinationWidth == 0.0 ||
      destinationHeight == 0.0)
    return;

  // The part of the region that lies on the bitmap, and where it lands:
  // beyond the bitmap nothing is drawn.
  const double scaleX = destinationWidth / sourceWidth;
  const double scaleY = destinationHeight / sourceHeight;
  const double left = std::max<double>(from.left, 0.0);
  const double top = std::max<double>(from.top, 0.0);
  const double right = std::min<double>(from.right, bitmap.GetWidth());
  const double bottom = std::min<double>(from.bottom, bitmap.GetHeight());
  if (right <= left || bottom <= top)
    return;
  // A source from -10 to 30 on a bitmap 20 wide, drawn over 0 to 80, has scale 2; the part from 0
  // to 20 lands at 20 and is 40 wide.
  const double toLeft = destination.left + (left - from.left) * scaleX;
  const double toTop = destination.top + (top - from.top) * scaleY;
  const double toWidth = (right - left) * scaleX;
  const double toHeight = (bottom - top) * scaleY;

  // The region as an image of its own, so that sampling at its edges
  // repeats its own border rather than the pixels beside it.
  cairo_surface_t* region = cairo_surface_create_for_rectangle(
    Surface(bitmap.NativeSurface()), left, top, right - left, bottom - top);
  cairo_t* cr = Cr(m_Context);
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, toLeft, toTop, toWidth, toHeight);
  // cairo_clip consumes the path, so the extents are taken first.
  MarkFill();
  cairo_clip(cr);
  // Translating before scaling puts the region's origin at the target corner. The source is set
  // after both, because it is fixed to the transform in force at that moment.
  cairo_translate(cr, toLeft, toTop);
  cairo_scale(cr, scaleX, scaleY);
  cairo_set_source_surface(cr, region, 0.0, 0.0);
  // This pattern belongs to the context, so it is adjusted here but not destroyed.
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, interpolation == Interpolation::Linear ? CAIRO_FILTER_BILINEAR
                                                                           : CAIRO_FILTER_NEAREST);
  cairo_paint_with_alpha(cr, std::clamp(opacity, 0.0f, 1.0f));
  cairo_restore(cr);
  cairo_surface_destroy(region);
  Recover();
}

// The pointer is into the live surface and is no longer valid after a Resize or the canvas's
// destruction.
const uint8_t* Canvas2D::GetPixels() const
{
  return m_Surface ? cairo_image_surface_get_data(Surface(m_Surface)) : nullptr;
}

int Canvas2D::GetStride() const
{
  return m_Surface ? cairo_image_surface_get_stride(Surface(m_Surface)) : 0;
}

void Canvas2D::ReadPixel(int x, int y, uint8_t rgba[4]) const
{
  // Clearing first makes a point outside the image, or a canvas without one, read as transparent
  // black.
  std::memset(rgba, 0, 4);
  const uint8_t* pixels = GetPixels();
  if (!pixels || x < 0 || y < 0 || x >= m_Width || y >= m_Height)
    return;
  uint32_t word;
  std::memcpy(&word, pixels + static_cast<size_t>(y) * GetStride() + static_cast<size_t>(x) * 4, 4);
  const uint32_t a = word >> 24;
  // Undoes the premultiplication, rounding to nearest: a stored 51 at alpha 130 gives (13005 + 65)
  // / 130 = 100. Zero alpha is handled apart to avoid dividing by it, and the cap covers a channel
  // larger than its alpha.
  const auto unpremultiply = [a](uint32_t channel) {
    return static_cast<uint8_t>(a == 0 ? 0 : std::min<uint32_t>(255, (channel * 255 + a / 2) / a));
  };
  rgba[0] = unpremultiply((word >> 16) & 0xFF);
  rgba[1] = unpremultiply((word >> 8) & 0xFF);
  rgba[2] = unpremultiply(word & 0xFF);
  rgba[3] = static_cast<uint8_t>(a);
}
}
