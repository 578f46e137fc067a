// The 2D layer: draw order across spaces, ZOrders and objects, hidden
// sprites, ZOrder changes, texture regions and the bitmap cache, read back
// from the layer's pixels.
#include "UiTestSupport.h"

#include "core/Files.h"
#include "graphics/GraphicsSpace.h"
#include "platform/Canvas2D.h"
#include "reflection/Property.h"
#include "support/TestFiles.h"
#include "ui/D2DGraphics.h"
#include "ui/PivotTransform.h"
#include "ui/Sprite.h"
#include "ui/Text.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace
{
using namespace UiTest;
using Graphics::D2DGraphics;

const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kYellow{255, 255, 0, 255};
// Alpha 0 marks a pixel that nothing has drawn on, unlike opaque black.
const Rgba kClear{0, 0, 0, 0};
// The same colours as above in the form that sprites take: 1.0 here is read back from the layer as
// 255.
const Math::Color kRedColor(1.0f, 0.0f, 0.0f, 1.0f);
const Math::Color kGreenColor(0.0f, 1.0f, 0.0f, 1.0f);
const Math::Color kBlueColor(0.0f, 0.0f, 1.0f, 1.0f);

class Layer : public ::testing::Test
{
protected:
  // The renderer is a single shared instance, so its device resources and textures are made once
  // for the suite. A test that changes shared state, such as the data folder, has to put it back.
  static void SetUpTestSuite()
  {
    PrepareInterfaceEnvironment();
    // Relative texture paths are resolved against this folder, so it is set before the textures
    // are loaded. The closing slash matters, as paths are appended to it directly.
    Util::File::SetDataDirectory(kTestDir + "/Data/");
    D2DGraphics& renderer = D2DGraphics::Get();
    renderer.CreateDeviceDependentResources();
    renderer.LoadTextures();
  }
  void SetUp() override { PrepareInterfaceEnvironment(); }
};

TEST_F(Layer, LaterSpacesHigherZOrdersAndHigherIdsDrawOnTop)
{
  auto level = MakeSpace(0);
  auto hud = MakeSpace(1);
  // The HUD's ZOrder 0 still covers the level's ZOrder 100.
  AddSpriteObject(*level, {10, 10}, {40, 40}, kRedColor, 100.0f);
  // The level's red square covers 10 to 50 and this one 30 to 70 on both axes. Pixel (40, 40) lies
  // in both, so it would be red if ZOrders were compared across spaces.
  AddSpriteObject(*hud, {30, 30}, {40, 40}, kGreenColor, 0.0f);
  // Inside one space: ZOrder 5 over ZOrder 7? No: 7 over 5.
  AddSpriteObject(*level, {200, 10}, {40, 40}, kBlueColor, 7.0f);
  // Added after the blue square, so this one would be on top by id. In the overlap from x 220 to
  // 240 the ZOrder has to decide, and x 250 is covered by red alone.
  AddSpriteObject(*level, {220, 10}, {40, 40}, kRedColor, 5.0f);
  DrawFrame({level.get(), hud.get()});

  EXPECT_EQ(LayerPixel(15, 15), kRed);
  EXPECT_EQ(LayerPixel(40, 40), kGreen) << "HUD over Level";
  EXPECT_EQ(LayerPixel(65, 65), kGreen);
  EXPECT_EQ(LayerPixel(230, 20), kBlue) << "ZOrder 7 over 5";
  EXPECT_EQ(LayerPixel(250, 20), kRed);
  EXPECT_EQ(LayerPixel(500, 300), kClear) << "the layer starts transparent";

  // Every queued map is consumed: the next frame without updates is empty.
  D2DGraphics::Get().Draw();
  EXPECT_EQ(LayerPixel(15, 15), kClear);
}

TEST_F(Layer, EqualZOrdersDrawInAscendingObjectIdWhateverTheInsertionOrder)
{
  auto hud = MakeSpace(1);
  // Made in id order, filed in the reverse order.
  auto first = std::make_unique<GameObject>();
  // With false the object gets its id but is not initialized, so nothing of it is filed until
  // Initialize() below. The blue object, made later, is thereby filed first.
  GameObject* lower = hud->AddObject(std::move(first), false);
  GameObject* higher = AddSpriteObject(*hud, {60, 0}, {40, 40}, kBlueColor, 3.0f);
  lower->AddComponentUninitialized(std::make_unique<PivotTransform>());
  auto sprite = std::make_unique<Sprite>();
  sprite->SetColor(kRedColor);
  sprite->SetZOrder(3.0f);
  lower->AddComponentUninitialized(std::move(sprite));
  lower->GetComponent<PivotTransform>()->m_position = Math::Point2D(40, 0);
  lower->GetComponent<PivotTransform>()->m_scale = Math::Vector2D(40, 40);
  lower->Initialize();
  // The expectations below rest on this order of ids, so the test stops here if it does not hold.
  ASSERT_LT(lower->GetId(), higher->GetId());
  DrawFrame({hud.get()});
  // Red covers x 40 to 80 and blue 60 to 100, so x 70 lies in both. Red was filed last and would
  // win here if the order of filing counted.
  EXPECT_EQ(LayerPixel(70, 20), kBlue) << "the higher id is drawn last";
  EXPECT_EQ(LayerPixel(45, 20), kRed);
}

TEST_F(Layer, HiddenSpritesAreSkippedAndRenewedWhenShownAgain)
{
  auto hud = MakeSpace(1);
  Sprite* sprite = SpriteOf(AddSpriteObject(*hud, {0, 0}, {20, 20}, kRedColor));
  DrawFrame({hud.get()});
  EXPECT_EQ(LayerPixel(5, 5), kRed);

  sprite->SetVisible(false);
  // The colour changes while the sprite is hidden. Green after it is shown again proves that it is
  // not drawn from what was prepared before hiding.
  sprite->SetColor(kGreenColor);
  DrawFrame({hud.get()});
  EXPECT_EQ(LayerPixel(5, 5), kClear);

  // Through the registered property, as scripts and files set it.
  const bool visible = true;
  // The property is registered on Renderable, so the sprite is handed over as a Renderable pointer
  // and the value by its address.
  Meta::TypeOf<Renderable>()
    .GetProperty("IsVisible")
    ->Set(static_cast<Renderable*>(sprite), &visible);
  DrawFrame({hud.get()});
  EXPECT_EQ(LayerPixel(5, 5), kGreen);
}

TEST_F(Layer, AZOrderChangeMovesTheRenderableToItsNewBucket)
{
  auto hud = MakeSpace(1);
  // Red covers x 0 to 20 and green 10 to 30. Pixel x 15 therefore shows which of the two is drawn
  // last, while x 5 belongs to red alone.
  GameObject* bottom = AddSpriteObject(*hud, {0, 0}, {20, 20}, kRedColor, 1.0f);
  AddSpriteObject(*hud, {10, 0}, {20, 20}, kGreenColor, 2.0f);
  DrawFrame({hud.get()});
  EXPECT_EQ(LayerPixel(15, 5), kGreen);

  const float top = 3.0f;
  Meta::TypeOf<Renderable>().GetProperty("ZOrder")->Set(static_cast<Renderable*>(SpriteOf(bottom)),
                                                        &top);
  DrawFrame({hud.get()});
  EXPECT_EQ(LayerPixel(15, 5), kRed) << "drawn from its new bucket";

  // Destroying it leaves no entry behind, in either bucket.
  hud->DestroyObject(bottom);
  hud->GarbageCollectObjects();
  const Graphics::DrawMap& map = hud->GetSystem<Graphics::GraphicsSpace>()->GetDrawMap();
  // The entries of all buckets are added up, so one left under the old ZOrder 1 or the new ZOrder
  // 3 would make the sum 2. The one that remains is the green sprite.
  std::size_t filed = 0;
  for (const auto& bucket : map)
    filed += bucket.second.size();
  EXPECT_EQ(filed, 1u);
  DrawFrame({hud.get()});
  EXPECT_EQ(LayerPixel(5, 5), kClear);
  EXPECT_EQ(LayerPixel(15, 5), kGreen);
}

TEST_F(Layer, TwoSpritesOfOneObjectAtOneZOrderAreBothFiledInTheirOrder)
{
  auto hud = MakeSpace(1);
  auto object = std::make_unique<GameObject>();
  object->AddComponentUninitialized(std::make_unique<PivotTransform>());
  object->GetComponent<PivotTransform>()->m_scale = Math::Vector2D(20, 20);
  auto first = std::make_unique<Sprite>();
  first->SetColor(kRedColor);
  auto second = std::make_unique<Sprite>();
  second->SetColor(kGreenColor);
  // Ownership moves into the object below, and RemoveComponent needs the address later. The
  // pointer must not be used after that call.
  Sprite* secondRaw = second.get();
  object->AddComponentUninitialized(std::move(first));
  object->AddComponentUninitialized(std::move(second));
  // Both sprites have the same ZOrder and the same object id, so only the order in which they were
  // added is left to decide which is on top.
  GameObject* placed = hud->AddObject(std::move(object), true);
  DrawFrame({hud.get()});
  EXPECT_EQ(LayerPixel(5, 5), kGreen) << "the second is filed too, and drawn after the first";

  // Removing one leaves the other filed.
  placed->RemoveComponent(secondRaw);
  DrawFrame({hud.get()});
  EXPECT_EQ(LayerPixel(5, 5), kRed);
}

TEST_F(Layer, ASpriteMovedToTheZOrderOfItsObjectsTextAndBackKeepsItsPixels)
{
  // Reproducer: the draw map refused the sprite at the text's ZOrder, and
  // setting its old ZOrder back never filed it again.
  auto hud = MakeSpace(1);
  GameObject* object = AddSpriteObject(*hud, {0, 0}, {40, 40}, kRedColor, 0.0f);
  auto text = std::make_unique<Text>();
  // A full stop marks only a few pixels, so (30, 5) shows the sprite whether the text is drawn
  // before or after it.
  text->SetText(".");
  object->AddComponent(std::move(text));
  Sprite* sprite = SpriteOf(object);
  const float textZ = object->GetComponent<Text>()->GetZOrder();
  // The steps enter the text's bucket, leave it for the old one, enter it again and leave for a
  // new one. Each change has to take the sprite out of one bucket and file it in the next.
  for (float z : {textZ, 0.0f, textZ, 3.0f})
  {
    sprite->SetZOrder(z);
    DrawFrame({hud.get()});
    EXPECT_EQ(LayerPixel(30, 5), kRed) << "ZOrder " << z;
    // Equal spaces mean that moving the sprite has not left one component filed and the other not.
    EXPECT_EQ(sprite->GetFiledSpace(), object->GetComponent<Text>()->GetFiledSpace());
  }
}

TEST_F(Layer, TextureRegionDrawsItsQuarterOfTheImage)
{
  auto hud = MakeSpace(1);
  Sprite* sprite = SpriteOf(AddSpriteObject(*hud, {100, 100}, {40, 40}, kRedColor));
  sprite->SetRenderMode(SpriteRenderMode::Texture);
  sprite->SetTexture("Textures\\Quad.png");
  const struct
  {
    // A region is left, top, right and bottom in pixels of the image: {32, 0, 64, 32} is the upper
    // right quarter, which is green.
    Math::Vector4D region;
    Rgba color;
  } quarters[] = {{{0, 0, 32, 32}, kRed},
                  {{32, 0, 64, 32}, kGreen},
                  {{0, 32, 32, 64}, kBlue},
                  {{32, 32, 64, 64}, kYellow}};
  for (const auto& quarter : quarters)
  {
    // The 32 x 32 region is stretched over the 40 x 40 square from 100 to 140. The points at 101
    // and 138 lie just inside its edges, where smoothing could mix in the colour of a neighbouring
    // quarter.
    sprite->SetTextureSourceRect(quarter.region);
    DrawFrame({hud.get()});
    // The whole destination shows the quarter, edges included.
    for (const auto& point : {std::pair<int, int>{101, 101}, {120, 120}, {138, 138}, {101, 138}})
      EXPECT_EQ(LayerPixel(point.first, point.second), quarter.color)
        << quarter.region.x << ", " << quarter.region.y << " at " << point.first << ", "
        << point.second;
    EXPECT_EQ(LayerPixel(141, 120), kClear);
  }
}

TEST_F(Layer, APathIsDecodedOnceAndTheDataFolderIsNotPrefixedTwice)
{
  // A data folder of this test's own, whose image is replaced on disk after
  // its first use.
  namespace fs = std::filesystem;
  const TestSupport::TemporaryFolder folder("eh-ui-cache");
  const fs::path data = folder.Path();
  fs::create_directories(data / "Textures");
  const std::string fixture = kTestDir + "/Data/Textures/";
  fs::copy_file(fixture + "Quad.png", data / "Textures" / "Swapped.png",
                fs::copy_options::overwrite_existing);
  Util::File::SetDataDirectory(data.string() + "/");
  D2DGraphics& renderer = D2DGraphics::Get();
  // This first use puts the image into the cache. Holding the pointer allows the comparison of
  // identity further down.
  const auto first = renderer.GetTexture("Textures\\Swapped.png");
  ASSERT_TRUE(first);
  // From here on the file holds another picture, so a second read from disk would show up in the
  // pixels.
  fs::copy_file(fixture + "MissingTexture.png", data / "Textures" / "Swapped.png",
                fs::copy_options::overwrite_existing);

  auto hud = MakeSpace(1);
  Sprite* sprite = SpriteOf(AddSpriteObject(*hud, {0, 0}, {32, 32}, kRedColor));
  sprite->SetRenderMode(SpriteRenderMode::Texture);
  // The slash differs from the backslash of the first lookup, yet both spellings must lead to the
  // same cached image.
  sprite->SetTexture("Textures/Swapped.png");
  sprite->SetTextureSourceRect(Math::Vector4D(32, 32, 64, 64));
  DrawFrame({hud.get()});
  EXPECT_EQ(LayerPixel(16, 16), kYellow) << "the cached image, not the file on disk";
  // The full path already begins with the data folder. Getting the same bitmap back shows that the
  // folder is not put in front again and that no second entry is made.
  EXPECT_EQ(renderer.GetTexture(Util::File::GetDataDirectory() + "Textures/Swapped.png"), first);

  // Letter case makes another key; a missing file is reported once per
  // path and draws nothing.
  std::shared_ptr<Platform::Bitmap2D> missing;
  const std::string report =
    CaptureLog([&] { missing = renderer.GetTexture("Textures/SWAPPED.png"); });
  EXPECT_FALSE(missing);
  EXPECT_NE(report.find("Cannot read the UI texture \"" + Util::File::GetDataDirectory() +
                        "Textures/SWAPPED.png\": No such file or directory."),
            std::string::npos)
    << report;
  // The failure is remembered as well: the second lookup of the same path logs nothing.
  EXPECT_EQ(CaptureLog([&] { renderer.GetTexture("Textures/SWAPPED.png"); }), "");
  sprite->SetTexture("Textures/SWAPPED.png");
  sprite->SetTextureSourceRect(Math::Vector4D(0, 0, 8, 8));
  DrawFrame({hud.get()});
  // The sprite's own colour is red, so a clear pixel shows that a missing texture does not fall
  // back to a plain fill.
  EXPECT_EQ(LayerPixel(16, 16), kClear);

  // SetUpTestSuite sets the folder only once, so the tests that follow depend on its being put
  // back here.
  Util::File::SetDataDirectory(kTestDir + "/Data/");
}

TEST_F(Layer, OutlineAndUnknownRenderModes)
{
  auto hud = MakeSpace(1);
  Sprite* sprite = SpriteOf(AddSpriteObject(*hud, {10, 10}, {40, 40}, kRedColor));
  sprite->SetHasOutline(true);
  sprite->SetOutlineColor(Math::Color(0.0f, 0.0f, 1.0f, 1.0f));
  // The left edge is at x 10, so a stroke of 4 centred on it covers x 8 to 12. Pixel 10 is
  // outline, while (30, 30) is well inside the fill.
  sprite->SetStrokeWidth(4.0f);
  DrawFrame({hud.get()});
  EXPECT_EQ(LayerPixel(10, 30), kBlue) << "the outline is centred on the edge";
  EXPECT_EQ(LayerPixel(30, 30), kRed);

  // A render mode beyond the three draws only the outline.
  sprite->SetRenderMode(static_cast<SpriteRenderMode>(7));
  DrawFrame({hud.get()});
  EXPECT_EQ(LayerPixel(10, 30), kBlue);
  EXPECT_EQ(LayerPixel(30, 30), kClear);
}

TEST_F(Layer, ACloneOfAHiddenSpriteIsVisibleWithTheSourcesLook)
{
  auto hud = MakeSpace(1);
  GameObject* source = AddSpriteObject(*hud, {0, 0}, {20, 20}, kGreenColor, 4.0f);
  Sprite* sprite = SpriteOf(source);
  // Visibility is the one setting here that the clone must not take over; ZOrder, texture, mode,
  // outline and colour are all expected to match the source.
  sprite->SetVisible(false);
  sprite->SetHasOutline(true);
  sprite->SetRenderMode(SpriteRenderMode::Texture);
  sprite->SetTexture("Textures/Quad.png");
  std::unique_ptr<Component> clone = sprite->Clone();
  const Sprite& copy = static_cast<const Sprite&>(*clone);
  EXPECT_TRUE(copy.IsVisible());
  EXPECT_FLOAT_EQ(copy.GetZOrder(), 4.0f);
  EXPECT_EQ(copy.GetTexture(), "Textures/Quad.png");
  EXPECT_EQ(copy.GetRenderMode(), SpriteRenderMode::Texture);
  EXPECT_TRUE(copy.GetHasOutline());
  EXPECT_TRUE(copy.GetColor() == kGreenColor);
  EXPECT_EQ(copy.GetOwner(), nullptr);
  // The source is filed in the hud, but the clone belongs to no object yet. A space copied from
  // the source would claim an entry that was never made for the clone.
  EXPECT_EQ(copy.GetFiledSpace(), nullptr);
}
}
