#pragma once
#include "graphics/RenderStateBlock.h"
#include "graphics/RenderTarget.h"

#include <memory>
#include <vector>

namespace Graphics
{
class Model;
class PostProcessEffect;
class ShaderProgram;

// The effects after lighting, each reading the previous one's result, over a
// ring of three targets (the light target and two ping targets), and the
// final "UpScale" of the result to the back buffer at the window's size.
class PostProcessChain
{
public:
  PostProcessChain();
  ~PostProcessChain();
  PostProcessChain(const PostProcessChain&) = delete;
  PostProcessChain& operator=(const PostProcessChain&) = delete;

  void CreateTargets(uint32_t width, uint32_t height);
  void ReleaseTargets();
  void AddEffect(std::unique_ptr<PostProcessEffect> effect);
  // Every effect creates its passes, in order.
  void CreatePasses();
  void SetUpScale(ShaderProgram* program) { m_UpScale = program; }
  void SetQuad(Model* quad) { m_Quad = quad; }
  void Destroy();

  // Runs the effects from the light target and draws the result into the
  // back buffer with the window's viewport (cleared to black when the final
  // pass cannot draw).  Returns the ring position of the result (0 the light
  // target, 1 and 2 the ping targets), or kBackBuffer when the last effect
  // wrote the back buffer itself (the glow's merge), with no scaling pass.
  static constexpr int kBackBuffer = -1;
  int Render(RenderTarget& lightTarget, const Platform::Gpu::Viewport& windowViewport,
             RenderTarget& backBuffer);

  const std::vector<std::unique_ptr<PostProcessEffect>>& GetEffects() const { return m_Effects; }
  RenderTarget& GetPingTarget(int index) { return m_PingTargets[index]; }

private:
  RenderTarget m_PingTargets[2];
  RenderStateBlock m_Block;
  std::vector<std::unique_ptr<PostProcessEffect>> m_Effects;
  ShaderProgram* m_UpScale = nullptr;
  Model* m_Quad = nullptr;
};
}
