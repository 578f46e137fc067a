#pragma once
// A small scene for the camera tests: one space with a graphics space of its
// own render queue, camera objects (Transform, Camera, optionally a
// CameraController) and focus targets, and the graphics tick sent by hand.
#include "components/Camera.h"
#include "components/CameraController.h"
#include "components/CameraFocus.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "graphics/GraphicsSpace.h"
#include "graphics/GraphicsUpdate.h"
#include "graphics/RenderQueue.h"
#include "math/Point3D.h"
#include "math/Vector3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace CameraTest
{
inline void ExpectNear(const Math::Point3D& actual, const Math::Point3D& expected,
                       float tolerance = 1e-4f)
{
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectNear(const Math::Vector3D& actual, const Math::Vector3D& expected,
                       float tolerance = 1e-4f)
{
  ExpectNear(Math::Point3D(actual.x, actual.y, actual.z),
             Math::Point3D(expected.x, expected.y, expected.z), tolerance);
}

class Scene
{
public:
  Scene()
  {
    auto graphics = std::make_unique<Graphics::GraphicsSpace>(m_Queue);
    m_Graphics = graphics.get();
    m_Space.AddSystem(std::move(graphics), &Meta::TypeOf<Graphics::GraphicsSpace>());
  }

  Engine::Space& GetSpace() { return m_Space; }
  Graphics::GraphicsSpace& GetGraphics() { return *m_Graphics; }

  // An object with a Transform at the position, a Camera looking along the
  // view and, when asked, a CameraController; `prepare` runs before the
  // object is initialised.
  template <class Prepare>
  GameObject* AddCamera(const Math::Point3D& at, const Math::Vector3D& view, bool controller,
                        Prepare prepare)
  {
    auto object = std::make_unique<GameObject>();
    auto transform = std::make_unique<Transform>();
    transform->m_Position = at;
    object->AddComponent(std::move(transform));
    auto camera = std::make_unique<Camera>();
    camera->m_ViewVector = view;
    object->AddComponent(std::move(camera));
    if (controller)
      object->AddComponent(std::make_unique<CameraController>());
    prepare(*object);
    return m_Space.AddObject(std::move(object), true);
  }
  GameObject* AddCamera(const Math::Point3D& at, const Math::Vector3D& view,
                        bool controller = false)
  {
    return AddCamera(at, view, controller, [](GameObject&) {});
  }

  // A focus target at the position with the given sphere radius and view
  // distance.
  GameObject* AddFocus(const Math::Point3D& at, float boundingSphere, float viewDistance,
                       const Math::Quaternion& rotation = Math::Quaternion())
  {
    auto object = std::make_unique<GameObject>();
    auto transform = std::make_unique<Transform>();
    transform->m_Position = at;
    transform->m_Rotation = rotation;
    object->AddComponent(std::move(transform));
    auto focus = std::make_unique<CameraFocus>();
    focus->m_BoundingSphere = boundingSphere;
    focus->m_ViewDistance = viewDistance;
    object->AddComponent(std::move(focus));
    return m_Space.AddObject(std::move(object), true);
  }

  // Deletes an object at once (its components are uninitialised).
  void Remove(GameObject* object)
  {
    object->Destroy();
    m_Space.GarbageCollectObjects();
  }

  // Sends the graphics tick to the space, as its graphics space does first
  // thing in its update.
  void Tick(float dt, int times = 1)
  {
    for (int i = 0; i < times; ++i)
    {
      GraphicsUpdate event(dt);
      m_Space.BroadcastEvent(&event);
    }
  }

private:
  // Declared first: the space (and its graphics space) goes before it.
  Graphics::RenderQueue m_Queue;
  Engine::Space m_Space{0};
  Graphics::GraphicsSpace* m_Graphics = nullptr;
};

inline Math::Vector3D Unit(float x, float y, float z)
{
  Math::Vector3D v(x, y, z);
  v.Normalize();
  return v;
}
}
