/*
 * Keeps one space's drawables, lights, widgets, renderables, particle systems and camera, and
 * passes their state to the engine-wide renderer once per frame. Components join and leave through
 * the add and remove methods, which store raw pointers, so each must be removed before it is
 * destroyed. Update then broadcasts the frame event, advances particles, syncs transforms into the
 * quad tree, updates widgets and renderables, copies lights into their slots and publishes the
 * camera. The picking and plane queries turn a mouse position into a world ray using the view and
 * projection held in the shared shader variables. The end of the file registers the type for
 * scripts.
 */
#include "graphics/GraphicsSpace.h"

#include "core/GameLog.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "engine/Transform.h"
#include "engine/TypeRecord.h"
#include "graphics/Drawable.h"
#include "graphics/GlobalShaderVariables.h"
#include "graphics/Graphics2DInterface.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/GraphicsUpdate.h"
#include "graphics/LightManager.h"
#include "graphics/ParticleManager.h"
#include "graphics/ParticleSystem.h"
#include "graphics/QuadTree.h"
#include "graphics/RenderQueue.h"
#include "graphics/SceneSources.h"
#include "input/Window.h"
#include "math/Matrix4x4.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Graphics
{
namespace
{
// The result of both plane queries when the ray misses. It is FLT_MAX in each coordinate, so
// callers must test for it before doing arithmetic with the point.
const Math::Point3D kNoIntersection(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);

// The quad tree and the picking code both take their position from here, so an object is picked
// where it is filed. The offset is added in world axes and is not turned by the rotation.
Math::Point3D DrawnPosition(const Transform& transform)
{
  return transform.m_Position + transform.m_Offset;
}
}

GraphicsSpace::GraphicsSpace() : GraphicsSpace(GraphicsEngine::Get().GetRenderQueue()) {}

// The queue is borrowed, not owned, and must outlive this space because the destructor hands the
// record back to it.
GraphicsSpace::GraphicsSpace(RenderQueue& queue) : m_Queue(&queue)
{
  m_Record = queue.AddSpace(this);
}

GraphicsSpace::~GraphicsSpace()
{
  // Neither the renderer's queue nor the renderables may keep pointing here.
  if (Graphics2DInterface* layer = Graphics2DInterface::Active())
    layer->ForgetDrawMap(m_DrawMap);
  for (auto& bucket : m_DrawMap)
    for (Renderable* renderable : bucket.second)
      if (renderable->m_FiledIn == this)
        renderable->m_FiledIn = nullptr;
  // The lights' slots go back while the light manager still exists.
  if (GraphicsEngine::Exists())
    for (const auto& light : m_Lights)
      GraphicsEngine::Get().GetLightManager().FreeLight(light.second.Slot);
  // The record (its quad tree and particle systems) goes with the space.
  if (m_Record)
    m_Queue->RemoveSpace(m_Record);
}

const Meta::Data* GraphicsSpace::GetType() const
{
  return &Meta::TypeOf<GraphicsSpace>();
}

// The tree lives inside the record, so the pointer is good only as long as this space exists.
QuadTree* GraphicsSpace::GetQuadTree() const
{
  return m_Record ? &m_Record->Tree : nullptr;
}

// ---- drawables, lights, camera ---------------------------------------------

void GraphicsSpace::AddGraphicsComponent(int32_t objectId, Drawable* component,
                                         Transform* transform)
{
  // Both pointers are dereferenced every frame by UpdateDrawables and on every pick without a
  // further check, so an entry with a null must never get in.
  if (!component || !transform)
    return;
  auto existing = m_Drawables.find(objectId);
  if (existing != m_Drawables.end() && existing->second.Component)
  {
    EH_ERROR("There is a object with two meshes. Something is very wrong.");
    // The new component takes the object's entry: the first one's tree
    // entry must not stay behind pointing at a component nobody removes.
    if (m_Record)
      m_Record->Tree.Remove(existing->second.Slot);
  }
  DrawableEntry entry;
  entry.ObjectTransform = transform;
  entry.Component = component;
  if (m_Record)
  {
    // The slot returned here is the handle for every later Move, SetVisible and Remove of this
    // object in the tree.
    entry.Slot = m_Record->Tree.Insert(DrawnPosition(*transform), transform->m_Scale,
                                       transform->m_Rotation, component);
    m_Record->Tree.SetVisible(entry.Slot, component->IsDrawableVisible());
  }
  m_Drawables[objectId] = entry;
}

void GraphicsSpace::RemoveGraphicsComponent(int32_t objectId)
{
  auto found = m_Drawables.find(objectId);
  if (found == m_Drawables.end())
    return;
  // The slot is read from the entry, so the tree must be told before the entry is erased.
  if (m_Record)
    m_Record->Tree.Remove(found->second.Slot);
  m_Drawables.erase(found);
}

void GraphicsSpace::AddLight(LightSettings* light, Transform* transform)
{
  // Adding a light twice is ignored. A second pass would overwrite the entry and lose the first
  // slot, which could then never be freed.
  if (!light || m_Lights.count(light))
    return;
  LightEntry entry;
  entry.Slot = GraphicsEngine::Get().GetLightManager().AllocateLight();
  // A null transform is allowed; UpdateLights then takes the light's offset as its world position.
  entry.ObjectTransform = transform;
  m_Lights[light] = entry;
}

void GraphicsSpace::RemoveLight(LightSettings* light)
{
  auto found = m_Lights.find(light);
  if (found == m_Lights.end())
  {
    EH_ERROR("Double deleting light");
    return;
  }
  GraphicsEngine::Get().GetLightManager().FreeLight(found->second.Slot);
  m_Lights.erase(found);
}

// Makes the camera current and publishes its view at once, so a pick made before the next Update
// already uses it. A null leaves the present camera in place. The shader variables are shared by
// all spaces, so whichever space writes last decides the view.
void GraphicsSpace::SetCamera(CameraView* camera)
{
  if (!camera)
    return;
  m_Camera = camera;
  m_Camera->UpdateView();
  GraphicsEngine::Get().GetGlobalShaderVariables().SetCamera(
    m_Camera->GetViewMatrix(), m_Camera->GetCameraPosition(), m_Camera->GetViewVector());
}

void GraphicsSpace::RemoveCamera(CameraView* camera)
{
  // A camera that is no longer current may be removed without disturbing its successor. The shader
  // variables keep the last published view until another camera is set.
  if (m_Camera == camera)
    m_Camera = nullptr;
}

// ---- widgets and renderables -----------------------------------------------

void GraphicsSpace::AddWidget(WidgetList list, UiWidget* widget)
{
  if (widget)
    m_Widgets[static_cast<int>(list)].push_back(widget);
}

void GraphicsSpace::RemoveWidget(WidgetList list, UiWidget* widget)
{
  std::vector<UiWidget*>& widgets = m_Widgets[static_cast<int>(list)];
  // Drops every occurrence of the widget, since AddWidget does not refuse duplicates.
  // RemoveFirstWidget takes out just one, leaving the others to be updated.
  widgets.erase(std::remove(widgets.begin(), widgets.end(), widget), widgets.end());
}

void GraphicsSpace::RemoveFirstWidget(WidgetList list, UiWidget* widget)
{
  std::vector<UiWidget*>& widgets = m_Widgets[static_cast<int>(list)];
  const auto found = std::find(widgets.begin(), widgets.end(), widget);
  if (found != widgets.end())
    widgets.erase(found);
}

bool GraphicsSpace::AddRenderable(Renderable* renderable)
{
  if (!renderable)
    return false;
  // The bucket is a set, so a renderable equivalent to one already filed under the same ZOrder is
  // refused and its m_FiledIn stays untouched.
  if (!m_DrawMap[renderable->GetZOrder()].insert(renderable).second)
    return false;
  renderable->m_FiledIn = this;
  return true;
}

void GraphicsSpace::RemoveRenderable(Renderable* renderable)
{
  if (!renderable)
    return;
  // The bucket is found by the renderable's present ZOrder. A renderable must therefore be removed
  // before its ZOrder changes, or the search looks in the wrong bucket and the old entry stays
  // filed.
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

void GraphicsSpace::UpdateUI(int)
{
  // A step of zero lets widgets and renderables refresh without time passing for them.
  Update2D(0.0f);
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

// ---- particles --------------------------------------------------------------

uint32_t GraphicsSpace::CreateParticleSystem(const std::string& name)
{
  // Zero is the failure result, given when there is no record or the manager makes no instance for
  // the name.
  if (!m_Record)
    return 0;
  std::unique_ptr<ParticleSystem> system =
    GraphicsEngine::Get().GetParticleManager().CreateInstance(name);
  if (!system)
    return 0;
  // The system gets its space before its emitters are initialized, so they can already reach it.
  system->SetGraphicsSpace(this);
  system->InitializeEmitters();
  // The number is read before the move below, which leaves the local pointer null.
  const uint32_t id = system->GetInstanceNumber();
  m_Record->ParticleSystems.push_back(std::move(system));
  return id;
}

ParticleSystem* GraphicsSpace::GetParticleSystem(uint32_t id) const
{
  if (!m_Record)
    return nullptr;
  for (const auto& system : m_Record->ParticleSystems)
    if (system->GetInstanceNumber() == id)
      return system.get();
  return nullptr;
}

void GraphicsSpace::DestroyParicles()
{
  // The queued pointers go together with the systems. If one were kept, a new system allocated at
  // the same address would match it and be destroyed in the next Update.
  m_DestroyQueue.clear();
  if (m_Record)
    m_Record->ParticleSystems.clear();
}

void GraphicsSpace::QueueParticleDestroy(ParticleSystem* system)
{
  // Destruction waits for Update, after its walk over the systems, because erasing from the vector
  // during that walk would invalidate it. The pointer is only compared, never dereferenced, so a
  // null or repeated entry simply matches nothing.
  m_DestroyQueue.push_back(system);
}

// ---- the frame ----------------------------------------------------------------

void GraphicsSpace::UpdateDrawables()
{
  for (auto& entry : m_Drawables)
  {
    DrawableEntry& drawable = entry.second;
    if (m_Record)
    {
      const Transform& transform = *drawable.ObjectTransform;
      // Transforms are polled every frame, so code that moves an object need not notify the space.
      m_Record->Tree.Move(drawable.Slot, DrawnPosition(transform), transform.m_Scale,
                          transform.m_Rotation);
      m_Record->Tree.SetVisible(drawable.Slot, drawable.Component->IsDrawableVisible());
    }
    ShaderSelection& selection = drawable.Component->GetShaderSelection();
    // Only a selection marked as changed has its program looked up again; the others cost one flag
    // test.
    if (selection.Changed)
      m_Queue->ResolveProgram(selection);
  }
}

void GraphicsSpace::UpdateLights()
{
  if (m_Lights.empty())
    return;
  LightManager& manager = GraphicsEngine::Get().GetLightManager();
  for (const auto& entry : m_Lights)
  {
    const LightSettings& light = *entry.first;
    // This is a reference into the light manager's own storage, so the assignments below write the
    // slot directly.
    LightRecord& record = manager.GetLight(entry.second.Slot);
    const Math::Color* colours[3] = {&light.Ambient, &light.Diffuse, &light.Specular};
    float* targets[3] = {record.Ambient, record.Diffuse, record.Specular};
    for (int i = 0; i < 3; ++i)
    {
      targets[i][0] = colours[i]->r;
      targets[i][1] = colours[i]->g;
      targets[i][2] = colours[i]->b;
      targets[i][3] = colours[i]->a;
    }
    Math::Point3D position(light.Offset.x, light.Offset.y, light.Offset.z);
    // The offset is added without rotation: an object at (10, 0, 5) with offset (0, 2, 0) puts its
    // light at (10, 2, 5), whichever way it faces.
    if (entry.second.ObjectTransform)
      position = entry.second.ObjectTransform->m_Position + light.Offset;
    record.Position[0] = position.x;
    record.Position[1] = position.y;
    record.Position[2] = position.z;
    record.Range = light.Range;
    record.Direction[0] = light.Direction.x;
    record.Direction[1] = light.Direction.y;
    record.Direction[2] = light.Direction.z;
    record.SpotParameters[0] = light.SpotParameters.x;
    record.SpotParameters[1] = light.SpotParameters.y;
    record.SpotParameters[2] = light.SpotParameters.z;
    record.Attenuation[0] = light.Attenuation.x;
    record.Attenuation[1] = light.Attenuation.y;
    record.Attenuation[2] = light.Attenuation.z;
    record.Type = light.Type;
  }
}

void GraphicsSpace::Update(float dt)
{
  Engine::Space* space = GetSpace();
  // The space may be null; then no event is sent and the particles run as if unpaused.
  if (space)
  {
    GraphicsUpdate event(dt);
    space->BroadcastEvent(&event);
  }
  if (m_Record)
  {
    if (!space || !space->IsLogicPaused())
      for (const auto& system : m_Record->ParticleSystems)
        system->Update(dt);
    // Forced destructions run also while the space is paused.
    std::vector<std::unique_ptr<ParticleSystem>>& systems = m_Record->ParticleSystems;
    for (ParticleSystem* doomed : m_DestroyQueue)
      systems.erase(std::remove_if(systems.begin(), systems.end(),
                                   [doomed](const std::unique_ptr<ParticleSystem>& entry) {
                                     return entry.get() == doomed;
                                   }),
                    systems.end());
  }
  // Emptied even without a record, so no pointer is carried over into the next frame.
  m_DestroyQueue.clear();
  UpdateDrawables();
  Update2D(dt);
  // The map is handed over after Update2D, so renderables that joined or left during their updates
  // are already accounted for.
  if (Graphics2DInterface* layer = Graphics2DInterface::Active())
    layer->QueueDrawMap(m_DrawMap);
  UpdateLights();
  if (m_Camera)
  {
    m_Camera->UpdateView();
    GraphicsEngine::Get().GetGlobalShaderVariables().SetCamera(
      m_Camera->GetViewMatrix(), m_Camera->GetCameraPosition(), m_Camera->GetViewVector());
  }
  // Runs last, once UpdateDrawables has moved every entry to this frame's position.
  if (m_Record)
    m_Record->Tree.Update();
}

// ---- queries ----------------------------------------------------------------

void GraphicsSpace::ScreenRay(int x, int y, int width, int height,
                              const Math::Matrix4x4& projection, const Math::Matrix4x4& view,
                              Math::Point3D& origin, Math::Vector3D& direction)
{
  // Maps the pixel to -1..1 and divides by the projection's scale to get the view-space slope.
  // With a width of 800, x = 400 gives 0 and x = 800 gives 1 / m[0][0]. The y formula is flipped
  // because pixel rows count downwards: y = 0 gives +1.
  const float vx =
    (2.0f * static_cast<float>(x) / static_cast<float>(width) - 1.0f) / projection.m[0][0];
  const float vy =
    (1.0f - 2.0f * static_cast<float>(y) / static_cast<float>(height)) / projection.m[1][1];
  // The inverse view takes view space back to the world. Vectors are rows here, so its fourth row
  // holds the camera position.
  const Math::Matrix4x4 inverse = Math::MatrixInverse(view);
  const float w = inverse.m[3][3];
  origin = Math::Point3D(inverse.m[3][0] / w, inverse.m[3][1] / w, inverse.m[3][2] / w);
  // Transforms the view-space direction (vx, vy, -1): the camera looks along its negative z axis,
  // hence the subtracted third row. At the screen centre only that row remains.
  direction = Math::Vector3D(vx * inverse.m[0][0] + vy * inverse.m[1][0] - inverse.m[2][0],
                             vx * inverse.m[0][1] + vy * inverse.m[1][1] - inverse.m[2][1],
                             vx * inverse.m[0][2] + vy * inverse.m[1][2] - inverse.m[2][2]);
  direction.Normalize();
}

void GraphicsSpace::ScreenRay(int x, int y, Math::Point3D& origin, Math::Vector3D& direction) const
{
  GraphicsEngine& engine = GraphicsEngine::Get();
  int width = static_cast<int>(engine.GetWindowWidth());
  int height = static_cast<int>(engine.GetWindowHeight());
  if (::Window::Exists())
  {
    const ::Window& window = ::Window::Get();
    // Dividing by the window's scale gives the size in the units that x and y are expected in: a
    // width of 1600 at scale 2 becomes 800.
    width = static_cast<int>(static_cast<float>(window.GetWidth()) / window.GetScaleX());
    height = static_cast<int>(static_cast<float>(window.GetHeight()) / window.GetScaleY());
  }
  const GlobalShaderVariables& globals = engine.GetGlobalShaderVariables();
  // The lower bound of 1 prevents a division by zero when the window has no area.
  ScreenRay(x, y, std::max(width, 1), std::max(height, 1), globals.GetPerspective(),
            globals.GetView(), origin, direction);
}

// Tests each drawable in three steps of rising cost: centre in front of the origin, ray through
// the bounding sphere, then the component's own ray test. The direction must have unit length,
// since its dot products are used as distances. Returns null when nothing is hit; on equal
// distances the first one visited wins.
GameObject* GraphicsSpace::PickAlong(const Math::Point3D& origin, const Math::Vector3D& direction)
{
  float best = FLT_MAX;
  GameObject* result = nullptr;
  for (const auto& entry : m_Drawables)
  {
    const DrawableEntry& drawable = entry.second;
    const Transform& transform = *drawable.ObjectTransform;
    const Math::Point3D centre = DrawnPosition(transform);
    const Math::Vector3D toCentre = centre - origin;
    const float along = toCentre.DotProduct(direction);
    if (along < 0.0f)
      continue;
    // The point on the ray nearest to the centre; its squared distance decides the sphere test.
    const Math::Point3D closest = origin + direction * along;
    const float distanceSquared = centre.DistanceSquared(closest);
    const Math::Vector3D& k = transform.m_Scale;
    // The sphere encloses a box with the scale as its edge lengths, so its radius is half the
    // diagonal. Scale (1, 1, 1) gives a squared radius of 0.75, a radius of about 0.87. Comparing
    // squares avoids a root.
    if (distanceSquared > 0.25f * (k.x * k.x + k.y * k.y + k.z * k.z))
      continue;
    // Before the first hit, best * best overflows to infinity and nothing is skipped here.
    if (toCentre.DotProduct(toCentre) > best * best)
      continue;
    float distance = 0.0f;
    // A hit behind the ray's origin is no hit.
    if (drawable.Component->RayTest(distance, distanceSquared, origin, direction) &&
        distance >= 0.0f && distance < best)
    {
      best = distance;
      result = drawable.Component->GetDrawableOwner();
    }
  }
  return result;
}

GameObject* GraphicsSpace::Pick(int x, int y)
{
  Math::Point3D origin;
  Math::Vector3D direction;
  ScreenRay(x, y, origin, direction);
  return PickAlong(origin, direction);
}

// Solves origin + t * direction = point + u * a + v * b for t by Cramer's rule, where a and b span
// the plane. From (0, 5, 0) straight down onto the XZ plane at height 0, den is -1 and the
// numerator -5, so t is 5 and the result (0, 0, 0).
Math::Point3D GraphicsSpace::PlaneIntersection(const Math::Point3D& origin,
                                               const Math::Vector3D& direction,
                                               const Math::Point3D& point, const Math::Vector3D& a,
                                               const Math::Vector3D& b)
{
  const Math::Vector3D w = origin - point;
  const float den = a.DotProduct(direction.CrossProduct(b));
  // The determinant vanishes when the ray runs parallel to the plane, which would make the
  // division meaningless.
  if (std::fabs(den) < 1.1920929e-7f)
    return kNoIntersection;
  const float t = b.DotProduct(w.CrossProduct(a)) / den;
  // A negative t means that the plane lies behind the origin.
  if (t < 0.0f)
    return kNoIntersection;
  return origin + direction * t;
}

Math::Point3D GraphicsSpace::GetXZPlaneIntersection(int x, int y, float height) const
{
  Math::Point3D origin;
  Math::Vector3D direction;
  ScreenRay(x, y, origin, direction);
  return PlaneIntersection(origin, direction, Math::Point3D(0.0f, height, 0.0f),
                           Math::Vector3D(1.0f, 0.0f, 0.0f), Math::Vector3D(0.0f, 0.0f, 1.0f));
}

Math::Point3D GraphicsSpace::GetXYPlaneIntersection(int x, int y, float depth) const
{
  Math::Point3D origin;
  Math::Vector3D direction;
  ScreenRay(x, y, origin, direction);
  return PlaneIntersection(origin, direction, Math::Point3D(0.0f, 0.0f, depth),
                           Math::Vector3D(1.0f, 0.0f, 0.0f), Math::Vector3D(0.0f, 1.0f, 0.0f));
}

Math::Color GraphicsSpace::GetGlobalAmbient() const
{
  return GraphicsEngine::Get().GetGlobalShaderVariables().GetGlobalAmbient();
}

// The ambient colour belongs to the shared shader variables, so setting it through one space
// changes it for all of them.
void GraphicsSpace::SetGlobalAmbient(const Math::Color& ambient)
{
  GraphicsEngine::Get().GetGlobalShaderVariables().SetGlobalAmbient(ambient);
}
}

// Besides describing GraphicsSpace, this adds the Graphics property to the record of Engine::Space
// and installs the space manager's refresh hook, so both depend on this registration having run.
template <>
void Meta::Register<Graphics::GraphicsSpace>(Meta::Data& record)
{
  using Graphics::GraphicsSpace;
  Meta::Registrar<GraphicsSpace> r(
    record, "GraphicsSpace", Meta::DerivedClassInfoNoCopyConstructor<GraphicsSpace>::Instance());
  r.ValueHandler();
  r.Category("SpaceSystem");
  r.Description("An interface to the graphics engine through a space");
  r.Parent<System>();
  r
    .AddProperty(Meta::Property_class<GraphicsSpace, Math::Color, const Math::Color&>::Create(
      "GlobalAmbient", &GraphicsSpace::GetGlobalAmbient, &GraphicsSpace::SetGlobalAmbient))
    .SetExpose();
  // Scripts find these methods by the quoted names, which do not follow when a C++ method is
  // renamed.
  r.AddMethod("Pick", &GraphicsSpace::Pick).SetExpose();
  r.AddMethod("GetXZPlaneIntersection", &GraphicsSpace::GetXZPlaneIntersection).SetExpose();
  r.AddMethod("GetQuadTree", &GraphicsSpace::GetQuadTree).SetExpose();
  r.AddMethod("CreateParticleSystem", &GraphicsSpace::CreateParticleSystem).SetExpose();
  r.AddMethod("GetParticleSystem", &GraphicsSpace::GetParticleSystem).SetExpose();
  r.AddMethod("DestroyParicles", &GraphicsSpace::DestroyParicles).SetExpose();
  // It keeps running while its space's logic is paused (first).
  Engine::DeclareKind(record, Engine::TypeKind::RunsWhileLogicPaused, 1);
  // Scripts reach the space's graphics space as space.Graphics.
  Meta::TypeOf<Engine::Space>()
    .AddProperty(Meta::Property_get_class_func<Engine::Space, Graphics::GraphicsSpace*>::Create(
      "Graphics",
      [](const Engine::Space& space) { return space.GetSystem<Graphics::GraphicsSpace>(); }))
    .SetExpose();
  // The space manager's interface refresh reaches each space's graphics space.
  Engine::SpaceManager::SetSpaceUIRefresh([](Engine::Space& space) {
    // A space without a graphics space is passed over.
    if (auto* graphics = space.GetSystem<GraphicsSpace>())
      graphics->UpdateUI(0);
  });
  r.HandOver(Meta::OrderKey::Default);
}
