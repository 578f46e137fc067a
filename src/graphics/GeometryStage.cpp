/*
 * Draws the deferred batches with back-face culling and a depth test that writes depth. Render
 * binds the state block once, then lets the first instance of a batch choose the shader program
 * for the whole batch. Batches with a model id gather their instances in m_Instances and flush
 * them as instanced draws; the others draw record by record.
 */
#include "graphics/GeometryStage.h"

#include "graphics/Drawable.h"

namespace Graphics
{
namespace Gpu = Platform::Gpu;

void GeometryStage::Initialize()
{
  m_Block.CreateRasterizerState(MeshRasterizer(Gpu::CullMode::Back));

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
    // The first record supplies the program, geometry and draw mode, so a batch without a usable
    // first component is skipped.
    if (batch.Instances.empty() || !batch.Instances.front().Component)
      continue;
    Drawable& first = *batch.Instances.front().Component;
    ShaderProgram* program = BindProgram(first);
    if (!program)
      continue;
    if (batch.ModelId != 0)
      DrawInstanced(batch, first, *program);
    else
      for (const InstanceRecord& record : batch.Instances)
        DrawAlone(*record.Component, record.World, *program);
  }
}

// Only neighbouring records share a draw: textures A, A, B give draws of 2 and 1 instances, while
// A, B, A give three draws. The order of the batch therefore decides how many draws it costs.
void GeometryStage::DrawInstanced(const DeferredBatch& batch, Drawable& first,
                                  ShaderProgram& program)
{
  first.BindGeometry();
  // Captured by reference, so a flush uses the row count of the latest FillInstanceData call.
  uint32_t rows = 0;
  // Every draw of the batch has the first instance's element count and mode.
  const auto flush = [&] { Flush(first.GetElementCount(), rows, program, first.GetDrawMode()); };
  const Texture* texture = batch.Instances.front().InstanceTexture;
  for (const InstanceRecord& record : batch.Instances)
  {
    // The instances so far show the program's current texture: they are
    // drawn before the next one binds another.
    if (record.InstanceTexture != texture)
    {
      // The count can be zero here when the previous record filled the buffer and was flushed at
      // once.
      if (m_Instances.GetInstanceCount() > 0)
        flush();
      texture = record.InstanceTexture;
    }
    rows = record.Component->FillInstanceData(record.World, program, m_Instances);
    if (m_Instances.IsFull())
      flush();
  }
  // Draws the last run, which neither a texture change nor a full buffer has flushed.
  if (m_Instances.GetInstanceCount() > 0)
    flush();
}
}
