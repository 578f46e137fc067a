/*
 * Builds the small world the graphics-component tests run in. A Scene starts the engine first,
 * picks its own render queue or the engine's, gives a graphics space on that queue to an engine
 * space, and lays a grid around the origin. Add then puts objects into the space, and Collect
 * updates the graphics space before it gathers batches from the same queue.
 */
#include "MeshTestSupport.h"

#include "core/Files.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/QuadTree.h"
#include "input/Window.h"
#include "math/Matrix4x4.h"
#include "support/EngineHelpers.h"
#include "support/LuaEval.h"

namespace MeshTest
{
void EnsureEngine()
{
  TestSupport::StartGraphicsEngine(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/");
}

std::string EvalLua(const std::string& expression)
{
  EnsureEngine();
  return TestSupport::EvalInLuaSystem(expression);
}

Scene::Scene(bool engineQueue)
{
  EnsureEngine();
  if (engineQueue)
    m_UsedQueue = &Graphics::GraphicsEngine::Get().GetRenderQueue();
  m_Space = std::make_unique<Engine::Space>(0);
  auto graphics = std::make_unique<Graphics::GraphicsSpace>(*m_UsedQueue);
  // Taken before the move below empties the unique_ptr; from then on this is a plain pointer to a
  // system the space holds.
  m_Graphics = graphics.get();
  m_Space->AddSystem(std::move(graphics), &Meta::TypeOf<Graphics::GraphicsSpace>());
  Graphics::QuadTree& tree = *m_Graphics->GetQuadTree();
  // Four cells of 20 starting at -40 cover x and z from -40 to 40, and the cell height of 40
  // covers y from -20 to 20.
  tree.m_GridOrigin = Math::Point3D(-40.0f, -20.0f, -40.0f);
  tree.m_CellSize = Math::Vector3D(20.0f, 40.0f, 20.0f);
  tree.m_Rows = 4;
  tree.m_Columns = 4;
  tree.Build();
}

Scene::~Scene()
{
  // The objects leave the graphics space before it goes.
  m_Space.reset();
}

GameObject* Scene::Add(const Math::Point3D& position, std::unique_ptr<Component> component,
                       const std::function<void(GameObject&)>& prepare)
{
  auto object = std::make_unique<GameObject>();
  auto transform = std::make_unique<Transform>();
  transform->m_Position = position;
  object->AddComponent(std::move(transform));
  if (component)
    object->AddComponent(std::move(component));
  if (prepare)
    prepare(*object);
  return m_Space->AddObject(std::move(object), true);
}

void Scene::Collect()
{
  m_Graphics->Update(0.016f);
  m_UsedQueue->Collect(
    Math::MatrixOrthographicOffCenter(-1000.0f, 1000.0f, -1000.0f, 1000.0f, -1000.0f, 1000.0f),
    Math::Point3D());
}
}
