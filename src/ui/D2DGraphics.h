#pragma once
#include "graphics/Graphics2DInterface.h"
#include "math/Point2D.h"
#include "ui/UiAnimation.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Platform
{
class Canvas2D;
class Bitmap2D;
class SolidBrush2D;
class LinearGradientBrush2D;
struct GradientStop2D;
}

namespace Graphics
{
class LayerCompositor;

// Result codes of the 2D renderer's operations.
using HResult = int32_t;
constexpr HResult kHResultOk = 0;
constexpr HResult kHResultFail = static_cast<HResult>(0x80004005u);
constexpr HResult kHResultPointer = static_cast<HResult>(0x80004003u);
constexpr HResult kHResultInvalidArgument = static_cast<HResult>(0x80070057u);
constexpr HResult kHResultOutOfMemory = static_cast<HResult>(0x8007000Eu);

// The engine's 2D renderer.  It owns the 2D layer (the render target every
// 2D drawable draws on), the bitmap cache of interface textures, the frame
// animations of "TexturesUI" and the default brushes, and draws the 2D layer
// of each frame: the draw maps that the spaces' graphics systems queued, in
// queue order (Level, HUD, Menu), each in ascending ZOrder and object id.
// The graphics engine drives it (resources, resize, Draw between the 3D
// frame and the GUI); its own Initialize and Update do no 2D work.
class D2DGraphics : public Graphics2DInterface
{
public:
  static D2DGraphics& Get();
  static D2DGraphics& GetInstance() { return Get(); }
  static bool Exists();

  D2DGraphics();
  ~D2DGraphics() override;

  void Update(float dt) override;
  const Meta::Data* GetType() const override;

  void RecreateDeviceResources() override;
  bool CreateDeviceIndependentResources(void* window) override;
  // Makes the layer at the window's client size (1024 x 576 while no window
  // reports one) and its display scale, and the default brushes.
  int CreateDeviceDependentResources() override;
  void DiscardDeviceResources() override;
  void LoadTextures() override;
  void Draw() override;
  void QueueDrawMap(const DrawMap& map) override;
  void ForgetDrawMap(const DrawMap& map) override;

  // The layer every 2D drawable draws on; null while there is none.
  Platform::Canvas2D* GetRenderTarget() const { return m_RenderTarget.get(); }
  float GetDpiX() const { return m_DpiX; }
  float GetDpiY() const { return m_DpiY; }

  // The bitmap of an image below the data folder ("TexturesUI\Button.png"),
  // decoded on first use and kept.  A path that already starts with the data
  // folder is taken as it is.  An image that cannot be decoded is reported
  // once and cached as null.
  std::shared_ptr<Platform::Bitmap2D> GetTexture(const std::string& path);
  // Decodes an image file into a new bitmap.
  static HResult LoadBitmapFromFile(const std::string& path,
                                    std::shared_ptr<Platform::Bitmap2D>& bitmap);
  // The cache key of a path: the full path with "/" separators.
  static std::string TexturePath(const std::string& path);

  // Brushes on the layer.  The out brush must be empty; it stays empty on failure
  // (no layer yet, or no stops).
  HResult CreateSolidColorBrush(std::unique_ptr<Platform::SolidBrush2D>& brush,
                                uint32_t packedColor, float alpha) const;
  HResult CreateLinearGradientBrush(std::unique_ptr<Platform::LinearGradientBrush2D>& brush,
                                    const std::vector<Platform::GradientStop2D>& stops,
                                    const Math::Point2D& start, const Math::Point2D& end) const;

  // The frame animations by name.
  const D2D::AnimationMap& GetAnimations() const { return m_Animations; }
  const D2D::Animation* FindAnimation(const std::string& name) const;

  Platform::LinearGradientBrush2D* GetDefaultGradientBrush() const
  {
    return m_DefaultGradientBrush.get();
  }
  Platform::SolidBrush2D* GetDefaultGreyBrush() const { return m_DefaultGreyBrush.get(); }
  Platform::SolidBrush2D* GetDefaultTextBrush() const { return m_DefaultTextBrush.get(); }

  // False keeps the layer off the GPU (the layer is still drawn): for
  // measuring the drawing alone.
  void SetCompositing(bool compositing) { m_Compositing = compositing; }

private:
  void Composite();

  D2D::AnimationMap m_Animations;
  void* m_Window = nullptr;
  std::unique_ptr<Platform::Canvas2D> m_RenderTarget;
  float m_DpiX = 96.0f;
  float m_DpiY = 96.0f;
  std::deque<const DrawMap*> m_DrawQueue;
  std::map<std::string, std::shared_ptr<Platform::Bitmap2D>> m_Bitmaps;
  std::unique_ptr<Platform::LinearGradientBrush2D> m_DefaultGradientBrush;
  std::unique_ptr<Platform::SolidBrush2D> m_DefaultGreyBrush;
  std::unique_ptr<Platform::SolidBrush2D> m_DefaultTextBrush;
  std::unique_ptr<LayerCompositor> m_Compositor;
  bool m_Compositing = true;
};
}
