#pragma once
#include "graphics/RenderTarget.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Graphics
{
class ShaderManager;
class ShaderProgram;

// A sequence of full-screen passes over an input target: the first pass
// reads the input, each further pass the previous result, and the last one
// (when there are two or more) merges the previous result with the input.
// The results alternate between the two outputs the chain hands in.
class PostProcessEffect
{
public:
  explicit PostProcessEffect(ShaderManager& shaders) : m_Shaders(shaders) {}
  virtual ~PostProcessEffect() = default;
  PostProcessEffect(const PostProcessEffect&) = delete;
  PostProcessEffect& operator=(const PostProcessEffect&) = delete;

  virtual void CreatePasses() {}
  // The render size changed: targets of the effect's own follow it.
  virtual void ResizeTargets(uint32_t width, uint32_t height)
  {
    (void)width;
    (void)height;
  }
  // As the last effect of the chain: runs over the input and writes the
  // finished picture straight into the back buffer with the window's
  // viewport, saving the final scaling pass.  False when the effect cannot
  // (then the chain applies it as usual and scales its result).
  virtual bool ApplyToBackBuffer(RenderTarget& input, RenderTarget& backBuffer,
                                 const Gpu::Viewport& windowViewport)
  {
    (void)input;
    (void)backBuffer;
    (void)windowViewport;
    return false;
  }
  // Returns which output holds the result: 0 for A, 1 for B.  The chain
  // skips effects without passes (nothing would be drawn).
  virtual int Apply(RenderTarget& input, RenderTarget& outputA, RenderTarget& outputB);
  virtual void Destroy() {}

  // Appends the program of "PostProcessVertex" and the named pixel shader.
  void AddPass(const std::string& pixelShader);
  const std::vector<ShaderProgram*>& GetPasses() const { return m_Passes; }

  // One full-screen draw of a pass from the input into mip 0 of the output.
  static void RunPass(ShaderProgram* pass, RenderTarget& input, RenderTarget& output);
  // The same with the effect's input as "rt_Orginal".
  static void RunMergePass(ShaderProgram* pass, RenderTarget& previous, RenderTarget& effectInput,
                           RenderTarget& output);

protected:
  ShaderManager& m_Shaders;
  std::vector<ShaderProgram*> m_Passes;
  RenderTarget* m_Outputs[2] = {nullptr, nullptr};
  int m_Current = 0;
};

// The glow: the bright parts of the input into a map of half the input's
// size (its proportions kept) with four mip levels, blurred across and down
// on every level, and merged back over the input.
class GlowEffect : public PostProcessEffect
{
public:
  explicit GlowEffect(ShaderManager& shaders) : PostProcessEffect(shaders) {}

  void CreatePasses() override;
  int Apply(RenderTarget& input, RenderTarget& outputA, RenderTarget& outputB) override;
  void ResizeTargets(uint32_t width, uint32_t height) override;
  bool ApplyToBackBuffer(RenderTarget& input, RenderTarget& backBuffer,
                         const Gpu::Viewport& windowViewport) override;

  // The glow map's size for a render size: half of it, at least one pixel.
  static uint32_t MapSide(uint32_t renderSide) { return renderSide / 2 > 0 ? renderSide / 2 : 1; }

  uint32_t m_Width = 1024;
  uint32_t m_Height = 768;
  uint32_t m_MipLevels = 4;
  RenderTarget m_GlowTargets[2];

private:
  void Blur(ShaderProgram* pass, RenderTarget& source, RenderTarget& destination);
  void CreateTargets();
  // The glow map of the input, made and blurred; false when the effect
  // cannot run.
  bool MakeGlowMap(RenderTarget& input);
};
}
