// Shader sources that would overflow the compiler's stack or fill memory
// fail as a stage with a message; the program goes on.
#include "platform/shader/ShaderCompiler.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
using namespace Platform;

class OneInclude : public ShaderIncludeHandler
{
public:
  std::string Text;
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

// Include files by name; names it does not have cannot be opened.
class IncludeFiles : public ShaderIncludeHandler
{
public:
  std::map<std::string, std::string> Files;
  int Open_ = 0;

  bool Open(IncludeType, const std::string& name, const char** data, size_t* size) override
  {
    const auto found = Files.find(name);
    if (found == Files.end())
      return false;
    ++Open_;
    *data = found->second.data();
    *size = found->second.size();
    return true;
  }
  void Close(const char*) override { --Open_; }
};

// A pixel stage returning a value nested in `depth` parentheses.
std::string Nested(std::size_t depth)
{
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
  large += "// " + std::string(ShaderCompiler::kMaxSourceBytes, 'x') + "\n";
  const ShaderCompileResult tooLarge = Compile(large);
  EXPECT_FALSE(tooLarge.Code);
  EXPECT_NE(tooLarge.Messages.find("more than the 4 MB a shader may have"), std::string::npos)
    << tooLarge.Messages.substr(0, 300);

  OneInclude includes;
  includes.Text =
    "static const float deep = " + std::string(1000, '(') + "1" + std::string(1000, ')') + ";\n";
  const ShaderCompileResult included =
    Compile("#include \"Deep.hlsl\"\nfloat4 main() : SV_Target { return 1; }\n", &includes);
  EXPECT_FALSE(included.Code);
  EXPECT_NE(included.Messages.find("Deep.hlsl"), std::string::npos) << included.Messages;
  EXPECT_NE(included.Messages.find("nested deeper than 256 levels"), std::string::npos)
    << included.Messages;
  EXPECT_EQ(includes.Open_, 0) << "every opened include is closed";
}

// Reproducer: two include files that include each other made every stage
// that included one compile without end, its memory growing.  An include
// that is already open on its own chain is refused, naming the chain;
// includes met again on other branches are no cycle.
TEST(ShaderSafety, AnIncludeOpenOnItsOwnChainIsRefusedNamingTheChain)
{
  const std::string stage = "#include \"A.hlsl\"\nfloat4 main() : SV_Target { return 1; }\n";
  const struct
  {
    const char* what;
    std::map<std::string, std::string> files;
    const char* refusal; // null: the stage compiles
  } cases[] = {
    {"two files that include each other",
     {{"A.hlsl", "#include \"B.hlsl\"\n"}, {"B.hlsl", "#include <A.hlsl>\n#include \"A.hlsl\"\n"}},
     "include file 'A.hlsl': it is already open on the include chain deep.hlsl -> A.hlsl -> "
     "B.hlsl -> A.hlsl"},
    {"a file that includes itself, written with a backslash",
     {{"A.hlsl", "#include \"Sub\\A.hlsl\"\n"}, {"Sub\\A.hlsl", "#include \"Sub/A.hlsl\"\n"}},
     "include file 'Sub/A.hlsl': it is already open on the include chain deep.hlsl -> A.hlsl -> "
     "Sub/A.hlsl -> Sub/A.hlsl"},
    {"one file on two branches, twice on one of them",
     {{"A.hlsl", "#include \"B.hlsl\"\n#include \"C.hlsl\"\n#include \"C.hlsl\"\n"},
      {"B.hlsl", "#include \"C.hlsl\"\n"},
      {"C.hlsl", "// shared\n"}},
     nullptr},
  };
  for (const auto& c : cases)
  {
    IncludeFiles includes;
    includes.Files = c.files;
    const ShaderCompileResult result = Compile(stage, &includes);
    if (c.refusal)
    {
      EXPECT_FALSE(result.Code) << c.what;
      EXPECT_NE(result.Messages.find(c.refusal), std::string::npos) << c.what << "\n"
                                                                    << result.Messages;
    }
    else
      EXPECT_TRUE(result.Code) << c.what << "\n" << result.Messages;
    EXPECT_EQ(includes.Open_, 0) << c.what << ": every opened include is closed";
  }
}
