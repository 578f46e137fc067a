/*
 * Makes the model of one rectangular piece of a room's corner grid and outlines its object for
 * debugging. CreateMesh cuts the piece out, lets WallGeometry turn it into vertices for one pass
 * and stores them under the name that Initialize prepared, so Initialize has to come first. The
 * outline hangs on the space's update event and needs only a transform, not a model.
 */
#include "components/WallMesh.h"

#include "components/WallGeometry.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "engine/TypeRecord.h"
#include "graphics/DebugDraw.h"
#include "math/Color.h"
#include "math/Quaternion.h"
#include "reflection/Registrar.h"

WallMesh::WallMesh() : GeneratedMesh("WallMesh") {}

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
  NameGeneratedModel();
  BaseGraphicsComponent::Initialize();
  GameObject* owner = GetOwner();
  Engine::Space* space = owner ? owner->GetSpace() : nullptr;
  // Without an owner in a space there is no event manager to connect to, and no outline is drawn.
  if (space)
    space->GetEventManager().Connect(this, &WallMesh::DrawDebug, "LogicUpdate");
}

bool WallMesh::CreateMesh(const CornerGrid& corners, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                          bool upper)
{
  CornerGrid chunk;
  if (!WallGeometry::CutChunk(corners, x0, y0, x1, y1, chunk))
    return false;
  std::vector<Vertex> vertices;
  WallGeometry::BuildChunk(chunk, upper, vertices);
  // The emptiness test comes first so that a pass without triangles never reaches the store.
  return !vertices.empty() && StoreGeneratedModel(vertices);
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
  Engine::DeclareKind(record, Engine::TypeKind::ParticleComponent);
  Component::RegisterComponentType<WallMesh>("WallMesh", &record);
  // This property goes into GameObject's record, not into this class's own, so that a game object
  // gives access to its wall mesh by name.
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, WallMesh*>::Create(
      "WallMesh", &GameObject::GetComponent<WallMesh>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
