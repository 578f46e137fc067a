// The interface enumerations as scripts read them: the static values of the
// class named after each enumeration, turned into numbers by Value, and the
// scoped names through Enum.GetValue.
#include "ValuesTestSupport.h"

using namespace ValuesTest;

TEST(InterfaceEnums, ScriptsReadTheValuesAsNumbers)
{
  const struct
  {
    const char* expression;
    const char* value;
  } cases[] = {
    { "Pivot.TopLeft", "0" },          { "Pivot.Center", "2" },
    { "Pivot.BottomRight", "8" },      { "AlignmentX.Right", "1" },
    { "AlignmentY.Center", "2" },      { "SpriteRenderMode.Animation", "2" },
    { "RectangleRenderMode.Texture", "1" },
  };
  for (const auto& c : cases)
  {
    const std::string expression = c.expression;
    EXPECT_EQ(EvalLua("Value(" + expression + ")"), c.value) << expression;
    const std::string scoped = expression.substr(0, expression.find('.')) + "::" +
                               expression.substr(expression.find('.') + 1);
    EXPECT_EQ(EvalLua("Enum.GetValue('" + scoped + "')"), c.value) << scoped;
  }
}
