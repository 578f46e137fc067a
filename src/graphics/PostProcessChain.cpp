/*
 * Runs the post effects over the lit picture and brings the result to the back buffer. Render
 * rotates through a ring of the light target and two ping targets: an effect reads the current
 * slot, writes into the others, and its return value picks the next current slot. Targets and
 * passes must be created before Render.
 */
#include "graphics/PostProcessChain.h"

#include "graphics/GraphicsEngine.h"
#include "graphics/Model.h"
#include "graphics/PostProcessEffect.h"
#include "graphics/ShaderProgram.h"
#include "math/Matrix4x4.h"
#include "platform/gpu/DeviceContext.h"

namespace Graphics
{
namespace Gpu = Platform::Gpu;

PostProcessChain::PostProcessChain() = default;

PostProcessChain::~PostProcessChain()
{
  Destroy();
}

void PostProcessChain::CreateTargets(uint32_t width, uint32_t height)
{
  for (RenderTarget& target : m_PingTargets)
    target.Create(width, height, Gpu::Format::B8G8R8A8_UNorm, 1);
  for (const std::unique_ptr<PostProcessEffect>& effect : m_Effects)
    effect->ResizeTargets(width, height);
}

void PostProcessChain::ReleaseTargets()
{
  for (RenderTarget& target : m_PingTargets)
    target.Release();
}

void PostProcessChain::AddEffect(std::unique_ptr<PostProcessEffect> effect)
{
  m_Effects.push_back(std::move(effect));
}

void PostProcessChain::CreatePasses()
{
  for (const std::unique_ptr<PostProcessEffect>& effect : m_Effects)
    effect->CreatePasses();
}

void PostProcessChain::Destroy()
{
  // Destroy needs live effects, so it runs before the list is cleared; a repeated call finds the
  // list empty.
  for (const std::unique_ptr<PostProcessEffect>& effect : m_Effects)
    effect->Destroy();
  m_Effects.clear();
}

int PostProcessChain::Render(RenderTarget& lightTarget, const Gpu::Viewport& windowViewport,
                             RenderTarget& backBuffer)
{
  const std::shared_ptr<Gpu::DeviceContext> context = GraphicsEngine::Get().GetDeviceContext();
  if (!context)
    return 0;
  m_Block.Bind();
  // The effects' passes and the final scaling all draw indexed from this quad, so it is bound
  // before the first of them.
  if (m_Quad)
    m_Quad->Bind(*context);

  RenderTarget* ring[3] = {&lightTarget, &m_PingTargets[0], &m_PingTargets[1]};
  int current = 0;
  // The last effect that has passes may write the back buffer itself.
  size_t last = m_Effects.size();
  // If no effect has passes, last stays at the list's size, which no index matches, and the light
  // target itself is scaled.
  for (size_t i = 0; i < m_Effects.size(); ++i)
    if (!m_Effects[i]->GetPasses().empty())
      last = i;
  for (size_t i = 0; i < m_Effects.size(); ++i)
  {
    PostProcessEffect& effect = *m_Effects[i];
    if (effect.GetPasses().empty())
      continue;
    if (i == last && effect.ApplyToBackBuffer(*ring[current], backBuffer, windowViewport))
      return kBackBuffer;
    const int result =
      effect.Apply(*ring[current], *ring[(current + 1) % 3], *ring[(current + 2) % 3]);
    // Result 0 is the next slot, 1 the one after. From slot 2, result 1 gives (2 + 1 + 1) % 3 = 1,
    // the target passed as the second output.
    current = (current + result + 1) % 3;
  }

  // An effect can leave another viewport set, as the glow does with its input's size.
  context->RSSetViewports(1, &windowViewport);
  if (m_UpScale && m_UpScale->IsValid())
  {
    const Gpu::RenderTargetViewPtr view = backBuffer.GetRenderTargetView();
    context->OMSetRenderTargets(1, &view, nullptr);
    m_UpScale->Bind();
    static const Math::Matrix4x4 identity;
    if (ProgramVariable* variable = m_UpScale->FindVariable("m_WorldViewPerspective"))
      m_UpScale->SetVariableBytes(*variable, identity.Data(), 64);
    m_UpScale->SetShaderResource("rt_Texture", ring[current]->GetShaderResourceView());
    m_UpScale->Update();
    context->DrawIndexed(6, 0, 0);
    m_UpScale->Unbind();
  }
  else
  {
    // Without the final pass the back buffer would keep the last frame's
    // picture (and the 2D layer's drawings on it): it shows black instead.
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    context->ClearRenderTargetView(backBuffer.GetRenderTargetView(), black);
  }
  return current;
}
}
