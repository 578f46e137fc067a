#pragma once
#include "graphics/InstanceBuffer.h"
#include "graphics/RenderLists.h"
#include "graphics/RenderStateBlock.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class ShaderProgram;

// One draw the instanced stages issued: its instances, the first row in the
// instance buffer and whether the upload discarded the buffer.
struct InstanceDraw
{
  uint32_t Instances = 0;
  uint32_t RowOffset = 0;
  bool Discarded = false;
};

// Draws instance rows of drawables through an instance buffer: uploads,
// sets "b_Instanced", "i_InstanceStart" and "i_InstanceSize", updates the
// program and draws the committed instances in one draw.
class InstanceDrawer
{
public:
  void SetUp() { m_Instances.SetUp(); }
  InstanceBuffer& GetInstanceBuffer() { return m_Instances; }
  // The draws since ClearDrawLog, for tests and profiling.
  const std::vector<InstanceDraw>& GetDrawLog() const { return m_DrawLog; }
  void ClearDrawLog() { m_DrawLog.clear(); }

  void Flush(uint32_t elementCount, uint32_t rowsPerInstance, ShaderProgram& program, int drawMode);

protected:
  InstanceBuffer m_Instances;
  std::vector<InstanceDraw> m_DrawLog;
};

// The geometry pass: every deferred batch into the G-buffer, instanced for
// batches of a model (one draw for each run of instances with the same
// texture) and one by one for drawables without a model.
class GeometryStage : public InstanceDrawer
{
public:
  void Initialize();
  void Render(const BatchMap& batches);

  RenderStateBlock& GetStateBlock() { return m_Block; }

private:
  void DrawInstanced(const DeferredBatch& batch, Drawable& first, ShaderProgram& program);
  void DrawOneByOne(const DeferredBatch& batch, ShaderProgram& program);

  RenderStateBlock m_Block;
};
}
