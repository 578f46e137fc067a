#pragma once
#include "engine/Component.h"
#include "graphics/UiWidget.h"
#include "math/Point2D.h"
#include "math/Vector2D.h"
#include "ui/WidgetListEntry.h"

class PivotTransform;

// The phase of a press on a draggable.
enum class DragState : int
{
  Idle = 0,
  Pressed = 1,
  Dragging = 2,
  Released = 3,
};

// Lets the player drag an interface element with the left mouse button.
// The first frame of a press over the element arms it and records the grab
// offset (where on the element the pointer took it), later frames move the
// element's PivotTransform so that it keeps that offset from the pointer
// (even when the pointer leaves it), clamped to the bounds that are switched
// on: a drag made within two frames still ends where it was released.  The
// slider's knob uses it.
class Draggable : public Component, public Graphics::UiWidget
{
public:
  Draggable() = default;
  ~Draggable() override;

  void Initialize() override;
  std::unique_ptr<Component> Clone() const override;
  void Uninitialize() override;
  const Meta::Data* GetType() const override;

  // One step of the drag (the frame time is not used).
  void Update(float dt) override;
  // A disabled draggable ignores the mouse; disabling ends a drag at once.
  virtual void SetDisabled(const bool& disabled);
  virtual bool IsDisabled() const { return m_disabled; }
  // Pressed and not yet fully released (true one frame past the release).
  virtual bool IsHeld() const { return m_held; }
  // Switches all four bounds on.
  virtual void EnableBounds();
  // Bounds of the element's top-left corner; the switches stay as they are.
  virtual void SetBounds(float minX, float maxX, float minY, float maxY);

  // The pointer, in device-independent pixels, lies in the element.
  bool IsMouseOver() const;
  DragState GetState() const { return m_state; }

private:
  Math::Point2D Clamp(Math::Point2D corner) const;

  PivotTransform* m_transform = nullptr;
  DragState m_state = DragState::Idle;
  Math::Vector2D m_grabOffset{0.0f, 0.0f};
  bool m_held = false;
  bool m_disabled = false;
  bool m_clampMinX = false;
  bool m_clampMaxX = false;
  bool m_clampMinY = false;
  bool m_clampMaxY = false;
  float m_minX = 0.0f;
  float m_maxX = 0.0f;
  float m_minY = 0.0f;
  float m_maxY = 0.0f;
  Graphics::WidgetListEntry m_widgetEntry{Graphics::WidgetList::Draggables};
};
