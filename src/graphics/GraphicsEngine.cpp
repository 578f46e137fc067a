#include "graphics/GraphicsEngine.h"

#include "engine/CommandLineOptions.h"
#include "engine/SingleInstance.h"
#include "engine/SpaceManager.h"
#include "engine/WindowEvents.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"
#include "reflection/Registrar.h"

namespace Graphics
{
namespace
{
Engine::SingleInstance<GraphicsEngine> g_Instance;
}

GraphicsEngine& GraphicsEngine::Get()
{
  return g_Instance.Get();
}

bool GraphicsEngine::Exists()
{
  return g_Instance.Exists();
}

GraphicsEngine::GraphicsEngine()
{
  RegisterCommandLineOption("no-post", [this](const char*) { m_PostProcessing = false; });
}

const Meta::Data* GraphicsEngine::GetType() const
{
  return &Meta::TypeOf<GraphicsEngine>();
}

void GraphicsEngine::Initialize()
{
}

bool GraphicsEngine::CreateDevice(SDL_Window* window)
{
  m_Context.reset();
  m_Device.reset();
  Platform::Gpu::DeviceOptions options;
  options.Window = window;
  std::string error;
  m_Device = Platform::Gpu::Device::Create(options, &error);
  if (!m_Device)
    return false;
  m_Context = m_Device->GetImmediateContext();
  m_ComputeLighting = m_Device->GetFeatureLevel() == Platform::Gpu::FeatureLevel::Level_11_0;
  return true;
}

void GraphicsEngine::Update(float)
{
}

void GraphicsEngine::OnWindowResize(Event* event)
{
  if (event)
    Engine::SpaceManager::Get().UpdateUI();
}

void GraphicsEngine::OnWindowFocus(Event*)
{
}
}

template <>
void Meta::Register<Graphics::GraphicsEngine>(Meta::Data& record)
{
  using Graphics::GraphicsEngine;
  Meta::Registrar<GraphicsEngine> r(record, "GraphicsEngine",
                                    Meta::DerivedClassInfoNoCopyConstructor<GraphicsEngine>::Instance());
  r.ValueHandler();
  r.Parent<System>();
  r.HandOver(Meta::OrderKey::Default);
}
