/*
 * Brings up the window's device, the renderer and the content managers, and drives one frame per
 * Update. Two sizes run through the code: the render size for the targets, light list and
 * screen-size variable, and the window size for the back buffer and the projection's proportions.
 * Initialize settles both, and ResizeBuffers rebuilds what depends on them. m_Initialized keeps
 * the window event handlers idle until the device and targets exist. Update leaves the frame's
 * view-perspective matrix in m_ViewPerspective, which the mouse and projection helpers read
 * afterwards.
 */
#include "graphics/GraphicsEngine.h"

#include "core/CommandLineOptions.h"
#include "core/GameLog.h"
#include "core/SingleInstance.h"
#include "core/StartupTimes.h"
#include "engine/Manager.h"
#include "engine/Settings.h"
#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "engine/WindowEvents.h"
#include "graphics/DebugDraw.h"
#include "graphics/DeferredRenderer.h"
#include "graphics/GlobalShaderVariables.h"
#include "graphics/Graphics2DInterface.h"
#include "graphics/GraphicsSpace.h"
#include "graphics/LightManager.h"
#include "graphics/LightManagerSource.h"
#include "graphics/ModelManager.h"
#include "graphics/ParticleManager.h"
#include "graphics/ParticleSystem.h"
#include "graphics/RenderQueue.h"
#include "graphics/ShaderManager.h"
#include "graphics/ShaderPreprocessor.h"
#include "graphics/TextureManager.h"
#include "input/RawInput.h"
#include "input/Window.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"
#include "platform/gpu/SwapChain.h"
#include "platform/shader/ShaderCompiler.h"
#include "reflection/Registrar.h"

#include <imgui.h>

#include <cmath>

namespace Graphics
{
namespace
{
Engine::SingleInstance<GraphicsEngine> g_Instance;

// Screen modes a WindowResize event carries.
constexpr int kModeResize = 0;
constexpr int kModeFullscreen = 1;
constexpr int kModeWindowed = 2;
constexpr int kModeToggle = 3;

// The size a windowed mode returns to.
constexpr int kWindowedWidth = 1024;
constexpr int kWindowedHeight = 576;

// Null when there is no window system, as in tools, so callers test the result before using it.
Platform::Window* PlatformWindow()
{
  return Window::Exists() ? Window::Get().GetPlatformWindow() : nullptr;
}
}

bool GraphicsEngine::s_GuiFrameStarted = false;
constexpr uint32_t GraphicsEngine::kResolutions[kResolutionCount][2];

GraphicsEngine& GraphicsEngine::Get()
{
  return g_Instance.Get();
}

bool GraphicsEngine::Exists()
{
  return g_Instance.Exists();
}

GraphicsEngine::GraphicsEngine() : m_ModelManager(std::make_unique<ModelManager>())
{
  // The three settings are the engine's own properties, read and written
  // with "Settings.txt".
  const Meta::Data& record = Meta::TypeOf<GraphicsEngine>();
  // The names must match the properties registered at the end of the file; a name without a
  // property is skipped silently and its setting is not stored.
  for (const char* name : {"Fullscreen", "Resolution", "UseWindowSize"})
    if (Meta::Property* property = record.GetProperty(name))
      Settings::Get().AddSetting(name, this, property);
  RegisterCommandLineOption("no-post", [this](const char*) { m_PostProcessing = false; });
  // The option is only recorded here; CreateDevice turns it into m_VolumeLighting once the
  // device's feature level is known.
  RegisterCommandLineOption("light-volumes", [this](const char*) { m_LightingOption = 1; });
  RegisterCommandLineOption("compute-lighting", [this](const char*) { m_LightingOption = 2; });
  m_TextureManager = std::make_unique<TextureManager>();
  m_ShaderManager = std::make_unique<ShaderManager>();
  m_GlobalShaderVariables = std::make_unique<GlobalShaderVariables>();
  m_LightManager = std::make_unique<LightManager>();
  // The light manager hands its views out by shader name, and they land in the global variable
  // table. The callback uses m_GlobalShaderVariables, which the destructor therefore resets after
  // the light manager.
  m_LightManager->SetPublisher(
    [this](const std::string& name, const Platform::Gpu::ShaderResourceViewPtr& view) {
      m_GlobalShaderVariables->SetResource(name, view);
    });
  m_ParticleManager = std::make_unique<ParticleManager>();
  m_RenderQueue = std::make_unique<RenderQueue>();
  // The renderer is built on the global variables, so they are created before it and released
  // after it.
  m_Renderer = std::make_unique<DeferredRenderer>(*m_GlobalShaderVariables);
  m_LightSource = std::make_unique<LightManagerSource>(*m_LightManager);
}

GraphicsEngine::~GraphicsEngine()
{
  // The managers go first (the shader stages while the include lists they
  // leave exist); models, targets and states before the swap chain, the
  // context and the device.  The render queue goes before the particle
  // manager, since the spaces' particle systems leave its instance list.
  m_RenderQueue.reset();
  m_ParticleManager.reset();
  m_LightManager.reset();
  m_Renderer.reset();
  m_TextureManager.reset();
  m_ModelManager.reset();
  m_ShaderManager.reset();
  m_GlobalShaderVariables.reset();
  m_BackBuffer.Release();
  // The size source set in CreateSwapChain captures this engine. It is removed before the swap
  // chain goes, so that the window system cannot call into a destroyed object.
  if (m_WindowHandle && Window::Exists())
    Window::Get().SetDrawableSizeSource(nullptr);
  m_SwapChain.reset();
  m_Context.reset();
  m_Device.reset();
}

const Meta::Data* GraphicsEngine::GetType() const
{
  return &Meta::TypeOf<GraphicsEngine>();
}

// Returns the last table row whose pixel count fits the monitor's, or row 0 when none fits. It
// compares areas, not sides: a 1920 x 1080 monitor has 2073600 pixels, and a row with that many or
// fewer qualifies whatever its shape. Later rows win, so the order of the table matters. The
// products are 64-bit to rule out overflow.
unsigned GraphicsEngine::ChooseResolution(int monitorWidth, int monitorHeight)
{
  const int64_t monitorArea = int64_t(monitorWidth) * monitorHeight;
  unsigned chosen = 0;
  for (unsigned i = 0; i < kResolutionCount; ++i)
    if (int64_t(kResolutions[i][0]) * kResolutions[i][1] <= monitorArea)
      chosen = i;
  return chosen;
}

// An index past the table becomes the last row: with nine rows, 12 is stored as 8. The buffers are
// not touched here.
void GraphicsEngine::StoreResolution(unsigned index)
{
  m_Resolution = index >= kResolutionCount ? kResolutionCount - 1 : index;
  m_ResolutionWidth = kResolutions[m_Resolution][0];
  m_ResolutionHeight = kResolutions[m_Resolution][1];
}

// The property setter just stores the choice, so settings can be read before a device exists;
// Resize is the call that also rebuilds the buffers.
void GraphicsEngine::SetResolution(const unsigned& index)
{
  StoreResolution(index);
}

// Passes the current window size back in, so the window stays as it is and the render size is
// chosen anew. While m_UseWindowSize is set, ResizeBuffers does not use the stored resolution.
void GraphicsEngine::Resize(unsigned index)
{
  StoreResolution(index);
  ResizeBuffers(m_WindowWidth, m_WindowHeight);
}

std::string GraphicsEngine::GetResolutionString(unsigned index)
{
  // The table has nine rows; any index past them reads the last.
  const unsigned row = index >= kResolutionCount ? kResolutionCount - 1 : index;
  return std::to_string(kResolutions[row][0]) + " X " + std::to_string(kResolutions[row][1]);
}

// Takes the bounds of the monitor the window is on. Without monitors the earlier values stay, and
// without a window or with an index out of range the first monitor is used.
void GraphicsEngine::ReadMonitor()
{
  Platform::Window* window = PlatformWindow();
  const std::vector<Platform::MonitorInfo> monitors = Platform::Monitors();
  if (monitors.empty())
    return;
  const int index = window ? window->MonitorIndex() : 0;
  const Platform::MonitorInfo& monitor =
    monitors[index >= 0 && index < static_cast<int>(monitors.size()) ? static_cast<size_t>(index)
                                                                     : 0];
  m_MonitorLeft = monitor.bounds.x;
  m_MonitorTop = monitor.bounds.y;
  m_MonitorWidth = monitor.bounds.width;
  m_MonitorHeight = monitor.bounds.height;
}

// Returns false after reporting the failure, and Initialize then loads what works without a
// device. An old context is released before the device it came from.
bool GraphicsEngine::CreateDevice(SDL_Window* window)
{
  m_Context.reset();
  m_Device.reset();
  Platform::Gpu::DeviceOptions options;
  options.Window = window;
  std::string error;
  m_Device = Platform::Gpu::Device::Create(options, &error);
  if (!m_Device)
  {
    // The game cannot go on without its device: one FATAL names the
    // driver's failure.
    Platform::MessageBox::Show("", "D3D11CreateDevice Failed");
    EH_FATAL("D3D11CreateDevice Failed: the graphics driver could not start (" + error + ").");
    return false;
  }
  m_Context = m_Device->GetImmediateContext();
  m_ComputeLighting = m_Device->GetFeatureLevel() == Platform::Gpu::FeatureLevel::Level_11_0;
  // Light volumes light the frame unless compute lighting is asked for: on
  // the software rasteriser they cost less than the compute pass, which
  // shades every pixel for every light.
  m_VolumeLighting = !m_ComputeLighting || m_LightingOption != 2;
  m_NoOverwriteUnsupported = !m_Device->MapNoOverwriteOnDynamicBufferSrv();
  return true;
}

void GraphicsEngine::CreateSwapChain()
{
  if (!m_Device)
    return;
  // Full screen renders at the monitor's size. Initialize creates the depth buffer and targets
  // after this call, so they get the size set here. An unknown monitor size leaves the render size
  // alone.
  if (m_Fullscreen)
  {
    ReadMonitor();
    if (m_MonitorWidth > 0 && m_MonitorHeight > 0)
    {
      m_RenderWidth = static_cast<uint32_t>(m_MonitorWidth);
      m_RenderHeight = static_cast<uint32_t>(m_MonitorHeight);
    }
  }
  // The back buffer has the size of the picture the window shows (size 0:
  // the swap chain takes the window's real drawable size), so that the
  // final pass paints every pixel of it.
  Platform::Gpu::SwapChainDesc desc;
  desc.Width = m_WindowHandle ? 0 : m_WindowWidth;
  desc.Height = m_WindowHandle ? 0 : m_WindowHeight;
  desc.Format = Platform::Gpu::Format::R8G8B8A8_UNorm;
  desc.BufferCount = 2;
  m_SwapChain = m_Device->CreateSwapChain(desc);
  if (m_SwapChain)
  {
    // A size of 0 was asked for when there is a window handle, so the real size is read back; the
    // viewports and the projection are computed from it.
    m_WindowWidth = m_SwapChain->GetDesc().Width;
    m_WindowHeight = m_SwapChain->GetDesc().Height;
    m_BackBuffer.SetView(m_Device->CreateRenderTargetView(m_SwapChain->GetBuffer(0), nullptr));
    FollowDrawableSize();
    // The window system asks once a frame for the size the window really
    // has, which can change without a size message.
    if (m_WindowHandle && Window::Exists())
      Window::Get().SetDrawableSizeSource([this](int& width, int& height) {
        // The callback runs long after this method, possibly while no swap chain exists; false
        // then reports that there is no size.
        if (!m_SwapChain)
          return false;
        uint32_t drawableWidth = 0, drawableHeight = 0;
        m_SwapChain->GetDrawableSize(drawableWidth, drawableHeight);
        width = static_cast<int>(drawableWidth);
        height = static_cast<int>(drawableHeight);
        return true;
      });
  }
}

void GraphicsEngine::FollowDrawableSize()
{
  // The window system's size follows the picture the window really shows.
  if (m_WindowHandle && Window::Exists())
    Window::Get().FollowDrawableSize(static_cast<int>(m_WindowWidth),
                                     static_cast<int>(m_WindowHeight));
}

// The order carries the dependencies: sizes, then device, swap chain, targets, and last the
// content that needs them. A failed device ends the method early with m_Initialized unset, so the
// window event handlers stay idle.
void GraphicsEngine::Initialize()
{
  Core::StartupPhase devicePhase("window and GPU device");
  // Every stage compiles at the highest optimisation level.
  ShaderPreprocessor::Get().m_CompileFlags |= Platform::ShaderCompileFlag::OptimizationLevel3;

  ReadMonitor();
  // The marker for an automatic choice is replaced before StoreResolution, which would otherwise
  // treat it as a row index.
  if (m_Resolution == kChooseResolution)
    m_Resolution = ChooseResolution(m_MonitorWidth, m_MonitorHeight);
  StoreResolution(m_Resolution);

  if (Window::Exists())
  {
    // At least 1 pixel a side, since the targets and the projection are sized from these values.
    m_WindowWidth = static_cast<uint32_t>(std::max(1, Window::Get().GetWidth()));
    m_WindowHeight = static_cast<uint32_t>(std::max(1, Window::Get().GetHeight()));
  }
  m_RenderWidth = m_UseWindowSize ? m_WindowWidth : m_ResolutionWidth;
  m_RenderHeight = m_UseWindowSize ? m_WindowHeight : m_ResolutionHeight;
  if (!Window::Exists())
  {
    // Without a window system (tools, benchmarks) the device's own window
    // shows the picture at the render size.
    m_WindowWidth = m_RenderWidth;
    m_WindowHeight = m_RenderHeight;
  }

  Platform::Window* window = PlatformWindow();
  // The handle is passed on only for an OpenGL window. When it is null, the swap chain is created
  // with an explicit size instead of 0.
  m_WindowHandle =
    window && window->IsOpenGL() ? static_cast<SDL_Window*>(window->NativeHandle()) : nullptr;
  Graphics2DInterface* layer = Graphics2DInterface::Active();
  if (layer)
  {
    Core::StartupPhase phase("fonts");
    layer->CreateDeviceIndependentResources(m_WindowHandle);
  }
  if (!CreateDevice(m_WindowHandle))
  {
    // Without a device the models stay on the CPU, so that lookups still
    // find the default box.
    m_ModelManager->LoadModels();
    m_ParticleManager->LoadParticleSystems();
    return;
  }
  // Comes before the targets because it can change both the render size and the window size.
  CreateSwapChain();
  m_Renderer->CreateDepthBuffer(m_RenderWidth, m_RenderHeight);
  m_Renderer->CreateTargets(m_RenderWidth, m_RenderHeight);
  // From here on resize and focus events are acted on, as the device and targets they work with
  // exist.
  m_Initialized = true;
  if (layer)
  {
    layer->CreateDeviceDependentResources();
    Core::StartupPhase phase("textures");
    layer->LoadTextures();
  }
  m_Renderer->SetViewports(m_RenderWidth, m_RenderHeight, m_WindowWidth, m_WindowHeight);
  // The models get the device before they load; without it they would stay on the CPU, as in the
  // failure path above.
  m_ModelManager->SetDevice(m_Device);
  {
    Core::StartupPhase phase("models");
    m_ModelManager->LoadModels();
  }

  {
    Core::StartupPhase phase("textures");
    m_TextureManager->InitTextureManager();
  }
  // The standard entries must exist before SetScreenSize below can write through its kept entry.
  m_GlobalShaderVariables->RegisterVariables();
  m_Renderer->PublishTargets();
  m_GlobalShaderVariables->SetScreenSize(m_RenderWidth, m_RenderHeight);
  {
    Core::StartupPhase phase("shader stages");
    m_ShaderManager->LoadShaders();
  }
  Core::StartupPhase rendererPhase("particle systems and renderer");
  // The light buffers depend on the device's level, not on the chosen lighting, so they are
  // created even when light volumes light the frame.
  if (m_ComputeLighting)
  {
    m_LightManager->CreateLightBuffer();
    m_LightManager->CreateLightListBuffer(static_cast<int32_t>(m_RenderWidth),
                                          static_cast<int32_t>(m_RenderHeight));
  }
  // The emitters build their programs when they are initialised.
  m_ParticleManager->LoadParticleSystems();
  // The fourth argument selects the compute path, the opposite of m_VolumeLighting.
  m_Renderer->Initialize(*m_ShaderManager, *m_ModelManager, &m_TextureManager->GetGuiTexture(),
                         !m_VolumeLighting, m_PostProcessing);

  if (m_Fullscreen && window)
    window->SetFullscreen(true);
  // The picture is shown at the window's proportions, whatever the render size.
  SetPerspective(m_WindowWidth, m_WindowHeight, m_FieldOfView);
}

// Rebuilds everything that depends on a size. The 2D layer, the targets and the back buffer view
// are released first, because they refer to the old buffers; then the swap chain is resized and
// the rest is created again from the sizes it reports. Callers pass the window size, and the
// render size follows from the settings.
void GraphicsEngine::ResizeBuffers(unsigned width, unsigned height)
{
  m_WindowWidth = width;
  m_WindowHeight = height;
  // A first choice of render size; when the swap chain is resized below and m_UseWindowSize is
  // set, the size it reports replaces it.
  if (m_Fullscreen && m_UseWindowSize)
  {
    m_RenderWidth = static_cast<uint32_t>(std::max(1, m_MonitorWidth));
    m_RenderHeight = static_cast<uint32_t>(std::max(1, m_MonitorHeight));
  }
  else if (m_UseWindowSize)
  {
    m_RenderWidth = width;
    m_RenderHeight = height;
  }
  else
  {
    m_RenderWidth = m_ResolutionWidth;
    m_RenderHeight = m_ResolutionHeight;
  }
  Graphics2DInterface* layer = Graphics2DInterface::Active();
  if (layer)
    layer->DiscardDeviceResources();
  m_Renderer->ReleaseTargets();
  m_BackBuffer.Release();
  // A side of 0 leaves the swap chain unresized and the back buffer without a view, and Update
  // then skips the 3D picture.
  if (m_SwapChain && width > 0 && height > 0)
  {
    // The buffers take the window's real drawable size, which the resize
    // event's client size need not be (a full-screen window under SDL's
    // offscreen driver keeps its first surface).
    m_SwapChain->ResizeBuffers(1, m_WindowHandle ? 0 : m_WindowWidth,
                               m_WindowHandle ? 0 : m_WindowHeight, Platform::Gpu::Format::Unknown);
    m_WindowWidth = m_SwapChain->GetDesc().Width;
    m_WindowHeight = m_SwapChain->GetDesc().Height;
    // The window's own size is the size it really has, in full screen too
    // (the monitor's size only when full screen was granted).
    if (m_UseWindowSize)
    {
      m_RenderWidth = m_WindowWidth;
      m_RenderHeight = m_WindowHeight;
    }
    m_BackBuffer.SetView(m_Device->CreateRenderTargetView(m_SwapChain->GetBuffer(0), nullptr));
    FollowDrawableSize();
  }
  if (m_Device)
  {
    m_Renderer->CreateDepthBuffer(m_RenderWidth, m_RenderHeight);
    m_Renderer->CreateTargets(m_RenderWidth, m_RenderHeight);
  }
  if (m_Initialized)
    m_LightManager->ResizeLightList(static_cast<int32_t>(m_RenderWidth),
                                    static_cast<int32_t>(m_RenderHeight));
  // Shaders see the render size while the projection follows the window: a 1280 x 720 render in a
  // 1024 x 576 window publishes 1280 x 720 and uses the aspect 1024 / 576 = 1.78.
  m_GlobalShaderVariables->SetScreenSize(m_RenderWidth, m_RenderHeight);
  m_Renderer->SetViewports(m_RenderWidth, m_RenderHeight, m_WindowWidth, m_WindowHeight);
  SetPerspective(m_WindowWidth, m_WindowHeight, m_FieldOfView);
  if (layer && m_SwapChain)
    layer->CreateDeviceDependentResources();
}

// Changes the window according to m_Fullscreen, which the caller has already set. The buffers are
// not resized here; they follow when a resize event brings the new size.
void GraphicsEngine::ApplyWindowMode()
{
  Platform::Window* window = PlatformWindow();
  if (m_Fullscreen)
  {
    ReadMonitor();
    if (window)
      window->SetFullscreen(true);
    return;
  }
  // Back to a window of 1024 x 576 client pixels, centred on the primary screen.
  const Platform::MonitorInfo primary = Platform::PrimaryMonitor();
  const Platform::Size frame = window ? window->GetFrameSize() : Platform::Size();
  const int outerWidth = kWindowedWidth + frame.width;
  const int outerHeight = kWindowedHeight + frame.height;
  // With a 1920 x 1080 screen and a frame of 16 x 39, the outer size is 1040 x 615 and the window
  // goes to (440, 232), the odd half pixel being dropped.
  m_MonitorLeft = (primary.bounds.width - outerWidth) / 2;
  m_MonitorTop = (primary.bounds.height - outerHeight) / 2;
  if (window)
  {
    window->SetFullscreen(false);
    window->SetClientSize(kWindowedWidth, kWindowedHeight);
    window->SetPosition(m_MonitorLeft, m_MonitorTop);
  }
}

// One event type carries both a new size and a change of mode. A plain size goes to ResizeBuffers;
// the other modes update m_Fullscreen first and then call ApplyWindowMode, which reads it. An
// unknown mode changes neither, but the UI is still told to update.
void GraphicsEngine::OnWindowResize(Event* event)
{
  const WindowResize* resize = dynamic_cast<const WindowResize*>(event);
  if (!m_Initialized || !resize)
    return;
  const int mode = static_cast<int>(resize->GetFullscreen());
  bool modeChange = false;
  switch (mode)
  {
  case kModeResize:
    // A minimised window reports a side of 0; the buffers keep their size.
    if (resize->GetWidth() > 0 && resize->GetHeight() > 0)
      ResizeBuffers(resize->GetWidth(), resize->GetHeight());
    break;
  case kModeFullscreen:
    m_Fullscreen = true;
    modeChange = true;
    break;
  case kModeWindowed:
    m_Fullscreen = false;
    modeChange = true;
    break;
  case kModeToggle:
    m_Fullscreen = !m_Fullscreen;
    modeChange = true;
    break;
  default: break;
  }
  if (modeChange)
    ApplyWindowMode();
  if (Engine::SpaceManager::Exists())
    Engine::SpaceManager::Get().UpdateUI();
}

// Acts in full screen alone: the window is minimised when it loses the focus, and put back at the
// origin and restored when it regains it.
void GraphicsEngine::OnWindowFocus(Event* event)
{
  const WindowFocus* focus = dynamic_cast<const WindowFocus*>(event);
  if (!m_Initialized || !m_Fullscreen || !focus)
    return;
  Platform::Window* window = PlatformWindow();
  if (!window)
    return;
  if (focus->GetInFocus())
  {
    window->SetPosition(0, 0);
    window->Restore();
  }
  else
  {
    window->Minimize();
  }
}

// Does not set m_Fullscreen itself but broadcasts the change, so that OnWindowResize and other
// listeners take the same path as for a window event. The zero size is not used, because the mode
// is not a plain resize. A value equal to the current one sends nothing.
void GraphicsEngine::SetFullscreen(const bool& fullscreen)
{
  if (fullscreen == m_Fullscreen)
    return;
  WindowResize event(0, 0, static_cast<ScreenMode>(fullscreen ? kModeFullscreen : kModeWindowed));
  Engine::Manager::Get().BroadcastEventByType(&event);
  if (Platform::Window* window = PlatformWindow())
    window->Show(true);
}

void GraphicsEngine::SetPerspective(unsigned width, unsigned height, float fieldOfView)
{
  const float aspect = static_cast<float>(width) / static_cast<float>(std::max(1u, height));
  // The field of view is in degrees and the factor is pi / 180, so 60 becomes 1.0472 radians. The
  // clip planes lie at 0.1 and 1000. A height of 0 counts as 1 in the aspect, which avoids a
  // division by zero.
  m_Perspective = Math::MatrixPerspectiveFov(fieldOfView * 0.017453292f, aspect, 0.1f, 1000.0f);
  m_GlobalShaderVariables->SetPerspective(m_Perspective);
}

// Runs one frame in a fixed order: the matrix products come first, because collecting the draw
// lists needs them, then the 3D picture, the 2D layer, the GUI and the present. The camera must
// have been set before this call to count for the frame.
void GraphicsEngine::Update(float dt)
{
  m_GlobalShaderVariables->Update(dt);
  m_ViewPerspective = m_GlobalShaderVariables->GetViewPerspective();
  m_RenderQueue->Collect(m_ViewPerspective, m_GlobalShaderVariables->GetCameraPosition());
  if (m_Context && m_BackBuffer.GetRenderTargetView())
  {
    // No clear of the back buffer first: the renderer's last pass covers it
    // whole (or clears it when it cannot draw).
    FrameLists lists;
    lists.Batches = &m_RenderQueue->GetBatches();
    lists.Forward = &m_RenderQueue->GetForwardList();
    lists.Particles = &m_RenderQueue->GetParticles();
    DebugStage& debug = m_Renderer->GetDebugStage();
    // The renderer decides when to call this, within Render, while the debug stage reference is
    // still in scope.
    lists.DrawDebug = [&debug] { debug.Render(DebugDraw::Get().GetChannels()); };
    for (const auto& channel : DebugDraw::Get().GetChannels())
      lists.DebugVisible |= channel.second.On;
    m_Renderer->Render(lists, m_LightSource.get(), m_BackBuffer);
  }
  // The 2D layer goes over the 3D picture, under the GUI.
  if (Graphics2DInterface* layer = Graphics2DInterface::Active())
    layer->Draw();
  // ImGui::Render closes the frame that was begun, so it runs even without a device context; only
  // the drawing depends on one. Clearing the flag afterwards keeps an old frame from being
  // rendered again when no new one was started.
  if (s_GuiFrameStarted && ImGui::GetCurrentContext())
  {
    ImGui::Render();
    if (m_Context)
      m_Renderer->RenderGui(ImGui::GetDrawData());
  }
  s_GuiFrameStarted = false;
  // Debug primitives live for one frame: the debug stage has drawn them.
  DebugDraw::Get().ClearAll();
  if (m_SwapChain)
  {
    // The capture has to be armed before the present and read after it.
    m_Capture.BeforePresent(*m_SwapChain);
    m_SwapChain->Present(0, 0);
    m_Capture.AfterPresent(*m_SwapChain);
  }
}

// Gives a unit direction in the XZ plane from a world point towards the mouse, measured on the
// screen. Both positions are brought to the range -1 to 1 with y up: a mouse at 75 and 25 percent
// is (0.5, 0.5). For a point shown at the centre that gives (0.5, 0, -0.5), normalised to (0.707,
// 0, -0.707), so up on the screen means negative z. The matrix is the one of the last Update.
Math::Vector3D GraphicsEngine::GetMouseVec(const Math::Point3D& point) const
{
  const Math::Matrix4x4& m = m_ViewPerspective;
  float clip[4];
  for (int column = 0; column < 4; ++column)
    clip[column] = point.x * m.m[0][column] + point.y * m.m[1][column] + point.z * m.m[2][column] +
                   m.m[3][column];
  // Dividing by the fourth clip component turns clip coordinates into screen proportions.
  const float nx = clip[0] / clip[3];
  const float ny = clip[1] / clip[3];
  const Math::Point2D percent = RawInput::Get().GetMousePercent();
  const float mouseX = percent.x / 50.0f - 1.0f;
  const float mouseY = 1.0f - percent.y / 50.0f;
  Math::Vector3D direction(mouseX - nx, 0.0f, ny - mouseY);
  direction.Normalize();
  return direction;
}

// The argument is not used; the mouse alone decides. Its percentages become pixels, so 50 percent
// of a width of 1024 is 512, and the first space's graphics system intersects them with the XZ
// plane. Without such a space or system, the three coordinates are the largest float, which
// callers can test for as "no position".
Math::Point3D GraphicsEngine::GetMousePos(const Math::Point3D&) const
{
  const Math::Point2D percent = RawInput::Get().GetMousePercent();
  const int width = Window::Exists() ? Window::Get().GetWidth() : static_cast<int>(m_WindowWidth);
  const int height =
    Window::Exists() ? Window::Get().GetHeight() : static_cast<int>(m_WindowHeight);
  const int x = static_cast<int>(static_cast<float>(width) * (percent.x / 100.0f));
  const int y = static_cast<int>(static_cast<float>(height) * (percent.y / 100.0f));
  if (Engine::SpaceManager::Exists() && Engine::SpaceManager::Get().GetSpaceCount() > 0)
    if (Engine::Space* level = Engine::SpaceManager::Get().GetSpace(0))
      if (GraphicsSpace* graphics = level->GetSystem<GraphicsSpace>())
        return graphics->GetXZPlaneIntersection(x, y, 0.0f);
  return Math::Point3D(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
}

// Gives pixels measured from the centre of the window, with y growing upwards and the sign of x
// turned round. In a 1024 x 576 window a point at (0.5, 0.5) in the -1 to 1 range becomes (-256,
// 144). The halves are whole numbers, so an odd side loses half a pixel.
Math::Point2D GraphicsEngine::Point3DTo2D(const Math::Point3D& point) const
{
  const Math::Matrix4x4& m = m_ViewPerspective;
  float clip[4];
  for (int column = 0; column < 4; ++column)
    clip[column] = point.x * m.m[0][column] + point.y * m.m[1][column] + point.z * m.m[2][column] +
                   m.m[3][column];
  const float nx = clip[0] / clip[3];
  const float ny = clip[1] / clip[3];
  const int width = Window::Exists() ? Window::Get().GetWidth() : static_cast<int>(m_WindowWidth);
  const int height =
    Window::Exists() ? Window::Get().GetHeight() : static_cast<int>(m_WindowHeight);
  const int halfWidth = width / 2;
  const int halfHeight = height / 2;
  return Math::Point2D(-static_cast<float>(halfWidth) * nx, static_cast<float>(halfHeight) * ny);
}
}

// Describes the engine to the reflection system. The three serialised properties are those the
// constructor looks up by name for the settings, so a renamed property must be renamed there as
// well.
template <>
void Meta::Register<Graphics::GraphicsEngine>(Meta::Data& record)
{
  using Graphics::GraphicsEngine;
  Meta::Registrar<GraphicsEngine> r(
    record, "GraphicsEngine", Meta::DerivedClassInfoNoCopyConstructor<GraphicsEngine>::Instance());
  r.ValueHandler();
  r.Parent<System>();
  // The property writes through SetFullscreenFlag, whereas the method SetFullscreen registered
  // below broadcasts a change of mode; the two are not interchangeable.
  r.AddProperty(Meta::Property_class<GraphicsEngine, bool, const bool&>::Create(
                  "Fullscreen", &GraphicsEngine::GetFullscreen, &GraphicsEngine::SetFullscreenFlag))
    .SetExpose()
    .SetSerialize();
  // Setting this property stores the index through SetResolution, while the "Resize" method below
  // applies it to the buffers at once.
  r.AddProperty(Meta::Property_class<GraphicsEngine, unsigned, const unsigned&>::Create(
                  "Resolution", &GraphicsEngine::GetResolution, &GraphicsEngine::SetResolution))
    .SetExpose()
    .SetSerialize();
  r
    .AddProperty(Meta::Property_class<GraphicsEngine, bool, const bool&>::Create(
      "UseWindowSize", &GraphicsEngine::GetUseWindowSize, &GraphicsEngine::SetUseWindowSize))
    .SetExpose()
    .SetSerialize();
  r.AddMethod("Resize", static_cast<void (GraphicsEngine::*)(unsigned)>(&GraphicsEngine::Resize))
    .SetExpose();
  r.AddMethod("GetFullscreen", &GraphicsEngine::GetFullscreen).SetExpose();
  r.AddMethod("SetFullscreen", &GraphicsEngine::SetFullscreen).SetExpose();
  r.AddStaticMethod("GetResolutionString", &GraphicsEngine::GetResolutionString).SetExpose();
  r.AddStaticMethod("GetResolutionCount", &GraphicsEngine::GetResolutionCount).SetExpose();
  r.AddStaticMethod("Get", &GraphicsEngine::Instance).SetExpose();
  r.AddMethod("GetMouseVec", &GraphicsEngine::GetMouseVec).SetExpose();
  r.AddMethod("GetMousePos", &GraphicsEngine::GetMousePos).SetExpose();
  r.AddMethod("GetWidth", &GraphicsEngine::GetWidth).SetExpose();
  r.AddMethod("GetHeight", &GraphicsEngine::GetHeight).SetExpose();
  r.AddMethod("Point3DTo2D", &GraphicsEngine::Point3DTo2D).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
