#include "graphics/GeometryStage.h"

#include "graphics/Drawable.h"
#include "graphics/GraphicsEngine.h"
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
  m_Instances.FinishDraw();
}

ShaderProgram* RefreshProgram(Drawable& drawable)
{
  ShaderSelection& selection = drawable.GetShaderSelection();
  if (!selection.Program && selection.Changed && GraphicsEngine::Exists())
    GraphicsEngine::Get().GetRenderQueue().RefreshProgram(selection);
  return selection.Program;
}

void GeometryStage::Initialize()
{
  Gpu::RasterizerDesc raster;
  raster.FillMode = Gpu::FillMode::Solid;
  raster.CullMode = Gpu::CullMode::Back;
  raster.FrontCounterClockwise = true;
  raster.DepthClipEnable = true;
  m_Block.CreateRasterizerState(raster);

  Gpu::DepthStencilDesc depth;
  depth.DepthEnable = true;
  depth.DepthWriteMask = Gpu::DepthWriteMask::All;
  depth.DepthFunc = Gpu::ComparisonFunc::Less;
  depth.StencilEnable = false;
  depth.FrontFace = {Gpu::StencilOp::Keep, Gpu::StencilOp::Keep, Gpu::StencilOp::Replace,
                     Gpu::ComparisonFunc::Always};
  depth.BackFace = {Gpu::StencilOp::Keep, Gpu::StencilOp::Keep, Gpu::StencilOp::Keep,
                    Gpu::ComparisonFunc::Always};
  m_Block.CreateDepthStencilState(depth);
  m_Block.m_Topology = Gpu::PrimitiveTopology::TriangleList;
  SetUp();
}

void GeometryStage::Render(const BatchMap& batches)
{
  m_Block.Bind();
  for (const auto& entry : batches)
  {
    const DeferredBatch& batch = entry.second;
    if (batch.Instances.empty() || !batch.Instances.front().Component)
      continue;
    Drawable& first = *batch.Instances.front().Component;
    ShaderProgram* program = RefreshProgram(first);
    if (!program || !program->IsValid())
      continue;
    program->Bind();
    if (batch.ModelId != 0)
      DrawInstanced(batch, first, *program);
    else
      DrawOneByOne(batch, *program);
  }
}

void GeometryStage::DrawInstanced(const DeferredBatch& batch, Drawable& first,
                                  ShaderProgram& program)
{
  first.BindGeometry();
  uint32_t rows = 0;
  const Texture* texture = batch.Instances.front().InstanceTexture;
  for (const InstanceRecord& record : batch.Instances)
  {
    // The instances so far show the program's current texture: they are
    // drawn before the next one binds another.
    if (record.InstanceTexture != texture)
    {
      if (m_Instances.GetInstanceCount() > 0)
        Flush(first.GetElementCount(), rows, program, first.GetDrawMode());
      texture = record.InstanceTexture;
    }
    rows = record.Component->FillInstanceData(record.World, program, m_Instances);
    if (m_Instances.IsFull())
      Flush(first.GetElementCount(), rows, program, first.GetDrawMode());
  }
  if (m_Instances.GetInstanceCount() > 0)
    Flush(first.GetElementCount(), rows, program, first.GetDrawMode());
}

void GeometryStage::DrawOneByOne(const DeferredBatch& batch, ShaderProgram& program)
{
  for (const InstanceRecord& record : batch.Instances)
  {
    const uint32_t rows = record.Component->FillInstanceData(record.World, program, m_Instances);
    record.Component->BindGeometry();
    Flush(record.Component->GetElementCount(), rows, program, record.Component->GetDrawMode());
  }
}
}
