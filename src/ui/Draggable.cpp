/*
 * Moves an element's PivotTransform with the pointer while the button is held. Initialize finds
 * the transform and joins the space's widgets; each Update then steps a small state machine from
 * Idle through Pressed and Dragging to Released and back to Idle. The held flag keeps a drag going
 * when the pointer leaves the element.
 */
#include "ui/Draggable.h"

#include "engine/GameObject.h"
#include "engine/RequiredComponent.h"
#include "engine/Space.h"
#include "reflection/Registrar.h"
#include "ui/PivotTransform.h"
#include "ui/Pointer.h"

Draggable::~Draggable()
{
  m_widgetEntry.Leave(*this);
}

void Draggable::Initialize()
{
  GameObject* owner = GetOwner();
  m_transform = Engine::FindRequired<PivotTransform>(*this);
  Engine::Space* space = owner ? owner->GetSpace() : nullptr;
  m_widgetEntry.Join(*this, space);
}

// The transform and the widget entry are not copied, since they belong to the source's owner and
// space; the clone gets its own in Initialize.
std::unique_ptr<Component> Draggable::Clone() const
{
  auto clone = std::make_unique<Draggable>();
  clone->m_state = m_state;
  clone->m_grabOffset = m_grabOffset;
  clone->m_held = m_held;
  clone->m_disabled = m_disabled;
  clone->m_clampMinX = m_clampMinX;
  clone->m_clampMaxX = m_clampMaxX;
  clone->m_clampMinY = m_clampMinY;
  clone->m_clampMaxY = m_clampMaxY;
  clone->m_minX = m_minX;
  clone->m_maxX = m_maxX;
  clone->m_minY = m_minY;
  clone->m_maxY = m_maxY;
  return clone;
}

void Draggable::Uninitialize()
{
  m_widgetEntry.Leave(*this);
}

const Meta::Data* Draggable::GetType() const
{
  return &Meta::TypeOf<Draggable>();
}

void Draggable::SetDisabled(const bool& disabled)
{
  m_disabled = disabled;
  if (disabled)
  {
    // Ends a drag in progress at once, without passing through Released.
    m_state = DragState::Idle;
    m_held = false;
  }
}

void Draggable::EnableBounds()
{
  m_clampMinX = m_clampMaxX = m_clampMinY = m_clampMaxY = true;
}

// Stores the limits only; they take effect once the clamp flags are on, which EnableBounds does
// for all four sides.
void Draggable::SetBounds(float minX, float maxX, float minY, float maxY)
{
  m_minX = minX;
  m_maxX = maxX;
  m_minY = minY;
  m_maxY = maxY;
}

bool Draggable::IsMouseOver() const
{
  return Graphics::PointerOver(m_transform);
}

// The maximum is tested after the minimum, so it wins if the two are crossed.
Math::Point2D Draggable::Clamp(Math::Point2D corner) const
{
  if (m_clampMinX && m_minX > corner.x)
    corner.x = m_minX;
  if (m_clampMaxX && corner.x > m_maxX)
    corner.x = m_maxX;
  if (m_clampMinY && m_minY > corner.y)
    corner.y = m_minY;
  if (m_clampMaxY && corner.y > m_maxY)
    corner.y = m_maxY;
  return corner;
}

void Draggable::Update(float)
{
  // Without a transform there is nothing to drag.
  if (m_disabled || !m_transform)
    return;
  const bool down = Graphics::PointerHeld();
  const Math::Point2D mouse = Graphics::PointerPosition();
  auto follow = [&] {
    const Math::Point2D target(mouse.x + m_grabOffset.x, mouse.y + m_grabOffset.y);
    m_transform->SetScreenPosition(Clamp(target));
  };
  if (down && IsMouseOver())
  {
    m_held = true;
    switch (m_state)
    {
    case DragState::Idle:
    case DragState::Released: {
      m_state = DragState::Pressed;
      const Math::Point2D corner = m_transform->GetPosition();
      // Keeps the grabbed spot under the pointer. With the corner at (100, 50) and the mouse at
      // (110, 60) the offset is (-10, -10), so moving the mouse to (130, 65) puts the corner at
      // (120, 55) before clamping.
      m_grabOffset = Math::Vector2D(corner.x - mouse.x, corner.y - mouse.y);
      break;
    }
    case DragState::Pressed:
    case DragState::Dragging:
      m_state = DragState::Dragging;
      follow();
      break;
    }
  }
  else if (down && m_held)
  {
    // A fast pointer can outrun the element between updates; the drag continues because it began
    // on it.
    m_state = DragState::Dragging;
    follow();
  }
  else if (m_state == DragState::Pressed || m_state == DragState::Dragging)
    m_state = DragState::Released;
  else if (m_state == DragState::Released)
  {
    // Released lasts until the next Update, giving other code one step in which to see the drop.
    m_state = DragState::Idle;
    m_held = false;
  }
}

template <>
void Meta::Register<Draggable>(Meta::Data& record)
{
  Meta::Registrar<Draggable> r(record, "Draggable");
  r.ValueHandler();
  r.Description("Lets the player drag an interface element with the left mouse button.");
  r.Parent<Component>();
  Component::RegisterComponentType<Draggable>("Draggable", &record);
  Engine::DeclareRequired("Draggable", "PivotTransform", "it cannot be dragged");
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, Draggable*>::Create(
      "Draggable", &GameObject::GetComponent<Draggable>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
