#pragma once
#include "graphics/FrameCapture.h"
#include "graphics/GraphicsInterface.h"
#include "graphics/RenderTarget.h"
#include "graphics/ShaderIncludeList.h"
#include "math/Matrix4x4.h"
#include "math/Point2D.h"
#include "math/Point3D.h"
#include "math/Vector3D.h"

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace Platform
{
namespace Gpu
{
class Device;
class DeviceContext;
class SwapChain;
}
}

namespace Graphics
{
class ModelManager;
class DeferredRenderer;
class GlobalShaderVariables;
class LightManager;
class ParticleManager;
class RenderQueue;
class LightSource;
class ShaderManager;
class TextureManager;

// The 3D renderer's engine-wide system: it owns the device, its immediate
// context and the window's swap chain, chooses the render resolution and the
// window mode, follows the window's resize and focus events, and draws and
// presents one frame in its Update.  Every renderer part reaches the device,
// the context and the render size through Get.
//
// The settings "Fullscreen", "Resolution" and "UseWindowSize" are its
// properties, read from and written to "Settings.txt".  Constructing it
// registers the option "no-post".
class GraphicsEngine : public GraphicsInterface
{
public:
  // The resolution table: nine sizes, not in order of area.
  static constexpr uint32_t kResolutionCount = 9;
  static constexpr uint32_t kResolutions[kResolutionCount][2] = {
    {1024, 576}, {1024, 768},  {1280, 800},  {1280, 1024}, {1366, 786},
    {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160},
  };
  // The Resolution value that lets Initialize choose from the monitor.
  static constexpr uint32_t kChooseResolution = 0xFFFFFFFFu;

  static GraphicsEngine& Get();
  static bool Exists();
  // The single instance as a pointer (the script function "Get").
  static GraphicsEngine* Instance() { return &Get(); }

  GraphicsEngine();
  ~GraphicsEngine() override;

  void Update(float dt) override;
  void Initialize() override;
  const Meta::Data* GetType() const override;

  void Resize(unsigned width, unsigned height) override { ResizeBuffers(width, height); }
  void ResizeBuffers(unsigned width, unsigned height);
  void OnWindowResize(Event* event) override;
  void OnWindowFocus(Event* event) override;

  // The projection for a size and a vertical field of view in degrees.
  void SetPerspective(unsigned width, unsigned height, float fieldOfView);

  bool IsPostProcessingEnabled() const { return m_PostProcessing; }

  // The device, its immediate context and the swap chain (null until
  // created); holding a pointer keeps the object.
  std::shared_ptr<Platform::Gpu::Device> GetDevice() const { return m_Device; }
  std::shared_ptr<Platform::Gpu::DeviceContext> GetDeviceContext() const { return m_Context; }
  std::shared_ptr<Platform::Gpu::SwapChain> GetSwapChain() const { return m_SwapChain; }
  // Creates the device on the window (null: a hidden window of its own).
  // False, after the message box, when no device could be made.
  bool CreateDevice(SDL_Window* window);
  // Creates the swap chain of the device's window at the render size (the
  // monitor's size in full-screen mode) and its back-buffer target.
  void CreateSwapChain();
  // The target that wraps the swap chain's back buffer.
  RenderTarget& GetBackBuffer() { return m_BackBuffer; }

  // A device that runs compute shaders: shaders compiled with the 5_0
  // profiles, and lighting on the compute path unless light volumes light
  // the frame.
  bool IsComputeLighting() const { return m_ComputeLighting; }
  // Lighting by light volumes (and the pass that adds ambient and emissive
  // light): the default, and the only path of devices without compute
  // shaders; "compute-lighting" asks for the compute path.
  bool IsVolumeLighting() const { return m_VolumeLighting; }
  // True when a dynamic buffer bound as a shader resource cannot be mapped
  // without overwriting.
  bool IsNoOverwriteUnsupported() const { return m_NoOverwriteUnsupported; }
  bool IsInitialized() const { return m_Initialized; }
  // The models and animation sets, loaded by Initialize once the device exists.
  ModelManager& GetModelManager() { return *m_ModelManager; }

  // The include lists of the shader stages.
  ShaderIncludeTable& GetShaderIncludes() { return m_ShaderIncludes; }
  // The managers the engine owns, created with it.
  TextureManager& GetTextureManager() { return *m_TextureManager; }
  ShaderManager& GetShaderManager() { return *m_ShaderManager; }
  GlobalShaderVariables& GetGlobalShaderVariables() { return *m_GlobalShaderVariables; }
  // The light slots of every space and the tiled-lighting buffers.
  LightManager& GetLightManager() { return *m_LightManager; }
  // The particle-system archetypes and their live copies.
  ParticleManager& GetParticleManager() { return *m_ParticleManager; }
  // The per-frame collection of what the 3D pipeline draws, with the
  // record (quad tree, particle systems) of every graphics space.
  RenderQueue& GetRenderQueue() { return *m_RenderQueue; }
  // The G-buffer, the stages and the post-processing of every frame.
  DeferredRenderer& GetRenderer() { return *m_Renderer; }
  // The light manager as the lighting pass reads it.
  LightSource& GetLightSource() { return *m_LightSource; }

  // Sizes: of every 3D target, and of the swap chain (the window's client area).
  unsigned GetWidth() const { return m_RenderWidth; }
  unsigned GetHeight() const { return m_RenderHeight; }
  unsigned GetWindowWidth() const { return m_WindowWidth; }
  unsigned GetWindowHeight() const { return m_WindowHeight; }
  unsigned GetResolutionWidth() const { return m_ResolutionWidth; }
  unsigned GetResolutionHeight() const { return m_ResolutionHeight; }
  float GetFieldOfView() const { return m_FieldOfView; }
  const Math::Matrix4x4& GetPerspective() const { return m_Perspective; }
  // The camera's view times the projection, by which points meet the screen.
  const Math::Matrix4x4& GetViewPerspective() const { return m_ViewPerspective; }
  void SetViewPerspective(const Math::Matrix4x4& viewPerspective)
  {
    m_ViewPerspective = viewPerspective;
  }

  // The script interface.
  bool GetFullscreen() const { return m_Fullscreen; }
  void SetFullscreenFlag(const bool& fullscreen) { m_Fullscreen = fullscreen; }
  // Switches the screen mode through a WindowResize event when it differs.
  void SetFullscreen(const bool& fullscreen);
  unsigned GetResolution() const { return m_Resolution; }
  // Stores the index (9 or more becomes 8) and its size; resizes nothing.
  void SetResolution(const unsigned& index);
  bool GetUseWindowSize() const { return m_UseWindowSize; }
  void SetUseWindowSize(const bool& useWindowSize) { m_UseWindowSize = useWindowSize; }
  // Stores the index (9 or more becomes 8) and its size, then resizes the
  // buffers to the current window size.
  void Resize(unsigned index);
  // "width X height" of a table entry (an index of 9 or more reads entry 8).
  static std::string GetResolutionString(unsigned index);
  static unsigned GetResolutionCount() { return kResolutionCount; }
  // The screen direction from the point to the mouse, laid into the XZ plane.
  Math::Vector3D GetMouseVec(const Math::Point3D& point) const;
  // Where the ray under the mouse meets the plane y = 0 (the argument is not used).
  Math::Point3D GetMousePos(const Math::Point3D& point) const;
  // A point's position on screen relative to the window's centre, x mirrored.
  Math::Point2D Point3DTo2D(const Math::Point3D& point) const;

  // The index Initialize chooses for a monitor size: the last entry in
  // table order that fits, or 0.
  static unsigned ChooseResolution(int monitorWidth, int monitorHeight);

  // Set by the editor after it starts a GUI frame; the next Update renders
  // the GUI and clears it.
  static void SetGuiFrameStarted(bool started) { s_GuiFrameStarted = started; }
  static bool IsGuiFrameStarted() { return s_GuiFrameStarted; }

private:
  // Hands the back buffer's size (the window's real drawable size) to the
  // window system when the window is the engine's.
  void FollowDrawableSize();
  void ReadMonitor();
  void ApplyWindowMode();
  // The window size used at the last resize, for Resize by index.
  void StoreResolution(unsigned index);

  static bool s_GuiFrameStarted;

  bool m_PostProcessing = true;
  std::shared_ptr<Platform::Gpu::Device> m_Device;
  std::shared_ptr<Platform::Gpu::DeviceContext> m_Context;
  std::shared_ptr<Platform::Gpu::SwapChain> m_SwapChain;
  SDL_Window* m_WindowHandle = nullptr;
  int32_t m_MonitorLeft = 0;
  int32_t m_MonitorTop = 0;
  uint32_t m_RenderWidth = 800;
  uint32_t m_RenderHeight = 600;
  uint32_t m_WindowWidth = 800;
  uint32_t m_WindowHeight = 600;
  float m_FieldOfView = 45.0f;
  bool m_ComputeLighting = true;
  bool m_VolumeLighting = false;
  // "light-volumes" and "compute-lighting": the lighting path asked for on
  // the command line (0 none, 1 light volumes, 2 compute).
  int m_LightingOption = 0;
  bool m_Initialized = false;
  bool m_Fullscreen = true;
  bool m_UseWindowSize = false;
  uint32_t m_Resolution = kChooseResolution;
  int32_t m_MonitorWidth = 0;
  int32_t m_MonitorHeight = 0;
  uint32_t m_ResolutionWidth = 0;
  uint32_t m_ResolutionHeight = 0;
  bool m_NoOverwriteUnsupported = true;
  RenderTarget m_BackBuffer;
  Math::Matrix4x4 m_Perspective;
  Math::Matrix4x4 m_ViewPerspective;
  ShaderIncludeTable m_ShaderIncludes;
  // The presented frames that the test switch EMBERHOLLOW_CAPTURE asks for.
  FrameCapture m_Capture;
  std::unique_ptr<ModelManager> m_ModelManager;
  std::unique_ptr<TextureManager> m_TextureManager;
  std::unique_ptr<ShaderManager> m_ShaderManager;
  std::unique_ptr<GlobalShaderVariables> m_GlobalShaderVariables;
  std::unique_ptr<LightManager> m_LightManager;
  std::unique_ptr<ParticleManager> m_ParticleManager;
  std::unique_ptr<RenderQueue> m_RenderQueue;
  std::unique_ptr<DeferredRenderer> m_Renderer;
  std::unique_ptr<LightSource> m_LightSource;
};
}
