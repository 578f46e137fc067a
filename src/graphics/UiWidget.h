#pragma once

namespace Graphics
{
// An interface widget that its space's graphics space updates each frame,
// before the renderables: draggables, forms, panels, buttons and sliders
// join the list of their kind at their Initialize and leave it when they go.
class UiWidget
{
public:
  virtual ~UiWidget() = default;
  virtual void Update(float dt) = 0;
};

// The widget lists of a graphics space, in the order they are updated.
enum class WidgetList : int
{
  Draggables = 0,
  Forms = 1,
  Panels = 2,
  Buttons = 3,
  Sliders = 4,
  Count = 5,
};
}
