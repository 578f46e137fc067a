#pragma once
#include "engine/System.h"
#include "graphics/Renderable.h"
#include "graphics/UiWidget.h"
#include "math/Color.h"
#include "math/Point3D.h"
#include "math/Vector3D.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class GameObject;
class ParticleSystem;
class Transform;

namespace Math
{
class Matrix4x4;
}

namespace Graphics
{
class CameraView;
class Drawable;
class QuadTree;
class RenderQueue;
struct LightSettings;
struct SpaceRenderData;

// The scene of one space: its drawables (filed in the space's quad tree),
// its lights (with their slots in the light manager), its camera, its
// interface widgets and z-ordered renderables, and its particle systems.
// Each frame it sends "GraphicsUpdate", advances its particles, brings the
// quad tree and the drawables' programs up to date, updates its widgets
// and renderables, queues its draw map for the 2D renderer, copies its
// lights into the light manager and publishes its camera.  It also answers
// screen-space picking queries.
class GraphicsSpace : public System
{
public:
  struct DrawableEntry
  {
    Transform* ObjectTransform = nullptr;
    Drawable* Component = nullptr;
    uint32_t Slot = 0;
  };
  struct LightEntry
  {
    uint32_t Slot = 0;
    Transform* ObjectTransform = nullptr;
  };

  // Registers with the graphics engine's render queue.
  GraphicsSpace();
  // Registers with the given render queue (tools and tests).
  explicit GraphicsSpace(RenderQueue& queue);
  ~GraphicsSpace() override;
  GraphicsSpace(const GraphicsSpace&) = delete;
  GraphicsSpace& operator=(const GraphicsSpace&) = delete;

  void Update(float dt) override;
  const Meta::Data* GetType() const override;

  // ---- drawables, lights, camera ---------------------------------------------

  // Files the object's drawable in the quad tree.  A second drawable of one
  // object is reported and replaces the first (whose tree entry goes).
  void AddGraphicsComponent(int32_t objectId, Drawable* component, Transform* transform);
  void RemoveGraphicsComponent(int32_t objectId);
  const std::map<int32_t, DrawableEntry>& GetDrawables() const { return m_Drawables; }
  // A light already registered keeps its first entry.
  void AddLight(LightSettings* light, Transform* transform);
  // Frees the light's slot; an unknown light is reported and changes nothing.
  void RemoveLight(LightSettings* light);
  const std::map<LightSettings*, LightEntry>& GetLights() const { return m_Lights; }
  // Stores the camera, rebuilds its view and publishes it.
  void SetCamera(CameraView* camera);
  // Forgets the camera if it is this one (the camera is going away).
  void RemoveCamera(CameraView* camera);
  CameraView* GetCamera() const { return m_Camera; }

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

  // ---- the z-ordered draw map of 2D renderables ------------------------------

  // Files the renderable in the bucket of its current ZOrder (created when
  // missing).  A renderable equivalent to one already in the bucket (same
  // owner id) is not added.  False when it was not added.
  bool AddRenderable(Renderable* renderable);
  // Takes the renderable out of the bucket of its current ZOrder; nothing
  // when the bucket or the renderable is missing.  Empty buckets stay.
  void RemoveRenderable(Renderable* renderable);
  const DrawMap& GetDrawMap() const { return m_DrawMap; }

  // Refreshes the space's interface elements (after a window resize): the
  // widgets' and renderables' update with frame time 0.
  void UpdateUI(int reason);
  // The 2D update: Update with the frame time on every widget, the lists in
  // the order draggables, forms, panels, buttons, sliders and each list in
  // joining order; then on every filed renderable, buckets in ascending
  // ZOrder, each bucket in its order.
  void Update2D(float dt);

  // ---- particles ------------------------------------------------------------

  // A live copy of the named particle system in this space; its instance
  // number, or 0 (nothing created) for an unknown name.
  uint32_t CreateParticleSystem(const std::string& name);
  // The space's system of that instance number; null when none.
  ParticleSystem* GetParticleSystem(uint32_t id) const;
  // Deletes every particle system of the space.
  void DestroyParicles();
  // Queues a system for deletion in the next Update (ForceDestroy).
  void QueueParticleDestroy(ParticleSystem* system);

  // ---- queries --------------------------------------------------------------

  // The object whose drawable the screen ray through pixel (x, y) hits
  // nearest; null when none.
  GameObject* Pick(int x, int y);
  // Pick along a given ray (origin, normalised direction).
  GameObject* PickAlong(const Math::Point3D& origin, const Math::Vector3D& direction);
  // Where the screen ray through pixel (x, y) meets the plane y = height;
  // (3.4028235e38, 3.4028235e38, 3.4028235e38) when it does not.
  Math::Point3D GetXZPlaneIntersection(int x, int y, float height) const;
  // The same against the plane z = depth (editor use).
  Math::Point3D GetXYPlaneIntersection(int x, int y, float depth) const;
  // The space's quad tree; null once the render queue is gone.
  QuadTree* GetQuadTree() const;
  SpaceRenderData* GetRenderRecord() const { return m_Record; }
  // Called by the render queue when it goes away before the space.
  void DetachRenderRecord() { m_Record = nullptr; }

  // The engine-wide ambient colour ("f4_GlobaAmbient").
  Math::Color GetGlobalAmbient() const;
  void SetGlobalAmbient(const Math::Color& ambient);

  // The screen ray through pixel (x, y) of a width x height client area for
  // a projection and a view matrix: origin and normalised direction.
  static void ScreenRay(int x, int y, int width, int height, const Math::Matrix4x4& projection,
                        const Math::Matrix4x4& view, Math::Point3D& origin,
                        Math::Vector3D& direction);
  // Where a ray meets the plane through `point` spanned by a and b; the
  // largest-float point when it runs parallel or the plane lies behind.
  static Math::Point3D PlaneIntersection(const Math::Point3D& origin,
                                         const Math::Vector3D& direction,
                                         const Math::Point3D& point, const Math::Vector3D& a,
                                         const Math::Vector3D& b);

private:
  void ScreenRay(int x, int y, Math::Point3D& origin, Math::Vector3D& direction) const;
  void UpdateDrawables();
  void UpdateLights();

  RenderQueue* m_Queue = nullptr;
  SpaceRenderData* m_Record = nullptr;
  CameraView* m_Camera = nullptr;
  std::map<int32_t, DrawableEntry> m_Drawables;
  std::map<LightSettings*, LightEntry> m_Lights;
  std::array<std::vector<UiWidget*>, static_cast<int>(WidgetList::Count)> m_Widgets;
  DrawMap m_DrawMap;
  std::vector<ParticleSystem*> m_DestroyQueue;
};
}
