// The texture manager: names in any letter case, the missing-texture
// fallback, the GUI font picture, files that are no pictures, and what a
// shader reads from a loaded texture.
#include "ProgramTestSupport.h"

#include "graphics/TextureManager.h"

#include "platform/Image.h"
#include "support/EngineHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace
{
using namespace ProgramTest;
using Graphics::Texture;
using Graphics::TextureManager;
namespace Gpu = Platform::Gpu;
namespace fs = std::filesystem;

// Fixture for the tests below. It puts pictures into a data folder for a TextureManager to load,
// and copies textures from the device back into plain bytes, so that a test can compare colours
// rather than handles.
class Textures : public DataFolder
{
protected:
  // Copies a fixture picture into the data folder's "3DTextures/".
  void Picture(const std::string& fixture, const std::string& name)
  {
    // An existing folder is no error here, so a test may call this once per picture. Only
    // "3DTextures" itself is made: a name with a sub-folder in it needs that sub-folder created
    // first.
    fs::create_directories(Path("3DTextures"));
    fs::copy_file(std::string(EMBERHOLLOW_TEST_DIR) + "/Textures/" + fixture,
                  Path("3DTextures/" + name), fs::copy_options::overwrite_existing);
  }
  // The four bytes of a texture's top-left pixel.
  std::vector<uint8_t> FirstPixel(const Gpu::Texture2DPtr& texture)
  {
    // Starting from the texture's own description keeps size and format equal, which a copy
    // between two textures relies on. The fields changed below turn it into a copy the CPU can
    // read.
    Gpu::Texture2DDesc desc = texture->GetDesc();
    desc.MipLevels = 1;
    // As in Direct3D 11, a staging texture cannot be bound to the pipeline, so the source's bind
    // flags and its mip generation flag must not be carried over.
    desc.BindFlags = 0;
    desc.MiscFlags = 0;
    desc.Usage = Gpu::Usage::Staging;
    desc.CPUAccessFlags = Gpu::CpuAccess::Read;
    Gpu::Texture2DPtr staging = Device().CreateTexture2D(desc, nullptr);
    // Source subresource 0 is the full-size level, the only level that the staging texture has
    // room for.
    Context().CopySubresourceRegion(staging, 0, 0, 0, 0, texture, 0, nullptr);
    Gpu::MappedSubresource mapped;
    // If mapping fails the caller gets four zeros. No test here expects that colour, so the
    // failure shows up as a wrong pixel.
    std::vector<uint8_t> pixel(4, 0);
    if (Context().Map(staging, 0, Gpu::MapType::Read, 0, &mapped))
    {
      // The first pixel sits at the start of the mapped memory, so the row pitch does not matter.
      // The texture must have four bytes per pixel.
      std::memcpy(pixel.data(), mapped.pData, 4);
      Context().Unmap(staging, 0);
    }
    return pixel;
  }
  // The pixels of one mip level of an RGBA8 texture, first row first.
  std::vector<uint8_t> Level(const Gpu::Texture2DPtr& texture, uint32_t level)
  {
    Gpu::Texture2DDesc desc = texture->GetDesc();
    // The staging texture takes the size of the wanted level and has just that one level, so any
    // level of the source ends up in its subresource 0.
    desc.Width = texture->MipWidth(level);
    desc.Height = texture->MipHeight(level);
    desc.MipLevels = 1;
    desc.BindFlags = 0;
    desc.MiscFlags = 0;
    desc.Usage = Gpu::Usage::Staging;
    desc.CPUAccessFlags = Gpu::CpuAccess::Read;
    Gpu::Texture2DPtr staging = Device().CreateTexture2D(desc, nullptr);
    // For a texture that is not an array the subresource index is the mip level, so the level can
    // be passed as it is.
    Context().CopySubresourceRegion(staging, 0, 0, 0, 0, texture, level, nullptr);
    Gpu::MappedSubresource mapped;
    // Widening to size_t before multiplying keeps the byte count from wrapping in 32 bits.
    std::vector<uint8_t> pixels(size_t(desc.Width) * desc.Height * 4, 0);
    if (Context().Map(staging, 0, Gpu::MapType::Read, 0, &mapped))
    {
      // Rows are copied one at a time because the device may pad them: RowPitch can be larger than
      // Width * 4. The result has no padding, so two textures can be compared byte by byte
      // whatever their pitches are.
      for (uint32_t y = 0; y < desc.Height; ++y)
        std::memcpy(&pixels[size_t(y) * desc.Width * 4],
                    static_cast<const uint8_t*>(mapped.pData) + y * mapped.RowPitch,
                    desc.Width * 4);
      Context().Unmap(staging, 0);
    }
    return pixels;
  }
  // The same picture with its levels made by the device.
  Gpu::Texture2DPtr DeviceMadeLevels(const Platform::Image& image)
  {
    Gpu::Texture2DDesc desc;
    desc.Width = image.GetWidth();
    desc.Height = image.GetHeight();
    // Zero asks for the full chain down to 1 x 1, for example seven levels for 64 x 64.
    desc.MipLevels = 0;
    desc.Format = Gpu::Format::R8G8B8A8_UNorm;
    // Generating mips reads one level and renders into the next, so the texture needs both
    // bindings as well as the GenerateMips flag.
    desc.BindFlags = Gpu::BindFlag::ShaderResource | Gpu::BindFlag::RenderTarget;
    desc.MiscFlags = Gpu::ResourceMisc::GenerateMips;
    Gpu::Texture2DPtr texture = Device().CreateTexture2D(desc, nullptr);
    // This fills level 0 only. It has to come before GenerateMips, which derives the smaller
    // levels from it.
    Context().UpdateSubresource(texture, 0, nullptr, image.GetPixels().data(), image.GetRowPitch(),
                                0);
    Context().GenerateMips(Device().CreateShaderResourceView(texture, nullptr));
    return texture;
  }
};

TEST_F(Textures, MipLevelsMadeAheadMatchTheDevicesOwnWithinOneStep)
{
  // The fixed seed gives the same pixels on each run, so a failure can be repeated.
  std::mt19937 random(48);
  // Sizes whose sides are both powers of two are expected to have their levels made ahead; 48 x 20
  // and 64 x 3 are not. The thin sizes cover the case where one side stays at 1 while the other
  // still halves, and 1 x 1 has no smaller level at all.
  const struct
  {
    uint32_t width, height;
    bool madeAhead;
  } cases[] = {{64, 64, true}, {128, 32, true}, {1, 16, true},   {8, 1, true},
               {2, 2, true},   {1, 1, true},    {48, 20, false}, {64, 3, false}};
  for (const auto& c : cases)
  {
    std::vector<uint8_t> pixels(size_t(c.width) * c.height * 4);
    for (uint8_t& value : pixels)
      value = static_cast<uint8_t>(random());
    Platform::Image image;
    image.Assign(c.width, c.height, pixels);
    const std::vector<Platform::Image> levels = TextureManager::SmallerLevels(image);
    const Texture texture = TextureManager::CreateTexture(image);
    ASSERT_NE(texture.View, nullptr) << c.width << " x " << c.height;
    const Gpu::Texture2DPtr reference = DeviceMadeLevels(image);
    // The level count has to agree for both kinds of size, also where SmallerLevels does not
    // supply the chain. It also keeps the loop below within the levels of both textures.
    ASSERT_EQ(texture.Resource->GetMipLevels(), reference->GetMipLevels());
    // SmallerLevels leaves out the full-size picture, hence the + 1. For 64 x 64 the device has
    // seven levels, so six are expected; for 48 x 20 the counts must differ.
    EXPECT_EQ(levels.size() + 1 == reference->GetMipLevels(), c.madeAhead)
      << c.width << " x " << c.height;
    for (uint32_t level = 0; level < reference->GetMipLevels(); ++level)
    {
      const std::vector<uint8_t> ours = Level(texture.Resource, level);
      const std::vector<uint8_t> theirs = Level(reference, level);
      // The loop below indexes both buffers with one counter, so a size mismatch has to end the
      // test here.
      ASSERT_EQ(ours.size(), theirs.size());
      int worst = 0;
      for (size_t i = 0; i < ours.size(); ++i)
        worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
      // One step out of 255 leaves room for different rounding when averaging. Level 0 is compared
      // as well, so a wrong upload would show too.
      EXPECT_LE(worst, 1) << c.width << " x " << c.height << ", level " << level;
    }
  }
}

TEST_F(Textures, NamesAreFoundInAnyCaseAndUnknownNamesGetTheMissingTexture)
{
  Picture("Magenta.png", "MISSING_TEXTURE.png");
  Picture("Quad.png", "Stone.PNG");
  // Only the last extension is dropped from the name: this picture is found as "rock.diffuse".
  Picture("Blue.png", "rock.diffuse.png");
  // A file without an extension is still expected to load.
  Picture("Blue.png", "plain");
  Write("3DTextures/notes.txt", "not a picture\n");
  fs::create_directories(Path("3DTextures/Sub"));
  Picture("Blue.png", "Sub/deep.png");

  TextureManager manager;
  // (Answered so that the report site stays open for the other tests.)
  TestSupport::ReportSitesKeptOpen keptOpen;
  // The capture has to be running before InitTextureManager, since the reports checked below are
  // written during that call.
  OutputCapture capture;
  manager.InitTextureManager(m_Root + "/");
  const std::string reports = capture.Take();

  const Texture* stone = manager.GetTexture("stone");
  ASSERT_NE(stone->View, nullptr);
  // The pointers are compared, so each spelling must lead to the same record and not just to an
  // equal picture.
  for (const char* name : {"STONE", "Stone", "sToNe"})
    EXPECT_EQ(manager.GetTexture(name), stone) << name;
  EXPECT_EQ(FirstPixel(stone->Resource), (std::vector<uint8_t>{200, 40, 10, 255}));
  EXPECT_NE(manager.GetTexture("rock.diffuse")->View, nullptr);
  EXPECT_NE(manager.GetTexture("Plain")->View, nullptr);

  // The text file: an ERROR with its path and the reader's reason, and its
  // name gives the missing texture.
  const std::string message = "[ERROR] File \"" + Path("3DTextures/notes.txt") +
                              "\" could not be read into a texture: unknown image type. The "
                              "missing texture stands in for it.";
  EXPECT_NE(reports.find(message), std::string::npos) << reports;
  EXPECT_EQ(reports.find("[FATAL]"), std::string::npos) << reports;
  // A name whose file failed to load is answered with the address of record 0, never with a null
  // pointer.
  EXPECT_EQ(manager.GetTexture("notes"), &manager.GetTextures()[0]);

  // Unknown names, the missing texture's own name and files of sub-folders
  // all give the list's first record, the missing picture.
  const Texture* missing = &manager.GetTextures()[0];
  ASSERT_NE(missing->View, nullptr);
  EXPECT_EQ(missing->View, manager.GetMissingTexture().View);
  EXPECT_EQ(FirstPixel(missing->Resource), (std::vector<uint8_t>{255, 0, 255, 255}));
  for (const char* name : {"nothing", "NOTHING", "missing_texture", "deep", ""})
    EXPECT_EQ(manager.GetTexture(name), missing) << name;
  // Two built-in records and one per picture of the folder itself, the
  // missing picture not loaded a second time.
  EXPECT_EQ(manager.GetTextures().size(), 5u);

  // The GUI font picture, white glyphs on transparent black.
  const Texture* gui = manager.GetTexture("ImGui");
  EXPECT_EQ(gui, &manager.GetTextures()[1]);
  ASSERT_NE(gui->Resource, nullptr);
  EXPECT_EQ(gui->View, manager.GetGuiTexture().View);
  EXPECT_GE(gui->Resource->GetDesc().Width, 256u);
}

// Reproducer: any file of the folder that was no picture ended the start
// with a FATAL report without its reason, and only the first such file was
// named.  Each is now its own ERROR with the reader's reason, across the
// decoding batches and in file order, and the missing texture stands in.
TEST_F(Textures, EveryFileThatIsNoPictureIsAnErrorOfItsOwnAndGivesTheMissingTexture)
{
  Picture("Magenta.png", "MISSING_TEXTURE.png");
  // Each entry replaces one of the 40 files at its index. The entry at 39 has a .png name, so the
  // extension alone does not make a file a picture.
  const struct
  {
    int index;
    std::string name;
    std::string bytes;
    const char* reason;
  } bad[] = {
    {3, "README.txt", "Put pictures here.\n", "unknown image type"},
    {17, "t17.tif", std::string("II*\0\x08\0\0\0", 8), "unknown image type"},
    {20, "t20.webp", "RIFF\x1a\0\0\0WEBPVP8 ", "unknown image type"},
    {39, "t39.png", std::string("\0\0\1\0\1\0\x10\x10", 8), "unknown image type"},
  };
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i)
  {
    char name[16];
    // Two digits with a leading zero make the alphabetical order of the names the same as the
    // numeric order.
    std::snprintf(name, sizeof name, "t%02d.png", i);
    names.push_back(name);
  }
  for (const auto& b : bad)
    names[b.index] = b.name;
  for (int i = 0; i < 40; ++i)
  {
    // Looks up whether this index belongs to a bad file; if not, a picture is copied in its place.
    const auto found =
      std::find_if(std::begin(bad), std::end(bad), [i](const auto& b) { return b.index == i; });
    if (found != std::end(bad))
      Write("3DTextures/" + found->name, found->bytes);
    else
      Picture(i % 2 ? "Blue.png" : "Quad.png", names[i]);
  }
  TextureManager manager;
  TestSupport::ReportSitesKeptOpen keptOpen;
  OutputCapture capture;
  manager.InitTextureManager(m_Root + "/");
  const std::string log = capture.Take();

  // One ERROR per file in the log, each naming its file and reason.
  for (const auto& b : bad)
    EXPECT_NE(log.find("[ERROR] File \"" + Path("3DTextures/" + b.name) +
                       "\" could not be read into a texture: " + b.reason +
                       ". The missing texture stands in for it."),
              std::string::npos)
      << b.name << "\n"
      << log;
  // Exactly four, so no file is reported twice and no good picture is reported.
  EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), 4u) << log;
  EXPECT_EQ(log.find("[FATAL]"), std::string::npos) << log;

  const Texture* missing = &manager.GetTextures()[0];
  // Cutting at the last dot gives the name a texture is looked up by: "README.txt" is asked for as
  // "README".
  for (const auto& b : bad)
    EXPECT_EQ(manager.GetTexture(b.name.substr(0, b.name.rfind('.'))), missing) << b.name;
  // 40 files less the 4 bad ones leaves 36 pictures, plus the two built-in records.
  EXPECT_EQ(manager.GetTextures().size(), 38u);
  // Even numbers were copied from Quad.png and odd ones from Blue.png. Checking t38 and t37 shows
  // that a failed file does not shift pictures onto their neighbours' names.
  EXPECT_EQ(FirstPixel(manager.GetTexture("t38")->Resource),
            (std::vector<uint8_t>{200, 40, 10, 255}));
  EXPECT_EQ(FirstPixel(manager.GetTexture("t37")->Resource),
            (std::vector<uint8_t>{0, 0, 255, 255}));
  EXPECT_GT(manager.GetTexture("t37")->Resource->GetMipLevels(), 0u);
}

TEST_F(Textures, AFileThatIsNoPictureLeavesAPictureOfTheSameNameInPlace)
{
  Picture("Magenta.png", "MISSING_TEXTURE.png");
  Picture("Blue.png", "stone.png");
  // "stone.tif" sorts after "stone.png", so it would take over the name if a failed file were
  // registered like a good one.
  Write("3DTextures/stone.tif", "II*");
  // The name matches the built-in font record apart from its case, so the same rule is checked for
  // a record that did not come from a file.
  Write("3DTextures/imgui.txt", "not the font\n");
  TextureManager manager;
  TestSupport::ReportSitesKeptOpen keptOpen;
  OutputCapture capture;
  manager.InitTextureManager(m_Root + "/");
  capture.Take();
  EXPECT_EQ(FirstPixel(manager.GetTexture("stone")->Resource),
            (std::vector<uint8_t>{0, 0, 255, 255}));
  EXPECT_EQ(manager.GetTexture("imgui"), &manager.GetTextures()[1]);
}

TEST_F(Textures, ALaterFileOfTheSameNameWinsAndAnImguiFileReplacesTheFontPicture)
{
  Picture("Magenta.png", "MISSING_TEXTURE.png");
  // The two files differ in colour and share the name "stone"; ".jpg" sorts before ".png", so the
  // blue one is expected to win.
  Picture("Quad.png", "stone.jpg");
  Picture("Blue.png", "stone.png");
  Picture("Blue.png", "ImGui.png");
  TextureManager manager;
  manager.InitTextureManager(m_Root + "/");
  EXPECT_EQ(FirstPixel(manager.GetTexture("stone")->Resource),
            (std::vector<uint8_t>{0, 0, 255, 255}))
    << "stone.png comes after stone.jpg";
  // The name now leads to a record other than the built-in one at index 1.
  EXPECT_NE(manager.GetTexture("imgui"), &manager.GetTextures()[1]);
  EXPECT_EQ(FirstPixel(manager.GetTexture("imgui")->Resource),
            (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST_F(Textures, WithoutTheMissingPictureUnknownNamesGetABuiltInChequer)
{
  Picture("Blue.png", "stone.png");
  TextureManager manager;
  OutputCapture capture;
  manager.InitTextureManager(m_Root + "/");
  const std::string reports = capture.Take();
  // The missing picture's absence is an ERROR with the system's reason, and loading goes on:
  // "stone" is still found below.
  EXPECT_NE(reports.find("[ERROR] Cannot read the texture \"" + m_Root +
                         "/3DTextures/MISSING_TEXTURE.png\": No such file or directory. A "
                         "magenta and black chequer stands in for missing textures."),
            std::string::npos)
    << reports;
  EXPECT_EQ(reports.find("[FATAL]"), std::string::npos) << reports;
  const Texture* unknown = manager.GetTexture("unknown");
  ASSERT_NE(unknown->View, nullptr);
  // The chequer's top-left square is magenta, the same first pixel as the Magenta.png fixture used
  // by the other tests.
  EXPECT_EQ(FirstPixel(unknown->Resource), (std::vector<uint8_t>{255, 0, 255, 255}));
  EXPECT_NE(manager.GetTexture("stone")->View, nullptr);

  // A texture that cannot be read is named with the system's reason.
  std::filesystem::create_directories(m_Root + "/3DTextures/folder.png");
  const std::string folder = m_Root + "/3DTextures/folder.png";
  OutputCapture second;
  manager.LoadTextureFormFile("folder", folder);
  const std::string report = second.Take();
  EXPECT_NE(report.find("[ERROR] Cannot read the texture \"" + folder +
                        "\": Is a directory. The missing texture stands in for it."),
            std::string::npos)
    << report;
  // The failed load leaves the name unknown, so both names give the same fallback record.
  EXPECT_EQ(manager.GetTexture("folder"), manager.GetTexture("unknown"));
}

TEST_F(Textures, AShaderSamplingA2x2PictureAtAQuarterReadsItsFirstPixel)
{
  Picture("Magenta.png", "MISSING_TEXTURE.png");
  Picture("Quad.png", "Quad.png");
  // At 0.25 of a picture two pixels wide the sample lies at 0.25 * 2 = 0.5, the centre of the
  // first pixel, so linear filtering gives the neighbours no weight. The level is given explicitly
  // because a compute shader has no screen derivatives to choose one from.
  Write("Shaders/Probe/Sample.hlsl", ComputeSource(R"(
__SamplerDesc s_Linear
{ Filter MIN_MAG_MIP_LINEAR }
Texture2D<float4> t_Probe;
SamplerState s_Linear;
RWTexture2D<float4> rwt_Output;
[numthreads(1, 1, 1)] void main(uint3 id : SV_DispatchThreadID)
{
  rwt_Output[id.xy] = t_Probe.SampleLevel(s_Linear, float2(0.25, 0.25), 0);
}
)"));
  TextureManager textures;
  textures.InitTextureManager(m_Root + "/");
  Graphics::ShaderProgram* program = Load().GetComputeProgram("Sample");
  ASSERT_TRUE(program->IsValid());

  Gpu::Texture2DDesc desc;
  desc.Width = 1;
  desc.Height = 1;
  desc.Format = Gpu::Format::R8G8B8A8_UNorm;
  // The shader writes through the unordered access view, so the target must allow that binding.
  desc.BindFlags = Gpu::BindFlag::UnorderedAccess | Gpu::BindFlag::ShaderResource;
  Gpu::Texture2DPtr target = Device().CreateTexture2D(desc, nullptr);
  // Both resources are set before Bind and Update, and the dispatch comes last, so it runs with
  // them in place.
  program->SetTexture("t_Probe", *textures.GetTexture("QUAD"));
  program->SetUnorderedAccess("rwt_Output", Device().CreateUnorderedAccessView(target, nullptr));
  program->Bind();
  program->Update();
  // One group of one thread has the id (0, 0), so it writes the target's only pixel, which
  // FirstPixel then reads.
  Context().Dispatch(1, 1, 1);
  EXPECT_EQ(FirstPixel(target), (std::vector<uint8_t>{200, 40, 10, 255}));
}
}
