#include "graphics/TextureManager.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "core/ReadFailure.h"
#include "core/ThreadStart.h"
#include "graphics/GraphicsEngine.h"
#include "platform/Image.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"

#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <thread>

namespace Graphics
{
namespace
{
std::string Lower(std::string text)
{
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The GUI library's font picture: the atlas of the running GUI when there is
// one (the picture its draw lists refer to), else a default atlas of its own.
bool GuiFontImage(Platform::Image& image)
{
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  if (ImGui::GetCurrentContext())
  {
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    if (!pixels || width <= 0 || height <= 0)
      return false;
    image.Assign(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                 std::vector<uint8_t>(pixels, pixels + size_t(width) * height * 4));
    return true;
  }
  ImFontAtlas atlas;
  atlas.AddFontDefault();
  atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
  if (!pixels || width <= 0 || height <= 0)
    return false;
  image.Assign(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
               std::vector<uint8_t>(pixels, pixels + size_t(width) * height * 4));
  return true;
}

// A decoded picture with the smaller levels of its mip chain.
struct DecodedPicture
{
  bool Loaded = false;
  Platform::Image Picture;
  std::vector<Platform::Image> Levels;
  // Why the file did not decode.
  std::string Error;
};

// Why a decoded picture did not become a texture.
std::string DeviceRefusal(const Platform::Image& image)
{
  return "the device made no texture of " + std::to_string(image.GetWidth()) + " x " +
         std::to_string(image.GetHeight()) + " pixels";
}

// Why the file gave no texture: the system's reason when the file itself
// cannot be read, else what the decoder or the device said.
std::string FailureText(const std::string& path, const std::string& reason)
{
  return Util::CannotLoad(
    "texture", path, "File \"" + path + "\" could not be read into a texture: " + reason + ".");
}

// The stand-in of a missing "MISSING_TEXTURE.png": 8 x 8 pixels, a chequer
// of magenta and black squares of 4 pixels.
Platform::Image BuiltInMissingPicture()
{
  constexpr uint32_t kSide = 8;
  std::vector<uint8_t> pixels;
  pixels.reserve(kSide * kSide * 4);
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x)
    {
      const bool magenta = ((x / 4) + (y / 4)) % 2 == 0;
      const uint8_t pixel[4] = {uint8_t(magenta ? 255 : 0), 0, uint8_t(magenta ? 255 : 0), 255};
      pixels.insert(pixels.end(), pixel, pixel + 4);
    }
  Platform::Image image;
  image.Assign(kSide, kSide, std::move(pixels));
  return image;
}

// Decodes the files, and makes their mip levels, on several threads:
// `decoded[i]` holds what became of `paths[i]`.
void DecodeAll(const std::vector<std::string>& paths, std::vector<DecodedPicture>& decoded)
{
  decoded.assign(paths.size(), DecodedPicture());
  std::atomic<size_t> next{0};
  const auto decode = [&]() {
    for (size_t i = next++; i < paths.size(); i = next++)
    {
      DecodedPicture& picture = decoded[i];
      picture.Loaded = picture.Picture.LoadFile(paths[i], &picture.Error);
      if (picture.Loaded)
        picture.Levels = TextureManager::SmallerLevels(picture.Picture);
    }
  };
  const size_t threads =
    std::min<size_t>(paths.size(), std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> workers =
    Core::StartThreads(static_cast<unsigned>(threads - 1), decode, "texture decoding threads");
  decode();
  for (std::thread& worker : workers)
    worker.join();
}
}

std::vector<Platform::Image> TextureManager::SmallerLevels(const Platform::Image& image)
{
  std::vector<Platform::Image> levels;
  if (image.IsEmpty() || !image.HalvesExactly())
    return levels;
  for (Platform::Image half = image.HalfSize(); !half.IsEmpty(); half = levels.back().HalfSize())
    levels.push_back(std::move(half));
  return levels;
}

Texture TextureManager::CreateTexture(const Platform::Image& image)
{
  return CreateTexture(image, SmallerLevels(image));
}

namespace
{
// A texture of the picture's size on the engine's device, its first level
// holding the picture: with the full mip chain, or that level alone.
Texture NewTexture(const Platform::Image& image, bool mipChain)
{
  Texture texture;
  if (image.IsEmpty() || !GraphicsEngine::Exists())
    return texture;
  const std::shared_ptr<Platform::Gpu::Device> device = GraphicsEngine::Get().GetDevice();
  const std::shared_ptr<Platform::Gpu::DeviceContext> context =
    GraphicsEngine::Get().GetDeviceContext();
  if (!device || !context)
    return texture;
  Platform::Gpu::Texture2DDesc desc;
  desc.Width = image.GetWidth();
  desc.Height = image.GetHeight();
  desc.MipLevels = mipChain ? 0 : 1;
  desc.Format = Platform::Gpu::Format::R8G8B8A8_UNorm;
  desc.BindFlags = Platform::Gpu::BindFlag::ShaderResource;
  if (mipChain)
  {
    desc.BindFlags = desc.BindFlags | Platform::Gpu::BindFlag::RenderTarget;
    desc.MiscFlags = Platform::Gpu::ResourceMisc::GenerateMips;
  }
  Platform::Gpu::Texture2DPtr resource = device->CreateTexture2D(desc, nullptr);
  if (!resource)
    return texture;
  Platform::Gpu::ShaderResourceViewPtr view = device->CreateShaderResourceView(resource, nullptr);
  if (!view)
    return texture;
  context->UpdateSubresource(resource, 0, nullptr, image.GetPixels().data(), image.GetRowPitch(),
                             0);
  texture.Resource = resource;
  texture.View = view;
  return texture;
}
}

Texture TextureManager::CreateSingleLevelTexture(const Platform::Image& image)
{
  return NewTexture(image, false);
}

Texture TextureManager::CreateTexture(const Platform::Image& image,
                                      const std::vector<Platform::Image>& smallerLevels)
{
  // The full mip chain.
  Texture texture = NewTexture(image, true);
  if (!texture.View)
    return Texture();
  const std::shared_ptr<Platform::Gpu::DeviceContext> context =
    GraphicsEngine::Get().GetDeviceContext();
  const Platform::Gpu::Texture2DPtr& resource = texture.Resource;
  const Platform::Gpu::ShaderResourceViewPtr& view = texture.View;
  // Levels made ahead go up as they are: the device's own generation gives
  // the same levels, but on the software rasteriser it first compiles its
  // filter program, which costs more than the levels of all pictures
  // together.  Without them the device makes the levels.
  if (smallerLevels.size() + 1 == resource->GetMipLevels())
  {
    for (uint32_t level = 1; level < resource->GetMipLevels(); ++level)
    {
      const Platform::Image& picture = smallerLevels[level - 1];
      context->UpdateSubresource(resource, level, nullptr, picture.GetPixels().data(),
                                 picture.GetRowPitch(), 0);
    }
  }
  else
    context->GenerateMips(view);
  return texture;
}

void TextureManager::InitTextureManager()
{
  InitTextureManager(Util::File::GetDataDirectory());
}

void TextureManager::InitTextureManager(const std::string& dataFolder)
{
  m_TextureFolder = dataFolder + "3DTextures/";
  // A second initialisation starts over instead of growing the list.
  m_Textures.clear();
  m_Names.clear();

  const std::string missingPath = m_TextureFolder + "MISSING_TEXTURE.png";
  Platform::Image missing;
  std::string missingReason;
  m_MissingTexture = Texture();
  if (missing.LoadFile(missingPath, &missingReason))
    m_MissingTexture = CreateTexture(missing);
  if (!m_MissingTexture.View)
  {
    // Textures of unknown names still show a texture that stands out: a
    // chequer of magenta and black made here.
    m_MissingTexture = CreateTexture(BuiltInMissingPicture());
    EH_ERROR(FailureText(missingPath, missingReason) +
             " A magenta and black chequer stands in for missing textures.");
  }
  m_Textures.push_back(m_MissingTexture);

  Platform::Image font;
  m_GuiTexture = Texture();
  if (GuiFontImage(font))
    m_GuiTexture = CreateTexture(font);
  if (!m_GuiTexture.View)
    EH_FATAL("File \"ImGui\" could not be read into a texture.");
  m_Textures.push_back(m_GuiTexture);
  m_Names["imgui"] = static_cast<uint32_t>(m_Textures.size() - 1);

  std::vector<std::string> files;
  Util::GetDataFiles(m_TextureFolder, files, false, "texture");
  std::vector<std::string> keys;
  std::vector<std::string> paths;
  for (const std::string& file : files)
  {
    const std::string name = Lower(file);
    if (name == "missing_texture.png")
      continue;
    const size_t dot = name.rfind('.');
    // The key is lower case; the path keeps the file's own letters, since
    // file names are case-sensitive here.
    keys.push_back(dot == std::string::npos ? name : name.substr(0, dot));
    paths.push_back(m_TextureFolder + file);
  }
  // The pictures are decoded in parallel, a batch at a time (so that only a
  // batch of decoded pictures is held at once), then put on the device (and
  // any failure reported) one by one in the order of the files.
  constexpr size_t kBatch = 32;
  for (size_t start = 0; start < paths.size(); start += kBatch)
  {
    const size_t end = std::min(paths.size(), start + kBatch);
    const std::vector<std::string> batch(paths.begin() + static_cast<std::ptrdiff_t>(start),
                                         paths.begin() + static_cast<std::ptrdiff_t>(end));
    std::vector<DecodedPicture> decoded;
    DecodeAll(batch, decoded);
    for (size_t i = 0; i < batch.size(); ++i)
    {
      Texture texture;
      std::string reason = decoded[i].Error;
      if (decoded[i].Loaded)
      {
        texture = CreateTexture(decoded[i].Picture, decoded[i].Levels);
        reason = DeviceRefusal(decoded[i].Picture);
      }
      AddTexture(keys[start + i], batch[i], texture, reason);
    }
  }
}

void TextureManager::LoadTextureFormFile(const std::string& key, const std::string& path)
{
  Platform::Image image;
  Texture texture;
  std::string reason;
  if (image.LoadFile(path, &reason))
  {
    texture = CreateTexture(image);
    reason = DeviceRefusal(image);
  }
  AddTexture(key, path, texture, reason);
}

void TextureManager::AddTexture(const std::string& key, const std::string& path,
                                const Texture& texture, const std::string& reason)
{
  if (!texture.View)
  {
    // A file that is no picture (a read-me, a format the reader does not
    // know) costs its own name only: the game goes on, and the name shows
    // the missing texture unless a picture of that name was loaded before.
    EH_ERROR(FailureText(path, reason) + " The missing texture stands in for it.");
    m_Names.emplace(key, 0);
    return;
  }
  m_Textures.push_back(texture);
  m_Names[key] = static_cast<uint32_t>(m_Textures.size() - 1);
}

const Texture* TextureManager::GetTexture(const std::string& name)
{
  const std::string key = Lower(name);
  const auto found = m_Names.find(key);
  if (found != m_Names.end() && found->second < m_Textures.size())
    return &m_Textures[found->second];
  // Later lookups of the name find the list's copy without another miss.
  m_Names[key] = 0;
  return m_Textures.empty() ? &m_MissingTexture : &m_Textures[0];
}
}
