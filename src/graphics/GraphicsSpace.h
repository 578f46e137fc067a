#pragma once
#include "engine/System.h"
#include "graphics/Renderable.h"
#include "graphics/UiWidget.h"
#include "math/Point3D.h"

#include <array>
#include <vector>

namespace Graphics
{
// The scene of one space: graphics components, lights and cameras register
// with it, and it is drawn by the graphics engine.  Each frame it sends
// "GraphicsUpdate" through its space's event manager before it refreshes
// its scene, then runs the 2D update of its interface elements and queues
// its z-ordered draw map for the 2D renderer's next frame.
class GraphicsSpace : public System
{
public:
  GraphicsSpace() = default;
  ~GraphicsSpace() override;

  void Update(float dt) override;
  const Meta::Data* GetType() const override;

  // Refreshes the space's interface elements (after a window resize): the
  // 2D update with frame time 0.
  void UpdateUI(int reason);
  // Where the screen ray through pixel (x, y) meets the plane y = height;
  // (3.4028235e38, 3.4028235e38, 3.4028235e38) when it does not.  Until
  // the space has a camera no ray meets anything.
  Math::Point3D GetXZPlaneIntersection(int x, int y, float height) const;

  // ---- the z-ordered draw map of 2D renderables ------------------------------

  // Files the renderable in the bucket of its current ZOrder (created when
  // missing).  A renderable equivalent to one already in the bucket (same
  // owner id) is not added.  False when it was not added.
  bool AddRenderable(Renderable* renderable);
  // Takes the renderable out of the bucket of its current ZOrder; nothing
  // when the bucket or the renderable is missing.  Empty buckets stay.
  void RemoveRenderable(Renderable* renderable);
  const DrawMap& GetDrawMap() const { return m_DrawMap; }

  // ---- the widget lists -------------------------------------------------------

  // Appends a widget to the list of its kind.
  void AddWidget(WidgetList list, UiWidget* widget);
  // Removes every entry of the widget from the list.
  void RemoveWidget(WidgetList list, UiWidget* widget);
  // Removes the first entry of the widget from the list.
  void RemoveFirstWidget(WidgetList list, UiWidget* widget);
  const std::vector<UiWidget*>& GetWidgets(WidgetList list) const
  {
    return m_Widgets[static_cast<int>(list)];
  }

  // The 2D update: Update with the frame time on every widget, the lists in
  // the order draggables, forms, panels, buttons, sliders and each list in
  // joining order; then on every filed renderable, buckets in ascending
  // ZOrder, each bucket in its order.
  void Update2D(float dt);

private:
  DrawMap m_DrawMap;
  std::array<std::vector<UiWidget*>, static_cast<int>(WidgetList::Count)> m_Widgets;
};
}
