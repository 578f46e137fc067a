/*
 * Runs a deferred frame through a fixed chain of render targets. Geometry fills the normal,
 * diffuse, specular, material and depth targets; lighting works from them into the light target;
 * overlays blend onto that, and the post-process chain carries the result to the back buffer. The
 * depth buffer has to exist before CreateTargets, which publishes its view, and the targets before
 * Initialize, which reads the light target's size. Each stage runs in its own scope so that a
 * timer can record it.
 */
#include "graphics/DeferredRenderer.h"

#include "graphics/GlobalShaderVariables.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/ModelManager.h"
#include "graphics/PostProcessEffect.h"
#include "graphics/ShaderManager.h"
#include "graphics/ShaderProgram.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"

#include <chrono>

namespace Graphics
{
namespace Gpu = Platform::Gpu;

namespace
{
std::shared_ptr<Gpu::DeviceContext> Context()
{
  return GraphicsEngine::Get().GetDeviceContext();
}

// Writes the time from its construction to the end of its scope into the given field. With sync
// on, the destructor first waits for the GPU, so the stage's queued work counts too; that needs a
// valid context, which Render checks before it makes a timer.
class StageTimer
{
public:
  StageTimer(double& milliseconds, bool sync) : m_Milliseconds(milliseconds), m_Sync(sync) {}
  ~StageTimer()
  {
    if (m_Sync)
      Context()->Finish();
    m_Milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_Start).count();
  }

private:
  double& m_Milliseconds;
  bool m_Sync;
  std::chrono::steady_clock::time_point m_Start = std::chrono::steady_clock::now();
};
}

DeferredRenderer::DeferredRenderer(GlobalShaderVariables& globals) : m_Globals(globals) {}

DeferredRenderer::~DeferredRenderer()
{
  m_PostProcess.Destroy();
}

void DeferredRenderer::CreateDepthBuffer(uint32_t width, uint32_t height)
{
  // The old views and texture go first, so a failed creation leaves null pointers and not a buffer
  // of the old size.
  m_DepthStencil = nullptr;
  m_DepthReadOnly = nullptr;
  m_DepthView = nullptr;
  m_DepthTexture = nullptr;
  const std::shared_ptr<Gpu::Device> device = GraphicsEngine::Get().GetDevice();
  if (!device)
    return;
  Gpu::Texture2DDesc desc;
  desc.Width = width;
  desc.Height = height;
  desc.MipLevels = 1;
  // Typeless storage lets one texture carry both a D32_Float view for depth tests and an R32_Float
  // view for shaders.
  desc.Format = Gpu::Format::R32_Typeless;
  desc.BindFlags = Gpu::BindFlag::DepthStencil | Gpu::BindFlag::ShaderResource;
  m_DepthTexture = device->CreateTexture2D(desc, nullptr);
  if (!m_DepthTexture)
    return;
  Gpu::ViewDesc depth;
  depth.Format = Gpu::Format::D32_Float;
  depth.ViewDimension = Gpu::ViewDimension::Texture2D;
  m_DepthStencil = device->CreateDepthStencilView(m_DepthTexture, &depth);
  // A read-only depth view may stay bound while a shader samples the same texture; a writable one
  // may not.
  depth.Flags = Gpu::DepthViewFlag::ReadOnlyDepth;
  m_DepthReadOnly = device->CreateDepthStencilView(m_DepthTexture, &depth);
  Gpu::ViewDesc view;
  view.Format = Gpu::Format::R32_Float;
  view.ViewDimension = Gpu::ViewDimension::Texture2D;
  m_DepthView = device->CreateShaderResourceView(m_DepthTexture, &view);
}

void DeferredRenderer::CreateTargets(uint32_t width, uint32_t height)
{
  m_Normal.Create(width, height, Gpu::Format::R10G10B10A2_UNorm, 1);
  m_Diffuse.Create(width, height, Gpu::Format::R8G8B8A8_UNorm, 1);
  m_Specular.Create(width, height, Gpu::Format::R8G8B8A8_UNorm, 1);
  m_Material.Create(width, height, Gpu::Format::R8G8B8A8_UNorm, 1);
  m_Light.Create(width, height, Gpu::Format::R8G8B8A8_UNorm, 1);
  // Registered after the targets are created, so that the global names point at the new views. The
  // light target gets no name here.
  m_Globals.SetResource("rt_Depth", m_DepthView);
  m_Globals.SetResource("rt_Normal", m_Normal.GetShaderResourceView());
  m_Globals.SetResource("rt_Diffuse", m_Diffuse.GetShaderResourceView());
  m_Globals.SetResource("rt_Specular", m_Specular.GetShaderResourceView());
  m_Globals.SetResource("rt_Material", m_Material.GetShaderResourceView());
  m_PostProcess.CreateTargets(width, height);
}

void DeferredRenderer::SetViewports(uint32_t renderWidth, uint32_t renderHeight,
                                    uint32_t windowWidth, uint32_t windowHeight)
{
  m_RenderViewport = {0.0f, 0.0f, static_cast<float>(renderWidth), static_cast<float>(renderHeight),
                      0.0f, 1.0f};
  m_WindowViewport = {0.0f, 0.0f, static_cast<float>(windowWidth), static_cast<float>(windowHeight),
                      0.0f, 1.0f};
}

void DeferredRenderer::PublishTargets()
{
  m_Globals.SetResource("rt_Depth", m_DepthView);
  m_Globals.SetResource("rt_Normal", m_Normal.GetShaderResourceView());
  m_Globals.SetResource("rt_Diffuse", m_Diffuse.GetShaderResourceView());
  m_Globals.SetResource("rt_Specular", m_Specular.GetShaderResourceView());
  m_Globals.SetResource("rt_Material", m_Material.GetShaderResourceView());
  // A light resource that is already registered stays; null is entered only where none is found.
  if (!m_Globals.FindResource("sb_lights"))
    m_Globals.SetResource("sb_lights", nullptr);
  if (!m_Globals.FindResource("t3D_LightList"))
    m_Globals.SetResource("t3D_LightList", nullptr);
}

void DeferredRenderer::ReleaseTargets()
{
  for (RenderTarget* target : {&m_Normal, &m_Diffuse, &m_Specular, &m_Material, &m_Light})
    target->Release();
  m_DepthStencil = nullptr;
  m_DepthReadOnly = nullptr;
  m_DepthView = nullptr;
  m_DepthTexture = nullptr;
  m_PostProcess.ReleaseTargets();
}

void DeferredRenderer::Initialize(ShaderManager& shaders, ModelManager& models, const Texture* font,
                                  bool computeLighting, bool postProcessing)
{
  m_ComputeLighting = computeLighting;
  // The compute shader writes the light target through an unordered-access view, and bind flags
  // are fixed when a texture is created. A target that already exists is therefore made again at
  // its own size and format; without one, the flag waits for CreateTargets.
  if (computeLighting && !(m_Light.m_ExtraBindFlags & Gpu::BindFlag::UnorderedAccess))
  {
    m_Light.m_ExtraBindFlags |= Gpu::BindFlag::UnorderedAccess;
    if (m_Light.GetTexture())
      m_Light.Create(m_Light.GetWidth(), m_Light.GetHeight(), m_Light.GetFormat(), 1);
  }
  m_GeometryStage.Initialize();
  m_LightingStage.Initialize(
    computeLighting ? shaders.GetComputeProgram("LightCompute")
                    : shaders.GetShaderProgram("baseLightVertex", "", "", "", "baseLightPixel"),
    models, computeLighting);
  m_ParticleStage.Initialize(computeLighting);
  m_ImGuiStage.Initialize(shaders.GetShaderProgram("imGuiVertex", "", "", "", "imGuiPixel"), font);
  m_DebugStage.Initialize(
    shaders.GetShaderProgram("wireFrameVertex", "", "", "", "linearColor"),
    shaders.GetShaderProgram("lineVertex", "", "", "", "linearColor"),
    shaders.GetShaderProgram("thickLineVertex", "lineGeo", "", "", "linearColor"));
  m_ForwardStage.Initialize(computeLighting);

  // Emptied first, so that a second Initialize does not add the effects twice. The lighting
  // effect, needed only without compute lighting, is added ahead of the glow.
  m_PostProcess.Destroy();
  if (!computeLighting)
  {
    auto lighting = std::make_unique<PostProcessEffect>(shaders);
    lighting->AddPass("PostLighting");
    m_PostProcess.AddEffect(std::move(lighting));
  }
  if (postProcessing)
  {
    auto glow = std::make_unique<GlowEffect>(shaders);
    // The glow map is half the render size, keeping its proportions.
    glow->m_Width = GlowEffect::MapSide(m_Light.GetWidth());
    glow->m_Height = GlowEffect::MapSide(m_Light.GetHeight());
    glow->m_MipLevels = 4;
    m_PostProcess.AddEffect(std::move(glow));
  }
  m_PostProcess.CreatePasses();
  m_PostProcess.SetUpScale(shaders.GetShaderProgram("baseLightVertex", "", "", "", "UpScale"));
  m_PostProcess.SetQuad(models.GetModel("FullScreenQuad"));
}

void DeferredRenderer::Render(const FrameLists& lists, LightSource* lights,
                              RenderTarget& backBuffer)
{
  const std::shared_ptr<Gpu::DeviceContext> context = Context();
  if (!context)
    return;
  // One record of a type other than kNone is enough to need the full frame; a null source counts
  // as no light.
  bool lightOn = false;
  if (lights)
    for (const LightRecord& light : lights->GetLightRecords())
      lightOn |= light.Type != LightingStage::kNone;
  const bool nothingToDraw =
    (!lists.Batches || lists.Batches->empty()) && (!lists.Forward || lists.Forward->empty()) &&
    (!lists.Particles || lists.Particles->empty()) && !lists.DebugVisible && !lightOn;
  if (nothingToDraw)
  {
    // Without drawables, debug primitives and lights every stage would only carry black to the
    // back buffer: it is cleared instead, so that an empty scene costs no
    // full-screen passes.
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    context->ClearRenderTargetView(backBuffer.GetRenderTargetView(), black);
    // Zeroed because no stage ran; otherwise the times of the last full frame would remain.
    m_Times = StageTimes();
    // The callback runs on empty frames as well, so whatever it does per frame is not skipped.
    if (lists.DrawDebug)
      lists.DrawDebug();
    return;
  }
  const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (RenderTarget* target : {&m_Normal, &m_Diffuse, &m_Specular, &m_Material})
    context->ClearRenderTargetView(target->GetRenderTargetView(), clear);
  if (!m_ComputeLighting)
    context->ClearRenderTargetView(m_Light.GetRenderTargetView(), clear);
  // 1.0 is the far end of the depth range, so anything nearer passes a Less test.
  if (m_DepthStencil)
    context->ClearDepthStencilView(m_DepthStencil, Gpu::ClearFlag::Depth | Gpu::ClearFlag::Stencil,
                                   1.0f, 0);

  {
    StageTimer timer(m_Times.Geometry, m_StageSync);
    const Gpu::RenderTargetViewPtr gbuffer[4] = {
      m_Normal.GetRenderTargetView(), m_Diffuse.GetRenderTargetView(),
      m_Specular.GetRenderTargetView(), m_Material.GetRenderTargetView()};
    context->OMSetRenderTargets(4, gbuffer, m_DepthStencil);
    context->RSSetViewports(1, &m_RenderViewport);
    m_GeometryStage.ClearDrawLog();
    if (lists.Batches)
      m_GeometryStage.Render(*lists.Batches);
  }
  {
    StageTimer timer(m_Times.Lighting, m_StageSync);
    // The light volumes test the scene's depth through the read-only view
    // while their shader reads it; the compute path draws nothing.
    const Gpu::RenderTargetViewPtr light =
      m_ComputeLighting ? nullptr : m_Light.GetRenderTargetView();
    // This replaces the four G-buffer targets, because a texture cannot be read by a shader while
    // it is bound for output. In the compute path the light target is left unbound too, as it
    // cannot be a render target and an unordered-access target at once.
    context->OMSetRenderTargets(1, &light, m_ComputeLighting ? nullptr : m_DepthReadOnly);
    m_LightingStage.Render(m_Light, lights, m_Globals.GetViewPerspective(),
                           m_Globals.GetCameraPosition());
  }
  const Gpu::RenderTargetViewPtr overlay[2] = {m_Light.GetRenderTargetView(),
                                               m_Material.GetRenderTargetView()};
  // The two slots match the two blend descriptions of CreateOverlayStates: light blended, material
  // replaced. The full depth view returns so that overlays are tested against the scene, though
  // the forward and particle states write no depth. The debug primitives go to the same pair.
  context->OMSetRenderTargets(2, overlay, m_DepthStencil);
  {
    StageTimer timer(m_Times.Forward, m_StageSync);
    m_ForwardStage.ClearDrawLog();
    if (lists.Forward)
      m_ForwardStage.Render(*lists.Forward);
  }
  {
    StageTimer timer(m_Times.Particles, m_StageSync);
    if (lists.Particles)
      m_ParticleStage.Render(*lists.Particles);
  }
  {
    StageTimer timer(m_Times.Debug, m_StageSync);
    // Set before the callback, because each wireframe is multiplied by this matrix as it is drawn.
    m_DebugStage.SetViewPerspective(m_Globals.GetViewPerspective());
    m_DebugStage.ClearDrawLog();
    if (lists.DrawDebug)
      lists.DrawDebug();
  }
  {
    StageTimer timer(m_Times.Post, m_StageSync);
    const Gpu::RenderTargetViewPtr light = m_Light.GetRenderTargetView();
    // Material and depth leave the output here, so that post-process passes can read them as
    // shader resources.
    context->OMSetRenderTargets(1, &light, nullptr);
    m_LastResult = m_PostProcess.Render(m_Light, m_WindowViewport, backBuffer);
  }
}
}
