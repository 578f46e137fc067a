/*
 * Builds a screen from a list of archetype names and keeps its children placed, switched and
 * findable. Initialize finds the form's own transform and sprite, creates the children, fits each
 * one to the form's rectangle and then starts it; Update repeats the fitting after a change.
 * Children are held by id and looked up again on each use, so one that no longer resolves is
 * skipped. The disabled flag can be set before the children exist, and Initialize then applies it
 * at its end.
 */
#include "ui/Form.h"

#include "core/GameLog.h"
#include "engine/DataPlace.h"
#include "engine/GameObject.h"
#include "engine/RequiredComponent.h"
#include "engine/Space.h"
#include "reflection/Registrar.h"
#include "ui/ButtonGraph.h"
#include "ui/ChildObjects.h"
#include "ui/Panel.h"
#include "ui/PivotTransform.h"
#include "ui/Sprite.h"

Form::~Form()
{
  m_widgetEntry.Leave(*this);
}

GameObject* Form::Child(unsigned id) const
{
  return Graphics::FindChild(*this, id);
}

void Form::PlaceChild(PivotTransform& child)
{
  // Following the window is switched off first, because the child's rectangle is to come from the
  // form.
  child.SetFollowWindow(false);
  Graphics::FitChildToContainer(child, *m_transform);
}

void Form::Initialize()
{
  GameObject* owner = GetOwner();
  // Every placement needs the form's rectangle: without it the form stays empty.
  m_transform = Engine::FindRequired<PivotTransform>(*this);
  if (!m_transform)
    return;
  m_sprite = owner->GetComponent<Sprite>();
  if (!m_sprite)
    EH_ERROR("Form does not have a Sprite: " + owner->GetName() + Engine::DataPlace(*this));
  // Without a space no children are created and the placing loop has nothing to visit. The nesting
  // object is a local that lives to the end of this method, so it also covers the children's own
  // Initialize calls.
  Engine::Space* space = owner->GetSpace();
  // Children that name this form's archetype, or an outer container's, are
  // not built again (see ContainerNesting).
  const Graphics::ContainerNesting nesting(*this);
  m_widgetEntry.Join(*this, space);
  if (space)
    for (unsigned id : Graphics::CreateChildren(*space, m_objects, *this, "objects"))
    {
      m_childIds.push_back(id);
      GameObject* child = Child(id);
      if (child && child->GetComponent<Panel>())
        m_childPanelIds.push_back(id);
    }
  if (m_disabled && m_sprite && m_sprite->IsVisible())
    m_sprite->SetVisible(false);
  // Remembering the rectangle now keeps the first Update from fitting the children a second time
  // when nothing has moved.
  m_cachedPosition = m_transform->GetPosition();
  m_cachedSize = m_transform->GetSize();
  for (unsigned id : m_childIds)
  {
    GameObject* child = Child(id);
    if (!child)
      continue;
    if (PivotTransform* transform = child->GetComponent<PivotTransform>())
      PlaceChild(*transform);
    else
      Graphics::ReportChildWithoutTransform(*this, *child);
    // The child is placed before it starts, so its Initialize already finds the rectangle the form
    // gave it.
    child->Initialize();
  }
  if (m_disabled)
    SetDisabled(true);
}

void Form::Update(float)
{
  if (!m_transform)
    return;
  const Math::Point2D position = m_transform->GetPosition();
  const Math::Vector2D size = m_transform->GetSize();
  if (position == m_cachedPosition && size == m_cachedSize)
    return;
  m_cachedPosition = position;
  m_cachedSize = size;
  for (unsigned id : m_childIds)
  {
    GameObject* child = Child(id);
    if (!child)
      continue;
    // A child without a PivotTransform was reported when the form started.
    if (PivotTransform* transform = child->GetComponent<PivotTransform>())
      PlaceChild(*transform);
  }
}

// Before Initialize the id list is empty and the sprite null, so a call then stores the flag and
// reaches no more than the owner's button graph.
void Form::SetDisabled(const bool& disabled)
{
  m_disabled = disabled;
  for (unsigned id : m_childIds)
  {
    GameObject* child = Child(id);
    if (child)
      Graphics::SetChildDisabled(*child, disabled);
  }
  if (m_sprite)
    m_sprite->SetVisible(!disabled);
  // An enabled form navigates with the controller, a disabled one does not.
  GameObject* owner = GetOwner();
  if (ButtonGraph* graph = owner ? owner->GetComponent<ButtonGraph>() : nullptr)
    graph->SetActive(!disabled);
}

GameObject* Form::GetGameObject(const std::string& name) const
{
  for (unsigned id : m_childIds)
  {
    GameObject* child = Child(id);
    if (child && child->GetName() == name)
      return child;
  }
  // Direct children win over panel contents: a child called Ok is returned even when an earlier
  // panel holds another Ok.
  for (unsigned id : m_childPanelIds)
  {
    GameObject* child = Child(id);
    const Panel* panel = child ? child->GetComponent<Panel>() : nullptr;
    if (GameObject* found = panel ? panel->GetGameObject(name) : nullptr)
      return found;
  }
  return nullptr;
}

GameObject* Form::GetPanel(const std::string& name) const
{
  for (unsigned id : m_childPanelIds)
  {
    GameObject* child = Child(id);
    // The Panel is looked up again, since the id list records which children had one at creation.
    if (child && child->GetComponent<Panel>() && child->GetName() == name)
      return child;
  }
  return nullptr;
}

bool Form::DisplayToEditor()
{
  return Graphics::EditChildArchetypes(m_objects);
}

void Form::Uninitialize()
{
  Graphics::DestroyChildren(*this, m_childIds);
  // These ids name children that were just destroyed, so they go too.
  m_childPanelIds.clear();
  m_widgetEntry.Leave(*this);
}

std::unique_ptr<Component> Form::Clone() const
{
  auto clone = std::make_unique<Form>();
  clone->m_disabled = m_disabled;
  clone->m_objects = m_objects;
  // The cached rectangle is overwritten from the clone's own transform when its Initialize finds
  // one.
  clone->m_cachedPosition = m_cachedPosition;
  clone->m_cachedSize = m_cachedSize;
  return clone;
}

const Meta::Data* Form::GetType() const
{
  return &Meta::TypeOf<Form>();
}

template <>
void Meta::Register<Form>(Meta::Data& record)
{
  Meta::Registrar<Form> r(record, "Form");
  r.ValueHandler();
  r.Description("A menu or HUD screen: a background that creates and places its child widgets.");
  r.Parent<Component>();
  Component::RegisterComponentType<Form>("Form", &record);
  Engine::DeclareRequired("Form", "PivotTransform", "the form stays empty");
  Meta::TypeOf<GameObject>()
    .AddProperty(
      Meta::Property_get_class<GameObject, Form*>::Create("Form", &GameObject::GetComponent<Form>))
    .SetExpose();
  // The flag is exposed but, unlike the archetype names below, not marked for serialization.
  r.Comment("A disabled form hides its background and its children.");
  r.AddProperty(Meta::Property_class<Form, bool, const bool&>::Create("Disabled", &Form::IsDisabled,
                                                                      &Form::SetDisabled))
    .SetExpose();
  r.Comment("The archetype names of the children, in order.");
  r.AddMember(
     Meta::MemberD_class<Form, std::vector<std::string>>::Create("objects", &Form::m_objects))
    .SetSerialize();
  r.AddMethod("GetGameObject", &Form::GetGameObject).SetExpose();
  r.AddMethod("GetPanel", &Form::GetPanel).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
