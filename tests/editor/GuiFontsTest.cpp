// The fonts of the editor's GUI: the glyphs a field's characters get in
// the GUI's font, and the texts drawn through the game's text path fitted
// into the GUI's lines.
#include "core/Files.h"
#include "editor/GuiGlyphAtlas.h"
#include "editor/GuiTextImages.h"
#include "platform/Text2D.h"
#include "support/GuiContext.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The fonts of the sample data folder, as the game finds them.
std::unique_ptr<Platform::TextFactory2D> SampleFonts()
{
  std::string error;
  auto fonts = Platform::TextFactory2D::Create(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/Fonts/",
                                               Util::GetAppDataDirectory() + "FontCache/", &error);
  EXPECT_TRUE(fonts) << error;
  EXPECT_TRUE(fonts && fonts->UsesOwnFonts());
  return fonts;
}

// The faces the fonts draw a character with, as the editor looks them up.
GuiGlyphAtlas::FaceFinder FacesOf(const Platform::TextFactory2D& fonts)
{
  return [&fonts](char32_t character) {
    std::vector<GuiGlyphAtlas::Face> faces;
    for (const Platform::TextFactory2D::FontFace& face :
         fonts.OutlineFacesFor("sans-serif", character))
      faces.emplace_back(face.file, face.index);
    return faces;
  };
}
}

// Reproducer: the GUI's font held Latin-1 alone, so that a field showed
// "?" for every other letter typed or pasted into it.  The characters of a
// field's text get glyphs of the game's fonts before the next frame, one
// by one (only those met: a script's other letters are not in the
// font's picture); Latin-1, characters beyond what the GUI's characters
// hold and characters of no font build nothing.
TEST(GuiGlyphAtlas, TheCharactersOfAFieldGetGlyphsOfTheGamesFonts)
{
  TestSupport::ProcessDataHome("eh-gui-fonts");
  const TestSupport::GuiContext gui;
  const std::unique_ptr<Platform::TextFactory2D> fonts = SampleFonts();
  ASSERT_TRUE(fonts);
  GuiGlyphAtlas atlas(FacesOf(*fonts));
  const struct
  {
    std::string text;
    bool built;
    std::vector<ImWchar> held;
    std::vector<ImWchar> notHeld;
  } cases[] = {
    {"Guard caf\u00E9", false, {'G', 0xE9}, {}},
    {"\u0939\u093F\u0928\u094D\u0926\u0940", true, {0x0939, 0x093F, 0x094D}, {0x0915}},
    {"\u6211\u4EEC", true, {0x6211, 0x4EEC}, {0x4E2D}},
    {"\u0DC1\u0DCA\u200D\u0DBB\u0DD3", true, {0x0DC1, 0x0DD3}, {0x0D85}},
    // Beyond U+FFFF, and a character of no font.
    {"\U0001F525\uE000", false, {}, {0xE000}},
    // Met before: nothing new.
    {"\u6211", false, {0x6211}, {}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text);
    ImGui::GetIO().Fonts->SetTexID(&atlas);
    atlas.Note(c.text);
    EXPECT_EQ(atlas.Update(), c.built);
    const ImFontAtlas& built = *ImGui::GetIO().Fonts;
    ASSERT_TRUE(built.IsBuilt());
    // A new picture: the renderer takes it.
    EXPECT_EQ(built.TexID == nullptr, c.built);
    const ImFont& font = *built.Fonts[0];
    for (const ImWchar character : c.held)
      EXPECT_NE(font.FindGlyphNoFallback(character), nullptr) << std::hex << character;
    for (const ImWchar character : c.notHeld)
      EXPECT_EQ(font.FindGlyphNoFallback(character), nullptr) << std::hex << character;
  }
  // The Devanagari word's six characters, the two ideographs, the Sinhala
  // word's five (its joiner too, a glyph of no ink).
  EXPECT_EQ(atlas.MergedCount(), 6u + 2u + 5u);
}

// Each script's name is drawn on the GUI font's line: as high as the line,
// its letters no further up or down than the line and half the space
// between lines (a script of tall letters is drawn smaller), and as wide
// as its letters; a text broken into lines takes their height.
TEST(GuiTextImages, ANameOfEveryScriptFitsTheGuisLine)
{
  TestSupport::ProcessDataHome("eh-gui-fonts");
  const TestSupport::GuiContext gui;
  const std::unique_ptr<Platform::TextFactory2D> fonts = SampleFonts();
  ASSERT_TRUE(fonts);
  GuiTextImages images(*fonts);
  ImGui::NewFrame();
  const float line = ImGui::GetFontSize();
  const float room = ImGui::GetStyle().ItemSpacing.y * 0.5f;
  const std::string names[] = {
    "Guard",
    "\u0630\u0645\u06C1\u200C\u062F\u0627\u0631\u06CC",
    "\u0D05\u0D35\u0D28\u0D4D\u200D",
    "\u0DC1\u0DCA\u200D\u0DBB\u0DD3",
    "\u09B0\u200D\u09CD\u09AF\u09BE\u09B2\u09BF",
    "\u1019\u103C\u1014\u103A\u1019\u102C",
    "\u1781\u17D2\u1798\u17C2\u179A",
    "\u182E\u1823\u1829\u182D\u1823\u182F",
    "\u6211\u4EEC",
    "\U0001F525\U0001F44D",
  };
  for (const std::string& name : names)
  {
    SCOPED_TRACE(name);
    const ImVec2 size = images.Size(name, 0.0f);
    EXPECT_EQ(size.y, line);
    EXPECT_GT(size.x, line * 0.5f);
    const GuiTextImages::Picture picture = images.PictureOf(name, 0.0f);
    ASSERT_GT(picture.width, 2);
    // The picture's clear ring lies around the ink.
    EXPECT_GE(picture.offset.y + 1.0f, -room - 1.0f);
    EXPECT_LE(picture.offset.y + static_cast<float>(picture.height) - 1.0f, line + room + 1.0f);
    EXPECT_LE(static_cast<float>(picture.width) - 2.0f, size.x + 2.0f);
  }
  const std::string question =
    "Are you sure you want to create a new archetype with the name " + names[1] + "?";
  const ImVec2 wrapped = images.Size(question, 150.0f);
  EXPECT_LE(wrapped.x, 150.0f);
  EXPECT_GE(wrapped.y, line * 3.0f);
  ImGui::EndFrame();
}

// The texts not shown for some seconds of frames are let go.
TEST(GuiTextImages, TextsNotShownForAWhileAreLetGo)
{
  TestSupport::ProcessDataHome("eh-gui-fonts");
  const TestSupport::GuiContext gui;
  const std::unique_ptr<Platform::TextFactory2D> fonts = SampleFonts();
  ASSERT_TRUE(fonts);
  GuiTextImages images(*fonts);
  const auto frame = [&images](int shown) {
    images.BeginFrame();
    ImGui::NewFrame();
    for (int i = 0; i < shown; ++i)
      images.Size("\u6211 " + std::to_string(i), 0.0f);
    ImGui::EndFrame();
  };
  frame(10);
  EXPECT_EQ(images.Count(), 10u);
  // One still shown, the others not for ten seconds of frames.
  for (int i = 0; i < 600; ++i)
    frame(1);
  EXPECT_EQ(images.Count(), 1u);
  EXPECT_EQ(images.PictureBytes(), 0u);
}
