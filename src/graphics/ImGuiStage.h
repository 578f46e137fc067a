#pragma once
#include "graphics/RenderStateBlock.h"
#include "graphics/TextureManager.h"
#include "platform/gpu/GpuObjects.h"

#include <cstdint>

struct ImDrawData;

namespace Graphics
{
class ShaderProgram;

// Draws the GUI library's draw lists over whatever target is bound (the
// back buffer after the frame): one vertex buffer that grows to the largest
// list, one draw per command clipped by its scissor rectangle, blended over
// the picture with its texture as "t_Font": the GUI's font picture, or for
// an image the Texture its texture id points to.  The font picture follows
// the running GUI's atlas: whenever the atlas was built again (its texture
// id is no longer this stage's), its new picture goes onto the device.
class ImGuiStage
{
public:
  // 32 bytes: position, texture coordinates, colour as four floats.
  struct GuiVertex
  {
    float Position[2];
    float Uv[2];
    float Color[4];
  };

  void Initialize(ShaderProgram* program, const Texture* font);
  void RenderDrawLists(const ImDrawData* data);
  void CreateImGuiBuffer();

  uint32_t GetCapacity() const { return m_Capacity; }

private:
  // The font picture of the running GUI, taken anew after a build of its
  // atlas; the texture given at Initialize without a GUI.
  const Texture* FontTexture();

  ShaderProgram* m_Program = nullptr;
  RenderStateBlock m_Block;
  Platform::Gpu::BufferPtr m_VertexBuffer;
  uint32_t m_Capacity = 0;
  const Texture* m_Font = nullptr;
  Texture m_Atlas;
};
}
