#pragma once
#include "graphics/RenderStateBlock.h"
#include "platform/gpu/GpuObjects.h"

#include <cstdint>

struct ImDrawData;

namespace Graphics
{
class ShaderProgram;
struct Texture;

// Draws the GUI library's draw lists over whatever target is bound (the
// back buffer after the frame): one vertex buffer that grows to the largest
// list, one draw per command clipped by its scissor rectangle, blended over
// the picture with the font texture "t_Font".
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
  ShaderProgram* m_Program = nullptr;
  RenderStateBlock m_Block;
  Platform::Gpu::BufferPtr m_VertexBuffer;
  uint32_t m_Capacity = 0;
  const Texture* m_Font = nullptr;
};
}
