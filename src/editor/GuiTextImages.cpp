#include "editor/GuiTextImages.h"

#include "input/Window.h"
#include "platform/Image.h"
#include "platform/Text2D.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// The family the GUI's texts are asked in: the game's configuration draws
// it with its own font and the fallbacks of other scripts.
constexpr char kFamily[] = "sans-serif";
// The frames a text is kept without being shown (some seconds).
constexpr std::uint64_t kFramesKept = 300;
// At most this many texts, and this many bytes of pictures, are kept; the
// ones shown longest ago go first.
constexpr std::size_t kMostTexts = 4096;
constexpr std::size_t kMostPictureBytes = 64u << 20;
// The longest side of a picture (the device's textures are larger; a text
// beyond it is cut there).
constexpr int kLongestSide = 8192;
// A text of one line is made no smaller than this share of the GUI's font
// size: a letter under many marks (a hundred stacked above it) would
// otherwise shrink to nothing.  What reaches further up or down than the
// line's room is cut there.
constexpr float kSmallestFit = 0.5f;

// The display's scale: pictures are drawn for its pixels.
float DisplayScale()
{
  if (!Window::Exists())
    return 1.0f;
  const float scale = Window::Get().GetScaleX();
  return std::isfinite(scale) && scale > 1.0f ? scale : 1.0f;
}
}

struct GuiTextImages::Laid
{
  std::unique_ptr<Platform::TextFormat2D> format;
  std::unique_ptr<Platform::TextLayout2D> layout;
  float scale = 1.0f;
  // Where the layout's top-left corner lies below the box's top.
  float top = 0.0f;
  ImVec2 size;
  // For a text of one line, how far above the box's top and below its
  // bottom its picture may reach (the line's room); unbounded otherwise.
  float reachUp = std::numeric_limits<float>::infinity();
  float reachDown = std::numeric_limits<float>::infinity();
  // The picture, once Draw asked for it (none when nothing shows).
  bool painted = false;
  Graphics::Texture texture;
  ImVec2 pictureOffset;
  ImVec2 pictureSize;
  std::size_t bytes = 0;
  std::uint64_t lastUsed = 0;

  void LayOut(const Platform::TextFactory2D& factory, const std::string& text, float fontSize,
              float wrapWidth)
  {
    layout.reset();
    format = std::make_unique<Platform::TextFormat2D>(kFamily, 400, false, fontSize);
    layout = std::make_unique<Platform::TextLayout2D>(
      factory, text, *format, wrapWidth > 0.0f ? wrapWidth : std::numeric_limits<float>::infinity(),
      std::numeric_limits<float>::infinity());
  }
};

GuiTextImages::GuiTextImages(const Platform::TextFactory2D& factory) : m_Factory(factory) {}

GuiTextImages::~GuiTextImages() = default;

GuiTextImages::Laid& GuiTextImages::LaidOut(const std::string& text, float wrapWidth)
{
  const float fontSize = ImGui::GetFontSize();
  const float scale = DisplayScale();
  const Key key{text, std::max(wrapWidth, 0.0f), fontSize, scale};
  const auto found = m_Texts.find(key);
  if (found != m_Texts.end())
  {
    found->second->lastUsed = m_Frame;
    return *found->second;
  }
  auto laid = std::make_unique<Laid>();
  laid->scale = scale;
  laid->lastUsed = m_Frame;
  laid->LayOut(m_Factory, text, fontSize, key.wrapWidth);
  if (key.wrapWidth > 0.0f || text.find('\n') != std::string::npos)
  {
    const Platform::Rect2D bounds = laid->layout->GetTextBounds();
    laid->size = ImVec2(std::max(0.0f, bounds.right), std::max(fontSize, bounds.bottom));
  }
  else
  {
    // One line: on the GUI font's baseline, and no further up or down than
    // the line and half the space between lines.
    const ImFont* font = ImGui::GetFont();
    const float ratio = font && font->FontSize > 0.0f ? fontSize / font->FontSize : 1.0f;
    const float ascent = font ? font->Ascent * ratio : fontSize;
    const float descent = font ? -font->Descent * ratio : 0.0f;
    const float room = ImGui::GetStyle().ItemSpacing.y * 0.5f;
    Platform::Rect2D ink = laid->layout->GetInkBounds();
    float baseline = laid->layout->GetBaseline();
    float fit = 1.0f;
    if (baseline - ink.top > ascent + room)
      fit = std::min(fit, (ascent + room) / (baseline - ink.top));
    if (ink.bottom - baseline > descent + room)
      fit = std::min(fit, (descent + room) / (ink.bottom - baseline));
    fit = std::max(fit, kSmallestFit);
    if (fit < 1.0f)
    {
      laid->LayOut(m_Factory, text, fontSize * fit, 0.0f);
      baseline = laid->layout->GetBaseline();
    }
    // On whole pixels, as the picture's are.
    laid->top = std::round((ascent - baseline) * scale) / scale;
    laid->size = ImVec2(std::max(0.0f, laid->layout->GetTextBounds().right), fontSize);
    laid->reachUp = room;
    laid->reachDown = room;
  }
  return *m_Texts.emplace(key, std::move(laid)).first->second;
}

ImVec2 GuiTextImages::Size(const std::string& text, float wrapWidth)
{
  return LaidOut(text, wrapWidth).size;
}

bool GuiTextImages::Paint(const Laid& laid, Picture& picture) const
{
  Platform::TextLayout2D::Picture drawn = laid.layout->DrawPicture(laid.scale, kLongestSide);
  if (drawn.rgba.empty())
    return false;
  picture.width = drawn.width;
  picture.height = drawn.height;
  picture.rgba = std::move(drawn.rgba);
  picture.offset = ImVec2(drawn.left, drawn.top + laid.top);
  if (!std::isfinite(laid.reachUp) || !std::isfinite(laid.reachDown))
    return true;
  // The rows beyond a line's room (and the clear row around them) go.
  const float pixel = 1.0f / laid.scale;
  const float highest = -laid.reachUp - pixel;
  const float lowest = laid.size.y + laid.reachDown + pixel;
  const int first = std::clamp(
    static_cast<int>(std::floor((highest - picture.offset.y) * laid.scale)), 0, picture.height);
  const int end = std::clamp(static_cast<int>(std::ceil((lowest - picture.offset.y) * laid.scale)),
                             first, picture.height);
  if (first == 0 && end == picture.height)
    return true;
  const std::size_t rowBytes = std::size_t(picture.width) * 4;
  picture.rgba.erase(picture.rgba.begin() + std::ptrdiff_t(rowBytes * end), picture.rgba.end());
  picture.rgba.erase(picture.rgba.begin(), picture.rgba.begin() + std::ptrdiff_t(rowBytes * first));
  picture.height = end - first;
  picture.offset.y += static_cast<float>(first) * pixel;
  return picture.height > 0;
}

GuiTextImages::Picture GuiTextImages::PictureOf(const std::string& text, float wrapWidth)
{
  Picture picture;
  if (!Paint(LaidOut(text, wrapWidth), picture))
    picture = Picture();
  return picture;
}

void GuiTextImages::Draw(ImDrawList& drawList, const ImVec2& at, ImU32 colour, const ImVec4& clip,
                         const std::string& text, float wrapWidth)
{
  Laid& laid = LaidOut(text, wrapWidth);
  if (!laid.painted)
  {
    laid.painted = true;
    Picture picture;
    if (Paint(laid, picture))
    {
      Platform::Image image;
      const auto width = static_cast<std::uint32_t>(picture.width);
      const auto height = static_cast<std::uint32_t>(picture.height);
      laid.bytes = picture.rgba.size();
      image.Assign(width, height, std::move(picture.rgba));
      laid.texture = Graphics::TextureManager::CreateSingleLevelTexture(image);
      laid.pictureOffset = picture.offset;
      laid.pictureSize =
        ImVec2(static_cast<float>(width) / laid.scale, static_cast<float>(height) / laid.scale);
      if (laid.texture.View)
        m_PictureBytes += laid.bytes;
      else
        laid.bytes = 0;
    }
  }
  if (!laid.texture.View)
    return;
  // The picture's pixels on the display's.
  const float scale = laid.scale;
  const ImVec2 origin(std::round(at.x * scale) / scale, std::round(at.y * scale) / scale);
  const ImVec2 min(origin.x + laid.pictureOffset.x, origin.y + laid.pictureOffset.y);
  const ImVec2 max(min.x + laid.pictureSize.x, min.y + laid.pictureSize.y);
  drawList.PushClipRect(ImVec2(clip.x, clip.y), ImVec2(clip.z, clip.w), true);
  drawList.AddImage(static_cast<ImTextureID>(&laid.texture), min, max, ImVec2(0.0f, 0.0f),
                    ImVec2(1.0f, 1.0f), colour);
  drawList.PopClipRect();
}

void GuiTextImages::BeginFrame()
{
  ++m_Frame;
  std::vector<std::pair<std::uint64_t, std::map<Key, std::unique_ptr<Laid>>::iterator>> kept;
  for (auto text = m_Texts.begin(); text != m_Texts.end();)
  {
    if (text->second->lastUsed + kFramesKept < m_Frame)
    {
      m_PictureBytes -= text->second->bytes;
      text = m_Texts.erase(text);
      continue;
    }
    kept.emplace_back(text->second->lastUsed, text);
    ++text;
  }
  if (kept.size() <= kMostTexts && m_PictureBytes <= kMostPictureBytes)
    return;
  std::sort(kept.begin(), kept.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [lastUsed, text] : kept)
  {
    if (m_Texts.size() <= kMostTexts && m_PictureBytes <= kMostPictureBytes)
      break;
    m_PictureBytes -= text->second->bytes;
    m_Texts.erase(text);
  }
}
