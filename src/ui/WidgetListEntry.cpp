/*
 * Ties a widget to one list of a graphics space; the stored pointer marks it as joined and tells
 * Leave which space to remove it from.
 */
#include "ui/WidgetListEntry.h"

#include "engine/Space.h"
#include "graphics/GraphicsSpace.h"

namespace Graphics
{
void WidgetListEntry::Join(UiWidget& widget, Engine::Space* space)
{
  if (m_graphicsSpace || !space)
    return;
  if (GraphicsSpace* graphics = space->GetSystem<GraphicsSpace>())
  {
    graphics->AddWidget(m_list, &widget);
    m_graphicsSpace = graphics;
  }
}

void WidgetListEntry::Leave(UiWidget& widget)
{
  if (m_graphicsSpace)
    m_graphicsSpace->RemoveWidget(m_list, &widget);
  m_graphicsSpace = nullptr;
}
}
