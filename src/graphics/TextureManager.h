#pragma once
#include "platform/gpu/GpuObjects.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Platform
{
class Image;
}

namespace Graphics
{
// A decoded picture on the device and the view shaders read it through;
// both null when decoding failed.  Copies share the objects.
struct Texture
{
  Platform::Gpu::Texture2DPtr Resource;
  Platform::Gpu::ShaderResourceViewPtr View;

  // The view (null stays null); holding it keeps the view alive.
  Platform::Gpu::ShaderResourceViewPtr GetShaderResourceView() const { return View; }
};

// The textures of the data folder's "3DTextures/", decoded once at start-up
// and handed out by a case-insensitive name: the file name without its last
// extension.  Index 0 is the missing-texture picture
// ("3DTextures/MISSING_TEXTURE.png", or a built-in chequer of magenta and
// black when that file gives no texture), which every unknown name receives;
// index 1 is the GUI font picture under the name "imgui".  Textures are never
// unloaded, and the list never grows after InitTextureManager, so the
// pointers GetTexture returns stay valid for the manager's life.
class TextureManager
{
public:
  TextureManager() = default;
  TextureManager(const TextureManager&) = delete;
  TextureManager& operator=(const TextureManager&) = delete;

  // Loads the built-in textures and every file of the data folder's
  // "3DTextures/" (the data folder is given, or the program's).  Each file
  // that cannot be read or is no picture is an ERROR naming it and the
  // system's or the decoder's reason; its name gives the missing texture.
  void InitTextureManager();
  void InitTextureManager(const std::string& dataFolder);
  // Decodes one file and maps `key` (used as given) to it, replacing an
  // earlier mapping of the key; a file that does not decode is reported and
  // maps the key to the missing texture when it has no mapping yet.
  void LoadTextureFormFile(const std::string& key, const std::string& path);

  // Never null: an unknown name gives the missing texture and is remembered
  // as such.
  const Texture* GetTexture(const std::string& name);

  const std::vector<Texture>& GetTextures() const { return m_Textures; }
  const Texture& GetMissingTexture() const { return m_MissingTexture; }
  const Texture& GetGuiTexture() const { return m_GuiTexture; }
  const std::string& GetTextureFolder() const { return m_TextureFolder; }

  // A texture of a decoded picture on the engine's device, with its full
  // mip chain (null objects when there is no device or the picture is
  // empty).  The smaller levels are the picture's SmallerLevels, made ahead
  // (on another thread); without them the device makes the levels.
  static Texture CreateTexture(const Platform::Image& image);
  static Texture CreateTexture(const Platform::Image& image,
                               const std::vector<Platform::Image>& smallerLevels);
  // A texture of one level only, the picture (for pictures drawn pixel for
  // pixel, such as the GUI's).
  static Texture CreateSingleLevelTexture(const Platform::Image& image);
  // The levels after the first of a picture's mip chain, each a box-filtered
  // half of the one before, down to 1 x 1; none for a picture whose sides
  // are not both powers of two (whose levels the device filters itself).
  static std::vector<Platform::Image> SmallerLevels(const Platform::Image& image);

private:
  // Maps `key` to the texture of `path`; a texture without objects (the
  // file could not be decoded, for `reason`) is reported instead.
  void AddTexture(const std::string& key, const std::string& path, const Texture& texture,
                  const std::string& reason);

  std::vector<Texture> m_Textures;
  std::map<std::string, uint32_t> m_Names;
  Texture m_MissingTexture;
  Texture m_GuiTexture;
  std::string m_TextureFolder;
};
}
