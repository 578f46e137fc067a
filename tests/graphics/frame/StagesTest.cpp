// The instanced geometry pass, the forward, debug and GUI stages, read back.
#include "FrameTestSupport.h"

#include "core/GameLog.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/Model.h"
#include "graphics/ShaderProgram.h"
#include "graphics/TextureManager.h"
#include "math/Vector3D.h"
#include "platform/Image.h"
#include "platform/gpu/DeviceContext.h"

#include <imgui.h>

#include <cmath>
#include <map>
#include <string>

namespace FrameTest
{
namespace
{
// Adds red, green and blue without alpha, so the result runs from 0 for black to 765 for white;
// the debug line test below sets its threshold of 300 on this scale.
int Brightness(const Rgba& pixel)
{
  return pixel.r + pixel.g + pixel.b;
}

// A grid of `count` small boxes filling the view of a camera at z = 3.
Math::Matrix4x4 GridPlace(uint32_t index, uint32_t count)
{
  // Rounds the root up so that the square grid has room for the whole count: for 300 boxes the
  // root is 17.3 and side becomes 18, which gives 324 cells. The boxes fill it row by row from the
  // bottom, so the last 24 cells at the top stay empty.
  const uint32_t side = static_cast<uint32_t>(std::ceil(std::sqrt(static_cast<float>(count))));
  const float step = 2.0f / static_cast<float>(side);
  // The half puts a box in the middle of its cell. With side 18 a step is 0.111, so index 299 is
  // column 11 of row 16 and lands at x = 0.28, y = 0.83.
  const float x = -1.0f + step * (static_cast<float>(index % side) + 0.5f);
  const float y = -1.0f + step * (static_cast<float>(index / side) + 0.5f);
  // Scaling comes first in the product, so the box shrinks about its own centre; the other way
  // round the scale would shrink the offset too and pull the grid together.
  return Math::MatrixScaling(Math::Vector3D(step * 0.6f, step * 0.6f, step * 0.6f)) *
         Math::MatrixTranslation(Math::Point3D(x, y, 0.0f));
}
}

using Stages = FrameFixture;

// Three frames of 300 instances go through one renderer with different instance sizes. The draw
// log shows how the stage split them and where in the buffer each draw began, and the diffuse
// target shows that the boxes were drawn.
TEST_F(Stages, InstancesDrawInBatchesThatFitTheInstanceBuffer)
{
  struct Case
  {
    // Rows that one instance takes in the instance buffer; the fewer there are, the more instances
    // share a draw.
    uint32_t rows;
    // Expected instances per draw, for 1000 rows in the buffer. With 10 rows, 100 instances fill
    // it exactly. With 12 rows, 83 take 996 rows, and the 51 left over end at row 612. With 4
    // rows, the 388 rows behind that hold 97 instances, and the other 203 start over.
    std::vector<uint32_t> draws;
  };
  const Case cases[] = {
    {10, {100, 100, 100}},
    {12, {83, 83, 83, 51}},
    // Continues behind the rows the 12-row frame left (row 612).
    {4, {97, 203}},
  };
  // The renderer is made once, outside the loop, because the write position has to survive from
  // one case to the next. The third case depends on what the second left behind, so the cases
  // can't be reordered or run alone.
  MakeRenderer(true, false);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.rows) + " rows per instance");
    TestDrawable drawable(Box(), GeometryProgram(), Math::Color(1.0f, 1.0f, 1.0f, 1.0f), c.rows);
    Graphics::BatchMap batches;
    // The map's key pairs the ids of model and program, so the 300 instances below share one batch
    // and are split by the buffer's size alone.
    Graphics::DeferredBatch& batch = batches[{Box()->GetId(), GeometryProgram()->GetId()}];
    batch.ModelId = Box()->GetId();
    for (uint32_t i = 0; i < 300; ++i)
      batch.Instances.push_back({GridPlace(i, 300), &drawable});
    Graphics::FrameLists lists;
    lists.Batches = &batches;
    // The checks below expect draws that append behind earlier rows without a discard, so this way
    // of writing is switched on explicitly.
    m_Renderer->GetGeometryStage().GetInstanceBuffer().SetUseNoOverwrite(true);
    RenderFrame(lists, nullptr);

    const std::vector<Graphics::InstanceDraw>& log = m_Renderer->GetGeometryStage().GetDrawLog();
    std::vector<uint32_t> instances;
    for (const Graphics::InstanceDraw& draw : log)
      instances.push_back(draw.Instances);
    EXPECT_EQ(instances, c.draws);
    // Starts at the second draw, since the rule compares a draw with the one before it; where the
    // first draw begins depends on the previous case.
    for (size_t i = 1; i < log.size(); ++i)
    {
      // True when one more instance would not have fitted behind the previous draw. The expected
      // draws give 0 + 1000 + 10 = 1010, 0 + 996 + 12 = 1008 and 612 + 388 + 4 = 1004, all past
      // 1000 rows.
      if (log[i - 1].RowOffset + log[i - 1].Instances * c.rows + c.rows >
          Graphics::InstanceBuffer::kRows)
      {
        EXPECT_TRUE(log[i].Discarded) << "draw " << i << " starts over";
        EXPECT_EQ(log[i].RowOffset, 0u);
      }
      else
      {
        EXPECT_FALSE(log[i].Discarded) << "draw " << i << " appends";
        EXPECT_EQ(log[i].RowOffset, log[i - 1].RowOffset + log[i - 1].Instances * c.rows);
      }
    }

    // Every box of the grid reached the G-buffer, the last batch's too.
    const std::vector<Rgba> diffuse = ReadPixels(m_Renderer->GetDiffuseTarget().GetTexture());
    int covered = 0;
    for (const Rgba& pixel : diffuse)
      covered += pixel.r > 200 ? 1 : 0;
    EXPECT_GT(covered, 900);
    // Box 299 lies in the top-right area of the grid, box 0 bottom-left.
    const Math::Point3D last = Math::MatrixTransformPoint(
      GridPlace(299, 300) * m_Globals->GetViewPerspective(), Math::Point3D(0.0f, 0.0f, 0.0f));
    // Turns the projected point, -1 to 1 on both axes, into a pixel. The y axis is flipped because
    // pixel rows count downwards from the top.
    const uint32_t lastX = static_cast<uint32_t>((last.x * 0.5f + 0.5f) * kSize);
    const uint32_t lastY = static_cast<uint32_t>((0.5f - last.y * 0.5f) * kSize);
    EXPECT_GT(At(diffuse, lastX, lastY).r, 200) << lastX << ", " << lastY;
  }
}

// Uses an instance buffer on its own, without a renderer, and ends the same oversized instance
// three times: nothing may be committed, and the log may mention it once.
TEST_F(Stages, AnInstanceLargerThanTheBufferIsDroppedWithOneWarning)
{
  Graphics::InstanceBuffer buffer;
  buffer.SetUp();
  std::string log;
  {
    // The capture has to begin before the log opens and the rows are added, and it is fetched
    // before the checks, so that the warning ends up in the string and not on the console.
    testing::internal::CaptureStdout();
    GameLog::Get().Open("");
    for (int i = 0; i < 3; ++i)
    {
      // One row more than the 1000 that the buffer holds, so the instance would not fit even into
      // an empty buffer.
      for (uint32_t row = 0; row < 1001; ++row)
        buffer.AddRow({1.0f, 2.0f, 3.0f, 4.0f});
      buffer.EndInstance();
    }
    log = testing::internal::GetCapturedStdout();
  }
  EXPECT_EQ(buffer.GetInstanceCount(), 0u);
  // The pending rows must go as well; if they stayed, the next instance would begin with the rows
  // of the dropped one.
  EXPECT_EQ(buffer.GetPendingRowCount(), 0u);
  size_t warnings = 0;
  // Counts the matches by searching again one character behind the last hit, until find reports
  // npos.
  for (size_t at = log.find("1001 rows"); at != std::string::npos;
       at = log.find("1001 rows", at + 1))
    ++warnings;
  EXPECT_EQ(warnings, 1u) << log;

  // A fitting instance afterwards is committed as usual.
  buffer.AddMatrix(Math::Matrix4x4());
  buffer.EndInstance();
  EXPECT_EQ(buffer.GetInstanceCount(), 1u);
  // A matrix takes four rows. Exactly four committed rows also show that none of the 3003 dropped
  // ones came along.
  EXPECT_EQ(buffer.GetCommittedRowCount(), 4u);
}

// The two quads overlap in the middle of the picture, where the blended colour reveals the order
// in which they were drawn.
TEST_F(Stages, TwoTranslucentForwardQuadsBlendBackToFront)
{
  MakeRenderer(true, false);
  // One-sided quads, so that each covers a pixel once.
  Graphics::Model* quad = m_Models->GetModel("FullScreenQuad");
  TestDrawable red(quad, ForwardProgram(), Math::Color(1.0f, 0.0f, 0.0f, 0.5f));
  TestDrawable blue(quad, ForwardProgram(), Math::Color(0.0f, 0.0f, 1.0f, 0.5f));
  ASSERT_TRUE(ForwardProgram()->IsValid()) << m_Printed;
  ASSERT_TRUE(ForwardProgram()->IsForward());
  const Math::Matrix4x4 flat = Math::MatrixScaling(Math::Vector3D(0.5f, 0.5f, 1.0f));
  // The last number of an entry matches the squared distance from the camera at z = 3: 3.5 * 3.5 =
  // 12.25 for red and 2.5 * 2.5 = 6.25 for blue. The list is handed over already sorted.
  Graphics::ForwardList list;
  // Farthest first: red behind, blue in front.
  list.push_back({flat * Math::MatrixTranslation(Math::Point3D(0.0f, 0.0f, -0.5f)), &red,
                  quad->GetId(), 0, 12.25f});
  list.push_back({flat * Math::MatrixTranslation(Math::Point3D(0.0f, 0.0f, 0.5f)), &blue,
                  quad->GetId(), 0, 6.25f});
  Graphics::FrameLists lists;
  lists.Forward = &list;
  TestLights none(*m_Globals, kSize, kSize);
  RenderFrame(lists, &none);

  // blue * 0.5 + (red * 0.5 + black * 0.5) * 0.5
  const Rgba centre = At(ReadBackBuffer(), kSize / 2, kSize / 2);
  // Red keeps a quarter of 255, about 64, and blue a half, about 128. Drawn in the opposite order
  // the two values would be swapped. The tolerance of 3 allows for rounding in the targets.
  EXPECT_NEAR(centre.r, 64, 3);
  EXPECT_EQ(centre.g, 0);
  EXPECT_NEAR(centre.b, 128, 3);
  EXPECT_EQ(m_Renderer->GetForwardStage().GetDrawLog().size(), 2u) << "one draw per forward object";
}

namespace
{
// Owns the vertices of one debug channel as raw bytes, so that both vertex layouts can be built by
// the same AddLine.
struct TestChannel
{
  std::vector<uint8_t> Lines;
  std::vector<uint8_t> ThickLines;
  struct Wire
  {
    Graphics::Model* WireModel;
    Math::Matrix4x4 World;
    Math::Color Colour;
  };
  std::vector<Wire> Wireframes;
  // Off by default; the test leaves its "Off" channel at this value.
  bool On = false;
};

// Seven floats, 28 bytes: the size has to agree with the stride of VertexBytes<28>, which turns
// the byte count into a vertex count.
struct LineVertex
{
  float Color[4];
  float Position[3];
};
// The same start plus a thickness makes 32 bytes, the size by which AddLine recognises this
// layout.
struct ThickLineVertex
{
  float Color[4];
  float Position[3];
  float Thickness;
};

template <class Vertex>
void AddLine(std::vector<uint8_t>& bytes, float y, float thickness = 0.0f)
{
  // Two vertices per call, one at each end; from -2 to 2 the line crosses the middle column that
  // the test reads.
  for (float x : {-2.0f, 2.0f})
  {
    Vertex vertex{};
    for (float& channel : vertex.Color)
      channel = 1.0f;
    vertex.Position[0] = x;
    vertex.Position[1] = y;
    // Only the 32-byte layout has a thickness. With if constexpr the cast is never instantiated as
    // a write for the 28-byte vertex, where it would land behind the object.
    if constexpr (sizeof(Vertex) == 32)
      reinterpret_cast<ThickLineVertex&>(vertex).Thickness = thickness;
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&vertex);
    bytes.insert(bytes.end(), raw, raw + sizeof(Vertex));
  }
}

// The vector type the stage reads: data() and size() in vertices.
template <size_t Stride>
struct VertexBytes
{
  // Borrowed, not copied: the channel's byte vector must outlive the view.
  const std::vector<uint8_t>* bytes;
  const void* data() const { return bytes->data(); }
  size_t size() const { return bytes->size() / Stride; }
};

// What the stage gets to see of a channel. The lines and wireframes point into the TestChannel,
// while On is a copy, so a later change of the switch needs a new view.
struct ChannelView
{
  VertexBytes<28> Lines;
  VertexBytes<32> ThickLines;
  const std::vector<TestChannel::Wire>& Wireframes;
  bool On;
};

std::map<std::string, ChannelView> View(const std::map<std::string, TestChannel>& channels)
{
  std::map<std::string, ChannelView> view;
  for (const auto& entry : channels)
    view.emplace(entry.first, ChannelView{{&entry.second.Lines},
                                          {&entry.second.ThickLines},
                                          entry.second.Wireframes,
                                          entry.second.On});
  return view;
}
}

// Fills two channels beyond the size of one chunk and leaves a third off, then checks the chunk
// sizes, the picture and the lifetime of the stage's buffer.
TEST_F(Stages, DebugLinesDrawInChunksAndAChannelThatIsOffDrawsNothing)
{
  MakeRenderer(true, false);
  Graphics::DebugStage& stage = m_Renderer->GetDebugStage();
  std::map<std::string, TestChannel> channels;
  TestChannel& on = channels["Lines"];
  on.On = true;
  // 1250 lines are 2500 vertices, hence chunks of 1000, 1000 and 500.
  for (int i = 0; i < 1250; ++i)
    AddLine<LineVertex>(on.Lines, 0.0f);
  TestChannel& thick = channels["Thick"];
  thick.On = true;
  // 2000 vertices of 32 bytes. 28,000 bytes would hold 875, but a line needs both its ends in one
  // chunk, so 874 are drawn, twice, and then the remaining 252.
  for (int i = 0; i < 1000; ++i)
    AddLine<ThickLineVertex>(thick.ThickLines, -0.6f, 6.0f);
  TestChannel& off = channels["Off"];
  AddLine<LineVertex>(off.Lines, 0.6f);

  Graphics::FrameLists lists;
  // Captures by reference and builds the view when the frame calls it, so stage and channels must
  // live until RenderFrame returns.
  lists.DrawDebug = [&] { stage.Render(View(channels)); };
  lists.DebugVisible = true;
  TestLights none(*m_Globals, kSize, kSize);
  RenderFrame(lists, &none);

  // Thin lines in chunks of the buffer's 1000 vertices; thick lines in
  // chunks that fit its 28,000 bytes (874 vertices of 32 bytes).
  EXPECT_EQ(stage.GetChunkLog(), (std::vector<uint32_t>{1000, 1000, 500, 874, 874, 252}));
  const std::vector<Rgba> pixels = ReadBackBuffer();
  int thinRows = 0;
  int thickRows = 0;
  int offRows = 0;
  for (uint32_t y = 0; y < kSize; ++y)
  {
    const int value = Brightness(At(pixels, kSize / 2, y));
    // Height of the pixel's centre, from nearly 1 in the top row to nearly -1 in the bottom row.
    // The lines at 0, -0.6 and 0.6 then fall into the middle, lower and upper band.
    const float ndc = 1.0f - 2.0f * (static_cast<float>(y) + 0.5f) / kSize;
    if (value < 300)
      continue;
    if (std::abs(ndc) < 0.15f)
      ++thinRows;
    else if (ndc < -0.15f)
      ++thickRows;
    else
      ++offRows;
  }
  EXPECT_GE(thinRows, 1);
  EXPECT_GT(thickRows, thinRows) << "the geometry shader widens thick lines";
  EXPECT_EQ(offRows, 0) << "the channel that is off draws nothing";
  EXPECT_TRUE(stage.HasBuffer());

  // With no channel on, the buffer goes away.
  for (auto& entry : channels)
    entry.second.On = false;
  stage.Render(View(channels));
  EXPECT_FALSE(stage.HasBuffer());
}

TEST_F(Stages, AGuiWindowIsClippedByItsScissorRectangle)
{
  MakeRenderer(true, false);
  const GuiContext gui;

  ImGui::NewFrame();
  // Position and size apply to the next Begin, so they are set before it. The window covers 16 to
  // 40 on both axes, and the probes lie at 24 inside and at 8, 50 and 56 outside.
  ImGui::SetNextWindowPos(ImVec2(16.0f, 16.0f));
  ImGui::SetNextWindowSize(ImVec2(24.0f, 24.0f));
  ImGui::Begin("Clipped", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoBackground |
                 ImGuiWindowFlags_NoScrollbar);
  // A rectangle much larger than the window: only the window's part shows.
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(0.0f, 0.0f), ImVec2(64.0f, 64.0f),
                                            IM_COL32(0, 255, 0, 255));
  ImGui::End();
  // Closes the ImGui frame and produces the draw data, so it has to come before the stage draws.
  ImGui::Render();
  const std::vector<Rgba> pixels = RenderGuiFrame();
  const uint32_t capacity = m_Renderer->GetImGuiStage().GetCapacity();

  EXPECT_EQ(At(pixels, 24, 24).g, 255) << "inside the window";
  EXPECT_EQ(At(pixels, 8, 8).g, 0) << "above and left of the window";
  EXPECT_EQ(At(pixels, 50, 50).g, 0) << "below and right of the window";
  EXPECT_EQ(At(pixels, 24, 56).g, 0) << "below the window";
  EXPECT_EQ(At(pixels, 56, 24).g, 0) << "right of the window";
  EXPECT_GT(capacity, 0u);
}
}

namespace FrameTest
{
// An image of the GUI (a text the game's text path drew) is drawn with its
// own texture, the commands after it with the font's picture again; and
// when the GUI's atlas is built again (new glyphs, so that everything in it
// moved), the stage takes its new picture before it draws.
TEST_F(Stages, AGuiImageHasItsOwnTextureAndTheFontPictureFollowsItsAtlas)
{
  MakeRenderer(true, false);
  const GuiContext gui;
  ImGuiIO& io = ImGui::GetIO();
  std::vector<uint8_t> redPixels;
  for (int i = 0; i < 16; ++i)
    redPixels.insert(redPixels.end(), {255, 0, 0, 255});
  Platform::Image red;
  red.Assign(4, 4, std::move(redPixels));
  // The draw list keeps the address of this texture and not a copy, so it has to outlive both
  // frames drawn below.
  Graphics::Texture image = Graphics::TextureManager::CreateSingleLevelTexture(red);
  ASSERT_TRUE(image.View);

  // Three commands in the order font, image, font: the second change of texture shows whether the
  // stage goes back to the font's picture after the image.
  const auto draw = [&] {
    ImGui::NewFrame();
    ImDrawList& list = *ImGui::GetForegroundDrawList();
    list.AddRectFilled(ImVec2(0.0f, 0.0f), ImVec2(16.0f, 16.0f), IM_COL32(0, 255, 0, 255));
    list.AddImage(static_cast<ImTextureID>(&image), ImVec2(16.0f, 16.0f), ImVec2(40.0f, 40.0f));
    list.AddRectFilled(ImVec2(48.0f, 48.0f), ImVec2(64.0f, 64.0f), IM_COL32(0, 0, 255, 255));
    ImGui::Render();
    return RenderGuiFrame();
  };
  // Probes the middle of each rectangle: 8 lies in 0 to 16, 28 in 16 to 40, and 56 in 48 to 64.
  const auto expectDrawn = [](const std::vector<Rgba>& pixels) {
    const auto colour = [&pixels](uint32_t x, uint32_t y) {
      const Rgba pixel = At(pixels, x, y);
      return std::vector<int>{pixel.r, pixel.g, pixel.b};
    };
    EXPECT_EQ(colour(8, 8), (std::vector<int>{0, 255, 0})) << "the font's white pixel, in green";
    EXPECT_EQ(colour(28, 28), (std::vector<int>{255, 0, 0})) << "the image's texture";
    EXPECT_EQ(colour(56, 56), (std::vector<int>{0, 0, 255})) << "the font's again, in blue";
  };
  expectDrawn(draw());
  EXPECT_NE(io.Fonts->TexID, nullptr) << "the stage's picture of the atlas";

  // Built again, larger: the white pixel lies elsewhere in the new picture.
  io.Fonts->Clear();
  ImFontConfig large;
  // The larger size changes the layout of the atlas. With the old picture still bound, the filled
  // rectangles would look up their white pixel in the wrong place.
  large.SizePixels = 60.0f;
  io.Fonts->AddFontDefault(&large);
  io.Fonts->Build();
  // Clears the id left from the first frame, so the second frame has to bring in a picture of the
  // rebuilt atlas.
  io.Fonts->SetTexID(nullptr);
  expectDrawn(draw());
}
}
