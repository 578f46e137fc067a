// Names of every script in the editor's lists, fields and questions, as a
// person sees them in the game's window of 1024 x 576: archetypes named
// ذمہ‌داری and نمی‌دانم, random presets named അവന്‍ and ශ්‍රී, and the
// question of the Archetype window's "New" with its "Name" field.  The GUI's built-in font holds Latin-1
// alone: it drew "????????" for both archetypes and "?????" for both
// presets, and the question asked about "the name ?????".  Each name is
// found in the captured frame as the game's text path draws it (joined,
// its conjuncts made), the two of one length drawn apart, and no "??" of
// the built-in font is seen where they stand.
#include "editor/GuiTextImages.h"
#include "platform/Text2D.h"
#include "support/CapturedFrame.h"
#include "support/Guard.h"
#include "support/GuiContext.h"
#include "support/ProgramFolder.h"
#include "support/Replay.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace
{
namespace fs = std::filesystem;

// Two archetypes of eight characters, one Urdu and one Persian (each with
// its non-joiner), and two presets of five, one Malayalam (a chillu made
// with a joiner) and one Sinhala (a conjunct made with a joiner).
const std::string kUrdu = "\u0630\u0645\u06C1\u200C\u062F\u0627\u0631\u06CC";
const std::string kPersian = "\u0646\u0645\u06CC\u200C\u062F\u0627\u0646\u0645";
const std::string kMalayalam = "\u0D05\u0D35\u0D28\u0D4D\u200D";
const std::string kSinhala = "\u0DC1\u0DCA\u200D\u0DBB\u0DD3";

constexpr std::uint8_t kControl = 0x11;
constexpr std::uint8_t kA = 0x41;

// The game's window, and the share of its width a question's text takes.
constexpr int kWidth = 1024;
constexpr int kHeight = 576;
constexpr float kQuestionWrap = kWidth * 0.6f;
// The GUI's text colour.
const TestSupport::Rgba kWhite{255, 255, 255, 255};

// Where the windows first appear in the game's window: the Archetype
// window's part below its title, the Random window's lists.
struct Area
{
  int left, top, right, bottom;
};
constexpr Area kArchetypeWindow{6, 338, 282, 570};
constexpr Area kPresetsList{742, 390, 1018, 480};
constexpr Area kWholeFrame{0, 0, kWidth, kHeight};

// The pictures of texts as the game's text path draws them for the GUI,
// made here with the fonts of the program's data folder, and of texts of
// the GUI's built-in font.
class Pictures
{
public:
  explicit Pictures(const fs::path& data)
  {
    ImGui::NewFrame();
    std::string error;
    m_Fonts = Platform::TextFactory2D::Create((data / "Fonts/").string(),
                                              (data.parent_path() / "FontCache").string(), &error);
    EXPECT_TRUE(m_Fonts) << error;
    if (m_Fonts)
      m_Images = std::make_unique<GuiTextImages>(*m_Fonts);
  }
  ~Pictures() { ImGui::EndFrame(); }

  TestSupport::InkPicture Shaped(const std::string& text, float wrapWidth = 0.0f) const
  {
    if (!m_Images)
      return TestSupport::InkPicture();
    GuiTextImages::Picture picture = m_Images->PictureOf(text, wrapWidth);
    return TestSupport::InkPicture{picture.width, picture.height, std::move(picture.rgba)};
  }

  // Glyph after glyph from the built-in font's picture, with a clear pixel
  // around them.
  static TestSupport::InkPicture BuiltIn(const std::string& text)
  {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    const ImFont& font = *atlas.Fonts[0];
    unsigned char* alpha = nullptr;
    int atlasWidth = 0;
    int atlasHeight = 0;
    atlas.GetTexDataAsAlpha8(&alpha, &atlasWidth, &atlasHeight);
    TestSupport::InkPicture picture;
    picture.height = static_cast<int>(font.FontSize) + 2;
    for (const char c : text)
      picture.width += static_cast<int>(font.FindGlyph(static_cast<ImWchar>(c))->AdvanceX);
    picture.width += 2;
    picture.rgba.assign(std::size_t(picture.width) * picture.height * 4, 255);
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4)
      picture.rgba[i] = 0;
    int pen = 1;
    for (const char c : text)
    {
      const ImFontGlyph& glyph = *font.FindGlyph(static_cast<ImWchar>(c));
      const int u = static_cast<int>(glyph.U0 * atlasWidth);
      const int v = static_cast<int>(glyph.V0 * atlasHeight);
      for (int y = 0; y < static_cast<int>(glyph.Y1 - glyph.Y0); ++y)
        for (int x = 0; x < static_cast<int>(glyph.X1 - glyph.X0); ++x)
        {
          const int px = pen + static_cast<int>(glyph.X0) + x;
          const int py = 1 + static_cast<int>(glyph.Y0) + y;
          if (px >= 0 && px < picture.width && py >= 0 && py < picture.height)
            picture.rgba[(std::size_t(py) * picture.width + px) * 4 + 3] =
              alpha[std::size_t(v + y) * atlasWidth + u + x];
        }
      pen += static_cast<int>(glyph.AdvanceX);
    }
    return picture;
  }

private:
  std::unique_ptr<Platform::TextFactory2D> m_Fonts;
  std::unique_ptr<GuiTextImages> m_Images;
};

// Where the frame shows the picture in the GUI's text colour, within the
// area (the corner of the picture); none when nowhere.
std::optional<std::pair<int, int>> Shown(const fs::path& frame,
                                         const TestSupport::InkPicture& picture, const Area& area)
{
  const TestSupport::CapturedFrame captured(frame);
  EXPECT_EQ(captured.Width(), kWidth);
  EXPECT_EQ(captured.Height(), kHeight);
  return captured.FindInk(picture, kWhite, area.left, area.top, area.right, area.bottom);
}

class NameScriptsProgram : public ::testing::Test
{
protected:
  NameScriptsProgram()
  {
    m_Folder.KeepAfterFailure();
    m_Folder.CopySampleDataWith(TestSupport::kDebugScript,
                                std::string(EMBERHOLLOW_TEST_DIR) + "/EditorNamesDrive.lua");
    m_Folder.WriteWindowedSettings();
    const fs::path archetypes = m_Folder.Data() / "Archetypes";
    for (const std::string& name : {kUrdu, kPersian})
      fs::copy_file(archetypes / "Props" / "Crate.txt", archetypes / (name + ".txt"));
    // Two presets more, as the sample's last one ("Warm").
    const fs::path presets = m_Folder.Data() / "RandomPresets.txt";
    const std::string text = TestSupport::ReadFile(presets.string());
    const std::string block = text.substr(text.rfind("\nWarm") + 5);
    std::ofstream(presets, std::ios::app) << kMalayalam + block << kSinhala + block;
  }

  TestSupport::GuiContext m_Gui;
  TestSupport::ProgramFolder m_Folder{"name-scripts"};
};
}

TEST_F(NameScriptsProgram, NamesOfOtherScriptsAreDrawnAsWrittenInTheListsTheFieldAndTheNewQuestion)
{
  // The archetype list (the tree's root opened, its list opened), the
  // presets list, and "New" asked for a Malayalam name, then, after "No",
  // for a Sinhala one (the window scrolled to its "New").
  TestSupport::Replay replay;
  replay.Click(40, 78, 360);
  replay.Click(60, 106, 383);
  replay.Click(80, 140, 327); // the Archetype window's title: the list closes
  replay.Click(100, 830, 382);
  replay.Click(120, 870, 355); // the Random window's title
  replay.MoveMouse(130, 240, 540);
  replay.Buttons(132, FrameRecord::kWheelDown);
  replay.Buttons(135, FrameRecord::kWheelDown);
  const std::u16string names[] = {u"\u0D05\u0D35\u0D28\u0D4D\u200D",
                                  u"\u0DC1\u0DCA\u200D\u0DBB\u0DD3"};
  for (int i = 0; i < 2; ++i)
  {
    const unsigned at = 140 + 50 * static_cast<unsigned>(i);
    replay.Click(at, 100, 436); // the "Name" field
    replay.Key(at + 4, kControl, 4);
    replay.Key(at + 5, kA, 2);
    for (const char16_t c : names[i])
      replay.Type(at + 10, c);
    replay.Click(at + 15, 28, 505);  // "New"
    replay.Click(at + 35, 322, 308); // "No"
  }
  replay.Write(m_Folder.Work() / "names.replay");
  const int archetypeList = 75;
  const int presetsList = 115;
  const int questions[] = {168, 218};
  TestSupport::ProgramOptions options = TestSupport::ProgramOptions::Capturing(
    {archetypeList, presetsList, questions[0], questions[1]});
  options.environment = "EH_QUIT_AT=250 " + TestSupport::GuardCommand();
  options.arguments = "--playback=names.replay";
  const TestSupport::ProgramRun run = m_Folder.Run(options);
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run));

  const Pictures pictures(m_Folder.Data());
  const TestSupport::InkPicture unknown = Pictures::BuiltIn("??");
  const struct
  {
    const char* where;
    int frame;
    Area area;
    std::string name;
    TestSupport::InkPicture picture;
  } cases[] = {
    {"archetype list", archetypeList, kArchetypeWindow, kUrdu, pictures.Shaped(kUrdu)},
    {"archetype list", archetypeList, kArchetypeWindow, kPersian, pictures.Shaped(kPersian)},
    {"presets list", presetsList, kPresetsList, kMalayalam, pictures.Shaped(kMalayalam)},
    {"presets list", presetsList, kPresetsList, kSinhala, pictures.Shaped(kSinhala)},
    {"New question", questions[0], kWholeFrame, kMalayalam,
     pictures.Shaped("Are you sure you want to create a new archetype with the name " + kMalayalam +
                       "?",
                     kQuestionWrap)},
    {"New question", questions[1], kWholeFrame, kSinhala,
     pictures.Shaped("Are you sure you want to create a new archetype with the name " + kSinhala +
                       "?",
                     kQuestionWrap)},
    // The "Name" field, left for "New", shows the name as the lists do.
    {"Name field", questions[0], kArchetypeWindow, kMalayalam, pictures.Shaped(kMalayalam)},
    {"Name field", questions[1], kArchetypeWindow, kSinhala, pictures.Shaped(kSinhala)},
  };
  std::map<int, std::set<std::pair<int, int>>> places;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.where) + " " + c.name);
    ASSERT_GT(c.picture.width, 0);
    const fs::path frame = m_Folder.Frame(c.frame);
    const auto place = Shown(frame, c.picture, c.area);
    ASSERT_TRUE(place.has_value()) << frame;
    EXPECT_TRUE(places[c.frame].insert(*place).second) << "two names drawn at one place";
    // Nothing of it drawn with the built-in font's stand-in.
    EXPECT_FALSE(Shown(frame, unknown, c.area).has_value()) << frame;
  }
  // The two names of one length are two pictures.
  EXPECT_NE(cases[0].picture.rgba, cases[1].picture.rgba);
  EXPECT_NE(cases[2].picture.rgba, cases[3].picture.rgba);
}
