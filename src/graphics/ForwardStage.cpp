/*
 * Draws forward objects and particles over the lit picture. Both stages build the same blend,
 * raster and depth states through CreateOverlayStates and differ in topology and in what they
 * walk: components drawn one by one with their own program, or the emitters of each particle
 * system not yet destroyed. Initialize must run before Render, which binds the finished block once
 * for the whole list.
 */
#include "graphics/ForwardStage.h"

#include "graphics/Drawable.h"
#include "graphics/ParticleSystem.h"
#include "graphics/ShaderProgram.h"

namespace Graphics
{
namespace Gpu = Platform::Gpu;

namespace
{
// One target's blending: colour by the given factors, alpha by `alphaOp`
// over (One, `alphaDest`).
Gpu::RenderTargetBlendDesc Blending(Gpu::Blend colorDest, Gpu::Blend alphaDest,
                                    Gpu::BlendOp alphaOp)
{
  Gpu::RenderTargetBlendDesc target;
  target.BlendEnable = true;
  target.SrcBlend = Gpu::Blend::One;
  target.DestBlend = colorDest;
  target.BlendOp = Gpu::BlendOp::Add;
  target.SrcBlendAlpha = Gpu::Blend::One;
  target.DestBlendAlpha = alphaDest;
  target.BlendOpAlpha = alphaOp;
  target.RenderTargetWriteMask = Gpu::ColorWrite::All;
  return target;
}
}

void CreateOverlayStates(RenderStateBlock& block, bool independentBlend)
{
  // Colour in the light target, by example: source 0.3 with alpha 0.5 over 0.8 gives 0.3 + (1 -
  // 0.5) * 0.8 = 0.7.
  Gpu::BlendDesc blend;
  blend.AlphaToCoverageEnable = false;
  // With independent blending off, the GPU applies target 0's description to both targets and
  // ignores the second.
  blend.IndependentBlendEnable = independentBlend;
  // The light target: premultiplied colour over the picture, the larger
  // alpha kept.  The material target: replaced.
  blend.RenderTarget[0] = Blending(Gpu::Blend::InvSrcAlpha, Gpu::Blend::One, Gpu::BlendOp::Max);
  blend.RenderTarget[1] = Blending(Gpu::Blend::Zero, Gpu::Blend::Zero, Gpu::BlendOp::Add);
  block.CreateBlendState(blend);

  block.CreateRasterizerState(MeshRasterizer(Gpu::CullMode::None));

  Gpu::DepthStencilDesc depth;
  depth.DepthEnable = true;
  // Scene depth hides overlays, but they leave no depth themselves: where two overlap, the one
  // drawn later lies on top.
  depth.DepthWriteMask = Gpu::DepthWriteMask::Zero;
  depth.DepthFunc = Gpu::ComparisonFunc::Less;
  depth.StencilEnable = false;
  block.CreateDepthStencilState(depth);
}

void ForwardStage::Initialize(bool computeLighting)
{
  CreateOverlayStates(m_Block, computeLighting);
  m_Block.m_Topology = Gpu::PrimitiveTopology::TriangleList;
  SetUp();
}

void ForwardStage::Render(const ForwardList& list)
{
  m_Block.Bind();
  for (const ForwardRecord& record : list)
  {
    if (!record.Component)
      continue;
    if (ShaderProgram* program = BindProgram(*record.Component))
      DrawAlone(*record.Component, record.World, *program);
  }
}

void ParticleStage::Initialize(bool computeLighting)
{
  CreateOverlayStates(m_Block, computeLighting);
  m_Block.m_Topology = Gpu::PrimitiveTopology::PointList;
}

void ParticleStage::Render(const ParticleList& list)
{
  m_Block.Bind();
  for (ParticleSystem* system : list)
  {
    if (!system || system->IsDestroyed())
      continue;
    for (const std::unique_ptr<ParticleEmitter>& emitter : system->Emitters())
      emitter->Render();
  }
}
}
