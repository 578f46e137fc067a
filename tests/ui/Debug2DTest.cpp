// 2D debug drawing on the layer: polylines of three points or more, point
// marks in pixel and percentage mode, rectangles in their own colours with
// dashed outlines, the colour entries, Uninitialize and Clone.
#include "UiTestSupport.h"

#include "core/Files.h"
#include "input/Window.h"
#include "platform/Canvas2D.h"
#include "reflection/Serializer.h"
#include "reflection/TypeOf.h"
#include "ui/D2DGraphics.h"
#include "ui/Debug2D.h"

namespace
{
using namespace UiTest;
using Graphics::D2DGraphics;

// Checks what a Debug2D component leaves on the 2D layer, and what it keeps when it is cloned,
// uninitialized or written to text. SetUp puts a new component on an object in a new space. The
// drawing tests then fill its lists, draw that space with DrawFrame and read the result with
// LayerPixel. The window and the D2DGraphics instance are shared by all the tests, so SetUp makes
// device resources only when there is no render target, and TearDown puts the window metrics back.
class DebugDrawing : public ::testing::Test
{
protected:
  void SetUp() override
  {
    PrepareInterfaceEnvironment();
    Util::File::SetDataDirectory(kTestDir + "/Data/");
    if (!D2DGraphics::Get().GetRenderTarget())
      D2DGraphics::Get().CreateDeviceDependentResources();
    hud = MakeSpace(1);
    auto object = std::make_unique<GameObject>();
    object->AddComponentUninitialized(std::make_unique<Debug2D>());
    // The space takes over the object, so this pointer is good only while hud holds it.
    debug = hud->AddObject(std::move(object), true)->GetComponent<Debug2D>();
  }
  // Points in percentage mode are placed by the window's size, so metrics left over from one test
  // would move the marks of another.
  void TearDown() override { Window::Get().SetMetrics(1024, 576, 1.0f, 1.0f); }

  std::unique_ptr<Engine::Space> hud;
  Debug2D* debug = nullptr;
};

TEST_F(DebugDrawing, PolylinesOfThreePointsDrawTheirSegmentsAndTwoPointsDrawNothing)
{
  debug->SetLineColor(Math::Color(1.0f, 0.0f, 0.0f, 1.0f));
  debug->SetLineStrokeWidth(3.0f);
  // The first polyline goes right along y 10, then down along x 100. A closing segment would run
  // from (100, 100) back to (10, 10) through (55, 55), which is why that pixel must stay empty.
  debug->m_connectedLines = {
    {Math::Point2D(10, 10), Math::Point2D(100, 10), Math::Point2D(100, 100)},
    {Math::Point2D(200, 50), Math::Point2D(300, 50)},
  };
  DrawFrame({hud.get()});
  EXPECT_EQ(LayerPixel(55, 10), (Rgba{255, 0, 0, 255})) << "first segment";
  EXPECT_EQ(LayerPixel(100, 55), (Rgba{255, 0, 0, 255})) << "second segment";
  EXPECT_EQ(LayerPixel(55, 55).a, 0) << "no closing segment";
  EXPECT_EQ(LayerPixel(250, 50).a, 0) << "two points draw nothing";
}

TEST_F(DebugDrawing, PointsAreXMarksOfFourPixelArmsInEitherMode)
{
  // In percentage mode the centre is the fraction times the client area over the scale: 1280 * 0.5
  // = 640 in the second case, and 1536 / 1.5 * 0.25 = 256 with 864 / 1.5 * 0.5 = 288 in the third.
  const struct
  {
    int width, height;
    float scale;
    Math::Point2D point;
    bool percentage;
    int x, y; // where the mark's centre lands
  } cases[] = {
    {1024, 576, 1.0f, Math::Point2D(200, 100), false, 200, 100},
    {1280, 720, 1.0f, Math::Point2D(0.5f, 0.5f), true, 640, 360},
    // The reference area is the client area over the display factor.
    {1536, 864, 1.5f, Math::Point2D(0.25f, 0.5f), true, 256, 288},
  };
  for (const auto& c : cases)
  {
    const std::string label = std::to_string(c.x) + "," + std::to_string(c.y);
    Window::Get().SetMetrics(c.width, c.height, c.scale, c.scale);
    debug->m_singlePoints = {c.point};
    debug->SetPercentageMode(c.percentage);
    DrawFrame({hud.get()});
    // On both diagonals near the centre, nothing beyond the arms.
    EXPECT_GT(LayerPixel(c.x + 2, c.y + 2).a, 60) << label;
    // Pixel c.x - 3 spans -3 to -2 from the centre and mirrors c.x + 2, which spans 2 to 3. The
    // alpha is only compared with a threshold because a diagonal stroke can cover a pixel in part.
    EXPECT_GT(LayerPixel(c.x - 3, c.y - 3).a, 60) << label;
    EXPECT_GT(LayerPixel(c.x + 2, c.y - 3).a, 60) << label;
    // Straight above the centre, between the arms: a plus sign would leave ink nearer here, an X
    // does not. The next check lies on a diagonal, but past the arm's end.
    EXPECT_EQ(LayerPixel(c.x, c.y - 7).a, 0) << label;
    EXPECT_EQ(LayerPixel(c.x + 7, c.y + 7).a, 0) << label;
  }
}

TEST_F(DebugDrawing, RectanglesUseTheirOwnColoursAndHollowOnesAreDashed)
{
  Graphics::Rectangle solid;
  solid.SetPosition(Math::Point2D(20, 200));
  solid.SetWidth(60);
  solid.SetHeight(40);
  solid.SetColor(Math::Color(0.0f, 1.0f, 0.0f, 1.0f));
  // The copy keeps the height of 40, so with the position and width set below the outline runs
  // from (200, 200) to (500, 240) and (350, 220) is its middle.
  Graphics::Rectangle hollow = solid;
  hollow.SetPosition(Math::Point2D(200, 200));
  hollow.SetWidth(300);
  hollow.SetStrokeWidth(2.0f);
  hollow.SetColor(Math::Color(0.0f, 0.0f, 1.0f, 1.0f));
  debug->m_solidRectangles = {solid};
  debug->m_hollowRectangles = {hollow};
  // These change nothing on the screen.
  debug->SetRectangleColor(Math::Color(1.0f, 0.0f, 0.0f, 1.0f));
  // Both setters only store values that the getters return at the end of the test. The rectangles
  // keep their own green, blue and stroke width.
  debug->SetRectStrokeWidth(9.0f);
  DrawFrame({hud.get()});
  EXPECT_EQ(LayerPixel(50, 220), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(LayerPixel(350, 220).a, 0) << "hollow inside";
  // Along the top edge of the hollow one: dashes and gaps, all blue.
  int inked = 0, empty = 0;
  // Starts and stops 10 pixels short of the corners, so the outline's left and right sides can't
  // be counted as dashes.
  for (int x = 210; x < 490; ++x)
  {
    const Rgba pixel = LayerPixel(x, 200);
    if (pixel.a == 0)
      ++empty;
    else
    {
      ++inked;
      EXPECT_EQ(pixel.b, 255) << x;
      EXPECT_EQ(pixel.r, 0) << x;
    }
  }
  // Of the 280 pixels looked at, a solid edge would leave none empty and a missing edge none
  // inked, so both counts need a lower limit.
  EXPECT_GT(inked, 40);
  EXPECT_GT(empty, 40);
  EXPECT_TRUE(debug->GetRectangleColor() == Math::Color(1.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_FLOAT_EQ(debug->GetRectStrokeWidth(), 9.0f);
}

TEST_F(DebugDrawing, ColoursReadBackPackedAndUninitializeAndCloneKeepWhatTheyShould)
{
  debug->SetLineColor(Math::Color(1.0f, 0.5f, 0.0f, 1.0f));
  // Colour channels come back in steps of 1/255, cut and not rounded: 0.5 * 255 = 127.5 becomes
  // 127. The alpha of 0.5 set below is expected back as 0.5.
  EXPECT_TRUE(debug->GetLineColor() == Math::Color(1.0f, 127 / 255.0f, 0.0f, 1.0f));
  debug->SetPointColor(Math::Color(0.2f, 0.4f, 0.6f, 0.5f));
  EXPECT_TRUE(debug->GetPointColor() == Math::Color(51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 0.5f));

  debug->m_connectedLines = {{Math::Point2D(0, 0), Math::Point2D(1, 1), Math::Point2D(2, 2)}};
  debug->m_singlePoints = {Math::Point2D(5, 5)};
  debug->m_solidRectangles.resize(2);
  debug->m_hollowRectangles.resize(1);
  debug->m_solidEllipses.resize(1);
  debug->m_hollowEllipses.resize(3);
  // Order and visibility are moved off the values expected of the clone, 0 and visible, so the
  // checks show that Clone leaves these two behind while it copies the lists and the line colour.
  debug->SetZOrder(5.0f);
  debug->SetVisible(false);

  const auto clone = debug->Clone();
  const auto* copy = static_cast<const Debug2D*>(clone.get());
  EXPECT_FLOAT_EQ(copy->GetZOrder(), 0.0f);
  EXPECT_TRUE(copy->IsVisible());
  EXPECT_EQ(copy->m_hollowEllipses.size(), 3u);
  EXPECT_TRUE(copy->GetLineColor() == debug->GetLineColor());

  // Uninitialize empties the rectangle and ellipse lists but keeps the polylines and points, and
  // the component is then filed in no space.
  debug->Uninitialize();
  EXPECT_TRUE(debug->m_solidRectangles.empty());
  EXPECT_TRUE(debug->m_hollowRectangles.empty());
  EXPECT_TRUE(debug->m_solidEllipses.empty());
  EXPECT_TRUE(debug->m_hollowEllipses.empty());
  EXPECT_EQ(debug->m_connectedLines.size(), 1u);
  EXPECT_EQ(debug->m_singlePoints.size(), 1u);
  EXPECT_EQ(debug->GetFiledSpace(), nullptr);
}
}

namespace
{
TEST_F(DebugDrawing, TheListsAreWrittenToFilesAndReadBack)
{
  // The second polyline has a single point, too few to be drawn, yet it must survive the round
  // trip. The lists differ in length, so a reader that mixed up the nesting would be noticed.
  debug->m_connectedLines = {{Math::Point2D(1, 2), Math::Point2D(3, 4), Math::Point2D(5, 6)},
                             {Math::Point2D(7, 8)}};
  debug->m_singlePoints = {Math::Point2D(0.5f, 0.25f)};
  Graphics::Rectangle rectangle;
  rectangle.SetPosition(Math::Point2D(10, 20));
  rectangle.SetWidth(30);
  rectangle.SetColor(Math::Color(0.0f, 1.0f, 0.0f, 1.0f));
  debug->m_hollowRectangles = {rectangle, rectangle};
  Graphics::Ellipse ellipse;
  ellipse.SetRadiusX(12.0f);
  debug->m_solidEllipses = {ellipse};
  debug->SetLineColor(Math::Color(1.0f, 0.0f, 0.0f, 1.0f));
  debug->SetPercentageMode(true);

  const Debug2D fresh;
  Util::Serializer writer;
  writer.OpenWriteText("Debug2D");
  writer.Write<Component>("Debug2D", *debug, fresh, true, true);
  const std::string text = writer.GetText();

  Debug2D read;
  Util::Serializer reader;
  reader.OpenReadText(text);
  std::string name;
  // The type name stands before the object's data, so it has to be taken off the stream before
  // ReadObject gets the rest.
  reader.stream >> name;
  EXPECT_EQ(name, "Debug2D");
  // Complaints in the log are checked apart from the stream's state, as a reader can report a
  // value and still leave the stream good.
  const std::string output =
    CaptureLog([&] { reader.ReadObject(static_cast<void*>(&read), Meta::TypeOf<Debug2D>()); });
  ASSERT_FALSE(reader.stream.fail()) << text;
  EXPECT_EQ(output, "") << text;
  EXPECT_EQ(read.m_connectedLines, debug->m_connectedLines) << text;
  EXPECT_EQ(read.m_singlePoints, debug->m_singlePoints) << text;
  // The size has to be certain before element 1 is read, so this check ends the test when it
  // fails.
  ASSERT_EQ(read.m_hollowRectangles.size(), 2u) << text;
  EXPECT_TRUE(read.m_hollowRectangles[1] == rectangle) << text;
  ASSERT_EQ(read.m_solidEllipses.size(), 1u) << text;
  EXPECT_FLOAT_EQ(read.m_solidEllipses[0].GetRadiusX(), 12.0f) << text;
  EXPECT_TRUE(read.GetLineColor() == debug->GetLineColor()) << text;
  EXPECT_TRUE(read.GetPercentageMode()) << text;
}
}
