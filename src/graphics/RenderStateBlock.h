#pragma once
#include "platform/gpu/GpuObjects.h"

namespace Graphics
{
namespace Gpu = Platform::Gpu;

// The blend, rasterizer and depth-stencil states and the primitive topology
// a stage binds before it draws.  A state never created binds the default
// state; the states belong to the block.
class RenderStateBlock
{
public:
  // Each replaces the block's state of that kind; a failed creation is a
  // fatal report and leaves the default state.
  void CreateBlendState(const Gpu::BlendDesc& desc);
  void CreateRasterizerState(const Gpu::RasterizerDesc& desc);
  void CreateDepthStencilState(const Gpu::DepthStencilDesc& desc);

  // Topology, blend state (factor 0, sample mask all), depth-stencil state
  // (stencil reference 1) and rasterizer state.
  void Bind();
  // Only the topology and the blend state.
  void BindBlend();
  // Only the rasterizer and depth-stencil states.
  void BindRasterDepth();

  Gpu::BlendStatePtr m_BlendState;
  Gpu::RasterizerStatePtr m_RasterizerState;
  Gpu::DepthStencilStatePtr m_DepthStencilState;
  Gpu::PrimitiveTopology m_Topology = Gpu::PrimitiveTopology::TriangleList;
};

// The rasterizer state of the stages that draw the scene's meshes: filled,
// clipped to the depth range, front faces wound counter-clockwise as the
// engine's meshes are; `cull` drops the back faces, the front ones or none.
Gpu::RasterizerDesc MeshRasterizer(Gpu::CullMode cull);
}
