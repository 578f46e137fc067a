/*
 * Keeps a renderable in the draw map of its graphics space under the key it currently has.
 * FileInSpace finds the space through the owner, and m_FiledIn records which map holds the object.
 * ZOrder chooses the bucket, and RenderableOrder the place inside it. A key must therefore not
 * change while the object is filed, which is why SetZOrder takes it out first.
 */
#include "graphics/Renderable.h"

#include "engine/GameObject.h"
#include "engine/Space.h"
#include "graphics/GraphicsSpace.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"

Renderable& Renderable::operator=(const Renderable& other)
{
  // The target keeps its own serial and the space it is filed in. SetZOrder instead of a plain
  // assignment moves it to the right bucket if it is filed.
  Component::operator=(other);
  m_Visible = other.m_Visible;
  SetZOrder(other.m_ZOrder);
  return *this;
}

Renderable::~Renderable()
{
  // The draw map holds raw pointers, so the object has to leave it before its memory goes.
  RemoveFromSpace();
}

bool Renderable::operator<(const Renderable& other) const
{
  // A renderable without an owner sorts as id 0.
  const unsigned id = GetOwner() ? GetOwner()->GetId() : 0u;
  const unsigned otherId = other.GetOwner() ? other.GetOwner()->GetId() : 0u;
  return id < otherId;
}

void Renderable::SetZOrder(const float& zOrder)
{
  if (zOrder == m_ZOrder)
    return;
  Graphics::GraphicsSpace* space = m_FiledIn;
  // Removal comes while m_ZOrder still has the old value, the key under which the object was
  // filed.
  if (space)
    space->RemoveRenderable(this);
  m_ZOrder = zOrder;
  if (space)
    space->AddRenderable(this);
}

void Renderable::FileInSpace()
{
  if (m_FiledIn)
    return;
  Engine::Space* space = GetOwner() ? GetOwner()->GetSpace() : nullptr;
  if (Graphics::GraphicsSpace* graphics =
        space ? space->GetSystem<Graphics::GraphicsSpace>() : nullptr)
    graphics->AddRenderable(this);
}

void Renderable::RemoveFromSpace()
{
  if (m_FiledIn)
    m_FiledIn->RemoveRenderable(this);
  // Cleared so that a second call, such as the one from the destructor, finds nothing to remove.
  m_FiledIn = nullptr;
}

std::uint64_t Renderable::NextSerial()
{
  // The first serial is 1. The copy constructor does not copy m_Serial, so its default initialiser
  // draws a new number for a copy too.
  static std::uint64_t next = 0;
  return ++next;
}

bool Graphics::RenderableOrder::operator()(const Renderable* a, const Renderable* b) const
{
  if (*a < *b)
    return true;
  if (*b < *a)
    return false;
  // Two renderables of object 7 with serials 3 and 5 are equal by id; the one with 3 comes first.
  return a->m_Serial < b->m_Serial;
}

template <>
void Meta::Register<Renderable>(Meta::Data& record)
{
  Meta::Registrar<Renderable> r(record, "Renderable",
                                Meta::DerivedClassInfoNoConstructors<Renderable>::Instance());
  r.Description("Base of the components that the 2D renderer draws.");
  r.Parent<Component>();
  Component::RegisterComponentType("Renderable", &record, nullptr);
  Component::AddDependency("Renderable", "PivotTransform");
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, Renderable*>::Create(
      "Renderable", &GameObject::GetComponent<Renderable>))
    .SetExpose();
  r.Comment("Only visible renderables are drawn.");
  // SetVisible is pure virtual, so setting the property through this member pointer runs the
  // derived class's version.
  r.AddProperty(Meta::Property_class<Renderable, bool, const bool&>::Create(
                  "IsVisible", &Renderable::IsVisible, &Renderable::SetVisible))
    .SetExpose()
    .SetSerialize();
  r.Comment("Higher ZOrders are drawn over lower ones.");
  r.AddProperty(Meta::Property_class<Renderable, float, const float&>::Create(
                  "ZOrder", &Renderable::GetZOrder, &Renderable::SetZOrder))
    .SetExpose()
    .SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}
