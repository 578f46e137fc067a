#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform
{
// A rectangle of the 2D layer: left, top, right, bottom.
struct Rect2D
{
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
};

// A rectangle of image pixels: left and top inside, right and bottom outside.
struct PixelRect2D
{
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool IsEmpty() const { return right <= left || bottom <= top; }
  // The smallest rectangle holding both (an empty one adds nothing).
  PixelRect2D Union(const PixelRect2D& other) const;
};

// A straight (not premultiplied) colour, each channel 0 to 1.
struct Color2D
{
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;
};

// One stop of a linear gradient: its offset along the gradient and its colour.
struct GradientStop2D
{
  float position = 0.0f;
  Color2D color;
};

// How an outline is stroked: a dash pattern in multiples of the stroke
// width (dash, gap, dash, gap...; empty: solid), its offset, and round or
// flat caps on the ends of each dash (a round-capped dash of length 0 is
// a dot).
struct StrokeStyle2D
{
  std::vector<float> dashes;
  float dashOffset = 0.0f;
  bool roundCaps = false;

  // Dash, dot, dot, with round caps.
  static StrokeStyle2D DashDotDot()
  {
    return StrokeStyle2D{{2.0f, 2.0f, 0.0f, 2.0f, 0.0f, 2.0f}, 0.0f, true};
  }
};

// A decoded image in the layer's pixel format (32-bit premultiplied BGRA,
// first row at the top).  Shared by every brush and drawing that uses it.
class Bitmap2D
{
public:
  ~Bitmap2D();
  Bitmap2D(const Bitmap2D&) = delete;
  Bitmap2D& operator=(const Bitmap2D&) = delete;

  // Decodes an image file (PNG, JPEG, BMP, TGA...).  Null, with the reason
  // in `error` when given, when the file cannot be read or decoded.
  static std::shared_ptr<Bitmap2D> Load(const std::string& path, std::string* error);
  // A bitmap of straight RGBA pixels, 4 bytes each, row after row.
  static std::shared_ptr<Bitmap2D> FromRgba(int width, int height, const uint8_t* rgba);

  int GetWidth() const { return m_Width; }
  int GetHeight() const { return m_Height; }
  void* NativeSurface() const { return m_Surface; }

private:
  Bitmap2D() = default;
  void* m_Surface = nullptr;
  int m_Width = 0;
  int m_Height = 0;
};

// What a shape is filled or outlined with.
class Brush2D
{
public:
  virtual ~Brush2D() = default;
  // Sets the brush as the source of a drawing on the native context.
  virtual void Apply(void* context) const = 0;
};

class SolidBrush2D : public Brush2D
{
public:
  explicit SolidBrush2D(const Color2D& color) : m_Color(color) {}
  void SetColor(const Color2D& color) { m_Color = color; }
  const Color2D& GetColor() const { return m_Color; }
  void Apply(void* context) const override;

private:
  Color2D m_Color;
};

// A linear gradient from a start to an end point; outside them the end
// colours continue.  The stops are used in the order given.
class LinearGradientBrush2D : public Brush2D
{
public:
  LinearGradientBrush2D(std::vector<GradientStop2D> stops, float startX, float startY, float endX,
                        float endY);
  ~LinearGradientBrush2D() override;
  LinearGradientBrush2D(const LinearGradientBrush2D&) = delete;
  LinearGradientBrush2D& operator=(const LinearGradientBrush2D&) = delete;
  const std::vector<GradientStop2D>& GetStops() const { return m_Stops; }
  void Apply(void* context) const override;

private:
  std::vector<GradientStop2D> m_Stops;
  void* m_Pattern = nullptr;
};

// Paints a bitmap placed at the layer's origin; nothing where it has none.
class BitmapBrush2D : public Brush2D
{
public:
  explicit BitmapBrush2D(std::shared_ptr<Bitmap2D> bitmap) : m_Bitmap(std::move(bitmap)) {}
  void SetBitmap(std::shared_ptr<Bitmap2D> bitmap) { m_Bitmap = std::move(bitmap); }
  const std::shared_ptr<Bitmap2D>& GetBitmap() const { return m_Bitmap; }
  void Apply(void* context) const override;

private:
  std::shared_ptr<Bitmap2D> m_Bitmap;
};

// The 2D layer: an image of premultiplied BGRA pixels the size of the
// window's client area, drawn in device-independent pixels (a scale by the
// display's scale factors turns them into image pixels).  Each frame starts
// transparent; the GPU layer blends the image over the 3D picture.
class Canvas2D
{
public:
  enum class Interpolation
  {
    NearestNeighbor,
    Linear,
  };

  Canvas2D();
  ~Canvas2D();
  Canvas2D(const Canvas2D&) = delete;
  Canvas2D& operator=(const Canvas2D&) = delete;

  // A new image of width x height pixels (each at least 1) whose drawings
  // are scaled by the given factors.  False when it cannot be made.
  bool Resize(int width, int height, float scaleX = 1.0f, float scaleY = 1.0f);
  int GetWidth() const { return m_Width; }
  int GetHeight() const { return m_Height; }
  float GetScaleX() const { return m_ScaleX; }
  float GetScaleY() const { return m_ScaleY; }
  bool IsValid() const { return m_Context != nullptr; }

  // Clears the image to transparent and resets the transform.  Only the
  // area drawn since the last BeginDraw is cleared: the rest is clear.
  void BeginDraw();
  // Finishes the frame's drawing; the pixels are then complete.
  void EndDraw();

  // The transform of later drawings, in device-independent pixels:
  // x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.  Drawings skip values
  // that are not finite or lie millions of pixels away, and a transform that
  // is not finite or not invertible draws nothing until another is set.
  void SetTransform(float m11, float m12, float m21, float m22, float dx, float dy);
  void SetIdentityTransform() { SetTransform(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f); }

  void FillRectangle(const Rect2D& rect, const Brush2D& brush);
  void DrawRectangle(const Rect2D& rect, const Brush2D& brush, float strokeWidth);
  void DrawRectangle(const Rect2D& rect, const Brush2D& brush, float strokeWidth,
                     const StrokeStyle2D& style);
  void FillEllipse(float centerX, float centerY, float radiusX, float radiusY,
                   const Brush2D& brush);
  void DrawEllipse(float centerX, float centerY, float radiusX, float radiusY, const Brush2D& brush,
                   float strokeWidth);
  void DrawLine(float x0, float y0, float x1, float y1, const Brush2D& brush, float strokeWidth);
  // Draws the source rectangle of the bitmap (the whole bitmap when null)
  // stretched over the destination rectangle.
  void DrawBitmap(const Bitmap2D& bitmap, const Rect2D& destination, float opacity,
                  Interpolation interpolation, const Rect2D* source);

  // The image pixels that the drawings since BeginDraw may have touched;
  // everything outside is transparent.  Empty when nothing was drawn.
  const PixelRect2D& GetDirtyRect() const { return m_Dirty; }

  // The pixels: premultiplied BGRA, `GetStride()` bytes a row, first row at
  // the top.  Complete after EndDraw.
  const uint8_t* GetPixels() const;
  int GetStride() const;
  // The pixel at (x, y) as straight-alpha RGBA bytes (tests and tools).
  void ReadPixel(int x, int y, uint8_t rgba[4]) const;

  // The native drawing context, for text layout on the same layer.  The
  // first form counts the whole layer as drawn on; the second only the area
  // (in device-independent pixels under the current transform).
  void* NativeContext();
  void* NativeContextFor(const Rect2D& area);
  // Whether drawings happen now (a layer and a usable transform); drawings
  // on the native context check it first.
  bool CanDraw() const { return Ready(); }
  // After a drawing on the native context: a context that the drawing
  // library refused is replaced.
  void FinishNativeDrawing() { Recover(); }

private:
  void Release();
  bool Ready() const;
  // Replaces a context that the drawing library put into an error state.
  void Recover();
  // Adds the extents of a drawing (in user space) to the drawn area.
  void MarkUserExtents(double x1, double y1, double x2, double y2);
  void MarkFill();
  void MarkStroke();

  void* m_Surface = nullptr;
  void* m_Context = nullptr;
  int m_Width = 0;
  int m_Height = 0;
  float m_ScaleX = 1.0f;
  float m_ScaleY = 1.0f;
  PixelRect2D m_Dirty;
  bool m_TransformUsable = true;
};
}
