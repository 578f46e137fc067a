#include "graphics/ForwardStage.h"

#include "graphics/Drawable.h"
#include "graphics/ParticleSystem.h"
#include "graphics/ShaderProgram.h"

namespace Graphics
{
namespace Gpu = Platform::Gpu;

void CreateOverlayStates(RenderStateBlock& block, bool independentBlend)
{
  Gpu::BlendDesc blend;
  blend.AlphaToCoverageEnable = false;
  blend.IndependentBlendEnable = independentBlend;
  Gpu::RenderTargetBlendDesc& light = blend.RenderTarget[0];
  light.BlendEnable = true;
  light.SrcBlend = Gpu::Blend::One;
  light.DestBlend = Gpu::Blend::InvSrcAlpha;
  light.BlendOp = Gpu::BlendOp::Add;
  light.SrcBlendAlpha = Gpu::Blend::One;
  light.DestBlendAlpha = Gpu::Blend::One;
  light.BlendOpAlpha = Gpu::BlendOp::Max;
  light.RenderTargetWriteMask = Gpu::ColorWrite::All;
  Gpu::RenderTargetBlendDesc& material = blend.RenderTarget[1];
  material.BlendEnable = true;
  material.SrcBlend = Gpu::Blend::One;
  material.DestBlend = Gpu::Blend::Zero;
  material.BlendOp = Gpu::BlendOp::Add;
  material.SrcBlendAlpha = Gpu::Blend::One;
  material.DestBlendAlpha = Gpu::Blend::Zero;
  material.BlendOpAlpha = Gpu::BlendOp::Add;
  material.RenderTargetWriteMask = Gpu::ColorWrite::All;
  block.CreateBlendState(blend);

  block.CreateRasterizerState(MeshRasterizer(Gpu::CullMode::None));

  Gpu::DepthStencilDesc depth;
  depth.DepthEnable = true;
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
