/*
 * Ties a drawable component to the graphics space of its object. Initialize looks up the Transform
 * and the space, then registers the component under the object's id; Uninitialize and the
 * destructor both undo this through LeaveGraphicsSpace. The stored graphics space pointer doubles
 * as the registered flag: it is set after a successful registration and cleared on leaving, so
 * leaving twice does nothing. Derived classes supply the geometry and can use the texture lookup
 * and the default pick test found here.
 */
#include "components/BaseGraphicsComponent.h"

#include "core/GameLog.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/GraphicsSpace.h"
#include "graphics/TextureManager.h"
#include "reflection/Registrar.h"

#include <cmath>

// The graphics space starts null although the source may be registered: otherwise destroying the
// copy would enter the removal path for a registration it never made.
BaseGraphicsComponent::BaseGraphicsComponent(const BaseGraphicsComponent& other)
  : Component(other), Graphics::Drawable(other), m_Topology(other.m_Topology),
    m_DrawMode(other.m_DrawMode), m_DrawCount(other.m_DrawCount), m_Render(other.m_Render),
    m_Shader(other.m_Shader), m_Transform(other.m_Transform), m_GraphicsSpace(nullptr)
{
}

BaseGraphicsComponent::~BaseGraphicsComponent()
{
  // Objects uninitialise their components first; this covers a component
  // destroyed while still registered, so the space keeps no dangling entry.
  LeaveGraphicsSpace();
}

const Meta::Data* BaseGraphicsComponent::GetType() const
{
  return &Meta::TypeOf<BaseGraphicsComponent>();
}

void BaseGraphicsComponent::Initialize()
{
  // A repeated Initialize first gives up the old entry, so one that then fails leaves the
  // component unregistered.
  LeaveGraphicsSpace();
  GameObject* owner = GetOwner();
  m_Transform = owner ? owner->GetComponent<Transform>() : nullptr;
  Engine::Space* space = owner ? owner->GetSpace() : nullptr;
  Graphics::GraphicsSpace* graphics = space ? space->GetSystem<Graphics::GraphicsSpace>() : nullptr;
  // Both messages below read the owner, and the first also reads the space, so this silent return
  // has to precede them.
  if (!owner || !space)
    return;
  if (!graphics)
  {
    EH_WARNING("The space " + space->GetName() + " has no graphics space; " + GetTypeName() +
               " of object " + owner->GetName() + " is not drawn");
    return;
  }
  if (!m_Transform)
  {
    EH_ERROR(GetTypeName() + " of object " + owner->GetName() +
             " needs a Transform component to be drawn");
    return;
  }
  graphics->AddGraphicsComponent(static_cast<int32_t>(owner->GetId()), this, m_Transform);
  m_GraphicsSpace = graphics;
}

void BaseGraphicsComponent::Uninitialize()
{
  LeaveGraphicsSpace();
}

void BaseGraphicsComponent::LeaveGraphicsSpace()
{
  if (!m_GraphicsSpace)
    return;
  // Entries are keyed by object id, so without an owner there is nothing to look up and just the
  // pointer is cleared.
  GameObject* owner = GetOwner();
  if (owner)
  {
    // Only this component's own entry goes: a later drawable of the object
    // that replaced it keeps its place.
    const auto& drawables = m_GraphicsSpace->GetDrawables();
    const auto entry = drawables.find(static_cast<int32_t>(owner->GetId()));
    if (entry != drawables.end() && entry->second.Component == this)
      m_GraphicsSpace->RemoveGraphicsComponent(entry->first);
  }
  m_GraphicsSpace = nullptr;
}

const Graphics::Texture* BaseGraphicsComponent::FindTexture(const std::string& name)
{
  if (!Graphics::GraphicsEngine::Exists())
    return nullptr;
  return Graphics::GraphicsEngine::Get().GetTextureManager().GetTexture(name);
}

bool BaseGraphicsComponent::IntersectRay(float& distance, float distanceSquared,
                                         const Math::Point3D& origin,
                                         const Math::Vector3D& direction)
{
  const Math::Point3D centre = m_Transform ? m_Transform->m_Position : Math::Point3D();
  // For a ray from (0, 0, 0) along (0, 0, 1) and a centre at (3, 0, 10), distanceSquared is 9 and
  // the result is 3 + 10 = 13.
  distance = std::sqrt(distanceSquared) + direction.DotProduct(centre - origin);
  return true;
}

template <>
void Meta::Register<BaseGraphicsComponent>(Meta::Data& record)
{
  // BindGeometry is pure virtual, so the class cannot be instantiated and is registered without
  // constructors.
  Meta::Registrar<BaseGraphicsComponent> r(
    record, "BaseGraphicsComponent",
    Meta::DerivedClassInfoNoConstructors<BaseGraphicsComponent>::Instance());
  r.ValueHandler();
  r.Category("Graphics");
  r.Description("The base of every drawable 3D component");
  r.Parent<Component>();
  r.AddMember("m_Shader", &BaseGraphicsComponent::m_Shader).SetExpose().SetSerialize();
  r.AddMember("m_Render", &BaseGraphicsComponent::m_Render).SetExpose().SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}
