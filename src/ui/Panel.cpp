/*
 * Builds a panel's child objects, lays them out inside the panel's rectangle and passes its
 * disabled state on to them. Initialize creates the children, stacks them once and starts them;
 * after that Update compares the panel's position, offset and size with the cached ones and calls
 * UpdateChildren when one differs. Children are kept as ids and looked up at each use, so one
 * destroyed elsewhere is skipped instead of leaving a dangling pointer. The order of the ids is
 * the stacking order, which SortObjectsByHeight changes.
 */
#include "ui/Panel.h"

#include "engine/GameObject.h"
#include "engine/RequiredComponent.h"
#include "engine/Space.h"
#include "input/Window.h"
#include "reflection/Registrar.h"
#include "ui/ButtonGraph.h"
#include "ui/ChildObjects.h"
#include "ui/PivotTransform.h"
#include "ui/Slider.h"
#include "ui/Sprite.h"

#include <imgui.h>

#include <algorithm>

namespace
{
// The window's vertical display factor (1 without a window).
float VerticalScale()
{
  // Heights are in device-independent pixels but a stored local y is in physical ones, so the
  // stacking code multiplies a height by this factor before adding it.
  return Window::Exists() ? Window::Get().GetScaleY() : 1.0f;
}
}

Panel::~Panel()
{
  // Uninitialize leaves the list too; this covers a panel destroyed without that call.
  m_widgetEntry.Leave(*this);
}

GameObject* Panel::Child(unsigned id) const
{
  return Graphics::FindChild(*this, id);
}

PivotTransform* Panel::ChildTransform(unsigned id) const
{
  GameObject* child = Child(id);
  // Null stands for a missing object as well as for a missing component; a caller that must tell
  // them apart also asks Child.
  return child ? child->GetComponent<PivotTransform>() : nullptr;
}

void Panel::Initialize()
{
  GameObject* owner = GetOwner();
  // Every layout needs the panel's rectangle: without it the panel stays empty.
  m_transform = Engine::FindRequired<PivotTransform>(*this);
  if (!m_transform)
    return;
  Engine::Space* space = owner->GetSpace();
  // Children that name this panel's archetype, or an outer container's, are
  // not built again (see ContainerNesting).
  const Graphics::ContainerNesting nesting(*this);
  m_widgetEntry.Join(*this, space);
  if (space)
  {
    const std::vector<unsigned> created =
      Graphics::CreateChildren(*space, m_Objects, *this, "Objects");
    m_childIds.insert(m_childIds.end(), created.begin(), created.end());
  }
  // The size is not cached here and stays at 0 by 0, so the first Update of a panel with any other
  // size runs UpdateChildren.
  m_cachedOffset = m_transform->GetOffset();
  m_cachedPosition = m_transform->GetPosition();
  if (!(m_offset == -1.0f))
    m_auto = true;

  // This first layout moves down by the tallest child's height at each step, unlike
  // UpdateChildren, which uses the height of the child before. With heights 20, 30 and 20, a first
  // y of 10, a gap of 5 and a display factor of 1, the children land at 10, 45 and 80.
  float tallest = 0.0f;
  if (m_auto && !m_childIds.empty())
  {
    bool first = true;
    for (unsigned id : m_childIds)
    {
      // A child without a PivotTransform is reported by the second pass.
      const PivotTransform* child = ChildTransform(id);
      if (!child)
        continue;
      const float height = child->GetSize().y;
      if (first || height > tallest)
        tallest = height;
      first = false;
    }
  }
  float y = 0.0f;
  bool first = true;
  for (unsigned id : m_childIds)
  {
    GameObject* object = Child(id);
    PivotTransform* child = ChildTransform(id);
    if (!child)
    {
      // A child without a transform takes no place in the stack but is still started.
      if (object)
      {
        Graphics::ReportChildWithoutTransform(*this, *object);
        object->Initialize();
      }
      continue;
    }
    if (m_auto)
    {
      if (first)
        y = child->GetLocalPosition().y;
      else
      {
        y = y + VerticalScale() * tallest + m_offset;
        child->SetLocalY(y);
      }
      first = false;
    }
    // A transform that follows the window overwrites its reference size with the window's on each
    // GetPosition, which would undo the fit to the panel.
    child->SetFollowWindow(false);
    Graphics::FitChildToContainer(*child, *m_transform);
    // Started only after the fit, because PivotTransform::Initialize adopts the window's size when
    // no reference size is set. The nesting guard above is still alive here, so it also covers
    // children that a nested panel creates in its own Initialize.
    object->Initialize();
  }
  // The flag may have been set before there were children, so it is applied again now. An enabled
  // panel leaves its children's visibility as it is.
  if (m_disabled)
    SetDisabled(true);
}

void Panel::Update(float)
{
  if (!m_transform)
    return;
  // GetPosition comes first because it refreshes the reference size of a transform that follows
  // the window; GetSize then sees a window resize in the same call.
  const Math::Point2D position = m_transform->GetPosition();
  const Math::Point2D offset = m_transform->GetOffset();
  const Math::Vector2D size = m_transform->GetSize();
  if (position == m_cachedPosition && offset == m_cachedOffset && size == m_cachedSize)
    return;
  m_cachedPosition = position;
  m_cachedOffset = offset;
  m_cachedSize = size;
  UpdateChildren();
}

void Panel::UpdateChildren()
{
  if (!m_transform)
    return;
  float y = 0.0f;
  float height = 0.0f;
  bool first = true;
  for (unsigned id : m_childIds)
  {
    GameObject* object = Child(id);
    if (!object)
      continue;
    // A child without a PivotTransform was reported when the panel started.
    PivotTransform* child = object->GetComponent<PivotTransform>();
    if (!child)
      continue;
    const Sprite* sprite = object->GetComponent<Sprite>();
    // A child whose sprite is hidden keeps its y and adds no height, so the next visible one
    // closes the gap. A child without a sprite counts as visible.
    if (m_auto && (!sprite || sprite->IsVisible()))
    {
      if (first)
      {
        y = child->GetLocalPosition().y;
        height = child->GetHeight();
        first = false;
      }
      else
      {
        // The step uses the previous child's height, so y must be computed before height is
        // replaced. Heights of 20, 30 and 20 with a first y of 10, a gap of 5 and a factor of 1
        // give 10, 35 and 70.
        y = y + VerticalScale() * height + m_offset;
        height = child->GetHeight();
        child->SetLocalY(y);
      }
    }
    Graphics::FitChildToContainer(*child, *m_transform);
  }
}

void Panel::SetDisabled(const bool& disabled)
{
  // Stored before the owner is checked, so the flag can be set on a panel that has no object yet;
  // Initialize applies it later.
  m_disabled = disabled;
  GameObject* owner = GetOwner();
  if (!owner)
    return;
  for (unsigned id : m_childIds)
  {
    GameObject* child = Child(id);
    if (!child)
      continue;
    Graphics::SetChildDisabled(*child, disabled);
    if (Slider* slider = child->GetComponent<Slider>())
      slider->SetDisabled(disabled);
  }
  // The earlier visibility is not remembered: enabling the panel shows its sprite even if
  // something else had hidden it.
  if (Sprite* sprite = owner->GetComponent<Sprite>())
    sprite->SetVisible(!disabled);
  if (ButtonGraph* graph = owner->GetComponent<ButtonGraph>())
    graph->SetActive(!disabled);
}

GameObject* Panel::GetGameObject(const std::string& name) const
{
  // Nested panels are searched in a pass of their own, so a match inside one wins even over a
  // direct child that stands earlier in the list. The panel's own object is never compared.
  for (unsigned id : m_childIds)
  {
    GameObject* child = Child(id);
    const Panel* panel = child ? child->GetComponent<Panel>() : nullptr;
    if (GameObject* found = panel ? panel->GetGameObject(name) : nullptr)
      return found;
  }
  for (unsigned id : m_childIds)
  {
    GameObject* child = Child(id);
    if (child && child->GetName() == name)
      return child;
  }
  return nullptr;
}

void Panel::SortObjectsByHeight(bool descending)
{
  if (m_childIds.empty())
    return;
  // The position is copied before the sort because UpdateChildren takes the first child's y as the
  // top of the stack. The other children keep their old places until the next layout, so a caller
  // that wants them restacked calls UpdateChildren afterwards.
  PivotTransform* first = ChildTransform(m_childIds.front());
  const Math::Point2D start = first ? first->GetLocalPosition() : Math::Point2D();
  auto heightOf = [this](unsigned id) {
    const PivotTransform* child = ChildTransform(id);
    return child ? child->GetHeight() : 0.0f;
  };
  // Children of equal height may change places, since std::sort is not stable; a child without a
  // transform sorts as height 0.
  std::sort(m_childIds.begin(), m_childIds.end(), [&](unsigned a, unsigned b) {
    return descending ? heightOf(a) > heightOf(b) : heightOf(a) < heightOf(b);
  });
  if (PivotTransform* newFirst = ChildTransform(m_childIds.front()))
    if (first)
      newFirst->SetLocalPosition(start);
}

bool Panel::DisplayToEditor()
{
  bool changed = Graphics::EditChildArchetypes(m_Objects);
  // The |= operator does not short-circuit, so all fields are drawn even after one has changed.
  // Editing the offset does not switch stacking on, as only Initialize does that.
  changed |= ImGui::Checkbox("Auto", &m_auto);
  changed |= ImGui::InputFloat("Offset", &m_offset);
  return changed;
}

void Panel::Uninitialize()
{
  Graphics::DestroyChildren(*this, m_childIds);
  m_widgetEntry.Leave(*this);
}

std::unique_ptr<Component> Panel::Clone() const
{
  // Copied field by field so that the child ids, the transform pointer and the list entry stay
  // behind. A new setting must be added here or clones will lose it.
  auto clone = std::make_unique<Panel>();
  clone->m_disabled = m_disabled;
  clone->m_name = m_name;
  clone->m_auto = m_auto;
  clone->m_offset = m_offset;
  clone->m_Objects = m_Objects;
  return clone;
}

const Meta::Data* Panel::GetType() const
{
  return &Meta::TypeOf<Panel>();
}

template <>
void Meta::Register<Panel>(Meta::Data& record)
{
  Meta::Registrar<Panel> r(record, "Panel");
  r.ValueHandler();
  r.Description("A container of interface widgets that can stack its children vertically.");
  r.Parent<Component>();
  Component::RegisterComponentType<Panel>("Panel", &record);
  Engine::DeclareRequired("Panel", "PivotTransform", "the panel stays empty");
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, Panel*>::Create(
      "Panel", &GameObject::GetComponent<Panel>))
    .SetExpose();
  r.Comment("Stack the children vertically.");
  // These two are plain members: writing them moves nothing until the next layout.
  r.AddMember("auto", &Panel::m_auto).SetExpose().SetSerialize();
  r.Comment("The gap between stacked children; -1 for none.");
  r.AddMember("offset", &Panel::m_offset).SetExpose().SetSerialize();
  r.AddProperty(Meta::Property_class<Panel, bool, const bool&>::Create(
                  "Disabled", &Panel::IsDisabled, &Panel::SetDisabled))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Panel, std::string, const std::string&>::Create(
                  "Name", &Panel::GetName, &Panel::SetName))
    .SetExpose()
    .SetSerialize();
  r.Comment("The archetype names of the children, in stacking order.");
  r.AddMember(
     Meta::MemberD_class<Panel, std::vector<std::string>>::Create("Objects", &Panel::m_Objects))
    .SetSerialize();
  r.AddMethod("GetGameObject", &Panel::GetGameObject).SetExpose();
  r.AddMethod("UpdateChildren", &Panel::UpdateChildren).SetExpose();
  r.AddMethod("SortObjectsByHeight", &Panel::SortObjectsByHeight).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
