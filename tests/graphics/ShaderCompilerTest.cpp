// The HLSL compiler layer: profiles, includes, reflection records and the
// packing rules GLSL can express.
#include "platform/shader/ShaderCompiler.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace Platform;

// Serves include files from memory, so the include tests need no files on disk. It also keeps a
// log of the requests and a count of includes still open, which a test reads after the
// compilation.
class MapIncludes : public ShaderIncludeHandler
{
public:
  // Keyed by the file name exactly as the handler receives it. Open hands out pointers into these
  // strings, so an entry must not be changed or removed while a compilation is using it.
  std::map<std::string, std::string> Files;
  // Requests in the order they arrived. A name that is not found is listed too, because Open
  // records it before the lookup.
  std::vector<std::pair<IncludeType, std::string>> Opened;
  // Successful opens minus closes: zero once each opened include has been closed again.
  int Open_ = 0;

  bool Open(IncludeType type, const std::string& fileName, const char** data, size_t* size) override
  {
    Opened.emplace_back(type, fileName);
    const auto it = Files.find(fileName);
    if (it == Files.end())
      return false;
    // Raised only when text is handed out, so a refused name leaves the balance as it was and
    // expects no matching Close.
    ++Open_;
    *data = it->second.data();
    *size = it->second.size();
    return true;
  }
  // The pointer is ignored because the map still owns the text and there is nothing to free; only
  // the balance goes down.
  void Close(const char*) override { --Open_; }
};

// Compiles with a new compiler each time, so calls share no compiler object. The source name is
// fixed to "sample", which is the text the tests look for in front of error messages. Sources
// without include directives leave the handler null.
ShaderCompileResult CompileText(const std::string& source, const std::string& entry,
                                const std::string& profile,
                                ShaderIncludeHandler* includes = nullptr)
{
  ShaderCompiler compiler;
  return compiler.Compile(source, "sample", entry, profile, includes, 0);
}

// Searches by the HLSL name and gives null when the resource is not listed. The result points into
// the reflection passed in, so the compile result must outlive it.
const ShaderInputBindDesc* FindBinding(const ShaderReflection& reflection, const std::string& name)
{
  for (const ShaderInputBindDesc& bind : reflection.BoundResources)
    if (bind.Name == name)
      return &bind;
  return nullptr;
}
}

TEST(ShaderCompiler, ProfilesNameTheStageAndEmptyOrUnknownOnesAreRefused)
{
  // The stage starts as Pixel and the profiles run vertex, hull, pixel, so each expected value
  // differs from the one before it. A call that returned true without writing the stage would fail
  // the comparison after it.
  Gpu::ShaderStage stage = Gpu::ShaderStage::Pixel;
  EXPECT_TRUE(ShaderCompiler::StageOfProfile("vs_5_0", &stage));
  EXPECT_EQ(stage, Gpu::ShaderStage::Vertex);
  EXPECT_TRUE(ShaderCompiler::StageOfProfile("hs_5_0", &stage));
  EXPECT_EQ(stage, Gpu::ShaderStage::Hull);
  EXPECT_TRUE(ShaderCompiler::StageOfProfile("ps_4_0", &stage));
  EXPECT_EQ(stage, Gpu::ShaderStage::Pixel);
  // Three ways to be refused: no text at all, an unknown stage letter, and a known stage with a
  // shader model that is not accepted.
  EXPECT_FALSE(ShaderCompiler::StageOfProfile("", &stage));
  EXPECT_FALSE(ShaderCompiler::StageOfProfile("xs_5_0", &stage));
  EXPECT_FALSE(ShaderCompiler::StageOfProfile("vs_6_0", &stage));

  // The same refusal seen through a whole compilation: the source is valid, so the empty profile
  // alone accounts for the missing code and the message.
  const ShaderCompileResult result =
    CompileText("float4 main() : SV_Target { return 1; }", "main", "");
  EXPECT_FALSE(result.Code);
  EXPECT_NE(result.Messages.find("invalid target profile"), std::string::npos) << result.Messages;
}

TEST(ShaderCompiler, ErrorsNameTheSourceAndLine)
{
  // The line breaks matter: the undeclared name stands on the third line of the text, which is
  // where "sample:3" comes from.
  const ShaderCompileResult result =
    CompileText("float4 main() : SV_Target\n{\n  return undefinedThing;\n}\n", "main", "ps_5_0");
  ASSERT_FALSE(result.Code);
  EXPECT_NE(result.Messages.find("sample:3"), std::string::npos) << result.Messages;
  EXPECT_NE(result.Messages.find("undefinedThing"), std::string::npos) << result.Messages;
}

TEST(ShaderCompiler, VertexInputSignature)
{
  // The body reads all four inputs, the vertex id included, so none of them is an unused input.
  const char* source = R"(
struct VIn { float3 position : POSITION; float3 normal : NORMAL; float2 uv : TEXCOORD0; uint id : SV_VertexID; };
float4 main(VIn i) : SV_Position { return float4(i.position + i.normal + float3(i.uv, i.id), 1); }
)";
  const ShaderCompileResult result = CompileText(source, "main", "vs_5_0");
  ASSERT_TRUE(result.Code) << result.Messages;
  const std::vector<SignatureParameter>& inputs = result.Code->Reflection.InputParameters;
  ASSERT_EQ(inputs.size(), 4u);
  // The mask has one bit for each component: float3 gives 0x7, float2 gives 0x3 and the single
  // uint gives 0x1. The digit at the end of a semantic is split off as its index, so TEXCOORD0 is
  // expected as "TEXCOORD" with index 0, and the system semantic is expected in upper case.
  const struct
  {
    const char* Name;
    uint32_t Index;
    uint8_t Mask;
    RegisterComponentType Type;
    SystemValue Value;
  } expected[] = {{"POSITION", 0, 0x7, RegisterComponentType::Float32, SystemValue::Undefined},
                  {"NORMAL", 0, 0x7, RegisterComponentType::Float32, SystemValue::Undefined},
                  {"TEXCOORD", 0, 0x3, RegisterComponentType::Float32, SystemValue::Undefined},
                  {"SV_VERTEXID", 0, 0x1, RegisterComponentType::UInt32, SystemValue::VertexId}};
  for (size_t i = 0; i < 4; ++i)
  {
    EXPECT_EQ(inputs[i].SemanticName, expected[i].Name) << i;
    EXPECT_EQ(inputs[i].SemanticIndex, expected[i].Index) << i;
    EXPECT_EQ(inputs[i].Mask, expected[i].Mask) << i;
    EXPECT_EQ(inputs[i].ComponentType, expected[i].Type) << i;
    EXPECT_EQ(inputs[i].SystemValueType, expected[i].Value) << i;
    // Each input takes a register of its own in declaration order; two small inputs are not packed
    // into one.
    EXPECT_EQ(inputs[i].Register, i);
  }
  // The GPU layer matches layouts against the three non-system inputs.
  ASSERT_EQ(result.Code->VertexInputs.size(), 3u);
  // SV_VertexID is absent from this list, so the texture coordinate is the last entry, at index 2.
  EXPECT_EQ(result.Code->VertexInputs[2].SemanticName, "TEXCOORD");
  ASSERT_EQ(result.Code->Reflection.OutputParameters.size(), 1u);
  EXPECT_EQ(result.Code->Reflection.OutputParameters[0].SystemValueType, SystemValue::Position);
}

TEST(ShaderCompiler, ConstantBuffersKeepHlslOffsetsAndSizes)
{
  const char* source = R"(
cbuffer PerObject { float4x4 m_World; };
cbuffer Mixed
{
  float3 f3_Direction;   // 0, 12 bytes
  float f_Range;         // 12
  float4x4 m_View;       // 16
  float2 f2_Size;        // 80
  float2 f2_Pad;         // 88
  float f_Weights[3];    // 96, elements 16 apart: 36 bytes
  uint i_Count;          // 144: after an array the next member starts a new row
};
float4 main() : SV_Target
{
  return mul(float4(f3_Direction * f_Range, 1), mul(m_World, m_View)) + f2_Size.xyxy + f2_Pad.x + f_Weights[2] + i_Count;
}
)";
  const ShaderCompileResult result = CompileText(source, "main", "ps_5_0");
  ASSERT_TRUE(result.Code) << result.Messages;
  const std::vector<ConstantBufferDesc>& buffers = result.Code->Reflection.ConstantBuffers;
  ASSERT_EQ(buffers.size(), 2u);
  EXPECT_EQ(buffers[0].Name, "PerObject");
  // Four rows of 16 bytes each.
  EXPECT_EQ(buffers[0].Size, 64u);
  ASSERT_EQ(buffers[0].Variables.size(), 1u);
  EXPECT_EQ(buffers[0].Variables[0].Name, "m_World");
  EXPECT_EQ(buffers[0].Variables[0].Size, 64u);
  // HLSL matrices are column-major unless declared otherwise, and m_World has no row_major
  // qualifier.
  EXPECT_EQ(buffers[0].Variables[0].Type.Class, VariableClass::MatrixColumns);
  EXPECT_EQ(buffers[0].Variables[0].Type.Rows, 4u);

  // Sizes are those of the data without trailing padding. f_Weights has elements at 96, 112 and
  // 128, and the last one ends at 132, so its size is 132 - 96 = 36 and not 48.
  const struct
  {
    const char* Name;
    uint32_t Offset;
    uint32_t Size;
  } expected[] = {{"f3_Direction", 0, 12}, {"f_Range", 12, 4}, {"m_View", 16, 64},
                  {"f2_Size", 80, 8},      {"f2_Pad", 88, 8},  {"f_Weights", 96, 36},
                  {"i_Count", 144, 4}};
  ASSERT_EQ(buffers[1].Variables.size(), 7u);
  for (size_t i = 0; i < 7; ++i)
  {
    EXPECT_EQ(buffers[1].Variables[i].Name, expected[i].Name);
    EXPECT_EQ(buffers[1].Variables[i].StartOffset, expected[i].Offset) << expected[i].Name;
    EXPECT_EQ(buffers[1].Variables[i].Size, expected[i].Size) << expected[i].Name;
  }
  EXPECT_EQ(buffers[1].Variables[5].Type.Elements, 3u);
  // i_Count ends at 144 + 4 = 148, and the buffer size is rounded up to whole 16-byte rows, which
  // gives 160.
  EXPECT_EQ(buffers[1].Size, 160u);
}

TEST(ShaderCompiler, PackingThatGlslCannotExpressIsRefusedWithTheBufferAndMember)
{
  // HLSL lets a vector start at any 4-byte offset as long as it stays within a 16-byte row, while
  // GLSL aligns a vec2 to 8 bytes and a vec3 to 16. After one float, f2_B lies at byte 4 in HLSL
  // but would lie at 8 in GLSL. The first two rows share a declaration to check two parts of the
  // message, the buffer and the member.
  const struct
  {
    const char* Declarations;
    const char* Use;
    const char* Expected;
  } cases[] = {
    {"cbuffer A { float f_A; float2 f2_B; };", "f_A + f2_B.x", "constant buffer 'A'"},
    {"cbuffer A { float f_A; float2 f2_B; };", "f_A + f2_B.x", "'f2_B' lies at byte 4"},
    {"cbuffer B { float f_A; float3 f3_B; };", "f_A + f3_B.x", "'f3_B' lies at byte 4"},
    {"struct S { float f_A; float2 f2_B; }; cbuffer C { S s_A; };", "s_A.f2_B.x",
     "'s_A.f2_B' lies at byte 4"},
    {"struct P { float3 f3_Position; float3 f3_Velocity; }; StructuredBuffer<P> sb_Particles;",
     "sb_Particles[0].f3_Velocity.x", "structured buffer 'sb_Particles'"},
    {"StructuredBuffer<float3> sb_Points;", "sb_Points[1].x", "structured buffer 'sb_Points'"},
    {"RWStructuredBuffer<float3> sb_Out;", "sb_Out[1].x",
     "structured buffer 'sb_Out' cannot be expressed with GLSL std430 packing: its elements are "
     "12 bytes apart in HLSL but 16 in GLSL"},
  };
  for (const auto& c : cases)
  {
    // Use is a scalar expression that reads the declared data; HLSL widens it to the float4 that
    // main returns.
    const std::string source =
      std::string(c.Declarations) + "\nfloat4 main() : SV_Target { return " + c.Use + "; }\n";
    const ShaderCompileResult result = CompileText(source, "main", "ps_5_0");
    EXPECT_FALSE(result.Code) << c.Declarations;
    EXPECT_NE(result.Messages.find(c.Expected), std::string::npos) << c.Declarations << "\n"
                                                                   << result.Messages;
    // A colon and a space straight after the name: a packing error carries the source name but no
    // line number.
    EXPECT_NE(result.Messages.find("sample: "), std::string::npos) << result.Messages;
  }

  // Packings both languages share compile.
  const char* accepted[] = {
    "cbuffer A { float3 f3_A; float f_B; float2 f2_C; float2 f2_D; };",
    "struct P { float3 f3_Position; float f_Life; float3 f3_Velocity; float f_Age; }; "
    "StructuredBuffer<P> sb_P;",
    "StructuredBuffer<float4> sb_Rows; StructuredBuffer<uint> sb_Indices;",
  };
  // In the first buffer f_B fills the row after f3_A, and the two float2 members start at 16 and
  // 24, both multiples of 8. In P each float3 is followed by a float, so f3_Velocity starts at 16
  // and the elements are 32 bytes apart in both languages.
  for (const char* declarations : accepted)
  {
    const std::string source =
      std::string(declarations) + "\nfloat4 main() : SV_Target { return 0; }\n";
    const ShaderCompileResult result = CompileText(source, "main", "ps_5_0");
    EXPECT_TRUE(result.Code) << declarations << "\n" << result.Messages;
  }
}

TEST(ShaderCompiler, BoundResourcesInReflectionOrderWithSlotsIgnoringRegisters)
{
  // Declaration order, register numbers and kinds are deliberately at odds, and some resources
  // have no register. The expected order can therefore not come from the declarations alone.
  const char* source = R"(
Texture2D t_Late : register(t3);
Texture2D t_Early : register(t1);
StructuredBuffer<float4> sb_Items;
SamplerState s_Clamp : register(s2);
SamplerState s_Wrap;
RWTexture2D<float4> rwt_Out : register(u1);
RWStructuredBuffer<uint> sb_Counters : register(u0);
Texture2D t_Unused;
cbuffer Values { float4 f4_Value; };
float4 main(float4 position : SV_Position) : SV_Target
{
  rwt_Out[uint2(0, 0)] = f4_Value;
  sb_Counters[sb_Counters.IncrementCounter()] = 1;
  return t_Late.Sample(s_Clamp, position.xy) + t_Early.Sample(s_Wrap, position.xy) + sb_Items[0];
}
)";
  const ShaderCompileResult result = CompileText(source, "main", "ps_5_0");
  ASSERT_TRUE(result.Code) << result.Messages;
  const std::vector<ShaderInputBindDesc>& bound = result.Code->Reflection.BoundResources;
  std::vector<std::string> names;
  for (const ShaderInputBindDesc& bind : bound)
    names.push_back(bind.Name);
  // sb_Items takes the first free register, t0, as the HLSL compiler assigns it.
  const std::vector<std::string> expected = {"s_Wrap", "s_Clamp",     "sb_Items", "t_Early",
                                             "t_Late", "sb_Counters", "rwt_Out",  "Values"};
  // Within a kind the register decides: t_Early at t1 comes before t_Late at t3 although it is
  // declared later, and sb_Counters at u0 before rwt_Out at u1. s_Wrap, which names no register,
  // comes before s_Clamp at s2.
  EXPECT_EQ(names, expected)
    << "samplers, views, unordered-access views, constant buffers; unused ones left out";
  // The bind point keeps the HLSL register, 3, whereas the slot in the GLSL name checked further
  // down is 2.
  EXPECT_EQ(FindBinding(result.Code->Reflection, "t_Late")->BindPoint, 3u);
  EXPECT_EQ(FindBinding(result.Code->Reflection, "sb_Items")->Type, ShaderInputType::Structured);
  // For a structured buffer this field holds the element size in bytes: one float4 is 16.
  EXPECT_EQ(FindBinding(result.Code->Reflection, "sb_Items")->NumSamples, 16u);
  // The IncrementCounter call in the source makes this the type with a counter; the declaration
  // alone is a plain RWStructuredBuffer.
  EXPECT_EQ(FindBinding(result.Code->Reflection, "sb_Counters")->Type,
            ShaderInputType::UavRwStructuredWithCounter);
  EXPECT_EQ(FindBinding(result.Code->Reflection, "rwt_Out")->Type, ShaderInputType::UavRwTyped);
  // Writable textures carry their format; a write-only one is declared
  // without it in the GLSL, so the bound view's format decides.
  EXPECT_EQ(FindBinding(result.Code->Reflection, "rwt_Out")->ImageFormat,
            Gpu::Format::R32G32B32A32_Float);
  EXPECT_EQ(result.Code->Glsl.find("rgba32f"), std::string::npos) << result.Code->Glsl;

  // The GLSL names each sampled texture by its view and sampler slots.
  std::map<std::string, std::pair<uint32_t, int32_t>> sampled;
  // Slots count positions within a kind and skip the gaps between registers. The views are
  // sb_Items 0, t_Early 1 and t_Late 2, the samplers s_Wrap 0 and s_Clamp 1, so t_Late sampled
  // with s_Clamp becomes ps_t2_s1 despite its registers t3 and s2.
  for (const GlslResource& resource : result.Code->Resources)
    if (resource.ResourceKind == GlslResource::Kind::SampledTexture)
      sampled[resource.GlslName] = {resource.Slot, resource.SamplerSlot};
  // Checked before the lookups below, since indexing the map with a missing name would add an
  // entry for it.
  ASSERT_EQ(sampled.size(), 2u);
  EXPECT_EQ(sampled["ps_t2_s1"], std::make_pair(2u, 1)) << "t_Late with s_Clamp";
  EXPECT_EQ(sampled["ps_t1_s0"], std::make_pair(1u, 0)) << "t_Early with s_Wrap";

  // A stage that only counts still lists the buffer, bound through its counter.
  const ShaderCompileResult counting =
    CompileText("RWStructuredBuffer<uint> sb_Counters;\nfloat4 main() : SV_Target { "
                "sb_Counters.IncrementCounter(); return 0; }\n",
                "main", "ps_5_0");
  ASSERT_TRUE(counting.Code) << counting.Messages;
  ASSERT_NE(FindBinding(counting.Code->Reflection, "sb_Counters"), nullptr);
  EXPECT_EQ(FindBinding(counting.Code->Reflection, "sb_Counters")->Type,
            ShaderInputType::UavRwStructuredWithCounter);
  // The buffer's elements are never read or written here, so the counter is the only resource the
  // GLSL needs, while the reflection still lists the buffer under its HLSL name.
  ASSERT_EQ(counting.Code->Resources.size(), 1u);
  EXPECT_EQ(counting.Code->Resources[0].ResourceKind, GlslResource::Kind::UavCounter);
}

TEST(ShaderCompiler, IncludesWithQuotesAndAngleBracketsAndNested)
{
  MapIncludes includes;
  includes.Files["Common.hlsl"] =
    "#include <Inner.hlsl>\nfloat4 Tint() { return InnerValue() * 2; }\n";
  includes.Files["Inner.hlsl"] = "float4 InnerValue() { return float4(0.25, 0, 0, 1); }\n";
  includes.Files["Other.hlsl"] = "float Extra() { return 1; }\n";
  const char* source = "#include \"Common.hlsl\"\n#include <Other.hlsl>\n"
                       "float4 main() : SV_Target { return Tint() + Extra(); }\n";
  const ShaderCompileResult result = CompileText(source, "main", "ps_5_0", &includes);
  ASSERT_TRUE(result.Code) << result.Messages;
  // Includes open depth first: Common.hlsl, then Inner.hlsl from within it, and only then
  // Other.hlsl from the main source. Quotes arrive as Local and angle brackets as System, also for
  // the nested one.
  ASSERT_EQ(includes.Opened.size(), 3u);
  EXPECT_EQ(includes.Opened[0],
            std::make_pair(ShaderIncludeHandler::IncludeType::Local, std::string("Common.hlsl")));
  EXPECT_EQ(includes.Opened[1],
            std::make_pair(ShaderIncludeHandler::IncludeType::System, std::string("Inner.hlsl")));
  EXPECT_EQ(includes.Opened[2],
            std::make_pair(ShaderIncludeHandler::IncludeType::System, std::string("Other.hlsl")));
  EXPECT_EQ(includes.Open_, 0) << "every open include is closed";

  // The handler is used again but has no such file, so Open returns false. The compilation has to
  // fail with a message that names the file.
  const ShaderCompileResult missing =
    CompileText("#include \"Missing.hlsl\"\nfloat4 main() : SV_Target { return 0; }\n", "main",
                "ps_5_0", &includes);
  EXPECT_FALSE(missing.Code);
  EXPECT_NE(missing.Messages.find("Missing.hlsl"), std::string::npos) << missing.Messages;
}

TEST(ShaderCompiler, SourcesWithoutANameAndMissingEntryPointsFailWithMessages)
{
  // Called directly because CompileText always passes a source name. Both compilations below share
  // this one compiler.
  ShaderCompiler compiler;
  const ShaderCompileResult unnamed = compiler.Compile(
    "float4 main() : SV_Target { return missing; }\n", "", "main", "ps_5_0", nullptr, 0);
  EXPECT_FALSE(unnamed.Code);
  // The word looked for is the undeclared identifier in the source, so the compiler's own error
  // must come through even when there is no name to put in front of it.
  EXPECT_NE(unnamed.Messages.find("missing"), std::string::npos) << unnamed.Messages;

  // The source itself is valid and only the entry point name matches nothing. The wording of the
  // message is left open; it just must not be empty.
  const ShaderCompileResult noEntry = compiler.Compile("float4 main() : SV_Target { return 0; }\n",
                                                       "sample", "Other", "ps_5_0", nullptr, 0);
  EXPECT_FALSE(noEntry.Code);
  EXPECT_FALSE(noEntry.Messages.empty());
}
