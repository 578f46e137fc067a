/*
 * Draws drawables from rows collected in the instance buffer. BindProgram resolves and binds a
 * program, DrawAlone fills the rows and binds the geometry, and Flush uploads the rows, tells the
 * program where they start and draws. Flush binds neither program nor geometry, so both must be in
 * place before it is called.
 */
#include "graphics/InstanceDrawer.h"

#include "graphics/Drawable.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/RenderLists.h"
#include "graphics/RenderQueue.h"
#include "graphics/ShaderProgram.h"
#include "platform/gpu/DeviceContext.h"

namespace Graphics
{
namespace Gpu = Platform::Gpu;

void InstanceDrawer::Flush(uint32_t elementCount, uint32_t rowsPerInstance, ShaderProgram& program,
                           int drawMode)
{
  const uint32_t instances = m_Instances.GetInstanceCount();
  const bool discarded = m_Instances.Upload();
  program.SetShaderResource("b_Instanced", m_Instances.GetView());
  // Taken after Upload, which may restart at row 0, and before FinishDraw moves the offset on.
  const int32_t start = static_cast<int32_t>(m_Instances.GetRowOffset());
  const int32_t size = static_cast<int32_t>(rowsPerInstance);
  if (ProgramVariable* variable = program.FindVariable("i_InstanceStart"))
    program.SetVariableBytes(*variable, &start, 4);
  if (ProgramVariable* variable = program.FindVariable("i_InstanceSize"))
    program.SetVariableBytes(*variable, &size, 4);
  program.Update();

  const std::shared_ptr<Gpu::DeviceContext> context = GraphicsEngine::Get().GetDeviceContext();
  if (context && instances > 0)
  {
    if (drawMode == kDrawIndexed)
    {
      if (instances < 2)
        context->DrawIndexed(elementCount, 0, 0);
      else
        context->DrawIndexedInstanced(elementCount, instances, 0, 0, 0);
    }
    else if (drawMode == kDrawNotIndexed)
    {
      if (instances < 2)
        context->Draw(elementCount, 0);
      else
        context->DrawInstanced(elementCount, instances, 0, 0);
    }
  }
  if (instances > 0)
    m_DrawLog.push_back({instances, static_cast<uint32_t>(start), discarded});
  // If an instance was held back by an overflow, the buffer holds one committed instance after
  // this, not none.
  m_Instances.FinishDraw();
}

ShaderProgram* InstanceDrawer::BindProgram(Drawable& drawable)
{
  ShaderProgram* program = RefreshProgram(drawable);
  if (!program || !program->IsValid())
    return nullptr;
  program->Bind();
  return program;
}

void InstanceDrawer::DrawAlone(Drawable& drawable, const Math::Matrix4x4& world,
                               ShaderProgram& program)
{
  // Flush draws whatever is committed, so instances left from an earlier batch would be drawn with
  // this drawable's geometry.
  const uint32_t rows = drawable.FillInstanceData(world, program, m_Instances);
  drawable.BindGeometry();
  Flush(drawable.GetElementCount(), rows, program, drawable.GetDrawMode());
}

ShaderProgram* RefreshProgram(Drawable& drawable)
{
  ShaderSelection& selection = drawable.GetShaderSelection();
  // A program already present is returned even when Changed is set. The result can still be null,
  // which BindProgram checks.
  if (!selection.Program && selection.Changed && GraphicsEngine::Exists())
    GraphicsEngine::Get().GetRenderQueue().RefreshProgram(selection);
  return selection.Program;
}
}
