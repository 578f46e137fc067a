#pragma once
#include "graphics/GraphicsInterface.h"
#include "graphics/ShaderIncludeList.h"

#include <memory>

struct SDL_Window;

namespace Platform
{
namespace Gpu
{
class Device;
class DeviceContext;
}
}

namespace Graphics
{
// The 3D renderer system.  It renders the graphics spaces, the 2D layer and
// the GUI once per frame and presents.  Constructing it registers the option
// "no-post".
class GraphicsEngine : public GraphicsInterface
{
public:
  static GraphicsEngine& Get();
  static bool Exists();

  GraphicsEngine();

  void Update(float dt) override;
  void Initialize() override;
  const Meta::Data* GetType() const override;

  void OnWindowResize(Event* event) override;
  void OnWindowFocus(Event* event) override;

  bool IsPostProcessingEnabled() const { return m_PostProcessing; }

  // The device and its immediate context (null until the device exists);
  // holding the pointer keeps the object.
  std::shared_ptr<Platform::Gpu::Device> GetDevice() const { return m_Device; }
  std::shared_ptr<Platform::Gpu::DeviceContext> GetDeviceContext() const { return m_Context; }
  // Creates the device on the window (null: a hidden window of its own).
  // False when no device could be made.
  bool CreateDevice(SDL_Window* window);
  // Lighting on the compute path, and shaders compiled with the 5_0 profiles.
  bool IsComputeLighting() const { return m_ComputeLighting; }
  // The include lists of the shader stages.
  ShaderIncludeTable& GetShaderIncludes() { return m_ShaderIncludes; }

private:
  bool m_PostProcessing = true;
  std::shared_ptr<Platform::Gpu::Device> m_Device;
  std::shared_ptr<Platform::Gpu::DeviceContext> m_Context;
  bool m_ComputeLighting = true;
  ShaderIncludeTable m_ShaderIncludes;
};
}
