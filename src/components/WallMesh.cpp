#include "components/WallMesh.h"

#include "components/WallGeometry.h"
#include "core/GameLog.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "graphics/DebugDraw.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/ModelManager.h"
#include "math/Color.h"
#include "math/Quaternion.h"
#include "reflection/Registrar.h"

WallMesh::WallMesh()
{
  m_DrawMode = 1;
}

WallMesh::WallMesh(const WallMesh& other)
  : Mesh(other), m_BuildVertices(other.m_BuildVertices), m_GeneratedName(other.m_GeneratedName),
    m_ModelCreated(false)
{
  // The original's model goes when the original is uninitialised.
  m_Model = nullptr;
  m_DrawCount = 0;
}

std::unique_ptr<Component> WallMesh::Clone() const
{
  return std::make_unique<WallMesh>(*this);
}

const Meta::Data* WallMesh::GetType() const
{
  return &Meta::TypeOf<WallMesh>();
}

void WallMesh::Initialize()
{
  GameObject* owner = GetOwner();
  m_GeneratedName = "WallMesh" + std::to_string(owner ? owner->GetId() : 0u);
  BaseGraphicsComponent::Initialize();
  Engine::Space* space = owner ? owner->GetSpace() : nullptr;
  if (space)
    space->GetEventManager().Connect(this, &WallMesh::DrawDebug, "LogicUpdate");
}

void WallMesh::Uninitialize()
{
  BaseGraphicsComponent::Uninitialize();
  if (!m_ModelCreated)
    return;
  m_ModelCreated = false;
  ReleaseGeneratedModel(m_GeneratedName);
}

void WallMesh::SetModel(const std::string&) {}

bool WallMesh::CreateMesh(const CornerGrid& corners, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                          bool upper)
{
  CornerGrid chunk;
  if (!WallGeometry::CutChunk(corners, x0, y0, x1, y1, chunk))
    return false;
  WallGeometry::BuildChunk(chunk, upper, m_BuildVertices);
  if (m_BuildVertices.empty())
    return false;
  if (!Graphics::GraphicsEngine::Exists())
  {
    EH_WARNING("There is no graphics engine to take the model " + m_GeneratedName);
    m_BuildVertices.clear();
    return false;
  }
  Graphics::GraphicsEngine::Get().GetModelManager().AddModel(m_GeneratedName, m_BuildVertices, {});
  const uint32_t vertexCount = static_cast<uint32_t>(m_BuildVertices.size());
  m_BuildVertices.clear();
  m_BuildVertices.shrink_to_fit();
  m_ModelCreated = true;
  Mesh::SetModel(m_GeneratedName);
  m_DrawCount = vertexCount;
  return true;
}

void WallMesh::DrawDebug(Event*)
{
  const Transform* transform = GetTransform();
  if (!transform)
    return;
  Graphics::DebugDraw::RenderWireframeCube(transform->m_Position, transform->m_Scale, "WallMesh",
                                           Math::Quaternion(0.0f, 0.0f, 0.0f, 1.0f),
                                           Math::Color(1.0f, 1.0f, 1.0f, 1.0f));
}

template <>
void Meta::Register<WallMesh>(Meta::Data& record)
{
  Meta::Registrar<WallMesh> r(record, "WallMesh");
  r.ValueHandler();
  r.Category("Graphics");
  r.Description("A mesh generated from a chunk of a room's corner grid");
  r.Parent<Mesh>();
  r.AddMethod("GetVertices", &Mesh::GetVertices).SetExpose();
  r.AddMethod("CreateMesh", &WallMesh::CreateMesh).SetExpose();
  Component::AddDependency("WallMesh", "Transform");
  Component::RegisterComponentType<WallMesh>("WallMesh", &record);
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, WallMesh*>::Create(
      "WallMesh", &GameObject::GetComponent<WallMesh>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
