#pragma once
#include "graphics/UiWidget.h"

namespace Engine
{
class Space;
}

namespace Graphics
{
class GraphicsSpace;

// A widget's place in one widget list of its space's graphics space, which
// updates the widget each frame.  The widget joins at its Initialize and
// leaves when it is uninitialised or destroyed.
class WidgetListEntry
{
public:
  explicit WidgetListEntry(WidgetList list) : m_list(list) {}

  // Adds the widget to the list of the space's graphics space, unless it
  // already joined one; nothing without a space or a graphics space.
  void Join(UiWidget& widget, Engine::Space* space);
  // Takes the widget out of the list it joined; nothing when it joined none.
  void Leave(UiWidget& widget);

private:
  WidgetList m_list;
  GraphicsSpace* m_graphicsSpace = nullptr;
};
}
