/*
 * Creates the pipeline states of a stage and sets them on the engine's device context. The three
 * create methods work alike: drop the old state, ask the current device for a new one, and report
 * when none came, whether the device was missing or refused the description. The bind methods pass
 * on whatever the block holds, null included, and do nothing without a context. BindBlend and
 * BindRasterDepth together set the same things as Bind.
 */
#include "graphics/RenderStateBlock.h"

#include "core/GameLog.h"
#include "graphics/GraphicsEngine.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"

namespace Graphics
{
namespace
{
const float kBlendFactor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
const uint32_t kSampleMask = 0xFFFFFFFFu;
// Bind and BindRasterDepth share this value, so a stencil test compares against the same reference
// whichever of them set the state.
const uint32_t kStencilRef = 1;
}

// Fields not assigned here keep the values that Gpu::RasterizerDesc starts with.
Gpu::RasterizerDesc MeshRasterizer(Gpu::CullMode cull)
{
  Gpu::RasterizerDesc raster;
  raster.FillMode = Gpu::FillMode::Solid;
  raster.CullMode = cull;
  raster.FrontCounterClockwise = true;
  raster.DepthClipEnable = true;
  return raster;
}

void RenderStateBlock::CreateBlendState(const Gpu::BlendDesc& desc)
{
  // Dropped first, so that a missing device cannot leave the state of an earlier description in
  // place and hide the failure from the check below.
  m_BlendState = nullptr;
  const std::shared_ptr<Gpu::Device> device = GraphicsEngine::Get().GetDevice();
  if (device)
    m_BlendState = device->CreateBlendState(desc);
  if (!m_BlendState)
    EH_FATAL("Failed To Create the Blend State");
}

void RenderStateBlock::CreateRasterizerState(const Gpu::RasterizerDesc& desc)
{
  m_RasterizerState = nullptr;
  const std::shared_ptr<Gpu::Device> device = GraphicsEngine::Get().GetDevice();
  if (device)
    m_RasterizerState = device->CreateRasterizerState(desc);
  if (!m_RasterizerState)
    EH_FATAL("Failed To Create the Rasterizer State");
}

void RenderStateBlock::CreateDepthStencilState(const Gpu::DepthStencilDesc& desc)
{
  m_DepthStencilState = nullptr;
  const std::shared_ptr<Gpu::Device> device = GraphicsEngine::Get().GetDevice();
  if (device)
    m_DepthStencilState = device->CreateDepthStencilState(desc);
  if (!m_DepthStencilState)
    EH_FATAL("Failed To Create the Depth Stencil State");
}

void RenderStateBlock::Bind()
{
  const std::shared_ptr<Gpu::DeviceContext> context = GraphicsEngine::Get().GetDeviceContext();
  if (!context)
    return;
  context->IASetPrimitiveTopology(m_Topology);
  context->OMSetBlendState(m_BlendState, kBlendFactor, kSampleMask);
  context->OMSetDepthStencilState(m_DepthStencilState, kStencilRef);
  context->RSSetState(m_RasterizerState);
}

void RenderStateBlock::BindBlend()
{
  const std::shared_ptr<Gpu::DeviceContext> context = GraphicsEngine::Get().GetDeviceContext();
  if (!context)
    return;
  context->IASetPrimitiveTopology(m_Topology);
  context->OMSetBlendState(m_BlendState, kBlendFactor, kSampleMask);
}

void RenderStateBlock::BindRasterDepth()
{
  const std::shared_ptr<Gpu::DeviceContext> context = GraphicsEngine::Get().GetDeviceContext();
  if (!context)
    return;
  context->RSSetState(m_RasterizerState);
  context->OMSetDepthStencilState(m_DepthStencilState, kStencilRef);
}
}
