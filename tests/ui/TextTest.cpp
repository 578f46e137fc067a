// Texts on the 2D layer: where the lines land in the pivot rectangle for
// each alignment (layout boxes within a tolerance, never glyph pixels), the
// vertical offset, wrapping, what is made again after which setter, text
// that is not ASCII, colours, copies and a missing PivotTransform.
#include "UiTestSupport.h"

#include "core/Files.h"
#include "graphics/GraphicsSpace.h"
#include "platform/Canvas2D.h"
#include "platform/Text2D.h"
#include "ui/D2DGraphics.h"
#include "ui/FontManager.h"
#include "ui/PivotTransform.h"
#include "ui/Text.h"

namespace
{
using namespace UiTest;
using Graphics::D2DGraphics;

// A layout box matches its expected edge within this many pixels.
constexpr float kTolerance = 1.5f;

class TextLayer : public ::testing::Test
{
protected:
  void SetUp() override
  {
    PrepareInterfaceEnvironment();
    // The game's fonts and aliases.
    Util::File::SetDataDirectory(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/");
    if (!D2DGraphics::Get().GetRenderTarget())
      D2DGraphics::Get().CreateDeviceDependentResources();
    // (Other tests may have made the fonts on a data folder without fonts.)
    const Platform::TextFactory2D* factory = Graphics::FontManager::GetInstance().GetFactory();
    if (!factory || !factory->UsesOwnFonts())
      ASSERT_EQ(Graphics::FontManager::GetInstance().Initialize(), Graphics::kHResultOk);
    ASSERT_TRUE(Graphics::FontManager::GetInstance().GetFactory()->UsesOwnFonts());
    hud = MakeSpace(1);
  }

  // An object with a PivotTransform at `corner` of `size` and a Text.
  Text* AddText(Math::Point2D corner, Math::Vector2D size, const std::string& string)
  {
    auto object = std::make_unique<GameObject>();
    auto transform = std::make_unique<PivotTransform>();
    transform->m_position = corner;
    transform->m_scale = size;
    object->AddComponentUninitialized(std::move(transform));
    auto text = std::make_unique<Text>();
    text->SetText(string);
    object->AddComponentUninitialized(std::move(text));
    return hud->AddObject(std::move(object), true)->GetComponent<Text>();
  }

  std::unique_ptr<Engine::Space> hud;
};

TEST_F(TextLayer, EachAlignmentPlacesTheLinesAtItsEdgeOrCentreOfThePivotRectangle)
{
  // The rectangle: x 100 to 500, y 50 to 250.
  Text* text = AddText(Math::Point2D(100, 50), Math::Vector2D(400, 200), "Hello there");
  text->SetFontSize(24.0f);
  const struct
  {
    TextHorizontalAllignment horizontal;
    TextVerticalAllignment vertical;
    float x; // the expected left edge, centre or right edge
    float y; // the expected top edge, centre or bottom edge
  } cases[] = {
    {TextHorizontalAllignment::Left, TextVerticalAllignment::Top, 100, 50},
    {TextHorizontalAllignment::Center, TextVerticalAllignment::Top, 300, 50},
    {TextHorizontalAllignment::Right, TextVerticalAllignment::Top, 500, 50},
    {TextHorizontalAllignment::Left, TextVerticalAllignment::Center, 100, 150},
    {TextHorizontalAllignment::Center, TextVerticalAllignment::Center, 300, 150},
    {TextHorizontalAllignment::Right, TextVerticalAllignment::Bottom, 500, 250},
    {TextHorizontalAllignment::Center, TextVerticalAllignment::Bottom, 300, 250},
  };
  for (const auto& c : cases)
  {
    text->SetHorizontalAllignment(c.horizontal);
    text->SetVerticalAllignment(c.vertical);
    DrawFrame({hud.get()});
    const Platform::Rect2D box = text->GetTextBounds();
    const std::string label = "case " + std::to_string(&c - cases);
    // One line of 24-pixel text, wide enough for its eleven characters.
    EXPECT_GT(box.right - box.left, 100.0f) << label;
    EXPECT_LT(box.right - box.left, 200.0f) << label;
    EXPECT_NEAR(box.bottom - box.top, 28.0f, 6.0f) << label;
    const float x = c.horizontal == TextHorizontalAllignment::Left     ? box.left
                    : c.horizontal == TextHorizontalAllignment::Center ? (box.left + box.right) / 2
                                                                       : box.right;
    const float y = c.vertical == TextVerticalAllignment::Top      ? box.top
                    : c.vertical == TextVerticalAllignment::Center ? (box.top + box.bottom) / 2
                                                                   : box.bottom;
    EXPECT_NEAR(x, c.x, kTolerance) << label;
    EXPECT_NEAR(y, c.y, kTolerance) << label;
    // The drawing touched the layer where the text is.
    const Platform::PixelRect2D drawn = D2DGraphics::Get().GetRenderTarget()->GetDirtyRect();
    EXPECT_LE(drawn.left, box.left + 4) << label;
    EXPECT_GE(drawn.right, box.right - 4) << label;
  }
}

TEST_F(TextLayer, AVerticalOffsetMovesTheTextDownWithoutChangingItsHeight)
{
  Text* text = AddText(Math::Point2D(40, 40), Math::Vector2D(300, 100), "Offset");
  text->SetVerticalAllignment(TextVerticalAllignment::Center);
  DrawFrame({hud.get()});
  const Platform::Rect2D before = text->GetTextBounds();
  text->SetVerticalOffset(10.0f);
  DrawFrame({hud.get()});
  const Platform::Rect2D after = text->GetTextBounds();
  EXPECT_NEAR(after.top - before.top, 10.0f, 0.01f);
  EXPECT_NEAR(after.left, before.left, 0.01f);
  EXPECT_FLOAT_EQ(text->GetLayout()->GetMaxHeight(), 100.0f);
  EXPECT_FLOAT_EQ(text->GetLastLayoutRect().top, 50.0f);
  EXPECT_FLOAT_EQ(text->GetLastLayoutRect().bottom, 150.0f);
}

TEST_F(TextLayer, LongTextWrapsAtTheRectangleWidth)
{
  Text* text = AddText(Math::Point2D(0, 0), Math::Vector2D(160, 300),
                       "The embers glow beneath the hollow hill tonight");
  text->SetHorizontalAllignment(TextHorizontalAllignment::Left);
  DrawFrame({hud.get()});
  EXPECT_GE(text->GetLayout()->GetLineCount(), 3);
  EXPECT_LE(text->GetTextBounds().right, 160.0f + kTolerance);
  // A wider rectangle takes fewer lines, without a new layout.
  const Platform::TextLayout2D* layout = text->GetLayout();
  text->GetOwner()->GetComponent<PivotTransform>()->m_scale = Math::Vector2D(1000, 300);
  DrawFrame({hud.get()});
  EXPECT_EQ(text->GetLayout(), layout);
  EXPECT_EQ(text->GetLayout()->GetLineCount(), 1);
}

TEST_F(TextLayer, OnlyWhatASetterMarkedIsMadeAgain)
{
  Text* text = AddText(Math::Point2D(10, 10), Math::Vector2D(400, 80), "Cached");
  text->SetHorizontalAllignment(TextHorizontalAllignment::Left);
  DrawFrame({hud.get()});
  const Platform::TextLayout2D* layout = text->GetLayout();
  ASSERT_NE(layout, nullptr);

  // Unchanged string, a new colour, a move of one pixel: the same layout.
  DrawFrame({hud.get()});
  text->SetFillColor(Math::Color(1.0f, 0.0f, 0.0f, 1.0f));
  DrawFrame({hud.get()});
  text->GetOwner()->GetComponent<PivotTransform>()->m_position = Math::Point2D(11, 10);
  DrawFrame({hud.get()});
  EXPECT_EQ(text->GetLayout(), layout);
  EXPECT_FLOAT_EQ(text->GetLastLayoutRect().left, 11.0f);
  EXPECT_NEAR(text->GetTextBounds().left, 11.0f, kTolerance);

  // A new string is laid out anew; so is a new size, which shows at once.
  const float height = text->GetTextBounds().bottom - text->GetTextBounds().top;
  text->SetText("Renewed");
  DrawFrame({hud.get()});
  EXPECT_EQ(text->GetLayout()->GetText(), "Renewed");
  text->SetFontSize(40.0f);
  DrawFrame({hud.get()});
  EXPECT_NEAR(text->GetTextBounds().bottom - text->GetTextBounds().top, height * 2.0f,
              height * 0.25f);
}

TEST_F(TextLayer, TextThatIsNotAsciiDrawsAndReadsBackAsWritten)
{
  const std::string cases[] = {
    "Gr\xC3\xBC\xC3\x9F"
    "e \xE7\x81\xAB",               // UTF-8: German and a CJK character
    "broken \xFF\xFE\xC3 bytes",    // not UTF-8 at all
    "",                             // nothing to draw
    std::string("nul\0inside", 10), // a zero byte
  };
  for (const std::string& string : cases)
  {
    Text* text = AddText(Math::Point2D(0, 0), Math::Vector2D(300, 60), string);
    DrawFrame({hud.get()});
    EXPECT_EQ(text->GetText(), string);
    ASSERT_NE(text->GetLayout(), nullptr);
    EXPECT_GE(text->GetLayout()->GetLineCount(), 1);
    if (!string.empty())
      EXPECT_GT(text->GetTextBounds().right - text->GetTextBounds().left, 10.0f) << string;
    text->GetOwner()->Destroy();
  }
}

TEST_F(TextLayer, ChineseJapaneseKoreanAndEmojiFallBackToFontsThatHaveThem)
{
  const std::string cases[] = {
    "\xE6\xBC\xA2\xE5\xAD\x97",                          // Chinese
    "\xE3\x81\x8B\xE3\x81\xAA \xE3\x82\xAB\xE3\x83\x8A", // Japanese kana
    "\xED\x95\x9C\xEA\xB8\x80",                          // Korean
    "\xF0\x9F\x94\xA5 \xF0\x9F\x98\x80",                 // emoji
    "Ember \xE7\x81\xAB \xF0\x9F\x94\xA5",               // mixed with Latin
  };
  for (const std::string& string : cases)
  {
    Text* text = AddText(Math::Point2D(0, 0), Math::Vector2D(300, 60), string);
    DrawFrame({hud.get()});
    ASSERT_NE(text->GetLayout(), nullptr);
    EXPECT_EQ(text->GetLayout()->GetUnknownGlyphCount(), 0) << string;
    text->GetOwner()->Destroy();
  }
}

// Reproducer: an emoji drew at its colour font's own bitmap size, about
// four times the font size ("Ember \xF0\x9F\x94\xA5 hollow" at size 30 moved the
// line down by 70 px).  Colour glyphs take the font size like the others.
// (The colour emoji font is one of the fallbacks scripts/deps.sh installs.)
TEST_F(TextLayer, ColourGlyphsAreDrawnAtTheFontSize)
{
  const std::string fire = "\xF0\x9F\x94\xA5";
  for (const float size : {12.0f, 30.0f, 64.0f})
  {
    Text* emoji = AddText(Math::Point2D(0, 0), Math::Vector2D(600, 400), fire);
    Text* mixed =
      AddText(Math::Point2D(0, 0), Math::Vector2D(600, 400), "Ember " + fire + " hollow");
    Text* plain = AddText(Math::Point2D(0, 0), Math::Vector2D(600, 400), "Ember hollow");
    for (Text* text : {emoji, mixed, plain})
      text->SetFontSize(size);
    DrawFrame({hud.get()});
    ASSERT_NE(emoji->GetLayout(), nullptr);
    ASSERT_EQ(emoji->GetLayout()->GetUnknownGlyphCount(), 0) << "no colour emoji font";
    const Platform::Rect2D ink = emoji->GetLayout()->GetInkBounds();
    EXPECT_LE(ink.bottom - ink.top, 1.5f * size) << size;
    EXPECT_GE(ink.bottom - ink.top, 0.5f * size) << size;
    EXPECT_LE(ink.right - ink.left, 1.5f * size) << size;
    const Platform::Rect2D line = mixed->GetTextBounds();
    const Platform::Rect2D plainLine = plain->GetTextBounds();
    EXPECT_LE(line.bottom - line.top, 1.5f * (plainLine.bottom - plainLine.top)) << size;
    for (Text* text : {emoji, mixed, plain})
      text->GetOwner()->Destroy();
  }
}

TEST_F(TextLayer, ColoursArePackedAndEveryAliasedFamilyDraws)
{
  Text* text = AddText(Math::Point2D(0, 0), Math::Vector2D(300, 60), "Aa");
  // Red 1.5 is clamped to 1: full red, not 382 wrapped round to 126.
  text->SetFillColor(Math::Color(1.5f, 0.5f, 0.0f, 0.25f));
  EXPECT_EQ(text->GetPackedFillColor(), 0xFF7F00u);
  EXPECT_TRUE(text->GetFillColor() == Math::Color(1.0f, 127 / 255.0f, 0.0f, 0.25f));
  text->SetOutlineColor(Math::Color(0.0f, 1.0f, 0.0f, 1.0f));
  EXPECT_TRUE(text->GetOutlineColor() == Math::Color(0.0f, 1.0f, 0.0f, 1.0f));

  // The families the data names, and one nobody has, all draw with the
  // game's font: the same box.
  text->SetHorizontalAllignment(TextHorizontalAllignment::Left);
  float width = -1.0f;
  for (const char* family : {"Sakkal Majalla", "Century Gothic", "DejaVu Sans", "No Such Font"})
  {
    text->SetFont(family);
    DrawFrame({hud.get()});
    const float drawn = text->GetTextBounds().right - text->GetTextBounds().left;
    if (width < 0.0f)
      width = drawn;
    EXPECT_NEAR(drawn, width, 0.01f) << family;
  }
}

TEST_F(TextLayer, DefaultsCopiesAndAMissingPivotTransform)
{
  const Text fresh;
  EXPECT_EQ(fresh.GetFont(), "Sakkal Majalla");
  EXPECT_FLOAT_EQ(fresh.GetFontSize(), 20.0f);
  EXPECT_FLOAT_EQ(fresh.GetZOrder(), 1.0f);
  EXPECT_EQ(fresh.GetHorizontalAllignment(), TextHorizontalAllignment::Right);
  EXPECT_EQ(fresh.GetVerticalAllignment(), TextVerticalAllignment::Top);
  EXPECT_TRUE(fresh.IsVisible());

  Text* source = AddText(Math::Point2D(0, 0), Math::Vector2D(200, 40), "Source");
  source->SetFontSize(31.0f);
  source->SetVerticalOffset(3.0f);
  source->SetZOrder(6.0f);
  DrawFrame({hud.get()});
  // Assignment copies the values but not ZOrder and visibility.
  Text* target = AddText(Math::Point2D(0, 100), Math::Vector2D(200, 40), "Target");
  target->SetVisible(false);
  *target = *source;
  EXPECT_EQ(target->GetText(), "Source");
  EXPECT_FLOAT_EQ(target->GetFontSize(), 31.0f);
  EXPECT_FLOAT_EQ(target->GetVerticalOffset(), 3.0f);
  EXPECT_FLOAT_EQ(target->GetZOrder(), 1.0f);
  EXPECT_FALSE(target->IsVisible());
  EXPECT_EQ(target->GetLayout(), nullptr);

  // Without a PivotTransform the text is reported once, as an error, and
  // draws nothing; its frames ask again without a report.
  auto bare = std::make_unique<GameObject>();
  bare->SetName("Bare");
  bare->AddComponentUninitialized(std::make_unique<Text>());
  std::string output = CaptureLog([&] { hud->AddObject(std::move(bare), true); });
  EXPECT_NE(output.find("[ERROR] Text does not have a PivotTransform; the text is not "
                        "drawn.\nObject: Bare\n"),
            std::string::npos)
    << output;
  output = CaptureLog([&] { DrawFrame({hud.get()}); });
  EXPECT_EQ(output.find("PivotTransform"), std::string::npos) << output;
}
}
