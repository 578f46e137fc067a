/*
 * Measures and draws the editor's texts as shaped pictures, and falls back to ImGui's own
 * measuring when no fonts are found. The first call that needs fonts creates the factory and, with
 * it, the picture cache; the glyph atlas reaches the same factory through its callback.
 */
#include "editor/GuiFonts.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "editor/GuiTextImages.h"
#include "graphics/GraphicsEngine.h"
#include "platform/Text2D.h"

namespace
{
// The family the fields' characters are looked up in, as the shaped
// texts ask for it.
constexpr char kFamily[] = "sans-serif";
}

GuiFonts::GuiFonts()
  : m_Atlas([this](char32_t character) {
      std::vector<GuiGlyphAtlas::Face> faces;
      if (const Platform::TextFactory2D* factory = Factory())
        for (const Platform::TextFactory2D::FontFace& face :
             factory->OutlineFacesFor(kFamily, character))
          faces.emplace_back(face.file, face.index);
      return faces;
    })
{
}

GuiFonts::~GuiFonts() = default;

const Platform::TextFactory2D* GuiFonts::Factory()
{
  // A failed search counts as tried too, so it is neither repeated nor logged again.
  if (m_FactoryTried)
    return m_Factory.get();
  m_FactoryTried = true;
  std::string error;
  m_Factory = Platform::TextFactory2D::Create(Util::File::GetDataDirectory() + "Fonts/",
                                              Util::GetAppDataDirectory() + "FontCache/", &error);
  if (!m_Factory)
    EH_WARNING("The editor finds no fonts (" + error +
               "); its texts show only the characters of its own font.");
  else
    m_Images = std::make_unique<GuiTextImages>(*m_Factory);
  return m_Factory.get();
}

bool GuiFonts::BetweenFrames()
{
  if (m_Images)
    m_Images->BeginFrame();
  return m_Atlas.Update();
}

bool GuiFonts::Ready() const
{
  // Pictures need the device; the fonts are looked up on first use.
  if (!Graphics::GraphicsEngine::Exists() || !Graphics::GraphicsEngine::Get().GetDevice())
    return false;
  // True before the first lookup, which may still fail; Size and Draw therefore check the factory
  // themselves.
  return !m_FactoryTried || m_Factory != nullptr;
}

ImVec2 GuiFonts::Size(const std::string& text, float wrapWidth)
{
  // ImGui reads a negative width as no wrapping, so a width of 0 becomes -1.
  if (!Factory())
    return ImGui::CalcTextSize(text.c_str(), nullptr, false, wrapWidth > 0.0f ? wrapWidth : -1.0f);
  // Factory() makes m_Images together with the factory, so it is not null here.
  return m_Images->Size(text, wrapWidth);
}

void GuiFonts::Draw(ImDrawList& drawList, const ImVec2& at, ImU32 colour, const ImVec4& clip,
                    const std::string& text, float wrapWidth)
{
  if (Factory())
    m_Images->Draw(drawList, at, colour, clip, text, wrapWidth);
}

void GuiFonts::NoteFontText(std::string_view text)
{
  m_Atlas.Note(text);
}
