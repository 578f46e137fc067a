#pragma once
#include "graphics/RenderStateBlock.h"
#include "math/Color.h"
#include "math/Matrix4x4.h"
#include "platform/gpu/GpuObjects.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class Model;
class ShaderProgram;

// Draws the debug primitives of every channel that is on: lines (28-byte
// vertices: colour, position) in chunks through one small dynamic vertex
// buffer, thick lines (32-byte vertices: colour, position, thickness) the
// same way through a geometry shader that widens them, and wireframe models.
// The buffer exists only while some channel is on.
class DebugStage
{
public:
  static constexpr uint32_t kVertexCapacity = 1000;
  static constexpr uint32_t kLineStride = 28;
  static constexpr uint32_t kThickLineStride = 32;
  static constexpr uint32_t kBufferBytes = kVertexCapacity * kLineStride;
  // Thick-line vertices per chunk: as many whole lines as fit the buffer.
  static constexpr uint32_t kThickLineChunk = (kBufferBytes / kThickLineStride) & ~1u;

  void Initialize(ShaderProgram* wireframe, ShaderProgram* line, ShaderProgram* thickLine);
  void CreateBuffer();
  bool HasBuffer() const { return m_BufferCreated; }

  // Draws every channel of a map from names to channels (each with the
  // vectors Lines, ThickLines, Wireframes and the flag On) that is on, in
  // map order; releases the buffer when none is on.  The caller empties
  // the queues afterwards.
  template <class ChannelMap>
  void Render(const ChannelMap& channels)
  {
    bool anyOn = false;
    for (const auto& entry : channels)
    {
      const auto& channel = entry.second;
      if (!channel.On)
        continue;
      anyOn = true;
      BeginChannel();
      DrawLines(channel.Lines.data(), static_cast<uint32_t>(channel.Lines.size()), kLineStride,
                false);
      DrawLines(channel.ThickLines.data(), static_cast<uint32_t>(channel.ThickLines.size()),
                kThickLineStride, true);
      if (BeginWireframes())
        for (const auto& wire : channel.Wireframes)
          DrawWireframe(wire.WireModel, wire.World, wire.Colour);
    }
    if (!anyOn)
      ReleaseBuffer();
  }

  // The vertex counts of the chunks drawn since ClearDrawLog.
  const std::vector<uint32_t>& GetChunkLog() const { return m_ChunkLog; }
  void ClearDrawLog() { m_ChunkLog.clear(); }
  void SetViewPerspective(const Math::Matrix4x4& viewPerspective)
  {
    m_ViewPerspective = viewPerspective;
  }

private:
  void BeginChannel();
  void DrawLines(const void* vertices, uint32_t count, uint32_t stride, bool thick);
  bool BeginWireframes();
  void DrawWireframe(Model* model, const Math::Matrix4x4& world, const Math::Color& colour);
  void ReleaseBuffer();

  bool m_BufferCreated = false;
  uint32_t m_VertexCapacity = kVertexCapacity;
  Platform::Gpu::BufferPtr m_VertexBuffer;
  RenderStateBlock m_WireframeBlock;
  RenderStateBlock m_LineBlock;
  ShaderProgram* m_LineProgram = nullptr;
  ShaderProgram* m_ThickLineProgram = nullptr;
  ShaderProgram* m_WireframeProgram = nullptr;
  Math::Matrix4x4 m_ViewPerspective;
  std::vector<uint32_t> m_ChunkLog;
};
}
