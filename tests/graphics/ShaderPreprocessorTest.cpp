// The shader description format: blocks taken out of the text, "#line"
// placement, comments, settings, sampler defaults and every report.
#include "graphics/ShaderPreprocessor.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace
{
// Everything one preprocessor run leaves behind, gathered so a test can check the return value,
// the rewritten text, the parsed settings and the printed reports of the same run.
struct Result
{
  bool Ok = false;
  std::string Out;
  ShaderDescription Description;
  // What the run wrote to standard output. Several tests compare it whole, so the order, wording
  // and line breaks of the reports matter.
  std::string Printed;
};

// Runs the shared preprocessor on one text with a fresh output string and a fresh description, so
// no test hands over settings from an earlier one. The name turns up in the report headings, as in
// "sample(2)".
Result Preprocess(const std::string& text, const std::string& name = "sample")
{
  Result result;
  // The reports go to standard output, so the capture starts before the call and is collected
  // right after it. GoogleTest allows one such capture at a time, so this helper must not be
  // called while another is open.
  testing::internal::CaptureStdout();
  result.Ok = ShaderPreprocessor::Get().Preprocess(name, text, result.Out, result.Description);
  result.Printed = testing::internal::GetCapturedStdout();
  return result;
}

const char* kHeader = "__ShaderDesc\n{ Type Pixel EntryPoint main }\n";
}

TEST(ShaderPreprocessor, TokenizerCutsCommentMarkersOutOfWords)
{
  // Each comment marker must become a word of its own even with no space around it: "main//note"
  // gives "main", "//" and "note". Runs of spaces and tabs separate words without producing empty
  // ones.
  const struct
  {
    const char* Line;
    std::vector<std::string> Words;
  } cases[] = {
    {"x/*y*/z", {"x", "/*", "y", "*/", "z"}},
    {"main//note", {"main", "//", "note"}},
    {"  a\t\tb  ", {"a", "b"}},
    {"//comment", {"//", "comment"}},
    {"end*/", {"end", "*/"}},
    {"/*", {"/*"}},
    {"a//", {"a", "//"}},
  };
  for (const auto& c : cases)
  {
    std::vector<std::string> words;
    ShaderPreprocessor::Get().Tokenize(c.Line, words);
    EXPECT_EQ(words, c.Words) << c.Line;
  }
}

TEST(ShaderPreprocessor, BlocksLeaveTheTextAndLineDirectivesRestoreTheNumbering)
{
  // Lines before the block keep their numbers; the block ends on line 7 and
  // "#line 8" follows; empty lines inside it stay.
  const Result result = Preprocess("float a;\n"
                                   "float b;\n"
                                   "__ShaderDesc\n"
                                   "{\n"
                                   "\n"
                                   "  Type Pixel EntryPoint main\n"
                                   "}\n"
                                   "float4 main() : SV_Target { return a; }\n");
  EXPECT_TRUE(result.Ok) << result.Printed;
  EXPECT_EQ(result.Out,
            "float a;\nfloat b;\n\n#line 8\nfloat4 main() : SV_Target { return a; }\n\n");
  EXPECT_EQ(result.Description.Type, ShaderType::Pixel);
  EXPECT_EQ(result.Description.EntryPoint, "main");

  // Only line breaks after the block: no directive.
  const Result trailing =
    Preprocess("float a;\n__ShaderDesc\n{ Type Vertex EntryPoint VS\n}\n\n\n");
  EXPECT_TRUE(trailing.Ok) << trailing.Printed;
  EXPECT_EQ(trailing.Out, "float a;\n\n\n\n");
}

TEST(ShaderPreprocessor, AOneLineBlockSwallowsTheNextLine)
{
  const Result result = Preprocess("__ShaderDesc { Type Vertex EntryPoint VS }\n"
                                   "float swallowed;\n"
                                   "float kept;\n");
  EXPECT_TRUE(result.Ok) << result.Printed;
  EXPECT_EQ(result.Out, "#line 3\nfloat kept;\n\n");
  EXPECT_EQ(result.Description.Type, ShaderType::Vertex);
}

TEST(ShaderPreprocessor, KeywordsInsideCommentsStartNoBlock)
{
  const Result result = Preprocess("/* __ShaderDesc { Type Vertex } */\n"
                                   "// __SamplerDesc s_Nothing\n"
                                   "/* a comment over\n"
                                   "   __ShaderDesc lines */ float x;\n" +
                                   std::string(kHeader) + "float y;\n");
  EXPECT_TRUE(result.Ok) << result.Printed;
  EXPECT_EQ(result.Out, "/* __ShaderDesc { Type Vertex } */\n"
                        "// __SamplerDesc s_Nothing\n"
                        "/* a comment over\n"
                        "   __ShaderDesc lines */ float x;\n"
                        "#line 7\nfloat y;\n\n");
  EXPECT_TRUE(result.Description.Samplers.empty());
  // Pixel comes from the real block; Vertex here would mean the commented one had been read.
  EXPECT_EQ(result.Description.Type, ShaderType::Pixel);
}

TEST(ShaderPreprocessor, TypeEntryPointAndFlagSettings)
{
  const Result entry = Preprocess("__ShaderDesc\n{ Type Pixel EntryPoint main//old }\n");
  EXPECT_TRUE(entry.Ok) << entry.Printed;
  // The name must stop at the comment marker, although no space separates the two.
  EXPECT_EQ(entry.Description.EntryPoint, "main");

  // "Type Flag" passes the reader as stage 6; compilation refuses it later.
  const Result flag = Preprocess("__ShaderDesc\n{ Type Flag EntryPoint main }\n");
  EXPECT_TRUE(flag.Ok) << flag.Printed;
  EXPECT_EQ(static_cast<int>(flag.Description.Type), 6);

  // Two blocks add up in one description: both flags stay set, the second Type wins, and the entry
  // point of the first block still counts, since the second names none and nothing is reported
  // missing.
  const Result flags = Preprocess("__ShaderDesc\n{ Type Pixel EntryPoint main Flag Forward }\n"
                                  "float a;\n"
                                  "__ShaderDesc\n{ Flag Instanced Type Vertex }\n");
  EXPECT_TRUE(flags.Ok) << flags.Printed;
  EXPECT_TRUE(flags.Description.Flags[ShaderDescription::kForward]);
  EXPECT_TRUE(flags.Description.Flags[ShaderDescription::kInstanced]);
  EXPECT_EQ(flags.Description.Type, ShaderType::Vertex) << "later settings replace earlier ones";
}

TEST(ShaderPreprocessor, SamplerDefaultsAndFilterNumbers)
{
  const Result result =
    Preprocess(std::string(kHeader) +
               "__SamplerDesc s_Shadow\n"
               "{ Filter COMPARISON_MIN_MAG_MIP_LINEAR ComparisonFunc Less_Equal }\n"
               "__SamplerDesc s_Aniso\n"
               "{ Filter ANISOTROPIC AddressU Wrap AddressV Mirror AddressW Once MaxAnisotropy 8\n"
               "  MipLODBias -0.5 BorderColor[2] 0.25 MinLOD 1 MaxLOD 4.5 }\n"
               "__SamplerDesc s_Bad\n"
               "{ Filter NOT_A_FILTER }\n");
  // Stops the test before the indexing below if an entry is absent. The sampler with the refused
  // filter still gets its entry.
  ASSERT_EQ(result.Description.Samplers.size(), 3u);
  const SamplerDescription& shadow = result.Description.Samplers[0];
  EXPECT_EQ(shadow.Name, "s_Shadow");
  EXPECT_EQ(static_cast<uint32_t>(shadow.Desc.Filter), 0x95u);
  EXPECT_EQ(static_cast<uint32_t>(shadow.Desc.ComparisonFunc), 4u);
  // From here to MaxLOD the values are defaults, because s_Shadow sets only its filter and
  // comparison function.
  EXPECT_EQ(static_cast<uint32_t>(shadow.Desc.AddressU), 3u);
  EXPECT_EQ(static_cast<uint32_t>(shadow.Desc.AddressV), 3u);
  EXPECT_EQ(static_cast<uint32_t>(shadow.Desc.AddressW), 3u);
  EXPECT_EQ(shadow.Desc.MipLODBias, 0.0f);
  EXPECT_EQ(shadow.Desc.MaxAnisotropy, 1u);
  for (float component : shadow.Desc.BorderColor)
    EXPECT_EQ(component, 1.0f);
  EXPECT_EQ(shadow.Desc.MinLOD, -FLT_MAX);
  EXPECT_EQ(shadow.Desc.MaxLOD, FLT_MAX);

  const SamplerDescription& aniso = result.Description.Samplers[1];
  EXPECT_EQ(static_cast<uint32_t>(aniso.Desc.Filter), 0x55u);
  EXPECT_EQ(static_cast<uint32_t>(aniso.Desc.AddressU), 1u);
  EXPECT_EQ(static_cast<uint32_t>(aniso.Desc.AddressV), 2u);
  EXPECT_EQ(static_cast<uint32_t>(aniso.Desc.AddressW), 5u);
  EXPECT_EQ(aniso.Desc.MaxAnisotropy, 8u);
  EXPECT_EQ(aniso.Desc.MipLODBias, -0.5f);
  EXPECT_EQ(aniso.Desc.BorderColor[2], 0.25f);
  // "BorderColor[2]" changes one component; its neighbour keeps the default of 1.
  EXPECT_EQ(aniso.Desc.BorderColor[1], 1.0f);
  EXPECT_EQ(aniso.Desc.MinLOD, 1.0f);
  EXPECT_EQ(aniso.Desc.MaxLOD, 4.5f);

  // A refused filter leaves the default.
  EXPECT_EQ(static_cast<uint32_t>(result.Description.Samplers[2].Desc.Filter), 0x15u);
  EXPECT_FALSE(result.Ok);
  EXPECT_EQ(result.Printed,
            "Error Preprocessing: sample(9)\nNOT_A_FILTER is not a D3D11_FILTER type\n");
}

TEST(ShaderPreprocessor, EveryErrorIsReportedWithItsLine)
{
  const struct
  {
    std::string Text;
    std::string Printed;
  } cases[] = {
    {"float4 main() : SV_Target { return 0; }\n",
     "Error Preprocessing: sample(2)\nMissing Shader Type in Description.\n"
     "Error Preprocessing: sample(2)\nMissing EntryPoint in Description.\n"},
    {"__ShaderDesc\n{ EntryPoint main\nType\n}\n",
     "Error Preprocessing: sample(3)\nMissing Shader Type\n"
     "Error Preprocessing: sample(5)\nMissing Shader Type in Description.\n"},
    {"__ShaderDesc\n{ EntryPoint main\nType Type }\n",
     "Error Preprocessing: sample(3)\nUnknown Shader Type: Type\n"
     "Error Preprocessing: sample(4)\nMissing Shader Type in Description.\n"},
    {"__ShaderDesc\n{ Type Pixel\n\nEntryPoint\n}\n",
     "Error Preprocessing: sample(4)\nMissing Function name for EntryPoint\n"
     "Error Preprocessing: sample(6)\nMissing EntryPoint in Description.\n"},
    {std::string(kHeader) + "__ShaderDesc\n{\nFlag\n}\n",
     "Error Preprocessing: sample(5)\nMissing Flag to set\n"},
    {std::string(kHeader) + "__ShaderDesc\n{ Flag Bogus }\n",
     "Error Preprocessing: sample(4)\n\"Bogus\" is not a known flag\n"},
    {std::string(kHeader) + "float a; __SamplerDesc\n",
     "Error Preprocessing: sample(3)\nMissing data for __SamplerDesc\n"},
    {std::string(kHeader) + "__SamplerDesc s\n{ AddressV Sideways }\n",
     "Error Preprocessing: sample(4)\nSideways is not a D3D11_TEXTURE_ADDRESS_MODE type\n"},
    {std::string(kHeader) + "__SamplerDesc s\n{ ComparisonFunc Sometimes }\n",
     "Error Preprocessing: sample(4)\nSometimes is not a D3D11_COMPARISON_FUNC type\n"},
    {std::string(kHeader) + "__SamplerDesc s\n{ MaxAnisotropy lots\nMinLOD\n}\n",
     "Error Preprocessing: sample(4)\nlots is not a number for MaxAnisotropy\n"
     "Error Preprocessing: sample(5)\nMissing data for MinLOD\n"},
    {std::string(kHeader) + "__SamplerDesc s\n{ MaxLOD 1e99 MaxAnisotropy 99999999999 }\n",
     "Error Preprocessing: sample(4)\n1e99 is out of range for MaxLOD\n"
     "Error Preprocessing: sample(4)\n99999999999 is out of range for MaxAnisotropy\n"},
    // Sampler settings before the first sampler have nothing to act on.
    {std::string(kHeader) + "{ Filter ANISOTROPIC __SamplerDesc s }\nfloat x;\n",
     "Error Preprocessing: sample(3)\nFilter comes before the first __SamplerDesc and is "
     "ignored\n"},
  };
  for (const auto& c : cases)
  {
    const Result result = Preprocess(c.Text);
    // Each report, even one about a setting that is merely ignored, must also make the run return
    // false.
    EXPECT_FALSE(result.Ok) << c.Text;
    EXPECT_EQ(result.Printed, c.Printed) << c.Text;
  }
}

TEST(ShaderPreprocessor, ACarriageReturnStaysOnTheLastWord)
{
  // Read without line-end conversion, a keyword that ends its line keeps
  // the carriage return and is not recognised.
  const Result result =
    Preprocess("__ShaderDesc { EntryPoint main\r\nType Vertex\r\n}\r\n", "crlf");
  EXPECT_FALSE(result.Ok);
  // The refused word leaves the type unset rather than falling back to some stage.
  EXPECT_EQ(result.Description.Type, ShaderType::None);
  EXPECT_NE(result.Printed.find("Unknown Shader Type: Vertex\r"), std::string::npos)
    << result.Printed;
}

TEST(ShaderPreprocessor, AnUnnamedSourcePrintsTheLineRightAfterTheHeading)
{
  const Result result = Preprocess("float a;\n", "");
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  // With an empty name the heading goes straight to "(2)", the end of the one-line text.
  EXPECT_EQ(result.Printed.rfind("Error Preprocessing: (2)\n", 0), 0u) << result.Printed;
}
