// Texts, buttons, the interface switch, debug drawings and the debug text
// from scripts, through their registered entries.
#include "ValuesTestSupport.h"

#include "engine/GameObject.h"
#include "ui/Button.h"
#include "ui/Debug2D.h"
#include "ui/PivotTransform.h"
#include "ui/Sprite.h"
#include "ui/Text.h"
#include "ui/UIManager.h"

#include <memory>

using namespace ValuesTest;

TEST(TextButtonScripts, ScriptsSetTextsAndButtonsAndReadTheirEvents)
{
  GameObject object;
  object.AddComponentUninitialized(std::make_unique<PivotTransform>());
  object.AddComponentUninitialized(std::make_unique<Sprite>());
  // The object takes ownership of the component; the raw pointer it returns is kept so that the
  // results of the script can be checked from C++. It stays usable only as long as the object
  // holds the component.
  Text* text = static_cast<Text*>(object.AddComponentUninitialized(std::make_unique<Text>()));
  Button* button =
    static_cast<Button*>(object.AddComponentUninitialized(std::make_unique<Button>()));
  SetGlobal<GameObject*>("widget", &object);

  // The adjacent literals form one chunk, with a newline ending each statement. A Lua error in one
  // statement skips those after it, so the test stops here unless the message is empty; the checks
  // below need the whole chunk to have run.
  ASSERT_EQ(RunLua("widget.Text.Text = 'Start'\n"
                   "widget.Text.Font = 'Century Gothic'\n"
                   "widget.Text.FontSize = 28\n"
                   "widget.Text.FillColor = Color(255, 128, 0, 255)\n"
                   "widget.Text.HorizontalAllignment = TextHorizontalAllignment.Left\n"
                   "widget.Text.VerticalAllignment = TextVerticalAllignment.Bottom\n"
                   "widget.Text.VerticalOffset = 4\n"
                   "widget.Button.RenderMode = ButtonRenderMode.Color\n"
                   "widget.Button.Name = 'start'\n"
                   "widget.Button.OverFillColor = Color(0, 0, 255, 255)\n"
                   "widget.Button:SetCursorState(OverState.On)\n"
                   "widget.Button:SetControllerPressed(true)\n"),
            "");
  EXPECT_EQ(text->GetText(), "Start");
  EXPECT_EQ(text->GetFont(), "Century Gothic");
  EXPECT_FLOAT_EQ(text->GetFontSize(), 28.0f);
  // The packed form keeps red, green and blue in 24 bits: 255, 128, 0 become FF, 80, 00. The alpha
  // given by the script does not appear in it.
  EXPECT_EQ(text->GetPackedFillColor(), 0xFF8000u);
  EXPECT_EQ(text->GetHorizontalAllignment(), TextHorizontalAllignment::Left);
  EXPECT_EQ(text->GetVerticalAllignment(), TextVerticalAllignment::Bottom);
  EXPECT_FLOAT_EQ(text->GetVerticalOffset(), 4.0f);
  EXPECT_EQ(button->GetRenderMode(), ButtonRenderMode::Color);
  EXPECT_EQ(button->GetName(), "start");
  // Scripts give channels from 0 to 255 while the member holds a fraction, so blue 255 arrives as
  // 1.0.
  EXPECT_FLOAT_EQ(button->m_OverFillColor.b, 1.0f);
  EXPECT_EQ(button->GetCursorState(), OverState::On);
  EXPECT_TRUE(button->GetControllerPressed());
  // An enumeration value reaches Lua as an object; Value turns it into its number, here 2 for
  // OverState.On.
  EXPECT_EQ(EvalLua("Value(widget.Button:GetCursorState())"), "2");
  // Lua's concatenation formats the number itself, so the size 28.0 shows as "28" without a
  // fraction.
  EXPECT_EQ(EvalLua("widget.Text.Text .. widget.Text.FontSize"), "Start28");

  ASSERT_EQ(RunLua("widget.Button.Disabled = true"), "");
  EXPECT_TRUE(button->GetDisabled());

  // A script makes and reads a button event.
  EXPECT_EQ(EvalLua("(function() local e = ButtonEvent(); e.ButtonName = 'Play';"
                    " e.PlayerIndex = 4; return e.ButtonName .. e.PlayerIndex end)()"),
            "Play4");
  // The object is a local of this test and the Lua state lives on, so the global pointing to it is
  // cleared.
  RunLua("widget = nil");
}

TEST(TextButtonScripts, TheInterfaceSwitchDebugDrawingsAndTheDebugText)
{
  // The switch is static and so shared by the whole program. Turning it off first and on
  // afterwards checks both directions and leaves the interface enabled for the tests that follow.
  ASSERT_EQ(RunLua("UIManager.Enabled = false"), "");
  EXPECT_FALSE(UIManager::GetEnabled());
  EXPECT_EQ(EvalLua("UIManager.Enabled"), "false");
  ASSERT_EQ(RunLua("UIManager.Enabled = true"), "");
  EXPECT_TRUE(UIManager::GetEnabled());

  GameObject object;
  Debug2D* debug =
    static_cast<Debug2D*>(object.AddComponentUninitialized(std::make_unique<Debug2D>()));
  SetGlobal<GameObject*>("overlay", &object);
  ASSERT_EQ(RunLua("local d = overlay.Debug2D\n"
                   "d:StartConnectedLine()\n"
                   "d:AddLinePoint(Point2D(0, 0))\n"
                   "d:AddLinePoint(Point2D(10, 0))\n"
                   "d:AddLinePoint(Point2D(10, 10))\n"
                   "d:AddSinglePoint(Point2D(0.5, 0.5))\n"
                   "local r = Rectangle()\n"
                   "r.Width = 30\n"
                   "d:AddHollowRectangle(r)\n"
                   "d.PercentageMode = true\n"
                   "d.LineColor = Color(255, 128, 0, 255)\n"
                   "d.LineStrokeWidth = 2\n"),
            "");
  // StartConnectedLine opens one line and the three AddLinePoint calls extend it, which gives one
  // line of three points, the last being (10, 10). The single point goes to a list of its own. The
  // size is asserted before the element is indexed.
  ASSERT_EQ(debug->m_connectedLines.size(), 1u);
  EXPECT_EQ(debug->m_connectedLines[0].size(), 3u);
  EXPECT_FLOAT_EQ(debug->m_connectedLines[0][2].y, 10.0f);
  ASSERT_EQ(debug->m_singlePoints.size(), 1u);
  EXPECT_TRUE(debug->GetPercentageMode());
  EXPECT_FLOAT_EQ(debug->GetLineStrokeWidth(), 2.0f);
  ASSERT_EQ(debug->m_hollowRectangles.size(), 1u);
  EXPECT_FLOAT_EQ(debug->m_hollowRectangles[0].GetWidth(), 30.0f);
  // Clear is called through a fresh lookup of the component, since the chunk's local d ended with
  // that chunk.
  ASSERT_EQ(RunLua("overlay.Debug2D:Clear()"), "");
  EXPECT_TRUE(debug->m_connectedLines.empty());
  RunLua("overlay = nil");

  // No debug text was made: nil.
  EXPECT_EQ(EvalLua("tostring(DebugInfo.DebugText)"), "nil");
}
