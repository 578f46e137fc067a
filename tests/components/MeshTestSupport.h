#pragma once
// A small scene for the graphics-component tests: one space with a graphics
// space on a render queue of its own (the graphics engine with its device
// behind it), and objects made of a Transform and the components a test
// gives.
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "graphics/GraphicsSpace.h"
#include "graphics/RenderQueue.h"
#include "math/Point3D.h"

#include <functional>
#include <memory>
#include <string>

namespace MeshTest
{
class Scene
{
public:
  // A graphics space on a render queue of the scene's own, or, with
  // `engineQueue`, on the graphics engine's (whose frame then draws it).
  explicit Scene(bool engineQueue = false);
  ~Scene();

  Engine::Space& GetSpace() { return *m_Space; }
  Graphics::GraphicsSpace& GetGraphics() { return *m_Graphics; }
  Graphics::RenderQueue& GetQueue() { return *m_UsedQueue; }

  // An initialised object with a Transform at the position and the given
  // component; `prepare` runs before the object is initialised.
  GameObject* Add(const Math::Point3D& position, std::unique_ptr<Component> component,
                  const std::function<void(GameObject&)>& prepare = nullptr);
  // The graphics space's update, then a collection seeing everything.
  void Collect();

private:
  Graphics::RenderQueue m_Queue;
  Graphics::RenderQueue* m_UsedQueue = &m_Queue;
  std::unique_ptr<Engine::Space> m_Space;
  Graphics::GraphicsSpace* m_Graphics = nullptr;
};

// The graphics engine with its device, initialised once per test program on
// the sample data folder (its shaders and models).
void EnsureEngine();
// The value of a Lua expression as a string, or "error: " and the error;
// the Lua system is initialised on first use.
std::string EvalLua(const std::string& expression);
}
