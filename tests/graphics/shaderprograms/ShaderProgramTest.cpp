// Shader programs: one table of variables and views over all stages, the
// setters and their size rules, global values and views copied by version,
// and the program's life beside its stages.
#include "ProgramTestSupport.h"

#include "graphics/TextureManager.h"
#include "math/Color.h"
#include "math/Vector2D.h"
#include "math/Vector3D.h"

#include <cstring>

namespace
{
using namespace ProgramTest;
using Graphics::ProgramVariable;
using Graphics::Shader;
using Graphics::ShaderProgram;
namespace Gpu = Platform::Gpu;

// "f_Time", "f3_Tint" and "f_Wide" are declared by both stages; "f_Wide" is a
// float in the vertex stage and a float4 in the pixel stage.
const char* kVertexBody = R"(
cbuffer Frame
{
  float3 f3_Tint;
  float f_Time;
  float2 f2_Offset;
  bool b_Flag;
  float f_Wide;
};
Texture2D<float4> t_Shared;
float4 main(float3 p : POSITION) : SV_Position
{
  return float4(p * f_Time + f3_Tint, 1) + t_Shared.Load(int3(0, 0, 0)) + float4(f2_Offset, b_Flag ? 1 : 0, f_Wide);
}
)";
// The shared names lie at different places in the two stages. By HLSL packing the vertex buffer
// has f3_Tint at 0, f_Time at 12, f2_Offset at 16, b_Flag at 24 and f_Wide at 28; here f_Wide is
// at 0, f3_Tint at 16 and f_Time at 28. Both buffers are 32 bytes, and several tests below depend
// on this layout.
const char* kPixelBody = R"(
cbuffer Shade
{
  float4 f_Wide;
  float3 f3_Tint;
  float f_Time;
};
Texture2D<float4> t_Shared;
Texture2D<float4> rt_Normal;
float4 main() : SV_Target
{
  return f_Wide + float4(f3_Tint, f_Time) + t_Shared.Load(int3(0, 0, 0)) + rt_Normal.Load(int3(0, 0, 0));
}
)";

// Loads one program from the two stages above and looks at its values in three places: the stage's
// CPU copy, the dirty flag and the GPU buffer.
class Programs : public DataFolder
{
protected:
  // The program belongs to the manager that Load creates, so the reference is good until the next
  // Load or the end of the test. Globals a test wants linked are set before this call.
  ShaderProgram& LoadProgram()
  {
    Write("Shaders/Stages/Shared.hlsl", VertexSource(kVertexBody));
    Write("Shaders/Stages/Shade.hlsl", PixelSource(kPixelBody));
    std::string printed;
    ShaderProgram* program = Load(&printed).GetShaderProgram("Shared", "", "", "", "Shade");
    EXPECT_TRUE(program->IsValid()) << printed;
    return *program;
  }
  // The stage list holds only the stages in use, in pipeline order, so the pixel stage is at index
  // 1 here. An invalid program can have an empty list, which must not be indexed.
  Shader& Vertex(ShaderProgram& program) { return *program.GetStages()[0]; }
  Shader& Pixel(ShaderProgram& program) { return *program.GetStages()[1]; }
  // The flag belongs to the whole constant buffer: writing f_Time also makes f2_Offset of the same
  // stage count as dirty.
  static bool Dirty(const Shader& stage, const std::string& name)
  {
    return stage.m_ConstantBuffers[stage.m_Variables.at(name).BufferIndex].Dirty;
  }
  // The float at a variable's place in the stage's GPU buffer.
  float Uploaded(const Shader& stage, const std::string& name)
  {
    const Graphics::ShaderVariable& record = stage.m_Variables.at(name);
    const Gpu::BufferPtr& buffer = stage.m_Buffers[record.BufferIndex];
    Gpu::BufferDesc desc;
    // CopyResource needs source and destination of the same size, so the width is taken from the
    // stage's buffer.
    desc.ByteWidth = buffer->GetDesc().ByteWidth;
    desc.Usage = Gpu::Usage::Staging;
    desc.CPUAccessFlags = Gpu::CpuAccess::Read;
    // The CPU cannot be counted on to read the stage's own buffer, so its contents go through a
    // staging copy that may be mapped for reading.
    Gpu::BufferPtr staging = Device().CreateBuffer(desc, nullptr);
    Context().CopyResource(staging, buffer);
    Gpu::MappedSubresource mapped;
    // Returned when mapping fails; no test here expects -1, so a failure cannot pass for a match.
    float value = -1.0f;
    if (Context().Map(staging, 0, Gpu::MapType::Read, 0, &mapped))
    {
      std::memcpy(&value, static_cast<const uint8_t*>(mapped.pData) + record.StartOffset, 4);
      Context().Unmap(staging, 0);
    }
    return value;
  }
  // Each call makes a new view, so comparing pointers tells one published view from another.
  Gpu::ShaderResourceViewPtr MakeView()
  {
    Gpu::Texture2DDesc desc;
    desc.Width = 1;
    desc.Height = 1;
    desc.Format = Gpu::Format::R8G8B8A8_UNorm;
    desc.BindFlags = Gpu::BindFlag::ShaderResource;
    return Device().CreateShaderResourceView(Device().CreateTexture2D(desc, nullptr), nullptr);
  }
};

TEST_F(Programs, AVariableOfTwoStagesIsWrittenIntoBothAndAGlobalChangeReachesBothAfterOneUpdate)
{
  m_Globals.RegisterVariables();
  ShaderProgram& program = LoadProgram();
  ProgramVariable* time = program.FindVariable("f_Time");
  ASSERT_NE(time, nullptr);
  // Count is the number of stages that declare the name, and Stage holds their indices in the
  // program's stage list.
  EXPECT_EQ(time->Count, 2);
  EXPECT_EQ(time->Stage[0], 0u);
  EXPECT_EQ(time->Stage[1], 1u);
  EXPECT_EQ(program.FindVariable("f2_Offset")->Count, 1);
  EXPECT_EQ(program.FindVariable("nothing"), nullptr);

  program.SetVariable(*time, 2.5f);
  EXPECT_EQ(StageFloat(Vertex(program), "f_Time"), 2.5f);
  EXPECT_EQ(StageFloat(Pixel(program), "f_Time"), 2.5f);
  EXPECT_TRUE(Dirty(Vertex(program), "f_Time"));
  EXPECT_TRUE(Dirty(Pixel(program), "f_Time"));

  // The global time is linked; the per-frame update moves it on and the
  // program's update copies it into both stages and uploads them.
  EXPECT_EQ(program.GetGlobalVariableLinkCount(), 1u);
  // The global time goes from 0 to 0.25, which must replace the 2.5 written directly above.
  m_Globals.Update(0.25f);
  program.Bind();
  program.Update();
  EXPECT_EQ(StageFloat(Vertex(program), "f_Time"), 0.25f);
  EXPECT_EQ(StageFloat(Pixel(program), "f_Time"), 0.25f);
  EXPECT_FALSE(Dirty(Vertex(program), "f_Time"));
  EXPECT_FALSE(Dirty(Pixel(program), "f_Time"));
  EXPECT_EQ(Uploaded(Vertex(program), "f_Time"), 0.25f);
  EXPECT_EQ(Uploaded(Pixel(program), "f_Time"), 0.25f);

  // A value set by the program stays until the global changes again: the
  // global is copied only when its version moved.
  program.SetVariable(*time, 9.0f);
  program.Update();
  EXPECT_EQ(Uploaded(Pixel(program), "f_Time"), 9.0f);
  // Three steps of 0.25 have now been added, giving 0.75. These values are exact in binary, so the
  // test can compare without a tolerance.
  m_Globals.Update(0.25f);
  m_Globals.Update(0.25f);
  program.Update();
  EXPECT_EQ(Uploaded(Vertex(program), "f_Time"), 0.75f) << "several frames caught up in one step";
}

TEST_F(Programs, SettersWriteOnlyWhenTheFirstStageDeclaresTheTypesSize)
{
  ShaderProgram& program = LoadProgram();
  Shader& vertex = Vertex(program);
  // Returns a copy of the variable's bytes, so a result taken before a setter call can be compared
  // with one taken after it.
  const auto bytesOf = [&](const char* name) {
    const Graphics::ShaderVariable& record = vertex.m_Variables.at(name);
    const auto& data = vertex.m_ConstantBuffers[record.BufferIndex].Data;
    return std::vector<uint8_t>(data.begin() + record.StartOffset,
                                data.begin() + record.StartOffset + record.Size);
  };
  const std::vector<uint8_t> offsetBefore = bytesOf("f2_Offset");
  program.SetVariable(*program.FindVariable("f2_Offset"), 3.0f);
  EXPECT_EQ(bytesOf("f2_Offset"), offsetBefore) << "a float into a float2 writes nothing";
  // A refused write must not mark the buffer either, or the next update would upload it for
  // nothing. This check has to precede the first accepted write, because the flag covers the whole
  // buffer.
  EXPECT_FALSE(Dirty(vertex, "f2_Offset"));

  program.SetVariable(*program.FindVariable("f2_Offset"), Math::Vector2D(1.5f, -2.0f));
  EXPECT_EQ(StageFloat(vertex, "f2_Offset", 0), 1.5f);
  EXPECT_EQ(StageFloat(vertex, "f2_Offset", 1), -2.0f);

  // The same three floats must arrive at offset 0 in the vertex stage and at offset 16 in the
  // pixel stage.
  program.SetVariable(*program.FindVariable("f3_Tint"), Math::Vector3D(1.0f, 2.0f, 3.0f));
  for (Shader* stage : program.GetStages())
    for (size_t i = 0; i < 3; ++i)
      EXPECT_EQ(StageFloat(*stage, "f3_Tint", i), float(i + 1)) << stage->GetName();

  // The HLSL bool is four bytes; it takes a bool as 0 or 1.
  ASSERT_EQ(vertex.m_Variables.at("b_Flag").Size, 4u);
  program.SetVariable(*program.FindVariable("b_Flag"), true);
  EXPECT_EQ(bytesOf("b_Flag"), (std::vector<uint8_t>{1, 0, 0, 0}));
  program.SetVariable(*program.FindVariable("b_Flag"), false);
  EXPECT_EQ(bytesOf("b_Flag"), (std::vector<uint8_t>{0, 0, 0, 0}));

  // A colour into what the first stage declares as a float writes nothing.
  const std::vector<uint8_t> wideBefore = bytesOf("f_Wide");
  // The pixel stage does declare 16 bytes, but the size is checked against the first stage, which
  // has 4.
  program.SetVariable(*program.FindVariable("f_Wide"), Math::Color(1.0f, 2.0f, 3.0f, 4.0f));
  EXPECT_EQ(bytesOf("f_Wide"), wideBefore);

  program.SetVariableByName("f_Time", 4.0f);
  EXPECT_EQ(StageFloat(Pixel(program), "f_Time"), 4.0f);
  // An unknown name has nothing to compare afterwards; the call only has to return.
  program.SetVariableByName("f_Missing", 4.0f);
}

TEST_F(Programs, StagesDeclaringOtherSizesReceiveTheSmallerSizeAndTheMismatchIsReported)
{
  // A global registered with 16 bytes under a name the stages declare as a
  // float: only 4 bytes reach each stage, nothing beyond the declaration.
  m_Globals.SetVariable("f_Time", Math::Color(6.0f, 7.0f, 8.0f, 9.0f));
  ShaderProgram& program = LoadProgram();
  Shader& vertex = Vertex(program);
  Shader& pixel = Pixel(program);
  // f2_Offset directly follows f_Time in the vertex buffer and serves as a guard. Copying all 16
  // bytes of the global to offset 12 would put 7 into its first component instead of the 1 set
  // here.
  program.SetVariable(*program.FindVariable("f2_Offset"), Math::Vector2D(1.0f, 1.0f));

  // The capture begins after loading, so the reports come from the update and the setter alone.
  OutputCapture capture;
  program.Update();
  program.SetVariable(*program.FindVariable("f_Wide"), 5.0f);
  const std::string reports = capture.Take();

  EXPECT_EQ(StageFloat(vertex, "f_Time"), 6.0f);
  EXPECT_EQ(StageFloat(vertex, "f2_Offset", 0), 1.0f) << "the copy stopped at the declaration";
  EXPECT_EQ(StageFloat(pixel, "f_Time"), 6.0f);
  // f_Time takes the last 4 of these 32 bytes, at offset 28. A copy of 16 bytes would run 12 bytes
  // past the end.
  EXPECT_EQ(pixel.m_ConstantBuffers[pixel.m_Variables.at("f_Time").BufferIndex].Data.size(), 32u);

  // The float reaches the float4's first component only.
  EXPECT_EQ(StageFloat(vertex, "f_Wide"), 5.0f);
  EXPECT_EQ(StageFloat(pixel, "f_Wide", 0), 5.0f);

  EXPECT_NE(reports.find(
              "[ERROR] Shader variable \"f_Time\" is declared with 4 bytes; a value of 16 bytes"),
            std::string::npos)
    << reports;
  EXPECT_NE(
    reports.find("[ERROR] Shader variable \"f_Wide\" is declared with 16 bytes in one stage and 4"),
    std::string::npos)
    << reports;
}

TEST_F(Programs, GlobalViewsArriveFromTheirSecondPublicationAndAgainAfterUnbind)
{
  const Gpu::ShaderResourceViewPtr normal = MakeView();
  m_Globals.SetResource("rt_Normal", normal);
  ShaderProgram& program = LoadProgram();
  Shader& pixel = Pixel(program);
  const uint32_t slot = pixel.m_ResourceSlots.at("rt_Normal");
  // Only rt_Normal was published as a global; t_Shared is declared by both stages but has no
  // global to link to.
  EXPECT_EQ(program.GetGlobalResourceLinkCount(), 1u);

  program.Bind();
  program.Update();
  EXPECT_EQ(pixel.m_PendingViews[slot].View, nullptr)
    << "published once: version 0 is never copied";

  // Publishing the same view again still raises the version, from 0 to 1, and it is the version
  // that makes the next update copy it.
  m_Globals.SetResource("rt_Normal", normal);
  EXPECT_EQ(m_Globals.FindResource("rt_Normal")->Version, 1u);
  program.Update();
  // The view is followed through three places: pending in the stage, recorded there as bound, and
  // actually set in the device context.
  EXPECT_EQ(pixel.m_PendingViews[slot].View, normal);
  EXPECT_EQ(pixel.m_BoundViews[slot], normal);
  EXPECT_EQ(Context().GetShaderResource(Gpu::ShaderStage::Pixel, slot), normal);

  program.Unbind();
  EXPECT_EQ(pixel.m_BoundViews[slot], nullptr);
  program.Update();
  EXPECT_EQ(pixel.m_BoundViews[slot], normal) << "set again although it did not change";

  // A view set by name reaches every stage that declares the name.
  const Gpu::ShaderResourceViewPtr shared = MakeView();
  program.SetShaderResource("t_Shared", shared);
  for (Shader* stage : program.GetStages())
    EXPECT_EQ(stage->m_PendingViews[stage->m_ResourceSlots.at("t_Shared")].View, shared)
      << stage->GetName();
  // The texture gets a view of its own, so the check below cannot pass on the one set just before.
  Graphics::Texture texture;
  texture.View = MakeView();
  program.SetTexture("t_Shared", texture);
  EXPECT_EQ(Vertex(program).m_PendingViews[Vertex(program).m_ResourceSlots.at("t_Shared")].View,
            texture.View);
  program.SetShaderResource("t_Unknown", shared);
}

TEST_F(Programs, ProgramsAndStagesMayBeDestroyedInEitherOrder)
{
  Write("Shaders/Stages/Shared.hlsl", VertexSource(kVertexBody));
  Write("Shaders/Stages/Shade.hlsl", PixelSource(kPixelBody));
  // The stages are made without a manager, so the test itself decides when each one is destroyed.
  auto vertex = std::make_unique<Shader>(Path("Shaders/Stages/Shared.hlsl"));
  auto pixel = std::make_unique<Shader>(Path("Shaders/Stages/Shade.hlsl"));
  ASSERT_TRUE(vertex->Compile());
  ASSERT_TRUE(pixel->Compile());

  {
    ShaderProgram first(1, &m_Globals);
    // The program enters itself in the list of each stage it uses. Its destructor must take it out
    // again, or a later reload would reach a destroyed program.
    ASSERT_TRUE(first.SetShaders(vertex.get(), nullptr, nullptr, nullptr, pixel.get()));
    EXPECT_EQ(vertex->m_Programs.size(), 1u);
  }
  EXPECT_TRUE(vertex->m_Programs.empty()) << "a destroyed program leaves its stages";
  EXPECT_TRUE(pixel->m_Programs.empty());

  ShaderProgram second(2, &m_Globals);
  ASSERT_TRUE(second.SetShaders(vertex.get(), nullptr, nullptr, nullptr, pixel.get()));
  // A reload of a stage relinks the program; a stage destroyed first leaves
  // it invalid and unlinked.
  testing::internal::CaptureStdout();
  pixel->Reload("");
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(second.IsValid());
  // Relinking rebuilds the table instead of adding to it: the count is still 2, not 4.
  EXPECT_EQ(second.FindVariable("f_Time")->Count, 2);
  // Losing one stage dissolves the whole program, so it also leaves the list of the vertex stage,
  // which still exists.
  pixel.reset();
  EXPECT_FALSE(second.IsValid());
  EXPECT_TRUE(second.GetStages().empty());
  EXPECT_EQ(second.GetPixel(), nullptr);
  EXPECT_TRUE(vertex->m_Programs.empty());
  // A program without stages must still accept these calls. It is then destroyed before the vertex
  // stage, since locals go in reverse order of declaration.
  second.Update();
  second.Unbind();
}

TEST_F(Programs, AComputeProgramSetsItsUnorderedAccessViews)
{
  Write("Shaders/Compute/Fill.hlsl",
        ComputeSource("RWTexture2D<float4> rwt_Output;\ncbuffer Fill { float4 f4_Color; };\n"
                      "[numthreads(1, 1, 1)] void main(uint3 id : SV_DispatchThreadID)"
                      " { rwt_Output[id.xy] = f4_Color; }\n"));
  Graphics::ShaderProgram* program = Load().GetComputeProgram("Fill");
  ASSERT_TRUE(program->IsValid());
  ASSERT_EQ(program->GetUnorderedAccessViews().count("rwt_Output"), 1u);

  Gpu::Texture2DDesc desc;
  desc.Width = 2;
  desc.Height = 2;
  desc.Format = Gpu::Format::R8G8B8A8_UNorm;
  desc.BindFlags = Gpu::BindFlag::UnorderedAccess | Gpu::BindFlag::ShaderResource;
  Gpu::Texture2DPtr target = Device().CreateTexture2D(desc, nullptr);
  Gpu::UnorderedAccessViewPtr access = Device().CreateUnorderedAccessView(target, nullptr);
  program->SetUnorderedAccess("rwt_Output", access);
  program->SetVariable(*program->FindVariable("f4_Color"), Math::Color(0.0f, 1.0f, 0.0f, 1.0f));
  // Update follows Bind, so by the dispatch the colour is uploaded and the view is set in slot 0.
  program->Bind();
  program->Update();
  EXPECT_EQ(Context().GetUnorderedAccessView(0), access);
  // The shader runs one thread per group, so 2 by 2 groups write each of the four texels once.
  Context().Dispatch(2, 2, 1);

  // A staging texture may have no bind flags, so those of the target are cleared before the
  // description is used again.
  desc.BindFlags = 0;
  desc.Usage = Gpu::Usage::Staging;
  desc.CPUAccessFlags = Gpu::CpuAccess::Read;
  Gpu::Texture2DPtr staging = Device().CreateTexture2D(desc, nullptr);
  Context().CopyResource(staging, target);
  Gpu::MappedSubresource mapped;
  ASSERT_TRUE(Context().Map(staging, 0, Gpu::MapType::Read, 0, &mapped));
  // One row plus four bytes leads to the texel at (1, 1), the last one written. The colour (0, 1,
  // 0, 1) is stored there as 0, 255, 0, 255.
  const uint8_t* pixel = static_cast<const uint8_t*>(mapped.pData) + mapped.RowPitch + 4;
  EXPECT_EQ(pixel[0], 0);
  EXPECT_EQ(pixel[1], 255);
  Context().Unmap(staging, 0);
}
}
