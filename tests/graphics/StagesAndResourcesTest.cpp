// Stage features and resource handling: geometry expansion, compute with
// group-shared memory and append buffers, vertex input by semantic, indexed,
// instanced and indirect draws, empty slots and target hazards, clears of
// unordered-access views.
#include "GpuTestSupport.h"

#include <algorithm>
#include <set>

namespace GpuTest
{
namespace
{
// Creates a buffer and reports the device's error when that fails. With null data the buffer is
// created without initial contents. On failure the caller still gets the null pointer, since an
// EXPECT does not stop the test.
BufferPtr MakeBuffer(Device& device, uint32_t bytes, uint32_t bind, const void* data,
                     uint32_t misc = 0, uint32_t stride = 0)
{
  BufferDesc desc;
  desc.ByteWidth = bytes;
  desc.BindFlags = bind;
  desc.MiscFlags = misc;
  desc.StructureByteStride = stride;
  SubresourceData init;
  init.pSysMem = data;
  BufferPtr buffer = device.CreateBuffer(desc, data ? &init : nullptr);
  EXPECT_TRUE(buffer) << device.GetLastError();
  return buffer;
}

// Looks at red alone, so it can only count shapes whose colour has some red in it. The tests that
// use it draw in red or white, or with red among the vertex colours.
int CountLit(const std::vector<Rgba>& pixels)
{
  int count = 0;
  for (const Rgba& p : pixels)
    count += p.r > 0 ? 1 : 0;
  return count;
}
}

// Adds nothing to GpuFixture but a suite name of its own.
class StagesAndResources : public GpuFixture
{
};

TEST_F(StagesAndResources, GeometryShaderExpandsALineIntoAQuad)
{
  const char* source = R"(
struct V { float4 position : SV_Position; float4 color : COLOR0; };
V VS(uint id : SV_VertexID)
{
  V v;
  v.position = float4(id == 0 ? -0.75 : 0.75, -0.125, 0.5, 1);
  v.color = float4(1, 0, 0, 1);
  return v;
}
[maxvertexcount(4)]
void GS(line V line_[2], inout TriangleStream<V> stream)
{
  V v = line_[0];
  float4 up = float4(0, 0.5, 0, 0);
  v.position = line_[0].position + up; stream.Append(v);
  v.position = line_[1].position + up; stream.Append(v);
  v.position = line_[0].position;      stream.Append(v);
  v.position = line_[1].position;      stream.Append(v);
  stream.RestartStrip();
}
float4 PS(V v) : SV_Target { return v.color; }
)";
  Texture2DPtr target = ClearedTarget(8);
  Ctx().VSSetShader(MakeShader(source, "VS", "vs_5_0"));
  Ctx().PSSetShader(MakeShader(source, "PS", "ps_5_0"));
  Ctx().IASetPrimitiveTopology(PrimitiveTopology::LineList);
  RasterizerDesc noCull;
  // The quad comes out as a triangle strip, so culling is turned off to keep its winding out of
  // the result.
  noCull.CullMode = CullMode::None;
  Ctx().RSSetState(Dev().CreateRasterizerState(noCull));
  Ctx().Draw(2, 0);
  // Without a geometry stage the line is one pixel thick, so on a target 8 pixels wide it can
  // light 8 at most. This is the baseline for the quad below.
  const int lineOnly = CountLit(ReadPixels(target));
  EXPECT_LE(lineOnly, 8);

  target = ClearedTarget(8);
  // Only the geometry stage is added. The other shaders, the topology and the rasterizer state are
  // still bound from the first draw.
  Ctx().GSSetShader(MakeShader(source, "GS", "gs_5_0"));
  Ctx().Draw(2, 0);
  std::vector<Rgba> pixels = ReadPixels(target);
  // Clip y from -0.125 to 0.375 is rows 2.5 to 4.5; x from -0.75 to 0.75 is columns 1 to 7.
  EXPECT_EQ(CountLit(pixels), 12);
  // The upper edge runs through the centres of row 2 and the lower one through those of row 4. Row
  // 2 must stay dark and row 4 be lit, so rows 3 and 4 with columns 1 to 6 make the 12 pixels. The
  // two lit samples are opposite corners of that block.
  EXPECT_EQ(pixels[3 * 8 + 1].r, 255);
  EXPECT_EQ(pixels[4 * 8 + 6].r, 255);
  EXPECT_EQ(pixels[2 * 8 + 4].r, 0);
}

TEST_F(StagesAndResources, ComputeWithGroupSharedMemoryAndAnAppendBufferWithItsCounter)
{
  const char* source = R"(
groupshared uint g_Values[64];
AppendStructuredBuffer<uint> sb_Appended;
RWStructuredBuffer<uint> sb_Sums;
[numthreads(64, 1, 1)]
void CS(uint3 group : SV_GroupID, uint index : SV_GroupIndex)
{
  g_Values[index] = index + 1;
  GroupMemoryBarrierWithGroupSync();
  for (uint stride = 32; stride > 0; stride >>= 1)
  {
    if (index < stride)
      g_Values[index] += g_Values[index + stride];
    GroupMemoryBarrierWithGroupSync();
  }
  if (index == 0)
    sb_Sums[group.x] = g_Values[0];
  if ((index & 3) == 0)
    sb_Appended.Append(group.x * 1000 + index);
}
)";
  // Compiled by hand rather than through MakeShader because the reflected group size is checked
  // first.
  std::shared_ptr<ShaderBytecode> code = Compile(source, "CS", "cs_5_0");
  ASSERT_TRUE(code);
  EXPECT_EQ(code->Reflection.ThreadGroupSize[0], 64u);
  ShaderPtr shader = Dev().CreateShader(code);
  ASSERT_TRUE(shader) << Dev().GetLastError();

  // Room for 64 values. The two groups of the first dispatch append 16 each, and one more group
  // makes 48, so the appends stay within the buffer.
  BufferPtr appended =
    MakeBuffer(Dev(), 4 * 64, BindFlag::UnorderedAccess | BindFlag::ShaderResource, nullptr,
               ResourceMisc::BufferStructured, 4);
  BufferPtr sums =
    MakeBuffer(Dev(), 4 * 2, BindFlag::UnorderedAccess, nullptr, ResourceMisc::BufferStructured, 4);
  // The append flag is what gives this view a counter. The view of the sums needs none and takes
  // the default description.
  ViewDesc appendDesc;
  appendDesc.ViewDimension = ViewDimension::Buffer;
  appendDesc.NumElements = 64;
  appendDesc.Flags = BufferViewFlag::Append;
  UnorderedAccessViewPtr views[2] = {Dev().CreateUnorderedAccessView(appended, &appendDesc),
                                     Dev().CreateUnorderedAccessView(sums, nullptr)};
  ASSERT_TRUE(views[0] && views[1]);
  // One start value per view: the append counter begins at 0, and the sums have no counter to set.
  const uint32_t counts[2] = {0, kKeepCounter};
  Ctx().CSSetShader(shader);
  Ctx().CSSetUnorderedAccessViews(0, 2, views, counts);
  Ctx().Dispatch(2, 1, 1);

  std::vector<uint32_t> sumValues = ReadBuffer<uint32_t>(sums, 2);
  // Each group stores 1 to 64 in its shared memory and adds the upper half onto the lower, with
  // strides of 32, 16, 8, 4, 2 and 1, until element 0 holds the total: 64 * 65 / 2 = 2080. A
  // missing barrier could let a thread read a value not yet added.
  EXPECT_EQ(sumValues[0], 2080u);
  EXPECT_EQ(sumValues[1], 2080u);

  BufferPtr count = MakeBuffer(Dev(), 16, 0, nullptr);
  // The second argument is a byte offset, so 4 puts the count into element 1, which the next line
  // reads.
  Ctx().CopyStructureCount(count, 4, views[0]);
  // Every fourth of 64 threads appends, 16 per group, and two groups ran.
  EXPECT_EQ(ReadBuffer<uint32_t>(count, 4)[1], 32u);
  std::vector<uint32_t> values = ReadBuffer<uint32_t>(appended, 32);
  // Threads append in no fixed order, so the values are sorted before they are compared.
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values[0], 0u);
  // Group 0 appends 0, 4, up to 60, which fills places 0 to 15; group 1 appends the same values
  // plus 1000 and fills 16 to 31.
  EXPECT_EQ(values[15], 60u);
  EXPECT_EQ(values[16], 1000u);
  EXPECT_EQ(values[31], 1060u);

  // Keeping the counter appends after the earlier items; a start of 0 restarts.
  const uint32_t keep[2] = {kKeepCounter, kKeepCounter};
  Ctx().CSSetUnorderedAccessViews(0, 2, views, keep);
  Ctx().Dispatch(1, 1, 1);
  Ctx().CopyStructureCount(count, 0, views[0]);
  // 32 items from the first dispatch and 16 from this one.
  EXPECT_EQ(ReadBuffer<uint32_t>(count, 1)[0], 48u);
  Ctx().CSSetUnorderedAccessViews(0, 2, views, counts);
  Ctx().Dispatch(1, 1, 1);
  Ctx().CopyStructureCount(count, 0, views[0]);
  // The start of 0 drops the count of 48, so only the 16 new items are counted.
  EXPECT_EQ(ReadBuffer<uint32_t>(count, 1)[0], 16u);
}

TEST_F(StagesAndResources, VertexInputsFollowTheLayoutBySemanticAndStagesLinkBySemantic)
{
  // The vertex stage declares its outputs in one order, the pixel stage its
  // inputs in another; the layout lists the elements in a third.
  const char* source = R"(
struct VIn { float2 position : POSITION; float4 color : COLOR; float2 offset : INSTANCE_OFFSET; };
struct VOut { float4 position : SV_Position; float4 color : COLOR; float2 marker : TEXCOORD3; };
struct PIn { float4 position : SV_Position; float2 marker : TEXCOORD3; float4 color : COLOR; };
VOut VS(VIn i)
{
  VOut o;
  o.position = float4(i.position + i.offset, 0.5, 1);
  o.color = i.color;
  o.marker = float2(0.5, 1);
  return o;
}
float4 PS(PIn i) : SV_Target { return float4(i.color.rgb, i.marker.y); }
)";
  // The bytecode is kept because the input layout is checked against the inputs of this very
  // stage.
  std::shared_ptr<ShaderBytecode> vertex = Compile(source, "VS", "vs_5_0");
  ASSERT_TRUE(vertex);
  InputElementDesc elements[3];
  elements[0].SemanticName = "COLOR";
  elements[0].Format = Format::R32G32B32A32_Float;
  // The colour is listed first but lies behind the two position floats, so its offset is given
  // explicitly as 8.
  elements[0].AlignedByteOffset = 8;
  // Lower case here against POSITION in the shader: semantic names match regardless of case.
  elements[1].SemanticName = "position";
  elements[1].Format = Format::R32G32_Float;
  elements[1].AlignedByteOffset = 0;
  elements[2].SemanticName = "INSTANCE_OFFSET";
  elements[2].Format = Format::R32G32_Float;
  // The offsets come from a second buffer that moves on by one entry per instance instead of per
  // vertex.
  elements[2].InputSlot = 1;
  elements[2].InputSlotClass = InputClassification::PerInstance;
  elements[2].InstanceDataStepRate = 1;
  InputLayoutPtr layout = Dev().CreateInputLayout(elements, 3, *vertex);
  ASSERT_TRUE(layout) << Dev().GetLastError();
  // The first two elements cover COLOR and POSITION, but the shader also reads INSTANCE_OFFSET, so
  // creation must fail.
  EXPECT_FALSE(Dev().CreateInputLayout(elements, 2, *vertex)) << "an input no element provides";

  // One small square (two triangles, indexed), drawn twice with per-instance offsets.
  const float vertices[] = {-1.0f, 1.0f, 1, 0, 0, 1, -0.5f, 1.0f, 1, 0, 0, 1,
                            -1.0f, 0.5f, 1, 0, 0, 1, -0.5f, 0.5f, 1, 0, 0, 1};
  // The two triangles share the diagonal from corner 1 to corner 2 and run in the same direction,
  // so culling treats them alike.
  const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
  const float offsets[] = {0.0f, 0.0f, 1.5f, -1.5f};
  BufferPtr vb = MakeBuffer(Dev(), sizeof(vertices), BindFlag::VertexBuffer, vertices);
  BufferPtr ib = MakeBuffer(Dev(), sizeof(indices), BindFlag::IndexBuffer, indices);
  BufferPtr instances = MakeBuffer(Dev(), sizeof(offsets), BindFlag::VertexBuffer, offsets);
  BufferPtr buffers[2] = {vb, instances};
  // A vertex is two position floats and four colour floats, 24 bytes; an instance is two floats, 8
  // bytes.
  const uint32_t strides[2] = {24, 8};
  const uint32_t bufferOffsets[2] = {0, 0};

  Texture2DPtr target = ClearedTarget(8);
  Ctx().IASetInputLayout(layout);
  Ctx().IASetVertexBuffers(0, 2, buffers, strides, bufferOffsets);
  // The format has to agree with the uint16_t type of the index array.
  Ctx().IASetIndexBuffer(ib, Format::R16_UInt, 0);
  Ctx().IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
  Ctx().VSSetShader(Dev().CreateShader(vertex));
  Ctx().PSSetShader(MakeShader(source, "PS", "ps_5_0"));
  Ctx().DrawIndexedInstanced(6, 2, 0, 0, 0);
  std::vector<Rgba> pixels = ReadPixels(target);
  // The square spans a quarter of the clip range in each direction, which is 2 by 2 pixels here:
  // columns 0 and 1 of rows 0 and 1.
  EXPECT_EQ(pixels[0].r, 255);
  // The alpha is marker.y, which is 1. marker.x is 0.5, so a mix-up of the two components would
  // show as about 128.
  EXPECT_EQ(pixels[0].a, 255) << "TEXCOORD3 reached the pixel stage";
  // An offset of (1.5, -1.5) moves the square by 6 pixels right and 6 down, to columns and rows 6
  // and 7.
  EXPECT_EQ(pixels[7 * 8 + 6].r, 255) << "second instance, moved to the bottom right";
  // Two squares of 4 pixels that do not overlap.
  EXPECT_EQ(CountLit(pixels), 8);

  // The start instance moves the per-instance data along.
  target = ClearedTarget(8);
  // The last argument is the start instance. Instance 1 reads the second pair of offsets, so the
  // square at the top left is missing this time.
  Ctx().DrawIndexedInstanced(6, 1, 0, 0, 1);
  pixels = ReadPixels(target);
  EXPECT_EQ(pixels[0].r, 0);
  EXPECT_EQ(pixels[7 * 8 + 6].r, 255);
}

TEST_F(StagesAndResources, IndirectDrawAndDispatchReadTheirArgumentsFromBuffers)
{
  const char* source = R"(
RWByteAddressBuffer b_Args;
RWStructuredBuffer<uint> sb_Hits;
[numthreads(1, 1, 1)]
void Setup()
{
  // Draw: 3 vertices, 1 instance.  Dispatch: 4 x 1 x 1 groups.
  b_Args.Store4(0, uint4(3, 1, 0, 0));
  b_Args.Store4(16, uint4(4, 1, 1, 0));
}
[numthreads(1, 1, 1)]
void Count(uint3 id : SV_DispatchThreadID)
{
  InterlockedAdd(sb_Hits[0], 1);
}
float4 VS(uint id : SV_VertexID) : SV_Position
{
  float2 corners[3] = { float2(-1, 3), float2(3, -1), float2(-1, -1) };
  return float4(corners[id], 0.5, 1);
}
float4 PS() : SV_Target { return float4(1, 1, 1, 1); }
)";
  // 32 bytes hold two sets of arguments, the draw's at byte 0 and the dispatch's at byte 16. The
  // buffer is written through a raw view and later read as arguments, so it needs both flags.
  BufferPtr args = MakeBuffer(Dev(), 32, BindFlag::UnorderedAccess, nullptr,
                              ResourceMisc::DrawIndirectArgs | ResourceMisc::BufferAllowRawViews);
  ViewDesc raw;
  // A raw view counts in 32-bit words: 8 elements cover the 32 bytes.
  raw.Format = Format::R32_Typeless;
  raw.ViewDimension = ViewDimension::Buffer;
  raw.NumElements = 8;
  raw.Flags = BufferViewFlag::Raw;
  UnorderedAccessViewPtr argsView = Dev().CreateUnorderedAccessView(args, &raw);
  ASSERT_TRUE(argsView) << Dev().GetLastError();
  BufferPtr hits =
    MakeBuffer(Dev(), 4, BindFlag::UnorderedAccess, nullptr, ResourceMisc::BufferStructured, 4);
  // In the order the shader declares them: b_Args takes slot 0 and sb_Hits slot 1.
  UnorderedAccessViewPtr views[2] = {argsView, Dev().CreateUnorderedAccessView(hits, nullptr)};
  Ctx().CSSetUnorderedAccessViews(0, 2, views, nullptr);
  Ctx().CSSetShader(MakeShader(source, "Setup", "cs_5_0"));
  // The arguments are written on the GPU; the test itself never puts them into the buffer.
  Ctx().Dispatch(1, 1, 1);

  // Slots follow the order of what a stage uses: "Count" uses one view.
  Ctx().CSSetShader(MakeShader(source, "Count", "cs_5_0"));
  // "Count" touches only sb_Hits, which therefore moves to slot 0. The null in slot 1 clears what
  // was there, so the argument buffer is no longer bound for writing when it is read as arguments.
  UnorderedAccessViewPtr hitsOnly[2] = {views[1], nullptr};
  Ctx().CSSetUnorderedAccessViews(0, 2, hitsOnly, nullptr);
  // 16 is the byte offset of the dispatch arguments.
  Ctx().DispatchIndirect(args, 16);
  // Four groups of one thread each add 1. The add is interlocked because the groups may run at the
  // same time.
  EXPECT_EQ(ReadBuffer<uint32_t>(hits, 1)[0], 4u);

  Texture2DPtr target = ClearedTarget(4);
  Ctx().VSSetShader(MakeShader(source, "VS", "vs_5_0"));
  Ctx().PSSetShader(MakeShader(source, "PS", "ps_5_0"));
  Ctx().IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
  Ctx().DrawInstancedIndirect(args, 0);
  // The arguments at byte 0 ask for three vertices and one instance. That one triangle reaches
  // beyond the target on two sides and covers all 4 by 4 pixels.
  EXPECT_EQ(CountLit(ReadPixels(target)), 16);
}

TEST_F(StagesAndResources, EmptySlotsReadZeros)
{
  const char* source = R"(
cbuffer Values { float4 f4_Value; };
Texture2D t_Color;
Texture3D t3D_Volume;
StructuredBuffer<float4> sb_Items;
SamplerState s_Linear;
float4 VS(uint id : SV_VertexID) : SV_Position
{
  float2 corners[3] = { float2(-1, 3), float2(3, -1), float2(-1, -1) };
  return float4(corners[id], 0.5, 1);
}
float4 PS() : SV_Target
{
  return f4_Value + t_Color.Sample(s_Linear, float2(0.5, 0.5)) + t3D_Volume.Load(int4(0, 0, 0, 0))
       + sb_Items[0] + float4(0, 0, 0, 0.5);
}
)";
  // The test binds no constant buffer, view or sampler before the draw, so each term but the last
  // reads an empty slot.
  Texture2DPtr target = ClearedTarget(4);
  Ctx().VSSetShader(MakeShader(source, "VS", "vs_5_0"));
  Ctx().PSSetShader(MakeShader(source, "PS", "ps_5_0"));
  Ctx().IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
  Ctx().Draw(3, 0);
  const std::vector<Rgba> pixels = ReadPixels(target);
  // Index 5 is column 1 of row 1 on a target 4 pixels wide.
  EXPECT_EQ(pixels[5].r, 0);
  EXPECT_EQ(pixels[5].g, 0);
  EXPECT_EQ(pixels[5].b, 0);
  // The constant 0.5 is the only term that adds something, so an alpha near 128 shows that the
  // shader ran and that the empty slots left its sum alone.
  EXPECT_NEAR(pixels[5].a, 128, 1);
}

TEST_F(StagesAndResources, AResourceBoundAsATargetLeavesTheViewSlots)
{
  Texture2DPtr texture = MakeTarget(4, 4);
  ShaderResourceViewPtr view = Dev().CreateShaderResourceView(texture, nullptr);
  // Two stages and two different slots, so the target binding has to search beyond one stage and
  // beyond slot 0.
  Ctx().PSSetShaderResources(2, 1, &view);
  Ctx().CSSetShaderResources(0, 1, &view);
  // Makes sure the view was bound at first; otherwise the null checks below would pass for no
  // reason.
  ASSERT_EQ(Ctx().GetShaderResource(ShaderStage::Pixel, 2), view);
  RenderTargetViewPtr target = Dev().CreateRenderTargetView(texture, nullptr);
  Ctx().OMSetRenderTargets(1, &target, nullptr);
  EXPECT_EQ(Ctx().GetShaderResource(ShaderStage::Pixel, 2), nullptr);
  EXPECT_EQ(Ctx().GetShaderResource(ShaderStage::Compute, 0), nullptr);

  // While it is a target it cannot be bound for reading.
  Ctx().PSSetShaderResources(0, 1, &view);
  // The call does not report anything; the slot is simply left empty.
  EXPECT_EQ(Ctx().GetShaderResource(ShaderStage::Pixel, 0), nullptr);

  // Another target frees it; an unordered-access binding takes it out again.
  Ctx().OMSetRenderTargets(0, nullptr, nullptr);
  Ctx().PSSetShaderResources(0, 1, &view);
  EXPECT_EQ(Ctx().GetShaderResource(ShaderStage::Pixel, 0), view);
  UnorderedAccessViewPtr uav = Dev().CreateUnorderedAccessView(texture, nullptr);
  // The view is bound to the compute stage, yet it empties a slot of the pixel stage: the rule
  // goes by resource, not by stage.
  Ctx().CSSetUnorderedAccessViews(0, 1, &uav, nullptr);
  EXPECT_EQ(Ctx().GetShaderResource(ShaderStage::Pixel, 0), nullptr);
}
}

namespace GpuTest
{
TEST_F(StagesAndResources, HullAndDomainStagesTessellateAPatch)
{
  const char* source = R"(
struct V { float4 position : POSITION; };
V VS(uint id : SV_VertexID)
{
  float2 corners[3] = { float2(-1, 1), float2(1, 1), float2(-1, -1) };
  V v;
  v.position = float4(corners[id], 0.5, 1);
  return v;
}
struct Factors { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; };
Factors Constants(InputPatch<V, 3> patch)
{
  Factors f;
  f.edges[0] = 2; f.edges[1] = 2; f.edges[2] = 2;
  f.inside = 2;
  return f;
}
[domain("tri")]
[partitioning("integer")]
[outputtopology("triangle_cw")]
[outputcontrolpoints(3)]
[patchconstantfunc("Constants")]
V HS(InputPatch<V, 3> patch, uint id : SV_OutputControlPointID)
{
  return patch[id];
}
[domain("tri")]
float4 DS(Factors f, float3 uvw : SV_DomainLocation, const OutputPatch<V, 3> patch) : SV_Position
{
  return patch[0].position * uvw.x + patch[1].position * uvw.y + patch[2].position * uvw.z;
}
float4 PS() : SV_Target { return float4(1, 0, 0, 1); }
)";
  Texture2DPtr target = ClearedTarget(8);
  Ctx().VSSetShader(MakeShader(source, "VS", "vs_5_0"));
  Ctx().HSSetShader(MakeShader(source, "HS", "hs_5_0"));
  Ctx().DSSetShader(MakeShader(source, "DS", "ds_5_0"));
  Ctx().PSSetShader(MakeShader(source, "PS", "ps_5_0"));
  // The winding of the generated triangles should not decide the result, so culling is off.
  RasterizerDesc noCull;
  noCull.CullMode = CullMode::None;
  Ctx().RSSetState(Dev().CreateRasterizerState(noCull));
  // Each group of three vertices is one patch of three control points, as the hull stage declares.
  // A triangle list could not feed a hull stage.
  Ctx().IASetPrimitiveTopology(PrimitiveTopology::PatchList3);
  // Three vertices, so a single patch. The hull stage passes its points on unchanged, and the
  // domain stage places each generated vertex by weighting the three corners with uvw.
  Ctx().Draw(3, 0);
  const std::vector<Rgba> pixels = ReadPixels(target);
  // The patch joins the top-left, top-right and bottom-left corners, so it fills the upper-left
  // half of the target.
  EXPECT_EQ(pixels[0].r, 255) << "top-left corner covered";
  EXPECT_EQ(pixels[7 * 8 + 7].r, 0) << "bottom-right corner left";
  // Half of 64 pixels is 32. The lower bound of 20 leaves room for how the diagonal is rasterized
  // but fails if a part of the patch is missing.
  EXPECT_GT(CountLit(pixels), 20);
}

TEST_F(StagesAndResources, VolumeTexturesAreWrittenByComputeAndReadByView)
{
  const char* source = R"(
RWTexture3D<float4> rwt_Volume;
Texture3D t3D_Volume;
RWStructuredBuffer<float4> sb_Read;
[numthreads(2, 2, 2)]
void Write(uint3 id : SV_DispatchThreadID)
{
  rwt_Volume[id] = float4(id / 2.0, 1);
}
[numthreads(1, 1, 1)]
void Read()
{
  sb_Read[0] = t3D_Volume.Load(int4(1, 0, 1, 0));
}
)";
  // 2 by 2 by 2 texels match the thread group of "Write", so one group writes each texel once.
  Texture3DDesc desc;
  desc.Width = 2;
  desc.Height = 2;
  desc.Depth = 2;
  desc.Format = Format::R32G32B32A32_Float;
  desc.BindFlags = BindFlag::ShaderResource | BindFlag::UnorderedAccess;
  Texture3DPtr volume = Dev().CreateTexture3D(desc, nullptr);
  ASSERT_TRUE(volume) << Dev().GetLastError();
  UnorderedAccessViewPtr write = Dev().CreateUnorderedAccessView(volume, nullptr);
  ASSERT_TRUE(write) << Dev().GetLastError();
  Ctx().CSSetShader(MakeShader(source, "Write", "cs_5_0"));
  Ctx().CSSetUnorderedAccessViews(0, 1, &write, nullptr);
  Ctx().Dispatch(1, 1, 1);

  BufferDesc bufferDesc;
  // Room for a single float4, the one texel that "Read" copies out.
  bufferDesc.ByteWidth = 16;
  bufferDesc.BindFlags = BindFlag::UnorderedAccess;
  bufferDesc.MiscFlags = ResourceMisc::BufferStructured;
  bufferDesc.StructureByteStride = 16;
  BufferPtr result = Dev().CreateBuffer(bufferDesc, nullptr);
  UnorderedAccessViewPtr resultView = Dev().CreateUnorderedAccessView(result, nullptr);
  // The result takes slot 0 from the volume's write view before the volume is bound for reading,
  // so the volume is not bound both ways at once.
  Ctx().CSSetUnorderedAccessViews(0, 1, &resultView, nullptr);
  ShaderResourceViewPtr read = Dev().CreateShaderResourceView(volume, nullptr);
  Ctx().CSSetShaderResources(0, 1, &read);
  Ctx().CSSetShader(MakeShader(source, "Read", "cs_5_0"));
  Ctx().Dispatch(1, 1, 1);
  const std::vector<float> values = ReadBuffer<float>(result, 4);
  // Texel (1, 0, 1) was written as its position divided by 2, with 1 in the last component: 0.5,
  // 0, 0.5, 1. The x and z differ from y, so a wrong slice or row would show.
  EXPECT_FLOAT_EQ(values[0], 0.5f);
  EXPECT_FLOAT_EQ(values[1], 0.0f);
  EXPECT_FLOAT_EQ(values[2], 0.5f);
  EXPECT_FLOAT_EQ(values[3], 1.0f);
}

TEST_F(StagesAndResources, UnorderedAccessClearsFillTheViewedElementsOrTexels)
{
  // Buffers: only the viewed elements take the first value.
  const uint32_t sevens[8] = {7, 7, 7, 7, 7, 7, 7, 7};
  BufferPtr buffer = MakeBuffer(Dev(), sizeof(sevens), BindFlag::UnorderedAccess, sevens,
                                ResourceMisc::BufferStructured, 4);
  // Makes a view of part of the buffer. Both numbers count elements of 4 bytes, not bytes, so
  // viewOf(1, 3) covers elements 1 to 3.
  auto viewOf = [&](uint32_t first, uint32_t count) {
    ViewDesc range;
    range.FirstElement = first;
    range.NumElements = count;
    UnorderedAccessViewPtr view = Dev().CreateUnorderedAccessView(buffer, &range);
    EXPECT_TRUE(view) << Dev().GetLastError();
    return view;
  };
  // The other three values differ from the first, so using any of them in a buffer would show up
  // as a 6.
  const uint32_t five[4] = {5, 6, 6, 6};
  Ctx().ClearUnorderedAccessViewUint(viewOf(1, 3), five);
  const float half[4] = {0.5f, 2.0f, 2.0f, 2.0f};
  // The same check for a float clear: 0.5 is to be stored, not 2.
  Ctx().ClearUnorderedAccessViewFloat(viewOf(5, 2), half);
  uint32_t halfBits = 0;
  // The buffer is read back as integers, so the float is compared by its bit pattern.
  std::memcpy(&halfBits, &half[0], sizeof(halfBits));
  // Elements 0, 4 and 7 lie outside both views and keep their 7. They sit before, between and
  // after the cleared ranges, so a clear that runs over on either side is caught.
  EXPECT_EQ(ReadBuffer<uint32_t>(buffer, 8),
            (std::vector<uint32_t>{7, 5, 5, 5, 7, halfBits, halfBits, 7}));

  // Textures: every texel takes the four values; a texture of a format that
  // is not integer reads the bit patterns of a uint clear as floats.
  uint32_t oneBits = 0;
  const float one = 1.0f;
  std::memcpy(&oneBits, &one, sizeof(oneBits));
  // One clear and the texel it should leave. uintClear picks the call and with it which of the two
  // value arrays is used; the other stays empty.
  struct Case
  {
    const char* what;
    Format format;
    bool uintClear;
    // Plain integers for an integer format, but the bits of floats for a UNorm one, hence oneBits
    // for a full channel.
    uint32_t uintValues[4];
    float floatValues[4];
    Rgba expected;
  };
  // Values that differ between channels also show a wrong channel order. The first two cases end
  // in 0 or 255 because 1.0 is the top of the UNorm range, while UInt keeps 1, 2, 3 and 4 as they
  // are.
  const Case cases[] = {
    {"float clear of UNorm",
     Format::R8G8B8A8_UNorm,
     false,
     {},
     {1.0f, 0.0f, 1.0f, 0.0f},
     {255, 0, 255, 0}},
    {"uint bits of UNorm",
     Format::R8G8B8A8_UNorm,
     true,
     {oneBits, 0, 0, oneBits},
     {},
     {255, 0, 0, 255}},
    {"uint clear of UInt", Format::R8G8B8A8_UInt, true, {1, 2, 3, 4}, {}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases)
  {
    Texture2DPtr texture = MakeTarget(2, 2, c.format);
    // The text names the case, since the loop runs the same checks for all three.
    ASSERT_TRUE(texture) << c.what;
    UnorderedAccessViewPtr view = Dev().CreateUnorderedAccessView(texture, nullptr);
    ASSERT_TRUE(view) << c.what << ": " << Dev().GetLastError();
    if (c.uintClear)
      Ctx().ClearUnorderedAccessViewUint(view, c.uintValues);
    else
      Ctx().ClearUnorderedAccessViewFloat(view, c.floatValues);
    for (const Rgba& texel : ReadPixels(texture))
    {
      EXPECT_EQ(texel.r, c.expected.r) << c.what;
      EXPECT_EQ(texel.g, c.expected.g) << c.what;
      EXPECT_EQ(texel.b, c.expected.b) << c.what;
      EXPECT_EQ(texel.a, c.expected.a) << c.what;
    }
  }
}

TEST_F(StagesAndResources, DynamicMapsDiscardOrKeepAndStagingCopiesRoundTrip)
{
  BufferDesc desc;
  desc.ByteWidth = 16;
  desc.Usage = Usage::Dynamic;
  desc.BindFlags = BindFlag::VertexBuffer;
  // A dynamic buffer that is mapped for writing needs CPU write access.
  desc.CPUAccessFlags = CpuAccess::Write;
  BufferPtr dynamic = Dev().CreateBuffer(desc, nullptr);
  ASSERT_TRUE(dynamic);
  MappedSubresource mapped;
  // Discarding gives up the old contents, so all four values are written before the unmap.
  ASSERT_TRUE(Ctx().Map(dynamic, 0, MapType::WriteDiscard, 0, &mapped));
  const uint32_t first[4] = {1, 2, 3, 4};
  std::memcpy(mapped.pData, first, sizeof(first));
  Ctx().Unmap(dynamic, 0);
  // Without overwriting, earlier contents stay where nothing is written.
  ASSERT_TRUE(Ctx().Map(dynamic, 0, MapType::WriteNoOverwrite, 0, &mapped));
  // Only the last value is written; the other three must survive from the first map.
  static_cast<uint32_t*>(mapped.pData)[3] = 40;
  Ctx().Unmap(dynamic, 0);
  EXPECT_EQ(ReadBuffer<uint32_t>(dynamic, 4), (std::vector<uint32_t>{1, 2, 3, 40}));
  EXPECT_FALSE(Ctx().Map(dynamic, 0, MapType::Read, 0, &mapped))
    << "dynamic buffers are not read back";

  // A default texture updated from client memory and read through staging.
  Texture2DDesc textureDesc;
  textureDesc.Width = 4;
  textureDesc.Height = 2;
  textureDesc.Format = Format::B8G8R8A8_UNorm;
  textureDesc.BindFlags = BindFlag::ShaderResource;
  Texture2DPtr texture = Dev().CreateTexture2D(textureDesc, nullptr);
  ASSERT_TRUE(texture);
  // Indexed by row, column and byte, and zero except for the two bytes set below.
  uint8_t texels[2][4][4] = {};
  texels[1][2][0] = 10; // blue of texel (2, 1)
  texels[1][2][2] = 30; // red
  // A row of 4 texels is 16 bytes, and both rows together are 32.
  Ctx().UpdateSubresource(texture, 0, nullptr, texels, 16, 32);
  const std::vector<Rgba> pixels = ReadPixels(texture);
  // Byte 0 is blue in this format, yet it is read back as r: ReadPixels hands out the bytes by
  // position and does not swap them for BGRA.
  EXPECT_EQ(pixels[1 * 4 + 2].r, 10) << "bytes keep their order in memory";
  EXPECT_EQ(pixels[1 * 4 + 2].b, 30);
  EXPECT_EQ(pixels[0].r, 0);
}
}

namespace GpuTest
{
TEST_F(StagesAndResources, TwoCountedBuffersOfOneElementTypeStayApart)
{
  // The update of a double-buffered simulation: it reads one buffer of a
  // structure, keeps the items it wants in a second buffer of the same
  // structure through that buffer's counter and gives back the first
  // buffer's counter, both views bound at once.
  const char* source = R"(
struct Item { float value; float weight; };
RWStructuredBuffer<Item> sb_In;
RWStructuredBuffer<Item> sb_Out;
[numthreads(8, 1, 1)]
void CS(uint3 id : SV_DispatchThreadID)
{
  const Item item = sb_In[id.x];
  sb_In.DecrementCounter();
  if (item.value < 4.0)
    return;
  Item kept = item;
  kept.weight = item.value * 10.0;
  sb_Out[sb_Out.IncrementCounter()] = kept;
}
)";
  std::shared_ptr<ShaderBytecode> code = Compile(source, "CS", "cs_5_0");
  // The bytecode is looked at again below for its generated code and its resources, so it has to
  // exist first.
  ASSERT_TRUE(code);
  ShaderPtr shader = Dev().CreateShader(code);
  ASSERT_TRUE(shader) << Dev().GetLastError() << "\n" << code->Glsl;
  // Each buffer and each counter is a block of its own name.
  std::set<std::string> blocks;
  // A set drops repeated names. Two buffers and their two counters should give 4 names; had a pair
  // of them shared one, fewer would be left.
  for (const GlslResource& resource : code->Resources)
    blocks.insert(resource.GlslName);
  EXPECT_EQ(blocks.size(), 4u) << code->Glsl;

  // Value and weight alternate, so item i has value i and weight 0. A weight other than 0 in the
  // output can only come from the shader.
  float items[16] = {};
  for (int i = 0; i < 8; ++i)
    items[2 * i] = static_cast<float>(i);
  const uint32_t bind = BindFlag::UnorderedAccess | BindFlag::ShaderResource;
  // An item is two floats, hence a stride of 8 and 64 bytes for the 8 items.
  BufferPtr input =
    MakeBuffer(Dev(), sizeof(items), bind, items, ResourceMisc::BufferStructured, 8);
  BufferPtr output =
    MakeBuffer(Dev(), sizeof(items), bind, nullptr, ResourceMisc::BufferStructured, 8);
  ViewDesc counted;
  counted.ViewDimension = ViewDimension::Buffer;
  counted.NumElements = 8;
  // Without this flag the view would have no counter for the shader to raise or lower.
  counted.Flags = BufferViewFlag::Counter;
  UnorderedAccessViewPtr views[2] = {Dev().CreateUnorderedAccessView(input, &counted),
                                     Dev().CreateUnorderedAccessView(output, &counted)};
  ASSERT_TRUE(views[0] && views[1]);
  // The input counter starts at its 8 items, the output counter at 0, as nothing has been kept
  // yet.
  const uint32_t starts[2] = {8, 0};
  Ctx().CSSetShader(shader);
  Ctx().CSSetUnorderedAccessViews(0, 2, views, starts);
  // One group of 8 threads, so each thread handles one item.
  Ctx().Dispatch(1, 1, 1);

  BufferPtr counts = MakeBuffer(Dev(), 16, 0, nullptr);
  // Both counters go into one buffer, at bytes 0 and 4, and are read back together as two
  // integers.
  Ctx().CopyStructureCount(counts, 0, views[0]);
  Ctx().CopyStructureCount(counts, 4, views[1]);
  const std::vector<uint32_t> counters = ReadBuffer<uint32_t>(counts, 2);
  // The decrement comes before the early return, so dropped items count as well: 8 minus 8 is 0.
  EXPECT_EQ(counters[0], 0u) << "the read buffer's counter given back";
  // Values 4, 5, 6 and 7 pass the test in the shader, and 0 to 3 are dropped.
  EXPECT_EQ(counters[1], 4u) << "the kept items";
  std::vector<float> kept = ReadBuffer<float>(output, 8);
  std::vector<std::pair<float, float>> pairs;
  // Only as many items as the counter reports were written; the rest of the output buffer is not
  // looked at.
  for (int i = 0; i < 4; ++i)
    pairs.emplace_back(kept[2 * i], kept[2 * i + 1]);
  // The counter hands out places in whatever order the threads reach it, so the pairs are sorted
  // before the comparison.
  std::sort(pairs.begin(), pairs.end());
  const std::vector<std::pair<float, float>> expected = {
    {4.0f, 40.0f}, {5.0f, 50.0f}, {6.0f, 60.0f}, {7.0f, 70.0f}};
  EXPECT_EQ(pairs, expected);
  // The new weights must land in the output alone. If both buffers shared one block, they would
  // show up here.
  EXPECT_EQ(ReadBuffer<float>(input, 16), std::vector<float>(items, items + 16))
    << "the read buffer is left alone";
}
}
