#include "graphics/GraphicsSpace.h"

#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "graphics/GraphicsUpdate.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"

namespace Graphics
{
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
}

void GraphicsSpace::UpdateUI(int)
{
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
