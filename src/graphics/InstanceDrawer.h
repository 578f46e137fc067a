#pragma once
#include "graphics/InstanceBuffer.h"
#include "math/Matrix4x4.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class Drawable;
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
// program and draws the committed instances in one draw.  The base of the
// stages that draw drawables.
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
  // The drawable's program (resolved first when it is still missing),
  // bound; null, with nothing bound, when it has none that is valid.
  static ShaderProgram* BindProgram(Drawable& drawable);
  // A drawable in a draw of its own: its instance rows, its geometry, then
  // the draw with its own element count and draw mode.
  void DrawAlone(Drawable& drawable, const Math::Matrix4x4& world, ShaderProgram& program);

  InstanceBuffer m_Instances;
  std::vector<InstanceDraw> m_DrawLog;
};
}
