#include "graphics/GraphicsSpace.h"

#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "graphics/Graphics2DInterface.h"
#include "graphics/GraphicsUpdate.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"

#include <algorithm>

namespace Graphics
{
GraphicsSpace::~GraphicsSpace()
{
  // Neither the renderer's queue nor the renderables may keep pointing here.
  if (Graphics2DInterface* layer = Graphics2DInterface::Active())
    layer->ForgetDrawMap(m_DrawMap);
  for (auto& bucket : m_DrawMap)
    for (Renderable* renderable : bucket.second)
      if (renderable->m_FiledIn == this)
        renderable->m_FiledIn = nullptr;
}

const Meta::Data* GraphicsSpace::GetType() const
{
  return &Meta::TypeOf<GraphicsSpace>();
}

void GraphicsSpace::Update(float dt)
{
  if (Engine::Space* space = GetSpace())
  {
    GraphicsUpdate event(dt);
    space->BroadcastEvent(&event);
  }
  Update2D(dt);
  if (Graphics2DInterface* layer = Graphics2DInterface::Active())
    layer->QueueDrawMap(m_DrawMap);
}

void GraphicsSpace::UpdateUI(int)
{
  Update2D(0.0f);
}

void GraphicsSpace::AddWidget(WidgetList list, UiWidget* widget)
{
  if (widget)
    m_Widgets[static_cast<int>(list)].push_back(widget);
}

void GraphicsSpace::RemoveWidget(WidgetList list, UiWidget* widget)
{
  std::vector<UiWidget*>& widgets = m_Widgets[static_cast<int>(list)];
  widgets.erase(std::remove(widgets.begin(), widgets.end(), widget), widgets.end());
}

void GraphicsSpace::RemoveFirstWidget(WidgetList list, UiWidget* widget)
{
  std::vector<UiWidget*>& widgets = m_Widgets[static_cast<int>(list)];
  const auto found = std::find(widgets.begin(), widgets.end(), widget);
  if (found != widgets.end())
    widgets.erase(found);
}

void GraphicsSpace::Update2D(float dt)
{
  // By index: a widget that joins during the walk is updated in the same
  // pass, one that leaves is not visited again.
  for (auto& widgets : m_Widgets)
    for (std::size_t i = 0; i < widgets.size(); ++i)
      widgets[i]->Update(dt);
  // The next entry is taken before the call, so a renderable that leaves
  // its bucket during its update does not break the walk.
  for (auto& bucket : m_DrawMap)
    for (auto entry = bucket.second.begin(); entry != bucket.second.end();)
      (*entry++)->Update(dt);
}

bool GraphicsSpace::AddRenderable(Renderable* renderable)
{
  if (!renderable)
    return false;
  if (!m_DrawMap[renderable->GetZOrder()].insert(renderable).second)
    return false;
  renderable->m_FiledIn = this;
  return true;
}

void GraphicsSpace::RemoveRenderable(Renderable* renderable)
{
  if (!renderable)
    return;
  auto bucket = m_DrawMap.find(renderable->GetZOrder());
  if (bucket == m_DrawMap.end())
    return;
  // Only this very renderable leaves: another one of the same object that
  // shares the ZOrder (and so is equivalent under the order) stays filed.
  auto entry = bucket->second.find(renderable);
  if (entry == bucket->second.end() || *entry != renderable)
    return;
  bucket->second.erase(entry);
  if (renderable->m_FiledIn == this)
    renderable->m_FiledIn = nullptr;
}

Math::Point3D GraphicsSpace::GetXZPlaneIntersection(int, int, float) const
{
  return Math::Point3D(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
}
}

template <>
void Meta::Register<Graphics::GraphicsSpace>(Meta::Data& record)
{
  using Graphics::GraphicsSpace;
  Meta::Registrar<GraphicsSpace> r(record, "GraphicsSpace",
                                   Meta::DerivedClassInfoNoCopyConstructor<GraphicsSpace>::Instance());
  r.ValueHandler();
  r.Category("SpaceSystem");
  r.Description("An interface to the graphics engine through a space");
  r.Parent<System>();
  // Scripts reach the space's graphics space as space.Graphics.
  Meta::TypeOf<Engine::Space>()
    .AddProperty(Meta::Property_get_class_func<Engine::Space, Graphics::GraphicsSpace*>::Create(
      "Graphics", [](const Engine::Space& space) { return space.GetSystem<Graphics::GraphicsSpace>(); }))
    .SetExpose();
  // The space manager's interface refresh reaches each space's graphics space.
  Engine::SpaceManager::SetSpaceUIRefresh([](Engine::Space& space) {
    if (auto* graphics = space.GetSystem<GraphicsSpace>())
      graphics->UpdateUI(0);
  });
  r.HandOver(Meta::OrderKey::Default);
}
