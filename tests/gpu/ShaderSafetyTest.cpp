// Shader sources that would overflow the compiler's stack or fill memory
// fail as a stage with a message; the program goes on.
#include "platform/shader/ShaderCompiler.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
using namespace Platform;

// Answers every include with the same Text, whatever name is asked for. The caller gets a pointer
// into Text, not a copy, so Text must not change while an include is open.
class OneInclude : public ShaderIncludeHandler
{
public:
  std::string Text;
  // Opens minus closes: back at 0 once each Open has had its Close.
  int Open_ = 0;

  bool Open(IncludeType, const std::string&, const char** data, size_t* size) override
  {
    ++Open_;
    *data = Text.data();
    *size = Text.size();
    return true;
  }
  void Close(const char*) override { --Open_; }
};

// A pixel stage returning a value nested in `depth` parentheses.
std::string Nested(std::size_t depth)
{
  // Nested(2), for example, gives "return ((1));".
  return "float4 main() : SV_Target { return " + std::string(depth, '(') + "1" +
         std::string(depth, ')') + "; }\n";
}

ShaderCompileResult Compile(const std::string& source, ShaderIncludeHandler* includes = nullptr)
{
  ShaderCompiler compiler;
  return compiler.Compile(source, "deep.hlsl", "main", "ps_5_0", includes, 0);
}
}

TEST(ShaderSafety, DeepNestingIsAFailingStageNotACrash)
{
  // 4000 levels are far beyond the limit of 256, so the refusal doesn't hinge on how the outer
  // brace is counted.
  const ShaderCompileResult refused = Compile(Nested(4000));
  EXPECT_FALSE(refused.Code);
  EXPECT_NE(refused.Messages.find("deep.hlsl: parentheses, brackets or braces are nested deeper "
                                  "than 256 levels"),
            std::string::npos)
    << refused.Messages;

  // Nesting within the limit compiles, on the compiler's own large stack.
  const ShaderCompileResult deep = Compile(Nested(250));
  EXPECT_TRUE(deep.Code) << deep.Messages;
}

TEST(ShaderSafety, OversizedSourcesAndIncludesAreRefused)
{
  std::string large = Nested(1);
  // The padding is a comment and the code before it has one pair of parentheses, so size is the
  // only reason to refuse it. The x's alone fill kMaxSourceBytes, and the rest takes the source
  // over it.
  large += "// " + std::string(ShaderCompiler::kMaxSourceBytes, 'x') + "\n";
  const ShaderCompileResult tooLarge = Compile(large);
  EXPECT_FALSE(tooLarge.Code);
  EXPECT_NE(tooLarge.Messages.find("more than the 4 MB a shader may have"), std::string::npos)
    << tooLarge.Messages.substr(0, 300);

  OneInclude includes;
  // Only the included text is nested too deep (1000 levels against 256); the source that includes
  // it is shallow. The check therefore has to cover includes too.
  includes.Text =
    "static const float deep = " + std::string(1000, '(') + "1" + std::string(1000, ')') + ";\n";
  const ShaderCompileResult included =
    Compile("#include \"Deep.hlsl\"\nfloat4 main() : SV_Target { return 1; }\n", &includes);
  EXPECT_FALSE(included.Code);
  // The search is case-sensitive: "Deep.hlsl" is the include, while the main source is compiled as
  // "deep.hlsl", so the message must name the include.
  EXPECT_NE(included.Messages.find("Deep.hlsl"), std::string::npos) << included.Messages;
  EXPECT_NE(included.Messages.find("nested deeper than 256 levels"), std::string::npos)
    << included.Messages;
  // Holds on the failing path too, where a compile that stops early could leave an include open.
  EXPECT_EQ(includes.Open_, 0) << "every opened include is closed";
}
