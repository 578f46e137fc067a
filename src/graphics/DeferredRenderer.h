#pragma once
#include "graphics/DebugStage.h"
#include "graphics/ForwardStage.h"
#include "graphics/GeometryStage.h"
#include "graphics/ImGuiStage.h"
#include "graphics/LightingStage.h"
#include "graphics/PostProcessChain.h"
#include "graphics/RenderLists.h"
#include "graphics/RenderTarget.h"

#include <array>
#include <cstdint>

namespace Graphics
{
class GlobalShaderVariables;
class ModelManager;
class ShaderManager;
struct Texture;

// Milliseconds the stages of the last frame took on the CPU side (the GPU
// work they queue finishes later, at the latest when the picture is read).
struct StageTimes
{
  double Geometry = 0.0;
  double Lighting = 0.0;
  double Forward = 0.0;
  double Particles = 0.0;
  double Debug = 0.0;
  double Post = 0.0;
};

// The G-buffer (normal, diffuse, specular, material), the depth buffer, the
// light target and the fixed order of one frame: geometry into the G-buffer,
// lighting into the light target, forward objects, particles and debug
// primitives over it, post-processing and the scaling to the back buffer.
// The GUI stage it holds draws later, when the GUI renders.
class DeferredRenderer
{
public:
  explicit DeferredRenderer(GlobalShaderVariables& globals);
  ~DeferredRenderer();
  DeferredRenderer(const DeferredRenderer&) = delete;
  DeferredRenderer& operator=(const DeferredRenderer&) = delete;

  // Targets at the render size; the ping targets of the chain with them.
  void CreateDepthBuffer(uint32_t width, uint32_t height);
  void CreateTargets(uint32_t width, uint32_t height);
  void SetViewports(uint32_t renderWidth, uint32_t renderHeight, uint32_t windowWidth,
                    uint32_t windowHeight);
  // Registers the G-buffer views and the (empty) light views as global
  // shader resources.
  void PublishTargets();
  void ReleaseTargets();

  // Creates the stages with their programs, states and effects.
  void Initialize(ShaderManager& shaders, ModelManager& models, const Texture* font,
                  bool computeLighting, bool postProcessing);
  // One frame; the picture ends in `backBuffer`.  A frame with nothing to
  // draw and no light on only clears the back buffer to black.
  void Render(const FrameLists& lists, LightSource* lights, RenderTarget& backBuffer);
  // The GUI over whatever target is bound.
  void RenderGui(const ImDrawData* data) { m_ImGuiStage.RenderDrawLists(data); }

  RenderTarget& GetNormalTarget() { return m_Normal; }
  RenderTarget& GetDiffuseTarget() { return m_Diffuse; }
  RenderTarget& GetSpecularTarget() { return m_Specular; }
  RenderTarget& GetMaterialTarget() { return m_Material; }
  RenderTarget& GetLightTarget() { return m_Light; }
  const Platform::Gpu::ShaderResourceViewPtr& GetDepthView() const { return m_DepthView; }
  const Platform::Gpu::Viewport& GetRenderViewport() const { return m_RenderViewport; }
  const Platform::Gpu::Viewport& GetWindowViewport() const { return m_WindowViewport; }
  GeometryStage& GetGeometryStage() { return m_GeometryStage; }
  LightingStage& GetLightingStage() { return m_LightingStage; }
  ForwardStage& GetForwardStage() { return m_ForwardStage; }
  ParticleStage& GetParticleStage() { return m_ParticleStage; }
  DebugStage& GetDebugStage() { return m_DebugStage; }
  ImGuiStage& GetImGuiStage() { return m_ImGuiStage; }
  PostProcessChain& GetPostProcessChain() { return m_PostProcess; }
  bool IsComputeLighting() const { return m_ComputeLighting; }
  // The ring position "UpScale" read in the last frame (0 the light target).
  int GetLastResult() const { return m_LastResult; }
  const StageTimes& GetStageTimes() const { return m_Times; }
  // When on, each stage waits for its GPU work before its time is taken, so
  // that the times show where a frame's cost lies (a measurement mode: it
  // keeps the GPU from overlapping the stages).
  void SetStageSync(bool sync) { m_StageSync = sync; }

private:
  GlobalShaderVariables& m_Globals;
  RenderTarget m_Normal;
  RenderTarget m_Diffuse;
  RenderTarget m_Specular;
  RenderTarget m_Material;
  RenderTarget m_Light;
  Platform::Gpu::DepthStencilViewPtr m_DepthStencil;
  // The same depth, bound for the light volumes' depth tests while their
  // shader reads it as "rt_Depth".
  Platform::Gpu::DepthStencilViewPtr m_DepthReadOnly;
  Platform::Gpu::Texture2DPtr m_DepthTexture;
  Platform::Gpu::ShaderResourceViewPtr m_DepthView;
  Platform::Gpu::Viewport m_RenderViewport;
  Platform::Gpu::Viewport m_WindowViewport;
  GeometryStage m_GeometryStage;
  LightingStage m_LightingStage;
  ImGuiStage m_ImGuiStage;
  DebugStage m_DebugStage;
  ParticleStage m_ParticleStage;
  ForwardStage m_ForwardStage;
  PostProcessChain m_PostProcess;
  bool m_ComputeLighting = true;
  int m_LastResult = 0;
  bool m_StageSync = false;
  StageTimes m_Times;
};
}
