// Interface animations: the animation list files, the pairing of images and
// lists, frame steps and the rectangle's player, with its fallbacks.
#include "UiTestSupport.h"

#include "core/Files.h"
#include "engine/FrameRateController.h"
#include "platform/Canvas2D.h"
#include "support/TestFiles.h"
#include "ui/D2DGraphics.h"
#include "ui/Rectangle.h"
#include "ui/Sprite.h"
#include "ui/UiAnimation.h"

#include <filesystem>

namespace
{
using namespace UiTest;
using Graphics::D2DGraphics;
using Graphics::D2D::Animation;
using Graphics::D2D::AnimationMap;
using Graphics::D2D::ReadAnimationList;

// The suite loads the test data once into the shared D2DGraphics, and the tests read "Cycle",
// "Hollow" and "Fast" from it. Tests that need other data point the data directory elsewhere, load
// into a D2DGraphics of their own and then put the directory back.
class Animations : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    PrepareInterfaceEnvironment();
    Util::File::SetDataDirectory(kTestDir + "/Data/");
    D2DGraphics& renderer = D2DGraphics::Get();
    if (!renderer.GetRenderTarget())
      renderer.CreateDeviceDependentResources();
    // "Cycle" serves as the marker that the shared renderer already has its animations, so they
    // aren't loaded a second time.
    if (!renderer.FindAnimation("Cycle"))
      renderer.LoadTextures();
  }
  void SetUp() override
  {
    PrepareInterfaceEnvironment();
    // The frame time is global and several tests change it, so each test starts from 1/60 s.
    FrameRateController::Get().SetFrameTime(1.0f / 60.0f);
  }
};

// Writes each frame as "(left top right bottom)" without separators, which lets a whole list be
// compared as one string. Coordinates are cut to whole numbers, and no frames give an empty
// string.
std::string FrameText(const Animation& animation)
{
  std::string text;
  for (const auto& frame : animation.frames)
    text += "(" + std::to_string(static_cast<int>(frame.left)) + " " +
            std::to_string(static_cast<int>(frame.top)) + " " +
            std::to_string(static_cast<int>(frame.right)) + " " +
            std::to_string(static_cast<int>(frame.bottom)) + ")";
  return text;
}

TEST_F(Animations, ListFilesMakeFramesFromCompleteGroupsOfFour)
{
  // Numbers left over after the last full group are dropped: "0 0 32 32 5 6 7" has seven values
  // and gives one frame. A name and its seconds may stand on different lines, and the rest of the
  // seconds' line is ignored. A blank line in place of numbers gives a record without frames, and
  // a repeated name adds frames but keeps the first seconds.
  const struct
  {
    const char* text;
    const char* name;
    float secondsPerFrame;
    const char* frames;
  } cases[] = {
    {"Idle 0.1\n0 0 64 64 64 0 128 64\nBlink 0.05\n128 0 192 64\n", "Idle", 0.1f,
     "(0 0 64 64)(64 0 128 64)"},
    {"Idle 0.1\n0 0 64 64 64 0 128 64\nBlink 0.05\n128 0 192 64\n", "Blink", 0.05f,
     "(128 0 192 64)"},
    {"Idle 0.1\n0 0 32 32", "Idle", 0.1f, "(0 0 32 32)"},
    {"Idle 0.1\n0 0 32 32 \n", "Idle", 0.1f, "(0 0 32 32)"},
    {"Idle 0.1\n0 0 32 32 5\n", "Idle", 0.1f, "(0 0 32 32)"},
    {"Idle 0.1\n0 0 32 32 5 6 7\n", "Idle", 0.1f, "(0 0 32 32)"},
    {"Idle\n  0.1 rest of the line\r\n0 0 32 32\r\n", "Idle", 0.1f, "(0 0 32 32)"},
    {"Idle 0.1\n\nNext 0.2\n1 2 3 4\n", "Idle", 0.1f, ""},
    {"Idle 0.1\n0 0 8 8\nIdle 0.5\n8 8 16 16\n", "Idle", 0.1f, "(0 0 8 8)(8 8 16 16)"},
  };
  for (const auto& c : cases)
  {
    AnimationMap animations;
    EXPECT_TRUE(ReadAnimationList(c.text, "Case.txt", nullptr, animations)) << c.text;
    const auto found = animations.find(c.name);
    // Has to be fatal, since the lines below dereference the iterator.
    ASSERT_NE(found, animations.end()) << c.text;
    EXPECT_FLOAT_EQ(found->second.secondsPerFrame, c.secondsPerFrame) << c.text;
    EXPECT_EQ(FrameText(found->second), c.frames) << c.text;
  }

  // A name that is the file's last word is no record.
  AnimationMap trailing;
  EXPECT_TRUE(ReadAnimationList("Idle 0.1\n0 0 4 4\nLonely", "Case.txt", nullptr, trailing));
  EXPECT_EQ(trailing.size(), 1u);
}

TEST_F(Animations, ANonNumericValueStopsTheFileWithAReportNamingFileAndLine)
{
  const struct
  {
    const char* text;
    const char* where;
    // Records left in the map after the failure. "Walk fast" fails on its seconds, before Walk is
    // stored, so only Idle counts; with "0 0 x 4" Walk already exists, which makes two. "Run"
    // comes after the bad line and is never read.
    std::size_t kept;
  } cases[] = {
    {"Idle 0.1\n0 0 4 4\nWalk fast\n0 0 4 4\n", "Broken.txt(3)", 1},
    {"Idle 0.1\n0 0 4 4\nWalk 0.1\n0 0 x 4\nRun 0.1\n1 1 1 1\n", "Broken.txt(4)", 2},
  };
  for (const auto& c : cases)
  {
    AnimationMap animations;
    // Starts as true so that the expectation below can only hold if the reader returned false.
    bool read = true;
    const std::string report =
      CaptureLog([&] { read = ReadAnimationList(c.text, "Broken.txt", nullptr, animations); });
    EXPECT_FALSE(read);
    EXPECT_NE(report.find(c.where), std::string::npos) << report;
    EXPECT_EQ(animations.size(), c.kept) << c.text;
    EXPECT_EQ(animations.count("Run"), 0u);
  }

  // The same through the folder reader: the file stops, the image stays.
  Util::File::SetDataDirectory(kTestDir + "/BadData/");
  // A separate instance keeps the broken data out of the shared renderer that other tests use.
  D2DGraphics layer;
  layer.CreateDeviceDependentResources();
  const std::string report = CaptureLog([&] { layer.LoadTextures(); });
  EXPECT_NE(report.find("x.txt(3)"), std::string::npos) << report;
  EXPECT_TRUE(layer.FindAnimation("Idle"));
  EXPECT_FALSE(layer.FindAnimation("Run"));
  Util::File::SetDataDirectory(kTestDir + "/Data/");
}

TEST_F(Animations, ImagesPairWithTheListOfTheirNameAndNamesSeenAgainAppend)
{
  // a.png, aa.png (no list), b.png; a.txt, b.txt, c.txt (no image).
  Util::File::SetDataDirectory(kTestDir + "/PairData/");
  D2DGraphics layer;
  layer.CreateDeviceDependentResources();
  const std::string log = CaptureLog([&] { layer.LoadTextures(); });
  EXPECT_NE(log.find("[WARNING]"), std::string::npos) << log;
  EXPECT_NE(log.find("TexturesUI/c.txt: no image of the same name (c.png)"), std::string::npos)
    << log;
  EXPECT_EQ(layer.FindAnimation("Gamma"), nullptr);
  EXPECT_NE(layer.GetTexture("TexturesUI/aa.png"), nullptr) << "an image without a list is kept";
  const Animation* alpha = layer.FindAnimation("Alpha");
  const Animation* beta = layer.FindAnimation("Beta");
  ASSERT_TRUE(alpha && beta);
  // One frame comes from a.txt and one from b.txt, which both have an "Alpha" record.
  ASSERT_EQ(alpha->frames.size(), 2u);
  EXPECT_FLOAT_EQ(alpha->secondsPerFrame, 0.1f) << "a later record keeps the first value";
  EXPECT_EQ(alpha->frames[0].bitmap, layer.GetTexture("TexturesUI/a.png"));
  EXPECT_EQ(alpha->frames[1].bitmap, layer.GetTexture("TexturesUI/b.png"))
    << "frames of the later file's image";
  EXPECT_EQ(beta->frames[0].bitmap, layer.GetTexture("TexturesUI/b.png"));
  Util::File::SetDataDirectory(kTestDir + "/Data/");
}

TEST_F(Animations, AnExtraImageLeavesTheSampleEmberOnItsOwnImage)
{
  // The sample's interface images with one more image, listed before them.
  const TestSupport::TemporaryFolder scratch("eh-ui-extra-image");
  const std::string& folder = scratch.Path();
  // Creates the TexturesUI folder in the scratch directory, so it must run before the single file
  // is added to it.
  std::filesystem::copy(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/TexturesUI",
                        folder + "/TexturesUI");
  // Aardvark.png has no list and sorts before HudIcons.png. If images and lists were paired by
  // position instead of by name, "Ember" would end up on a different image.
  std::filesystem::copy_file(kTestDir + "/PairData/TexturesUI/a.png",
                             folder + "/TexturesUI/Aardvark.png");
  Util::File::SetDataDirectory(folder + "/");
  D2DGraphics layer;
  layer.CreateDeviceDependentResources();
  const std::string log = CaptureLog([&] { layer.LoadTextures(); });
  // An image without a list is no cause for a warning; a list without an image is, as the pairing
  // test shows.
  EXPECT_EQ(log.find("[WARNING]"), std::string::npos) << log;
  const Animation* ember = layer.FindAnimation("Ember");
  ASSERT_TRUE(ember);
  ASSERT_EQ(ember->frames.size(), 6u);
  for (const auto& frame : ember->frames)
    EXPECT_EQ(frame.bitmap, layer.GetTexture("TexturesUI/HudIcons.png"));
  Util::File::SetDataDirectory(kTestDir + "/Data/");
}

TEST_F(Animations, NextFrameWrapsAndAnEmptyAnimationGivesNoFrame)
{
  const Animation* cycle = D2DGraphics::Get().FindAnimation("Cycle");
  ASSERT_TRUE(cycle);
  ASSERT_EQ(cycle->frames.size(), 3u);
  // Index 2 is the last of the three frames. GetNextFrame advances the caller's index itself, so
  // it comes back as 0 along with the first frame.
  unsigned index = 2;
  const Graphics::D2D::Frame* frame = cycle->GetNextFrame(index);
  EXPECT_EQ(index, 0u);
  ASSERT_TRUE(frame);
  EXPECT_FLOAT_EQ(frame->left, 0.0f);

  const Animation* hollow = D2DGraphics::Get().FindAnimation("Hollow");
  ASSERT_TRUE(hollow);
  unsigned none = 0;
  const std::string report = CaptureLog([&] { EXPECT_FALSE(hollow->GetNextFrame(none)); });
  // The report names the list file and the line of the animation's record.
  EXPECT_NE(report.find("[ERROR] Animation has no frames; it shows nothing.\nList: "),
            std::string::npos)
    << report;
  EXPECT_NE(report.find("TexturesUI/Bars.txt(5)"), std::string::npos) << report;
}

TEST_F(Animations, FramesAdvanceWhenTheirTimeIsUp)
{
  const struct
  {
    float dt;
    // A "Cycle" frame lasts 0.1 s, which is six calls at 1/60 s. The sixth call already shows
    // index 1, hence five zeros, then six ones, six twos and the wrap to 0.
    const char* sequence; // frame index after each call
  } cases[] = {
    {1.0f / 60.0f, "000001111112222220"},
    // A frame time above 1/30 s is taken as 1/30 s: a change every third call.
    {1.0f / 20.0f, "001112"},
  };
  for (const auto& c : cases)
  {
    // A new rectangle for each case starts at frame 0 with no time carried over from the previous
    // case.
    Graphics::Rectangle rectangle;
    rectangle.SetRenderMode(RectangleRenderMode::Animation);
    rectangle.SetAnimationName("Cycle");
    std::string sequence;
    for (std::size_t call = 0; call < std::string(c.sequence).size(); ++call)
    {
      // Set again before every call because the controller holds the clamped value afterwards, as
      // the 0.5 s case below shows.
      FrameRateController::Get().SetFrameTime(c.dt);
      rectangle.UpdateResources();
      sequence += std::to_string(rectangle.GetFrameIndex());
    }
    EXPECT_EQ(sequence, c.sequence) << c.dt;
  }
  // A long frame is clamped, in the controller too.
  Graphics::Rectangle rectangle;
  rectangle.SetRenderMode(RectangleRenderMode::Animation);
  rectangle.SetAnimationName("Cycle");
  // Taken unclamped, 0.5 s would span five frames of 0.1 s.
  FrameRateController::Get().SetFrameTime(0.5f);
  rectangle.UpdateResources();
  EXPECT_EQ(rectangle.GetFrameIndex(), 0u) << "1/30 s is less than a frame's 0.1 s";
  EXPECT_FLOAT_EQ(FrameRateController::Get().GetFrameTime(), 1.0f / 30.0f);
}

TEST_F(Animations, UnknownNamesPlayMissingTextureAndSpritesShowTheCurrentFrame)
{
  Graphics::Rectangle rectangle;
  rectangle.SetRenderMode(RectangleRenderMode::Animation);
  rectangle.SetAnimationName("NoSuchAnimation");
  rectangle.UpdateResources();
  // The fallback replaces the stored name too, so the requested name can't be read back from the
  // rectangle.
  EXPECT_EQ(rectangle.GetAnimationName(), "MissingTexture");
  // Without this check the comparison below would also pass if both bitmaps were null.
  ASSERT_TRUE(rectangle.GetFrameBitmap());
  EXPECT_EQ(rectangle.GetFrameBitmap(), D2DGraphics::Get().GetTexture("TexturesUI/Missing.png"));

  auto hud = MakeSpace(1);
  // The object's own colour is black, so the white and red pixels expected below have to come from
  // the animation's frames.
  Sprite* sprite =
    SpriteOf(AddSpriteObject(*hud, {0, 0}, {16, 16}, Math::Color(0.0f, 0.0f, 0.0f, 1.0f)));
  sprite->SetRenderMode(SpriteRenderMode::Animation);
  sprite->SetAnimation("Fast");
  const Rgba white{255, 255, 255, 255};
  const Rgba red{255, 0, 0, 255};
  // 0.03 s lies just under the 1/30 s limit and so counts in full. One draw leaves the first frame
  // showing; the second brings the total to 0.06 s and moves on.
  FrameRateController::Get().SetFrameTime(0.03f);
  DrawFrame({hud.get()});
  EXPECT_EQ(LayerPixel(8, 8), white) << "the first frame";
  DrawFrame({hud.get()});
  EXPECT_EQ(LayerPixel(8, 8), red) << "0.06 s passed: the second frame";

  // An animation without frames is reported and draws nothing.
  sprite->SetAnimation("Hollow");
  const std::string report = CaptureLog([&] { DrawFrame({hud.get()}); });
  EXPECT_NE(report.find("Hollow"), std::string::npos) << report;
  // A fully transparent pixel also shows that the red of the previous draw did not stay on the
  // layer.
  EXPECT_EQ(LayerPixel(8, 8), (Rgba{0, 0, 0, 0}));
}
}
