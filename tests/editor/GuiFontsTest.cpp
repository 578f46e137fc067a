// The fonts of the editor's GUI: the glyphs a field's characters get in
// the GUI's font, and the texts drawn through the game's text path fitted
// into the GUI's lines.
#include "core/Files.h"
#include "core/NameRule.h"
#include "editor/GuiGlyphAtlas.h"
#include "editor/GuiTextImages.h"
#include "platform/Text2D.h"
#include "support/CapturedFrame.h"
#include "support/EngineHelpers.h"
#include "support/Guard.h"
#include "support/GuiContext.h"
#include "support/ProgramFolder.h"
#include "support/Replay.h"
#include "support/ShapedWords.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const std::string kSampleFonts = std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/Fonts/";
const std::string kNotoFonts = "/usr/share/fonts/truetype/noto/";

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

// The fonts of a folder (the sample's configuration and the given files),
// as the game finds them in a data folder's "Fonts".
std::unique_ptr<Platform::TextFactory2D> FontsOf(const fs::path& folder)
{
  fs::copy_file(kSampleFonts + "fonts.conf", folder / "fonts.conf");
  std::string error;
  auto fonts =
    Platform::TextFactory2D::Create(folder.string() + "/", (folder / "cache").string(), &error);
  EXPECT_TRUE(fonts && fonts->UsesOwnFonts()) << error;
  return fonts;
}

// Where a table of an OpenType file lies: its offset and length (none when
// the file's directory lists no such table).
std::pair<std::size_t, std::size_t> TableOf(const std::string& font, const char* tag)
{
  const auto number = [&font](std::size_t at, int bytes) {
    std::size_t value = 0;
    for (int i = 0; i < bytes && at + i < font.size(); ++i)
      value = value << 8 | static_cast<unsigned char>(font[at + i]);
    return value;
  };
  const std::size_t tables = number(4, 2);
  for (std::size_t table = 0; table < tables; ++table)
    if (font.compare(12 + 16 * table, 4, tag) == 0)
      return {number(12 + 16 * table + 8, 4), number(12 + 16 * table + 12, 4)};
  return {0, 0};
}

// The font's copy at `to` with the offsets of its glyphs past the first
// pointing past the file's end, a gibibyte on and apart (a font of long
// offsets); the system's font library lists it as it did.
void WriteSpoiledCopy(const std::string& font, const fs::path& to)
{
  std::string bytes = TestSupport::ReadFile(font);
  const auto [offsets, length] = TableOf(bytes, "loca");
  const auto header = TableOf(bytes, "head").first;
  ASSERT_GT(length, 8u) << font;
  ASSERT_EQ(bytes[header + 51], 1) << font << " has short glyph offsets";
  for (std::size_t entry = 1; offsets + 4 * entry + 4 <= offsets + length; ++entry)
  {
    const std::uint32_t offset = (1u << 30) + 64u * static_cast<std::uint32_t>(entry);
    for (int i = 0; i < 4; ++i)
      bytes[offsets + 4 * entry + i] = static_cast<char>(offset >> (24 - 8 * i));
  }
  TestSupport::WriteFile(to.string(), bytes);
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
    "\u0F56\u0F7C\u0F51\u0F0B\u0F61\u0F72\u0F42",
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

// Reproducer: the fields' glyphs were drawn by the GUI library's own
// reader of fonts, which trusts a font's offsets: the data folder's DejaVu
// Sans with the offsets of its glyphs past the file's end, or such a copy
// of the Sinhala face, ended the editor (SIGSEGV) at the first letter of
// theirs typed into a field, and the same font as a file of 3 GiB ended it
// reading the file whole (bad_alloc).  Now the system's font library reads
// the faces and checks them first: a face it does not take is left out,
// said once in the log with its file, and the next font that has the
// letter draws it; with no other font, the letter stays the built-in
// font's mark.
TEST(GuiGlyphAtlas, ADamagedOrOversizedFontIsLeftOutOnceAndTheNextFontDrawsTheLetter)
{
  TestSupport::ProcessDataHome("eh-gui-fonts");
  const TestSupport::GuiContext gui;
  const TestSupport::TemporaryFolder scratch("eh-damaged-fonts");
  const struct
  {
    const char* what;
    std::string file;
    std::function<void(const fs::path&)> make;
    std::vector<ImWchar> letters;
    bool listed;
    std::string refusal;
  } cases[] = {
    {"glyph offsets past the file",
     "DejaVuSans.ttf",
     [](const fs::path& to) { WriteSpoiledCopy(kSampleFonts + "DejaVuSans.ttf", to); },
     {0x0436, 0x0416},
     true,
     " is spoiled: the offset of its glyph 1 points past its glyph table"},
    {"a Sinhala face's glyph offsets past the file",
     "NotoSansSinhala-Regular.ttf",
     [](const fs::path& to) { WriteSpoiledCopy(kNotoFonts + "NotoSansSinhala-Regular.ttf", to); },
     {0x0DC1, 0x0DBB},
     true,
     " is spoiled: the offset of its glyph 1 points past its glyph table"},
    {"cut short after its glyphs' tables",
     "DejaVuSans.ttf",
     [](const fs::path& to) {
       const std::string font = TestSupport::ReadFile(kSampleFonts + "DejaVuSans.ttf");
       TestSupport::WriteFile(to.string(), font.substr(0, TableOf(font, "post").first + 16));
     },
     {0x0436, 0x0416},
     true,
     " is spoiled: its table \"post\" lies past the file's end"},
    {"cut at its half",
     "DejaVuSans.ttf",
     [](const fs::path& to) {
       const std::string font = TestSupport::ReadFile(kSampleFonts + "DejaVuSans.ttf");
       TestSupport::WriteFile(to.string(), font.substr(0, font.size() / 2));
     },
     {0x0436, 0x0416},
     false,
     " is no face the font library reads"},
    {"3 GiB long (sparse)",
     "DejaVuSans.ttf",
     [](const fs::path& to) {
       fs::copy_file(kSampleFonts + "DejaVuSans.ttf", to);
       fs::resize_file(to, std::uintmax_t(3) << 30);
     },
     {0x0436, 0x0416},
     true,
     " is 3221225472 bytes long; the game takes fonts of at most " +
       std::to_string(Platform::kLargestFontBytes) + " bytes"},
  };
  int folder = 0;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    const fs::path fontFolder = scratch / std::to_string(folder++);
    fs::create_directories(fontFolder);
    c.make(fontFolder / c.file);
    if (::testing::Test::HasFatalFailure())
      return;
    const std::unique_ptr<Platform::TextFactory2D> fonts = FontsOf(fontFolder);
    ASSERT_TRUE(fonts);
    // The font library lists the face, as a face of the letters (the
    // data folder's DejaVu Sans first, the copy of a system font after the
    // system's own), unless it is cut short.
    const GuiGlyphAtlas::Face damaged((fontFolder / c.file).string(), 0);
    const GuiGlyphAtlas::FaceFinder listed = FacesOf(*fonts);
    const std::vector<GuiGlyphAtlas::Face> found = listed(c.letters[0]);
    EXPECT_EQ(std::count(found.begin(), found.end(), damaged), c.listed ? 1 : 0);
    EXPECT_EQ(!found.empty() && found[0] == damaged, c.listed && c.file == "DejaVuSans.ttf");

    // The letters typed one after the other, the damaged face tried first:
    // one WARNING, each letter drawn with ink from the next face.
    GuiGlyphAtlas atlas([&](char32_t character) {
      std::vector<GuiGlyphAtlas::Face> faces{damaged};
      for (const GuiGlyphAtlas::Face& face : listed(character))
        if (face != damaged)
          faces.push_back(face);
      return faces;
    });
    const std::string log = TestSupport::CaptureLog([&] {
      for (const ImWchar letter : c.letters)
      {
        atlas.Note(TestSupport::TextOf({letter}));
        EXPECT_TRUE(atlas.Update());
      }
    });
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING] The font " + damaged.first + c.refusal), 1u)
      << log;
    EXPECT_EQ(TestSupport::Occurrences(log, "; the editor's fields take no letters from it.\n"), 1u)
      << log;
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
    ImFontAtlas& built = *ImGui::GetIO().Fonts;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    built.GetTexDataAsAlpha8(&pixels, &width, &height);
    for (const ImWchar letter : c.letters)
    {
      const ImFontGlyph* glyph = built.Fonts[0]->FindGlyphNoFallback(letter);
      ASSERT_NE(glyph, nullptr) << std::hex << letter;
      int ink = 0;
      for (int y = static_cast<int>(glyph->V0 * height); y < static_cast<int>(glyph->V1 * height);
           ++y)
        for (int x = static_cast<int>(glyph->U0 * width); x < static_cast<int>(glyph->U1 * width);
             ++x)
          ink += pixels[std::size_t(y) * width + x] > 0 ? 1 : 0;
      EXPECT_GT(ink, 4) << std::hex << letter;
    }

    // The damaged face alone: the letter stays the built-in font's mark.
    GuiGlyphAtlas alone([&damaged](char32_t) { return std::vector<GuiGlyphAtlas::Face>{damaged}; });
    alone.Note(TestSupport::TextOf({c.letters[0]}));
    EXPECT_FALSE(alone.Update());
    EXPECT_EQ(alone.MergedCount(), 0u);
  }
}

// Reproducer: in the editor's lists, a Tibetan name was drawn as boxes (the
// game's fonts took no face of its letters: Noto has a serif one alone),
// Korean written in conjoining jamo too, a keycap (1, U+FE0F, U+20E3) as
// an empty key beside its digit, and a letter under 120 marks as an empty
// row (made so small that its marks fitted the line).  A name of each
// script the name rule takes that had no face, and those, are drawn by
// glyphs of the game's fonts: none unknown, their pictures inked and some
// of the line wide; the keycap as one emoji, its digit on it; the letter at
// half its size at least, its marks cut at the line's room.
TEST(GuiTextImages, ANameOfEveryScriptTheRuleTakesIsDrawnByGlyphs)
{
  TestSupport::ProcessDataHome("eh-gui-fonts");
  const TestSupport::GuiContext gui;
  const std::unique_ptr<Platform::TextFactory2D> fonts = SampleFonts();
  ASSERT_TRUE(fonts);
  GuiTextImages images(*fonts);
  ImGui::NewFrame();
  const float line = ImGui::GetFontSize();
  const float room = ImGui::GetStyle().ItemSpacing.y * 0.5f;
  std::string marked = "a";
  for (int i = 0; i < 120; ++i)
    marked += i % 2 ? "\u0301" : "\u0308";
  using TestSupport::TextOf;
  const struct
  {
    const char* script;
    std::string name;
  } cases[] = {
    {"Tibetan", "\u0F56\u0F7C\u0F51\u0F0B\u0F61\u0F72\u0F42"},
    {"Korean in conjoining jamo", "\u1112\u1161\u11AB\u1100\u1173\u11AF"},
    {"a keycap", "1\uFE0F\u20E3"},
    {"a letter under 120 marks", marked},
    {"Ahom", TextOf({0x11700, 0x11701})},
    {"Dogra", TextOf({0x11800, 0x11801})},
    {"Nyiakeng Puachue Hmong", TextOf({0x1E100, 0x1E101})},
    {"Tangut", TextOf({0x17000, 0x17001})},
    {"Yezidi", TextOf({0x10E80, 0x10E81})},
    {"Vithkuqi", TextOf({0x10570, 0x10571})},
    {"Old Uyghur", TextOf({0x10F70, 0x10F71})},
    {"Chorasmian", TextOf({0x10FB0, 0x10FB1})},
    {"Dives Akuru", TextOf({0x11900, 0x11901})},
    {"Nandinagari", TextOf({0x119A0, 0x119A1})},
    {"Makasar", TextOf({0x11EE0, 0x11EE1})},
    {"Kawi", TextOf({0x11F04, 0x11F05})},
    {"Cypro-Minoan", TextOf({0x12F90, 0x12F91})},
    {"Tangsa", TextOf({0x16A70, 0x16A71})},
    {"Khitan Small Script", TextOf({0x18B00, 0x18B01})},
    {"Toto", TextOf({0x1E290, 0x1E291})},
    {"Nag Mundari", TextOf({0x1E4D0, 0x1E4D1})},
  };
  const Platform::TextFormat2D format("sans-serif", 400, false, line);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Util::NameRefusal(c.name), "");
    const Platform::TextLayout2D layout(*fonts, c.name, format, 1e6f, 1e6f);
    EXPECT_EQ(layout.GetUnknownGlyphCount(), 0);
    EXPECT_GT(images.Size(c.name, 0.0f).x, line * 0.25f);
    const GuiTextImages::Picture picture = images.PictureOf(c.name, 0.0f);
    int ink = 0;
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4)
      ink += picture.rgba[i] > 0 ? 1 : 0;
    EXPECT_GT(ink, 8);
    EXPECT_GE(picture.offset.y + 1.0f, -room - 1.0f);
    EXPECT_LE(picture.offset.y + static_cast<float>(picture.height) - 1.0f, line + room + 1.0f);
  }
  // The keycap is one emoji as wide as a fire, not a digit and an empty key,
  // and the digit shows on it.
  const auto inkWidth = [&](const std::string& text) {
    const Platform::Rect2D ink =
      Platform::TextLayout2D(*fonts, text, format, 1e6f, 1e6f).GetInkBounds();
    return ink.right - ink.left;
  };
  EXPECT_NEAR(inkWidth("1\uFE0F\u20E3"), inkWidth("\U0001F525"), 1.0f);
  EXPECT_NE(images.PictureOf("1\uFE0F\u20E3", 0.0f).rgba,
            images.PictureOf("2\uFE0F\u20E3", 0.0f).rgba);
  ImGui::EndFrame();
}

// The editor with the sample's DejaVu Sans spoiled (the offsets of its
// glyphs past the file's end) or 3 GiB long, two Cyrillic letters (of
// DejaVu Sans, beyond the built-in font's) typed into the Archetype
// window's "Name" field: the editor goes on drawing frames and ends as
// asked, the font named once in the log, and the field shows the letters
// drawn from another font.
TEST(GuiFontsProgram, ADamagedOrOversizedFontOfTheDataFolderLeavesTheEditorRunning)
{
  const struct
  {
    const char* what;
    std::function<void(const fs::path&)> spoil;
    std::string refusal;
  } cases[] = {
    {"glyph offsets past the file",
     [](const fs::path& font) { WriteSpoiledCopy(kSampleFonts + "DejaVuSans.ttf", font); },
     " is spoiled: the offset of its glyph 1 points past its glyph table"},
    {"3 GiB long (sparse)",
     [](const fs::path& font) { fs::resize_file(font, std::uintmax_t(3) << 30); },
     " is 3221225472 bytes long"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    TestSupport::ProgramFolder folder("damaged-font");
    folder.KeepAfterFailure();
    folder.CopySampleDataWith(TestSupport::kDebugScript,
                              std::string(EMBERHOLLOW_TEST_DIR) + "/EditorNamesDrive.lua");
    folder.WriteWindowedSettings();
    c.spoil(folder.Data() / "Fonts" / "DejaVuSans.ttf");
    if (::testing::Test::HasFatalFailure())
      return;
    // The "Name" field where the Archetype window first shows it, its text
    // selected and taken away, the letters typed.
    TestSupport::Replay replay;
    replay.Click(30, 100, 508);
    replay.Key(40, 0x11, 4);
    replay.Key(41, 'A', 2);
    replay.Key(44, 0x08, 2);
    replay.Type(50, u'\u0436');
    replay.Type(52, u'\u0416');
    replay.Write(folder.Work() / "typed.replay");
    TestSupport::ProgramOptions options = TestSupport::ProgramOptions::Capturing({48, 80});
    options.environment = "EH_QUIT_AT=100 " + TestSupport::GuardCommand();
    options.arguments = "--playback=typed.replay";
    const TestSupport::ProgramRun run = folder.Run(options);
    EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
    EXPECT_EQ(TestSupport::Occurrences(run.output, "DejaVuSans.ttf" + c.refusal), 1u) << run.output;
    // The letters show in the field, which was empty: its text's colour
    // in its frame (x 14 to 192, y 500 to 516).
    const TestSupport::Rgba white{255, 255, 255, 255};
    const int empty =
      TestSupport::CapturedFrame(folder.Frame(48)).PixelsNear(white, 100, 14, 500, 192, 516);
    const int typed =
      TestSupport::CapturedFrame(folder.Frame(80)).PixelsNear(white, 100, 14, 500, 192, 516);
    EXPECT_GT(typed, empty + 20) << folder.Frame(80);
  }
}
