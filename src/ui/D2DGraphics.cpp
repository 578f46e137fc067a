/*
 * Runs the 2D layer: it owns the canvas, the default brushes, the cache of pictures, the
 * animations and the queue of draw maps. Draw empties the queue onto the canvas, lets the
 * FontManager render and, when compositing is on, passes the pixels to the LayerCompositor with
 * the engine's back buffer as target. CreateDeviceDependentResources has to make the canvas first;
 * until then brushes are refused and Draw discards the queue. The queue holds plain pointers, so a
 * map must outlive its turn or be removed with ForgetDrawMap.
 */
#include "ui/D2DGraphics.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "core/ReadFailure.h"
#include "core/SingleInstance.h"
#include "core/TextFile.h"
#include "graphics/GraphicsEngine.h"
#include "input/Window.h"
#include "platform/Canvas2D.h"
#include "platform/MessageBox.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/SwapChain.h"
#include "reflection/Registrar.h"
#include "ui/FontManager.h"
#include "ui/LayerCompositor.h"

#include <algorithm>
#include <set>

namespace Graphics
{
namespace
{
Engine::SingleInstance<D2DGraphics> g_Instance;

constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 576;

bool EndsWith(const std::string& text, const std::string& suffix)
{
  // The length is compared first, because the unsigned subtraction below would wrap around for a
  // text shorter than the suffix.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Why a picture file gave no bitmap: the system's reason when the file
// itself cannot be read, else the decoder's.
std::string PictureFailure(const std::string& path, const std::string& error)
{
  return Util::CannotLoad("UI texture", path,
                          "Could not open texture at path:\n" + path + "\n" + error);
}

// The failure box of a resource that could not be made.
void ReportFailure(const char* function, const std::string& what)
{
  // The same text goes to the log and into the box, so the failure can still be read after the box
  // is closed.
  const std::string text = std::string("An error has occured\nFile: ui/D2DGraphics\nFunction: ") +
                           function + "\nError:" + what;
  GameLog::Get().Write("ERROR", text, function, "D2DGraphics", 0);
  Platform::MessageBox::Show("HRESULT error", text);
}

Platform::Color2D Unpack(uint32_t packed, float alpha)
{
  // Red is taken from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0x6495ED becomes
  // about (0.39, 0.58, 0.93). The top byte is ignored, as alpha comes separately.
  return Platform::Color2D{static_cast<float>((packed >> 16) & 0xFF) / 255.0f,
                           static_cast<float>((packed >> 8) & 0xFF) / 255.0f,
                           static_cast<float>(packed & 0xFF) / 255.0f, alpha};
}
}

D2DGraphics& D2DGraphics::Get()
{
  return g_Instance.Get();
}

bool D2DGraphics::Exists()
{
  return g_Instance.Exists();
}

D2DGraphics::D2DGraphics() : m_Compositor(std::make_unique<LayerCompositor>()) {}

D2DGraphics::~D2DGraphics()
{
  // The parts are released by hand in this order, so the FontManager is destroyed while this
  // object still exists.
  DiscardDeviceResources();
  FontManager::Destroy();
  m_Compositor.reset();
  // Gives up only the cache's share of each bitmap; one that is still held elsewhere lives on.
  m_Bitmaps.clear();
}

const Meta::Data* D2DGraphics::GetType() const
{
  return &Meta::TypeOf<D2DGraphics>();
}

void D2DGraphics::Update(float) {}

void D2DGraphics::RecreateDeviceResources()
{
  // An existing canvas is resized rather than replaced, while the default brushes are made anew.
  CreateDeviceDependentResources();
}

bool D2DGraphics::CreateDeviceIndependentResources(void* window)
{
  m_Window = window;
  // The result reports the fonts alone; the window handle is stored without a check.
  return FontManager::GetInstance().Initialize() == kHResultOk;
}

int D2DGraphics::CreateDeviceDependentResources()
{
  // The layer covers the window's client area, drawn in device-independent
  // pixels scaled by the display's factors.
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  // The window's own size and scale come first, then the engine's size at scale 1, and 1024 by 576
  // when neither is initialised.
  if (::Window::Exists() && ::Window::Get().IsInitialized())
  {
    width = ::Window::Get().GetClientWidth();
    height = ::Window::Get().GetClientHeight();
    scaleX = ::Window::Get().GetScaleX();
    scaleY = ::Window::Get().GetScaleY();
  }
  else if (GraphicsEngine::Exists() && GraphicsEngine::Get().IsInitialized())
  {
    width = static_cast<int>(GraphicsEngine::Get().GetWindowWidth());
    height = static_cast<int>(GraphicsEngine::Get().GetWindowHeight());
  }
  // 96 DPI corresponds to a scale of 1, so a display scaled by 1.5 gives 144.
  m_DpiX = 96.0f * scaleX;
  m_DpiY = 96.0f * scaleY;

  HResult result = kHResultOk;
  if (!m_RenderTarget)
    m_RenderTarget = std::make_unique<Platform::Canvas2D>();
  if (!m_RenderTarget->Resize(width, height, scaleX, scaleY))
  {
    ReportFailure("Graphics::D2DGraphics::CreateDeviceDependentResources",
                  "the 2D layer of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels could not be made");
    // A canvas that could not be sized is dropped, so that the null checks in Draw and the brush
    // methods catch it. The next call starts with a new one.
    m_RenderTarget.reset();
    result = kHResultOutOfMemory;
  }

  // DarkGray to Red from (100, 100) to (200, 200), CornflowerBlue, LightSlateGray.
  const std::vector<Platform::GradientStop2D> stops = {
    {0.0f, {169 / 255.0f, 169 / 255.0f, 169 / 255.0f, 1.0f}},
    {1.0f, {1.0f, 0.0f, 0.0f, 1.0f}},
  };
  // The default brushes need no canvas and are made even after a failed resize; the failure is
  // still what the method returns.
  m_DefaultGradientBrush =
    std::make_unique<Platform::LinearGradientBrush2D>(stops, 100.0f, 100.0f, 200.0f, 200.0f);
  m_DefaultTextBrush = std::make_unique<Platform::SolidBrush2D>(
    Platform::Color2D{100 / 255.0f, 149 / 255.0f, 237 / 255.0f, 1.0f});
  m_DefaultGreyBrush = std::make_unique<Platform::SolidBrush2D>(
    Platform::Color2D{119 / 255.0f, 136 / 255.0f, 153 / 255.0f, 1.0f});
  FontManager::GetInstance().UpdateDpiScale();
  return result;
}

void D2DGraphics::DiscardDeviceResources()
{
  // Pictures and animations stay loaded, so recreating the canvas does not read any file again.
  m_RenderTarget.reset();
  m_DefaultGradientBrush.reset();
  m_DefaultGreyBrush.reset();
  m_DefaultTextBrush.reset();
}

std::string D2DGraphics::TexturePath(const std::string& path)
{
  const std::string normalized = Util::NormalizePath(path);
  const std::string& data = Util::File::GetDataDirectory();
  // A path that already starts with the data directory is not prefixed again. With "Data/" as the
  // directory, "TexturesUI/Hud.png" and "Data/TexturesUI/Hud.png" both become the latter and so
  // share one cache entry.
  if (!data.empty() && normalized.compare(0, data.size(), data) == 0)
    return normalized;
  return data + normalized;
}

HResult D2DGraphics::LoadBitmapFromFile(const std::string& path,
                                        std::shared_ptr<Platform::Bitmap2D>& bitmap)
{
  // The decoder's reason is dropped here and the cache is not used; on failure the caller gets a
  // null bitmap along with the result code.
  std::string error;
  bitmap = Platform::Bitmap2D::Load(path, &error);
  return bitmap ? kHResultOk : kHResultFail;
}

std::shared_ptr<Platform::Bitmap2D> D2DGraphics::GetTexture(const std::string& path)
{
  const std::string key = TexturePath(path);
  const auto cached = m_Bitmaps.find(key);
  // The cached entry can be null for a picture that failed earlier, so callers have to expect null
  // on every call, not just the first.
  if (cached != m_Bitmaps.end())
    return cached->second;
  std::shared_ptr<Platform::Bitmap2D> bitmap;
  std::string error;
  bitmap = Platform::Bitmap2D::Load(key, &error);
  // A picture that cannot be read is left out (remembered as missing, so it
  // is reported once); the game goes on without it.
  if (!bitmap)
    EH_ERROR(PictureFailure(key, error));
  m_Bitmaps.emplace(key, bitmap);
  return bitmap;
}

void D2DGraphics::LoadTextures()
{
  const std::string folder = Util::File::GetDataDirectory() + "TexturesUI/";
  std::vector<std::string> names;
  Util::GetDataFiles(folder, names, false, "UI texture");
  // Each image is paired with the animation list of the same base name
  // ("Hud.png" with "Hud.txt"), so an image without a list, or a list without
  // an image, leaves the other pairs as they are.
  std::vector<std::string> images;
  // Being a set, it lets each list be ticked off by name and gives the warnings at the end in name
  // order.
  std::set<std::string> lists;
  for (const std::string& name : names)
  {
    if (EndsWith(name, ".png"))
      images.push_back(name);
    else if (EndsWith(name, ".txt"))
      lists.insert(name);
  }
  for (const std::string& image : images)
  {
    const std::string imagePath = folder + image;
    std::string error;
    std::shared_ptr<Platform::Bitmap2D> bitmap = Platform::Bitmap2D::Load(imagePath, &error);
    if (!bitmap)
    {
      // Unlike in GetTexture, the failure is not remembered, so a later request for this path
      // tries the file again.
      EH_ERROR(PictureFailure(imagePath, error) + "\nThe picture is left out.");
      continue;
    }
    // A path already cached keeps its bitmap.
    const std::shared_ptr<Platform::Bitmap2D>& cached =
      m_Bitmaps.emplace(imagePath, bitmap).first->second;
    // The last four characters are the ".png" checked above: "Hud.png" becomes "Hud" and then
    // "Hud.txt".
    const std::string list = image.substr(0, image.size() - 4) + ".txt";
    // Erasing both tests for the list and marks it as used; what remains in the set afterwards is
    // reported below. An image without a list is no error and stays in the cache as a plain
    // picture.
    if (lists.erase(list) == 0)
      continue;
    const std::string listPath = folder + list;
    std::string text;
    Util::ReadFailure failure;
    if (!Util::ReadTextFile(listPath, text, &failure))
    {
      EH_ERROR(Util::CannotRead("animation list", listPath, failure) +
               "; its animations are not loaded.");
      // The picture itself is already cached, so it can be used even when its list cannot be read.
      continue;
    }
    D2D::ReadAnimationList(text, listPath, cached, m_Animations);
  }
  for (const std::string& list : lists)
    EH_WARNING(folder + list + ": no image of the same name (" + list.substr(0, list.size() - 4) +
               ".png); its animations are not loaded");
}

const D2D::Animation* D2DGraphics::FindAnimation(const std::string& name) const
{
  const auto found = m_Animations.find(name);
  // The pointer leads into this object's own table, so it must not be kept beyond the object's
  // life; an unknown name gives null.
  return found == m_Animations.end() ? nullptr : &found->second;
}

HResult D2DGraphics::CreateSolidColorBrush(std::unique_ptr<Platform::SolidBrush2D>& brush,
                                           uint32_t packedColor, float alpha) const
{
  // The brush passed in is left as it was when there is no canvas.
  if (!m_RenderTarget)
    return kHResultPointer;
  brush = std::make_unique<Platform::SolidBrush2D>(Unpack(packedColor, alpha));
  return kHResultOk;
}

HResult D2DGraphics::CreateLinearGradientBrush(
  std::unique_ptr<Platform::LinearGradientBrush2D>& brush,
  const std::vector<Platform::GradientStop2D>& stops, const Math::Point2D& start,
  const Math::Point2D& end) const
{
  // Checked before the canvas, so an empty list of stops is reported as an invalid argument in
  // either case.
  if (stops.empty())
    return kHResultInvalidArgument;
  if (!m_RenderTarget)
    return kHResultPointer;
  brush = std::make_unique<Platform::LinearGradientBrush2D>(stops, start.x, start.y, end.x, end.y);
  return kHResultOk;
}

void D2DGraphics::QueueDrawMap(const DrawMap& map)
{
  // Only the address is stored: the content is read when Draw runs, so changes made until then are
  // shown. A map queued twice is drawn twice.
  m_DrawQueue.push_back(&map);
}

void D2DGraphics::ForgetDrawMap(const DrawMap& map)
{
  // Removes every entry of the map, since it may be queued more than once. Call this before a
  // queued map is destroyed, or Draw would follow a dangling pointer.
  m_DrawQueue.erase(std::remove(m_DrawQueue.begin(), m_DrawQueue.end(), &map), m_DrawQueue.end());
}

void D2DGraphics::Draw()
{
  if (!m_RenderTarget)
  {
    // Without a canvas the maps are still dropped; otherwise the queue would grow each frame and
    // keep pointers to maps that may be gone by the time a canvas exists.
    m_DrawQueue.clear();
    return;
  }
  m_RenderTarget->BeginDraw();
  // Runs until the queue is empty, so a map queued while another is being drawn still appears in
  // this frame.
  while (!m_DrawQueue.empty())
  {
    const DrawMap& map = *m_DrawQueue.front();
    for (const auto& bucket : map)
      for (Renderable* renderable : bucket.second)
        if (renderable->IsVisible())
          renderable->Draw();
    m_DrawQueue.pop_front();
  }
  // Comes after all the maps, so what the FontManager renders lies on top of them.
  FontManager::GetInstance().Render();
  // Undoes whatever transform the last drawing left on the canvas.
  m_RenderTarget->SetIdentityTransform();
  m_RenderTarget->EndDraw();
  // A frame without anything drawn leaves the 3D picture as it is.
  if (m_Compositing && !m_RenderTarget->GetDirtyRect().IsEmpty())
    Composite();
}

void D2DGraphics::Composite()
{
  if (!GraphicsEngine::Exists())
    return;
  GraphicsEngine& engine = GraphicsEngine::Get();
  const auto device = engine.GetDevice();
  const auto context = engine.GetDeviceContext();
  const auto swapChain = engine.GetSwapChain();
  const Platform::Gpu::RenderTargetViewPtr target = engine.GetBackBuffer().GetRenderTargetView();
  // When any part of the device is not available, the layer is simply not shown for this frame.
  if (!device || !context || !swapChain || !target)
    return;
  const Platform::Gpu::Texture2DDesc& desc = swapChain->GetBuffer(0)->GetDesc();
  // The sizes of target and canvas are passed separately because they come from different sources,
  // the swap chain's buffer and the canvas itself, and need not be equal.
  m_Compositor->Composite(
    *device, *context, target, desc.Width, desc.Height, m_RenderTarget->GetPixels(),
    static_cast<uint32_t>(m_RenderTarget->GetStride()),
    static_cast<uint32_t>(m_RenderTarget->GetWidth()),
    static_cast<uint32_t>(m_RenderTarget->GetHeight()), m_RenderTarget->GetDirtyRect());
}
}

// Registered as a class without a copy constructor: its std::unique_ptr members make it impossible
// to copy.
template <>
void Meta::Register<Graphics::D2DGraphics>(Meta::Data& record)
{
  using Graphics::D2DGraphics;
  Meta::Registrar<D2DGraphics> r(record, "D2DGraphics",
                                 Meta::DerivedClassInfoNoCopyConstructor<D2DGraphics>::Instance());
  r.ValueHandler();
  r.Parent<System>();
  r.HandOver(Meta::OrderKey::Default);
}
