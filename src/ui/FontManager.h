#pragma once
#include "ui/D2DGraphics.h"

#include <memory>
#include <string>

namespace Platform
{
class TextFactory2D;
class TextFormat2D;
}

namespace Graphics
{
// The fonts of the 2D layer: the text factory from which every text format
// and layout of the program is made (on the fonts and aliases of the data
// folder's "Fonts" folder), a default format, and the ratio of the screen's
// DPI to the layer's.  One instance, owned by the 2D renderer.
class FontManager
{
public:
  // The instance, made on first use.
  static FontManager& GetInstance();
  static bool Exists();
  // Deletes the instance (the 2D renderer's destruction).
  static void Destroy();

  FontManager();
  virtual ~FontManager();
  FontManager(const FontManager&) = delete;
  FontManager& operator=(const FontManager&) = delete;

  // Makes the factory on the data folder's fonts and the default format
  // ("Century Gothic", weight 400, size 24, centred both ways).  A missing
  // font configuration falls back to the system's fonts (noted in the log).
  HResult Initialize();
  // Screen DPI over the layer's DPI, per axis.
  HResult UpdateDpiScale();
  // The per-frame pass at the end of the 2D frame.  It draws nothing.
  void Render();

  // Null until Initialize succeeded.
  const Platform::TextFactory2D* GetFactory() const { return m_Factory.get(); }
  const Platform::TextFormat2D* GetDefaultFormat() const { return m_DefaultFormat.get(); }
  float GetDpiScaleX() const { return m_DpiScaleX; }
  float GetDpiScaleY() const { return m_DpiScaleY; }

private:
  float m_DpiScaleX = 0.0f;
  float m_DpiScaleY = 0.0f;
  std::unique_ptr<Platform::TextFactory2D> m_Factory;
  std::unique_ptr<Platform::TextFormat2D> m_DefaultFormat;
};
}
