/*
 * Holds one lazily made font service and builds its text factory, default format and DPI ratios.
 * GetInstance just constructs the object; Initialize has to succeed before the factory and format
 * can be used, and UpdateDpiScale fills the ratios, which are zero until then. After Destroy the
 * next GetInstance starts again with an uninitialised object.
 */
#include "ui/FontManager.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "input/Window.h"
#include "platform/Text2D.h"

namespace Graphics
{
namespace
{
std::unique_ptr<FontManager>& Instance()
{
  static std::unique_ptr<FontManager> instance;
  return instance;
}
}

FontManager& FontManager::GetInstance()
{
  if (!Instance())
    Instance() = std::make_unique<FontManager>();
  return *Instance();
}

bool FontManager::Exists()
{
  return Instance() != nullptr;
}

void FontManager::Destroy()
{
  Instance().reset();
}

FontManager::FontManager() = default;
FontManager::~FontManager() = default;

HResult FontManager::Initialize()
{
  // The old objects go first, so that a failed start leaves both pointers null instead of stale.
  m_DefaultFormat.reset();
  m_Factory.reset();
  const std::string folder = Util::File::GetDataDirectory() + "Fonts/";
  std::string error;
  m_Factory =
    Platform::TextFactory2D::Create(folder, Util::GetAppDataDirectory() + "FontCache/", &error);
  if (!m_Factory)
  {
    GameLog::Get().Write("ERROR", "No fonts: " + error, "Graphics::FontManager::Initialize",
                         "ui/FontManager", 0);
    return kHResultFail;
  }
  // The factory can exist and still have left a message, which is then a warning and not a
  // failure.
  if (!error.empty())
    GameLog::Get().Write("WARNING", error, "Graphics::FontManager::Initialize", "ui/FontManager",
                         0);
  else if (!m_Factory->UsesOwnFonts())
    GameLog::Get().Write("INFO", folder + "fonts.conf is missing: the system's fonts are used",
                         "Graphics::FontManager::Initialize", "ui/FontManager", 0);
  m_DefaultFormat = std::make_unique<Platform::TextFormat2D>("Century Gothic", 400, false, 24.0f);
  m_DefaultFormat->SetTextAlignment(Platform::TextAlignment2D::Center);
  m_DefaultFormat->SetParagraphAlignment(Platform::ParagraphAlignment2D::Center);
  return kHResultOk;
}

HResult FontManager::UpdateDpiScale()
{
  // The screen's logical DPI is 96 times the window's display factor; the
  // layer's DPI is the renderer's.
  float screenX = 96.0f;
  float screenY = 96.0f;
  if (::Window::Exists())
  {
    screenX *= ::Window::Get().GetScaleX();
    screenY *= ::Window::Get().GetScaleY();
  }
  float layerX = 96.0f;
  float layerY = 96.0f;
  if (D2DGraphics::Exists())
  {
    layerX = D2DGraphics::Get().GetDpiX();
    layerY = D2DGraphics::Get().GetDpiY();
  }
  // A display factor of 1.5 gives a screen DPI of 144, and over a layer DPI of 96 a ratio of 1.5;
  // a layer DPI of zero or less gives 1 instead of a division by zero.
  m_DpiScaleX = layerX > 0.0f ? screenX / layerX : 1.0f;
  m_DpiScaleY = layerY > 0.0f ? screenY / layerY : 1.0f;
  return kHResultOk;
}

void FontManager::Render()
{
  // An empty text over the client area draws nothing; there is nothing to
  // do.
}
}
