// The conventions the renderer's numbers rely on: where clip space, texture
// coordinates and compute writes land, which triangles face forward, how
// clears and presents behave.
#include "GpuTestSupport.h"

namespace GpuTest
{
namespace
{
// Both stages need no vertex buffer: the corners come from SV_VertexID, so Draw(3, 0) with no
// input layout is enough. The triangle's legs span half the target: on an 8 x 8 target they are 4
// texels long, so texel (0, 0) is red while the other three corner texels stay as they were.
const char* kFlatColor = R"(
float4 VS(uint id : SV_VertexID) : SV_Position
{
  // One triangle over the top-left quarter of clip space, clockwise on screen.
  float2 corners[3] = { float2(-1, 1), float2(0, 1), float2(-1, 0) };
  return float4(corners[id], 0.5, 1);
}
float4 PS(float4 position : SV_Position) : SV_Target
{
  return float4(1, 0, 0, 1);
}
)";

// The default tolerance takes up the rounding of a shader value to 8 bits. For example 1/16
// becomes 1/16 * 255 = 15.94, and a target may hold 15 or 16; both pass against 16.
bool Near(uint8_t value, int expected, int tolerance = 2)
{
  return std::abs(int(value) - expected) <= tolerance;
}
}

// Adds two kinds of help to the device and context of GpuFixture: a depth texture that takes both
// depth and shader views, and a constant buffer that carries four floats per draw.
// SetUpConstantDraw must run before DrawWith, which relies on the shaders, topology and buffer it
// has bound. The helpers report failure with EXPECT and still return, so a test has to check the
// returned pointer itself.
class PipelineConventions : public GpuFixture
{
protected:
  // A depth texture that shaders can also read, as the lighting binds it.
  Texture2DPtr MakeReadableDepth(uint32_t width, uint32_t height)
  {
    Texture2DDesc desc;
    desc.Width = width;
    desc.Height = height;
    // The typeless format lets one texture be viewed as D32_Float for the depth test and as
    // R32_Float for shader reads; a texture created as D32_Float could not take the second view.
    desc.Format = Format::R32_Typeless;
    desc.BindFlags = BindFlag::DepthStencil | BindFlag::ShaderResource;
    Texture2DPtr depth = Dev().CreateTexture2D(desc, nullptr);
    EXPECT_TRUE(depth) << Dev().GetLastError();
    return depth;
  }
  // Sets the source's VS and PS for triangle lists, with a 16-byte dynamic
  // constant buffer bound to both, which is returned.
  BufferPtr SetUpConstantDraw(const char* source)
  {
    BufferDesc desc;
    // Constant buffers are sized in 16-byte registers, so four floats fill exactly one.
    desc.ByteWidth = 16;
    // Dynamic usage together with CPU write access is what allows the WriteDiscard map in
    // DrawWith.
    desc.Usage = Usage::Dynamic;
    desc.BindFlags = BindFlag::ConstantBuffer;
    desc.CPUAccessFlags = CpuAccess::Write;
    BufferPtr cb = Dev().CreateBuffer(desc, nullptr);
    EXPECT_TRUE(cb);
    // Slot 0 of both stages gets the same buffer because a test's shader may read its values in
    // the vertex stage, the pixel stage or both.
    Ctx().VSSetConstantBuffers(0, 1, &cb);
    Ctx().PSSetConstantBuffers(0, 1, &cb);
    Ctx().VSSetShader(MakeShader(source, "VS", "vs_5_0"));
    Ctx().PSSetShader(MakeShader(source, "PS", "ps_5_0"));
    Ctx().IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
    return cb;
  }
  // Writes the four values into the constant buffer and draws a triangle.
  void DrawWith(const BufferPtr& cb, const std::array<float, 4>& values)
  {
    MappedSubresource mapped;
    // WriteDiscard gives up the old contents, so the whole buffer has to be written again on each
    // map; the four floats cover all of its 16 bytes.
    const bool writable = Ctx().Map(cb, 0, MapType::WriteDiscard, 0, &mapped);
    EXPECT_TRUE(writable);
    // After a failed map mapped.pData must not be written to. The test is already marked as failed
    // by then, and the draw below still runs.
    if (writable)
    {
      std::memcpy(mapped.pData, values.data(), sizeof(float) * values.size());
      Ctx().Unmap(cb, 0);
    }
    Ctx().Draw(3, 0);
  }
};

// Sets up the strictest draw limits it can, clears, and then looks at the presented pixels. If the
// clear obeyed the scissor, only pixel (0, 0) could change; if it obeyed the write mask, none
// would.
TEST_F(PipelineConventions, ClearAndPresentShowTheColourEvenUnderScissorAndMasks)
{
  SwapChainDesc desc;
  desc.Width = 64;
  desc.Height = 48;
  std::shared_ptr<SwapChain> swapChain = Dev().CreateSwapChain(desc);
  ASSERT_TRUE(swapChain);
  // Capturing has to be switched on before Present, since the captured frame is what the checks
  // below read.
  swapChain->SetCaptureOnPresent(true);
  RenderTargetViewPtr backBuffer = Dev().CreateRenderTargetView(swapChain->GetBuffer(0), nullptr);
  ASSERT_TRUE(backBuffer);

  // A scissor of one pixel and a blend state writing nothing limit draws,
  // never clears.
  RasterizerDesc rasterizer;
  rasterizer.ScissorEnable = true;
  Ctx().RSSetState(Dev().CreateRasterizerState(rasterizer));
  Rect scissor{0, 0, 1, 1};
  Ctx().RSSetScissorRects(1, &scissor);
  BlendDesc blend;
  blend.RenderTarget[0].RenderTargetWriteMask = 0;
  Ctx().OMSetBlendState(Dev().CreateBlendState(blend), nullptr, 0xFFFFFFFF);
  Ctx().OMSetRenderTargets(1, &backBuffer, nullptr);

  // Chosen to land on whole bytes: 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153.
  const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
  Ctx().ClearRenderTargetView(backBuffer, color);
  swapChain->Present(0, 0);

  ASSERT_EQ(swapChain->GetCapturedWidth(), 64u);
  ASSERT_EQ(swapChain->GetCapturedHeight(), 48u);
  const std::vector<uint8_t>& frame = swapChain->GetCapturedFrame();
  // The four corners and one inner pixel, (30, 20). All but the first lie outside the one-pixel
  // scissor, and index = row * 64 + column.
  for (size_t pixel :
       {size_t(0), size_t(63), size_t(47 * 64), size_t(47 * 64 + 63), size_t(20 * 64 + 30)})
  {
    EXPECT_TRUE(Near(frame[pixel * 4 + 0], 51)) << pixel;
    EXPECT_TRUE(Near(frame[pixel * 4 + 1], 102)) << pixel;
    EXPECT_TRUE(Near(frame[pixel * 4 + 2], 153)) << pixel;
    EXPECT_EQ(frame[pixel * 4 + 3], 255) << pixel;
  }
}

// Draws red into the top-left corner of a black back buffer and checks where it comes out. Were
// the rows flipped on the way to the window, the red would sit at the bottom left and the first
// captured pixel would be black.
TEST_F(PipelineConventions, PresentKeepsTheTopRowOnTop)
{
  SwapChainDesc desc;
  desc.Width = 64;
  desc.Height = 48;
  std::shared_ptr<SwapChain> swapChain = Dev().CreateSwapChain(desc);
  ASSERT_TRUE(swapChain);
  swapChain->SetCaptureOnPresent(true);
  RenderTargetViewPtr backBuffer = Dev().CreateRenderTargetView(swapChain->GetBuffer(0), nullptr);
  const float black[4] = {0, 0, 0, 1};
  Ctx().ClearRenderTargetView(backBuffer, black);
  // The clear above goes through a view and needs no bound target, but the draw does, so the back
  // buffer is bound here.
  SetTarget(swapChain->GetBuffer(0));
  Ctx().VSSetShader(MakeShader(kFlatColor, "VS", "vs_5_0"));
  Ctx().PSSetShader(MakeShader(kFlatColor, "PS", "ps_5_0"));
  Ctx().IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
  Ctx().Draw(3, 0);
  swapChain->Present(0, 0);

  const std::vector<uint8_t>& frame = swapChain->GetCapturedFrame();
  EXPECT_EQ(frame[0], 255) << "top-left pixel of the window";
  // Pixel (63, 47): the triangle ends at column 32 and row 24, so this one keeps the clear colour.
  EXPECT_EQ(frame[(47 * 64 + 63) * 4], 0) << "bottom-right pixel of the window";
}

// Draws one picture cut by both a viewport and a scissor into the window, then checks it by
// read-back and by capture, and finally draws into a texture again. The last step shows that the
// row order used for the window does not leak into texture targets.
TEST_F(PipelineConventions, ABackBufferOfTheWindowsSizeIsTheWindowAndKeepsTheTextureConventions)
{
  // The device's window is 64 x 48: a swap chain of that size draws straight
  // into the window; one of another size draws into a texture.
  SwapChainDesc desc;
  desc.Width = 64;
  desc.Height = 48;
  std::shared_ptr<SwapChain> swapChain = Dev().CreateSwapChain(desc);
  ASSERT_TRUE(swapChain);
  ASSERT_TRUE(swapChain->DrawsIntoWindow());
  // Only the width differs, which is enough for the second chain not to match the window.
  desc.Width = 32;
  EXPECT_FALSE(Dev().CreateSwapChain(desc)->DrawsIntoWindow());
  const Texture2DPtr window = swapChain->GetBuffer(0);
  EXPECT_FALSE(Dev().CreateShaderResourceView(window, nullptr)) << "nothing samples the window";
  RenderTargetViewPtr backBuffer = Dev().CreateRenderTargetView(window, nullptr);
  ASSERT_TRUE(backBuffer);

  // A full-screen triangle under a scissor of the top 12 rows and the left
  // 16 columns, in a viewport of the top-left quarter whose picture is
  // green at the top and blue below.
  const char* source = R"(
struct VSOut { float4 position : SV_Position; float2 uv : TEXCOORD0; };
VSOut VS(uint id : SV_VertexID)
{
  VSOut o;
  o.uv = float2((id << 1) & 2, id & 2);
  o.position = float4(o.uv.x * 2 - 1, 1 - o.uv.y * 2, 0, 1);
  return o;
}
float4 PS(VSOut i) : SV_Target
{
  return i.uv.y < 0.5 ? float4(0, 1, 0, 1) : float4(0, 0, 1, 1);
}
)";
  const float black[4] = {0, 0, 0, 1};
  Ctx().ClearRenderTargetView(backBuffer, black);
  Ctx().OMSetRenderTargets(1, &backBuffer, nullptr);
  // Only the size is set, so the viewport starts at its default corner, the top left: columns 0 to
  // 31, rows 0 to 23.
  Viewport quarter;
  quarter.Width = 32;
  quarter.Height = 24;
  Ctx().RSSetViewports(1, &quarter);
  RasterizerDesc scissored;
  scissored.ScissorEnable = true;
  Ctx().RSSetState(Dev().CreateRasterizerState(scissored));
  // The rectangle is left, top, right, bottom. It spans all 48 rows, so here it cuts columns only:
  // of the viewport's 32 columns the first 16 are drawn.
  Rect scissor{0, 0, 16, 48};
  Ctx().RSSetScissorRects(1, &scissor);
  Ctx().VSSetShader(MakeShader(source, "VS", "vs_5_0"));
  Ctx().PSSetShader(MakeShader(source, "PS", "ps_5_0"));
  Ctx().IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
  // The three uv values are (0, 0), (2, 0) and (0, 2), which put the corners at (-1, 1), (3, 1)
  // and (-1, -3): one triangle covering the whole viewport. Row y has uv.y = (y + 0.5) / 24, so
  // rows 0 to 11 are green and rows 12 to 23 blue.
  Ctx().Draw(3, 0);

  // The read-back (a copy into a staging texture) has the first row on top.
  const std::vector<Rgba> pixels = ReadPixels(window);
  // Stops the test before the lambda below could index past a short read-back.
  ASSERT_EQ(pixels.size(), size_t(64 * 48));
  auto at = [&](int x, int y) { return pixels[size_t(y) * 64 + x]; };
  // Row 1 has uv.y = 1.5 / 24 = 0.06 and is green; row 22 has 22.5 / 24 = 0.94 and is blue. A
  // flipped picture would swap the two.
  EXPECT_EQ(at(1, 1).g, 255) << "top of the viewport";
  EXPECT_EQ(at(1, 22).b, 255) << "bottom of the viewport";
  EXPECT_EQ(at(1, 22).g, 0);
  // Column 20 lies inside the viewport but past the scissor's right edge at 16, so only the
  // scissor can keep it black.
  EXPECT_EQ(at(20, 1).g, 0) << "right of the scissor";
  EXPECT_EQ(at(1, 30).b, 0) << "below the viewport";
  EXPECT_EQ(at(63, 47).r + at(63, 47).g + at(63, 47).b, 0) << "the cleared rest";

  // The presented window shows the same picture.
  swapChain->SetCaptureOnPresent(true);
  swapChain->Present(0, 0);
  ASSERT_EQ(swapChain->GetCapturedWidth(), 64u);
  const std::vector<uint8_t>& frame = swapChain->GetCapturedFrame();
  // Four bytes a pixel in the order red, green, blue, alpha: + 1 reads green and + 2 blue, at the
  // same positions as the read-back checks.
  EXPECT_EQ(frame[(1 * 64 + 1) * 4 + 1], 255);
  EXPECT_EQ(frame[(22 * 64 + 1) * 4 + 2], 255);
  EXPECT_EQ(frame[(30 * 64 + 1) * 4 + 2], 0);

  // Back to a texture target: the scissor and viewport count from its top.
  Texture2DPtr texture = ClearedTarget(8);
  Ctx().RSSetState(Dev().CreateRasterizerState(scissored));
  // Rows 0 and 1 only. Counted from the bottom, the same rectangle would let rows 6 and 7 through
  // instead.
  Rect top{0, 0, 8, 2};
  Ctx().RSSetScissorRects(1, &top);
  Ctx().Draw(3, 0);
  const std::vector<Rgba> texels = ReadPixels(texture);
  EXPECT_EQ(texels[0].g, 255);
  // Row 7 would be blue if it were drawn; green is summed in as well, so a flipped picture is
  // caught too.
  EXPECT_EQ(texels[7 * 8].g + texels[7 * 8].b, 0);
}

// Three steps share one corner: a draw fills texel (0, 0), a second pass samples that result and
// writes what it sees into its colour channels, and a compute shader writes texel (0, 0) of a
// third texture. Each result is read back by the same index, row * 8 + column.
TEST_F(PipelineConventions, TopLeftOfClipSpaceTextureCoordinatesAndComputeAgreeOnTexelZero)
{
  // A triangle in the top-left of clip space lands at texel (0, 0).
  Texture2DPtr drawn = MakeTarget(8, 8);
  RenderTargetViewPtr drawnView = Dev().CreateRenderTargetView(drawn, nullptr);
  const float black[4] = {0, 0, 0, 0};
  Ctx().ClearRenderTargetView(drawnView, black);
  SetTarget(drawn);
  Ctx().VSSetShader(MakeShader(kFlatColor, "VS", "vs_5_0"));
  Ctx().PSSetShader(MakeShader(kFlatColor, "PS", "ps_5_0"));
  Ctx().IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
  Ctx().Draw(3, 0);
  std::vector<Rgba> pixels = ReadPixels(drawn);
  EXPECT_EQ(pixels[0].r, 255);
  EXPECT_EQ(pixels[7 * 8 + 7].r, 0);
  // This and the next check tell the mirrored cases apart: red here would mean x is mirrored, red
  // at the bottom left that y is flipped.
  EXPECT_EQ(pixels[7].r, 0) << "top-right texel";
  EXPECT_EQ(pixels[7 * 8].r, 0) << "bottom-left texel";

  // A full-screen pass sees uv (0, 0) and pixel position (0.5, 0.5) at texel
  // (0, 0), and sampling at that uv reads texel (0, 0) of its source.
  const char* fullScreen = R"(
Texture2D t_Source;
SamplerState s_Point;
struct VSOut { float4 position : SV_Position; float2 uv : TEXCOORD0; };
VSOut VS(uint id : SV_VertexID)
{
  VSOut o;
  o.uv = float2((id << 1) & 2, id & 2);
  o.position = float4(o.uv.x * 2 - 1, 1 - o.uv.y * 2, 0, 1);
  return o;
}
float4 PS(VSOut i) : SV_Target
{
  float4 source = t_Source.SampleLevel(s_Point, i.uv, 0);
  return float4(i.uv.x, source.r, i.position.x / 8, i.position.y / 8);
}
)";
  Texture2DPtr pass = MakeTarget(8, 8);
  // The new target is bound before the first one is set as a shader resource, because a texture
  // still bound for output cannot be read by a shader at the same time.
  SetTarget(pass);
  ShaderResourceViewPtr source = Dev().CreateShaderResourceView(drawn, nullptr);
  Ctx().PSSetShaderResources(0, 1, &source);
  SamplerDesc point;
  // Point filtering returns a single unblended texel, so the green channel below is exactly one
  // texel's red: 255 or 0.
  point.Filter = Filter::MinMagMipPoint;
  SamplerStatePtr sampler = Dev().CreateSamplerState(point);
  Ctx().PSSetSamplers(0, 1, &sampler);
  Ctx().VSSetShader(MakeShader(fullScreen, "VS", "vs_5_0"));
  Ctx().PSSetShader(MakeShader(fullScreen, "PS", "ps_5_0"));
  Ctx().Draw(3, 0);
  pixels = ReadPixels(pass);
  // The centre of texel 0 is at 0.5 / 8 = 1/16, which is stored as about 16. Were pixel positions
  // whole numbers, blue and alpha would be 0 instead.
  EXPECT_TRUE(Near(pixels[0].r, 16)) << int(pixels[0].r) << ": uv.x at texel 0 is 1/16";
  EXPECT_EQ(pixels[0].g, 255) << "texel (0, 0) of the source";
  EXPECT_TRUE(Near(pixels[0].b, 16)) << int(pixels[0].b);
  EXPECT_TRUE(Near(pixels[0].a, 16)) << int(pixels[0].a) << ": SV_Position.y of the top row is 0.5";
  EXPECT_EQ(pixels[7 * 8 + 7].g, 0);
  // The bottom row's centre is at 7.5 / 8 = 0.9375, and 0.9375 * 255 = 239.
  EXPECT_TRUE(Near(pixels[7 * 8 + 7].a, 239)) << int(pixels[7 * 8 + 7].a);

  // A compute write at (0, 0) lands at texel (0, 0).
  const char* compute = R"(
RWTexture2D<float4> rwt_Out;
[numthreads(1, 1, 1)]
void CS(uint3 id : SV_DispatchThreadID)
{
  rwt_Out[id.xy] = float4(0, 0, 1, 1);
}
)";
  Texture2DPtr written = MakeTarget(8, 8);
  UnorderedAccessViewPtr uav = Dev().CreateUnorderedAccessView(written, nullptr);
  ASSERT_TRUE(uav);
  Ctx().CSSetShader(MakeShader(compute, "CS", "cs_5_0"));
  Ctx().CSSetUnorderedAccessViews(0, 1, &uav, nullptr);
  // One group of one thread runs the shader once, with id (0, 0, 0), so a single texel is written.
  Ctx().Dispatch(1, 1, 1);
  pixels = ReadPixels(written);
  EXPECT_EQ(pixels[0].b, 255);
  // Index 1 is the texel to the right and index 8 the one below.
  EXPECT_EQ(pixels[1].b, 0);
  EXPECT_EQ(pixels[8].b, 0);
}
}

namespace GpuTest
{
// Draws two triangles of opposite winding in one call under three rasterizer states. Texel 0
// stands for the clockwise one on the left, texel 6 of the top row for the counter-clockwise one
// on the right.
TEST_F(PipelineConventions, DefaultStateKeepsClockwiseAndCullsCounterClockwiseTriangles)
{
  const char* source = R"(
float4 VS(uint id : SV_VertexID) : SV_Position
{
  // Left half: clockwise on screen.  Right half: counter-clockwise.
  float2 corners[6] = { float2(-1, 1), float2(-0.1, 1), float2(-1, -1),
                        float2(0.1, 1), float2(0.1, -1), float2(1, 1) };
  return float4(corners[id], 0.5, 1);
}
float4 PS() : SV_Target { return float4(1, 1, 1, 1); }
)";
  Texture2DPtr target = ClearedTarget(8);
  Ctx().VSSetShader(MakeShader(source, "VS", "vs_5_0"));
  Ctx().PSSetShader(MakeShader(source, "PS", "ps_5_0"));
  Ctx().IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
  Ctx().Draw(6, 0);
  std::vector<Rgba> pixels = ReadPixels(target);
  EXPECT_EQ(pixels[0].r, 255) << "clockwise triangle kept";
  EXPECT_EQ(pixels[6].r, 0) << "counter-clockwise triangle culled";

  // Front counter-clockwise turns it round; no culling keeps both.
  RasterizerDesc flipped;
  flipped.FrontCounterClockwise = true;
  const float black[4] = {0, 0, 0, 0};
  // Wipes the white left by the first draw; without it texel 0 would still read 255 although its
  // triangle is now culled.
  Ctx().ClearRenderTargetView(Dev().CreateRenderTargetView(target, nullptr), black);
  Ctx().RSSetState(Dev().CreateRasterizerState(flipped));
  Ctx().Draw(6, 0);
  pixels = ReadPixels(target);
  EXPECT_EQ(pixels[0].r, 0);
  EXPECT_EQ(pixels[6].r, 255);

  RasterizerDesc none;
  none.CullMode = CullMode::None;
  Ctx().RSSetState(Dev().CreateRasterizerState(none));
  // No clear comes before this draw: texel 0 was black after the flipped state, so its turning
  // white shows that the clockwise triangle is drawn again.
  Ctx().Draw(6, 0);
  pixels = ReadPixels(target);
  EXPECT_EQ(pixels[0].r, 255);
  EXPECT_EQ(pixels[6].r, 255);
}

// Sends full-target triangles at chosen depths and tells from the colour of one texel which of
// them passed. No depth-stencil state is set, so the defaults decide.
TEST_F(PipelineConventions, DefaultDepthStateTestsLessAndWrites)
{
  // The float3 and the float after it share one 16-byte register, which is why the values are sent
  // in the order r, g, b, z. With w = 1 the z sent is the depth that is tested.
  const char* source = R"(
cbuffer Draw { float3 f3_Color; float f_Depth; };
float4 VS(uint id : SV_VertexID) : SV_Position
{
  float2 corners[3] = { float2(-1, 3), float2(3, -1), float2(-1, -1) };
  return float4(corners[id], f_Depth, 1);
}
float4 PS() : SV_Target { return float4(f3_Color, 1); }
)";
  Texture2DPtr target = MakeTarget(4, 4);
  Texture2DPtr depth = MakeReadableDepth(4, 4);
  ASSERT_TRUE(depth);
  ViewDesc dsvDesc;
  dsvDesc.Format = Format::D32_Float;
  dsvDesc.ViewDimension = ViewDimension::Texture2D;
  DepthStencilViewPtr dsv = Dev().CreateDepthStencilView(depth, &dsvDesc);
  ASSERT_TRUE(dsv) << Dev().GetLastError();
  // 1.0 is the far end of the depth range, so the first draw at 0.5 passes.
  Ctx().ClearDepthStencilView(dsv, ClearFlag::Depth, 1.0f, 0);
  SetTarget(target, dsv);

  BufferPtr cb = SetUpConstantDraw(source);
  ASSERT_TRUE(cb);
  auto draw = [&](float z, float r, float g, float b) { DrawWith(cb, {r, g, b, z}); };
  draw(0.5f, 1, 0, 0);
  draw(0.8f, 0, 1, 0); // behind: rejected
  draw(0.5f, 0, 0, 1); // equal: rejected by LESS
  std::vector<Rgba> pixels = ReadPixels(target);
  // Index 5 is texel (1, 1) of the 4 x 4 target. It is still red, so neither the farther nor the
  // equally deep triangle replaced it.
  EXPECT_EQ(pixels[5].r, 255);
  EXPECT_EQ(pixels[5].g, 0);
  EXPECT_EQ(pixels[5].b, 0);
  draw(0.2f, 0, 1, 0); // in front: drawn, and written
  draw(0.3f, 0, 0, 1);
  pixels = ReadPixels(target);
  // Green shows that 0.2 passed against 0.5. The blue draw at 0.3 would also have passed against
  // 0.5, so its absence proves that 0.2 was stored.
  EXPECT_EQ(pixels[5].g, 255);
  EXPECT_EQ(pixels[5].b, 0);
}

// First checks which bindings the context accepts for a depth texture, then draws with the depth
// both tested and sampled. The pixel shader returns the depth it reads in red and its own draw's
// depth in green, so a single texel shows both.
TEST_F(PipelineConventions, AReadOnlyDepthViewTestsWithoutWritingWhileShadersReadTheDepth)
{
  const char* source = R"(
cbuffer Draw { float f_Depth; };
Texture2D<float> t_Depth;
float4 VS(uint id : SV_VertexID) : SV_Position
{
  float2 corners[3] = { float2(-1, 3), float2(3, -1), float2(-1, -1) };
  return float4(corners[id], f_Depth, 1);
}
float4 PS(float4 position : SV_Position) : SV_Target
{
  return float4(t_Depth.Load(int3(position.xy, 0)), f_Depth, 0, 1);
}
)";
  Texture2DPtr target = MakeTarget(4, 4);
  Texture2DPtr depth = MakeReadableDepth(4, 4);
  ASSERT_TRUE(depth);
  ViewDesc dsvDesc;
  dsvDesc.Format = Format::D32_Float;
  dsvDesc.ViewDimension = ViewDimension::Texture2D;
  DepthStencilViewPtr writable = Dev().CreateDepthStencilView(depth, &dsvDesc);
  // The description is reused, so the two views differ in this flag alone.
  dsvDesc.Flags = DepthViewFlag::ReadOnlyDepth;
  DepthStencilViewPtr readOnly = Dev().CreateDepthStencilView(depth, &dsvDesc);
  ASSERT_TRUE(writable && readOnly) << Dev().GetLastError();
  EXPECT_FALSE(writable->IsReadOnly());
  EXPECT_TRUE(readOnly->IsReadOnly());
  ViewDesc srvDesc;
  srvDesc.Format = Format::R32_Float;
  srvDesc.ViewDimension = ViewDimension::Texture2D;
  ShaderResourceViewPtr depthView = Dev().CreateShaderResourceView(depth, &srvDesc);
  ASSERT_TRUE(depthView) << Dev().GetLastError();
  // The clear needs the writable view and has to come before the read-only one is bound; from then
  // on the depth stays at 0.5.
  Ctx().ClearDepthStencilView(writable, ClearFlag::Depth, 0.5f, 0);

  // Bound for writing, the depth cannot be read; read-only, it stays bound.
  SetTarget(target, writable);
  Ctx().PSSetShaderResources(0, 1, &depthView);
  EXPECT_FALSE(Ctx().GetShaderResource(ShaderStage::Pixel, 0));
  SetTarget(target, readOnly);
  // The resource is set a second time because the slot was left empty by the attempt above.
  Ctx().PSSetShaderResources(0, 1, &depthView);
  EXPECT_TRUE(Ctx().GetShaderResource(ShaderStage::Pixel, 0));

  BufferPtr cb = SetUpConstantDraw(source);
  ASSERT_TRUE(cb);
  // The default depth state tests LESS and asks for writes, which the
  // read-only view does not make: each draw is tested against 0.5.
  auto draw = [&](float z) {
    // This shader's constant buffer holds one float, so only the first value matters; the zeros
    // fill up the register.
    DrawWith(cb, {z, 0, 0, 0});
    return ReadPixels(target)[5];
  };
  const Rgba nearer = draw(0.2f);
  // 0.5 * 255 is 127.5, which may be stored as 127 or 128.
  EXPECT_TRUE(Near(nearer.r, 128)) << int(nearer.r) << ": the shader reads the depth 0.5";
  EXPECT_TRUE(Near(nearer.g, 51)) << int(nearer.g);
  const Rgba behindTheFirst = draw(0.4f);
  // 0.4 passes against the cleared 0.5 and gives 102. Had the first draw stored 0.2, this one
  // would be rejected and green would still be 51.
  EXPECT_TRUE(Near(behindTheFirst.g, 102)) << int(behindTheFirst.g) << ": 0.2 was not written";
  const Rgba behind = draw(0.7f);
  // The rejected draw leaves the 102 of the one before; had it passed, green would be about 179.
  EXPECT_TRUE(Near(behind.g, 102)) << int(behind.g) << ": 0.7 fails the test";
}

// Follows a matrix from the CPU's row-major layout to the moved vertex, including the size of the
// constant buffer as reflection reports it.
TEST_F(PipelineConventions, TranslationMatrixUploadedTransposedMovesTheVertex)
{
  const char* source = R"(
cbuffer PerObject { float4x4 m_World; };
float4 VS(uint id : SV_VertexID) : SV_Position
{
  float2 corners[3] = { float2(-0.2, 0.2), float2(0.2, 0.2), float2(-0.2, -0.2) };
  return mul(float4(corners[id], 0.5, 1), m_World);
}
float4 PS() : SV_Target { return float4(1, 0, 0, 1); }
)";
  // A row-major translation for row vectors, transposed as it goes to the
  // shader: the offsets sit at elements 3, 7 and 11 of the upload.
  const float translation[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.5f, 0.5f, 0, 1}};
  float upload[16];
  // Swaps rows and columns: translation[3][0] goes to upload[3] and translation[3][1] to
  // upload[7]. HLSL packs matrices by column by default, so each run of four floats is one column,
  // and mul with a row vector gives x + 0.5 and y + 0.5.
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      upload[row * 4 + column] = translation[column][row];

  std::shared_ptr<ShaderBytecode> vertex = Compile(source, "VS", "vs_5_0");
  ASSERT_TRUE(vertex);
  ASSERT_EQ(vertex->Reflection.ConstantBuffers.size(), 1u);
  const uint32_t reflected = vertex->Reflection.ConstantBuffers[0].Size;
  EXPECT_EQ(reflected, 64u);
  BufferDesc cbDesc;
  // Rounds down to whole registers and adds one, so the size is a multiple of 16 and larger than
  // the reflected one: 64 gives 80, and 20 would give 32.
  cbDesc.ByteWidth = reflected / 16 * 16 + 16;
  cbDesc.Usage = Usage::Dynamic;
  cbDesc.BindFlags = BindFlag::ConstantBuffer;
  cbDesc.CPUAccessFlags = CpuAccess::Write;
  BufferPtr cb = Dev().CreateBuffer(cbDesc, nullptr);
  MappedSubresource mapped;
  ASSERT_TRUE(Ctx().Map(cb, 0, MapType::WriteDiscard, 0, &mapped));
  // Fills the 64 bytes the shader reads; the extra register stays unwritten.
  std::memcpy(mapped.pData, upload, sizeof(upload));
  Ctx().Unmap(cb, 0);

  Texture2DPtr target = ClearedTarget(8);
  Ctx().VSSetConstantBuffers(0, 1, &cb);
  // Made from the bytecode whose reflection sized the buffer, so the shader and the buffer's
  // layout belong together.
  Ctx().VSSetShader(Dev().CreateShader(vertex));
  Ctx().PSSetShader(MakeShader(source, "PS", "ps_5_0"));
  Ctx().IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
  Ctx().Draw(3, 0);
  std::vector<Rgba> pixels = ReadPixels(target);
  // Moved by (0.5, 0.5) the triangle covers texel (5, 1); unmoved it would
  // cover texel (3, 3).
  EXPECT_EQ(pixels[1 * 8 + 5].r, 255);
  EXPECT_EQ(pixels[3 * 8 + 3].r, 0);
}
}

namespace GpuTest
{
// Draws two points at texel centres and then counts every lit texel, so both a missing point and
// one larger than a pixel make it fail.
TEST_F(PipelineConventions, APointListDrawsOnePixelAPoint)
{
  // Point lists are the one topology whose GL mode is 0: they must draw
  // like every other.
  const char* source = R"(
float4 VS(uint id : SV_VertexID) : SV_Position
{
  // The centres of texels (1, 1) and (6, 5) of an 8 x 8 target.
  float2 points[2] = { float2(-0.625, 0.625), float2(0.625, -0.375) };
  return float4(points[id], 0.5, 1);
}
float4 PS() : SV_Target { return float4(0, 1, 0, 1); }
)";
  Texture2DPtr target = ClearedTarget(8);
  Ctx().VSSetShader(MakeShader(source, "VS", "vs_5_0"));
  Ctx().PSSetShader(MakeShader(source, "PS", "ps_5_0"));
  Ctx().IASetPrimitiveTopology(PrimitiveTopology::PointList);
  Ctx().Draw(2, 0);
  const std::vector<Rgba> pixels = ReadPixels(target);
  // Texel (1, 1) has its centre at x = 1.5 / 8 * 2 - 1 = -0.625 and y = 1 - 1.5 / 8 * 2 = 0.625,
  // the first point of the shader.
  EXPECT_EQ(pixels[1 * 8 + 1].g, 255);
  EXPECT_EQ(pixels[5 * 8 + 6].g, 255);
  int lit = 0;
  for (const Rgba& pixel : pixels)
    lit += pixel.g != 0;
  // The two checks above would still pass if a point spilled over its neighbours; the total over
  // all 64 texels would not.
  EXPECT_EQ(lit, 2) << "one pixel a point";
}
}
