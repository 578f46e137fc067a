// The interface classes from scripts: the enumerations (the static values of
// the class named after each, turned into numbers by Value, and the scoped
// names through Enum.GetValue), and the layout and sprite entries.
#include "ValuesTestSupport.h"

#include "engine/GameObject.h"
#include "ui/PivotTransform.h"
#include "ui/Sprite.h"

#include <memory>

using namespace ValuesTest;

TEST(InterfaceScripts, ScriptsReadTheValuesAsNumbers)
{
  const struct
  {
    const char* expression;
    const char* value;
  } cases[] = {
    {"Pivot.TopLeft", "0"},
    {"Pivot.Center", "2"},
    {"Pivot.BottomRight", "8"},
    {"AlignmentX.Right", "1"},
    {"AlignmentY.Center", "2"},
    {"SpriteRenderMode.Animation", "2"},
    {"RectangleRenderMode.Texture", "1"},
    {"TextFillMode.Texture", "1"},
    {"TextHorizontalAllignment.Right", "2"},
    {"TextVerticalAllignment.Center", "1"},
    {"ButtonRenderMode.Animation", "2"},
    {"ButtonState.Released", "3"},
    {"OverState.Away", "3"},
  };
  for (const auto& c : cases)
  {
    const std::string expression = c.expression;
    EXPECT_EQ(EvalLua("Value(" + expression + ")"), c.value) << expression;
    const std::string scoped = expression.substr(0, expression.find('.')) +
                               "::" + expression.substr(expression.find('.') + 1);
    EXPECT_EQ(EvalLua("Enum.GetValue('" + scoped + "')"), c.value) << scoped;
  }
}

// Reproducer: a misspelt name in Enum.GetValue was a FATAL report that ended
// the game under the default answer.  It is a Lua error naming the
// enumeration and the name, which the script can catch; the state goes on.
TEST(InterfaceScripts, AMisspeltNameIsALuaErrorTheScriptCanCatch)
{
  const struct
  {
    const char* call;
    const char* message;
  } cases[] = {
    {"Enum.GetValue, 'LightType::Pointt'",
     "Enum can not be found!\nEnum Type: LightType\nName: LightType::Pointt"},
    // The English spelling of the engine's "Allignment".
    {"Enum.GetValue, 'TextHorizontalAlignment::Left'",
     "Enum type can not be found!\nEnum Type: TextHorizontalAlignment\nName: "
     "TextHorizontalAlignment::Left"},
    {"Enum.GetValueType, 'Pivot', 'BottomRight'",
     "Enum can not be found!\nEnum Type: Pivot\nName: BottomRight"},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(EvalLua(std::string("select(2, pcall(") + c.call + "))"), c.message) << c.call;
    EXPECT_EQ(EvalLua(std::string("pcall(") + c.call + ")"), "false") << c.call;
  }
  // Uncaught, it is the script's error like any other, at the script's line.
  EXPECT_EQ(RunLua("local x = 1\nEnum.GetValue('LightType::Pointt')"),
            "[string \"local x = 1...\"]:2: Enum can not be found!\nEnum Type: LightType\nName: "
            "LightType::Pointt");
  EXPECT_EQ(EvalLua("Enum.GetValue('LightType::Point')"), "1");
  EXPECT_EQ(EvalLua("Enum.GetValueType('TextHorizontalAllignment', "
                    "'TextHorizontalAllignment::Left')"),
            "0");
}

TEST(InterfaceScripts, ScriptsSetTheLayoutAndTheSpriteThroughTheirEntries)
{
  GameObject object;
  auto transform = std::make_unique<PivotTransform>();
  PivotTransform* layout = transform.get();
  object.AddComponentUninitialized(std::move(transform));
  auto picture = std::make_unique<Sprite>();
  Sprite* sprite = picture.get();
  object.AddComponentUninitialized(std::move(picture));
  SetGlobal<GameObject*>("panel", &object);

  ASSERT_EQ(RunLua("panel.PivotTransform.pivot = Pivot.BottomRight\n"
                   "panel.PivotTransform.alignmentX = AlignmentX.Center\n"
                   "panel.PivotTransform.scale = Vector2D(120, 40)\n"
                   "panel.Sprite.RenderMode = SpriteRenderMode.Texture\n"
                   "panel.Sprite.Texture = 'TexturesUI\\\\Frame.png'\n"
                   "panel.Sprite.Color = Color(255, 128, 0, 255)\n"
                   "panel.Sprite.ZOrder = 4\n"
                   "panel.Sprite.IsVisible = false\n"),
            "");
  EXPECT_EQ(layout->m_pivot, Pivot::BottomRight);
  EXPECT_EQ(layout->m_alignmentX, AlignmentX::Center);
  EXPECT_FLOAT_EQ(layout->m_scale.x, 120.0f);
  EXPECT_EQ(sprite->GetRenderMode(), SpriteRenderMode::Texture);
  EXPECT_EQ(sprite->GetTexture(), "TexturesUI\\Frame.png");
  EXPECT_FLOAT_EQ(sprite->GetColor().g, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(sprite->GetZOrder(), 4.0f);
  EXPECT_FALSE(sprite->IsVisible());
  EXPECT_EQ(EvalLua("Value(panel.PivotTransform.pivot)"), "8");
  EXPECT_EQ(EvalLua("panel.Sprite.IsVisible"), "false");
  // The rectangle's colour property reads the packed colour back (scripts
  // see colour channels in 0..255).
  ASSERT_EQ(RunLua("local r = panel.Sprite.rectangle\n"
                   "r.Color = Color(255, 128, 0, 255)\n"
                   "panel.Sprite.rectangle = r\n"),
            "");
  EXPECT_EQ(EvalLua("string.format('%.4f', panel.Sprite.rectangle.Color.g)"), "128.0000");
  RunLua("panel = nil");
}
