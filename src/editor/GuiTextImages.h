#pragma once
#include "graphics/TextureManager.h"

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace Platform
{
class TextFactory2D;
class TextLayout2D;
}

// Texts of the GUI drawn through the game's shaping text path: each text
// is laid out by the game's text library on the game's fonts (joined,
// reordered and combined as its script wants, each letter from a font that
// has it), drawn once into a picture of its own on the device, white on
// clear, and shown by the GUI as an image in the text's colour.  A text of
// one line is fitted into the GUI's line: its baseline on the GUI font's,
// made smaller where its letters reach further up or down than the line
// and half the space between lines (to half its size at most: what still
// reaches further, the marks of a letter under a hundred, is cut there).
// The pictures of texts not shown for a while are let go.
class GuiTextImages
{
public:
  explicit GuiTextImages(const Platform::TextFactory2D& factory);
  ~GuiTextImages();
  GuiTextImages(const GuiTextImages&) = delete;
  GuiTextImages& operator=(const GuiTextImages&) = delete;

  // The size the text takes (in the GUI's units): one line of the GUI's
  // line height, or its lines broken at `wrapWidth` when that is above 0
  // and at its line breaks.
  ImVec2 Size(const std::string& text, float wrapWidth);
  // Draws it with the top-left corner of its box at `at`, in `colour`,
  // clipped to `clip`.  Nothing where no picture can be made.
  void Draw(ImDrawList& drawList, const ImVec2& at, ImU32 colour, const ImVec4& clip,
            const std::string& text, float wrapWidth);
  // Begins a frame: the texts not shown in the frames before for a while,
  // or beyond the most kept, are let go (the frames before were drawn).
  void BeginFrame();

  // How many texts are kept, and the bytes of their pictures.
  std::size_t Count() const { return m_Texts.size(); }
  std::size_t PictureBytes() const { return m_PictureBytes; }

  // The picture of a text as Draw shows it at the display scale: straight
  // RGBA pixels, white where the text is, and where its top-left corner
  // lies from the text box's (in the GUI's units).  Tests compare it with
  // what a frame shows.
  struct Picture
  {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    ImVec2 offset;
  };
  Picture PictureOf(const std::string& text, float wrapWidth);

private:
  // A text laid out at the GUI's font size and display scale.
  struct Key
  {
    std::string text;
    float wrapWidth;
    float fontSize;
    float scale;
    bool operator<(const Key& other) const
    {
      return std::tie(text, wrapWidth, fontSize, scale) <
             std::tie(other.text, other.wrapWidth, other.fontSize, other.scale);
    }
  };
  struct Laid;

  Laid& LaidOut(const std::string& text, float wrapWidth);
  // Draws the layout's picture; false when nothing shows.
  bool Paint(const Laid& laid, Picture& picture) const;

  const Platform::TextFactory2D& m_Factory;
  std::map<Key, std::unique_ptr<Laid>> m_Texts;
  std::size_t m_PictureBytes = 0;
  std::uint64_t m_Frame = 0;
};
