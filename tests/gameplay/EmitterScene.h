#pragma once
// A small scene for the emitter and effector tests: one space with a
// graphics space of its own render queue, archetypes made in memory (a
// fresh archetype manager per scene), an emitter object and the logic tick
// sent by hand.
#include "components/Mesh.h"
#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "engine/GenericEvents.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "gameplay/ObjectEmitter.h"
#include "graphics/GraphicsSpace.h"
#include "graphics/RenderQueue.h"
#include "physics/PhysicsBody.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace GameplayTest
{
// Records the counts of the "EmittedObjects" events its object receives.
class EmittedCounter : public Component
{
public:
  void Initialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;
  void OnEmitted(Event* event);

  std::vector<unsigned> counts;
};

class Scene
{
public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine::Space& GetSpace() { return m_Space; }

  // An archetype of the name with a Transform (scale `scale`), a Mesh and,
  // when asked, a PhysicsBody.
  unsigned AddParticleArchetype(const std::string& name, bool body = true,
                                const Math::Vector3D& scale = Math::Vector3D(1.0f, 1.0f, 1.0f));

  // An object with a Transform at `at`, an Emitter (set by `prepare` before
  // the object is initialised) and an EmittedCounter; further components
  // may be added by `prepare`.
  GameObject* AddEmitter(const std::function<void(GameObject&, ObjectEmitter&)>& prepare,
                         const Math::Point3D& at = Math::Point3D());

  // One logic tick of dt, then the destroyed objects are deleted.
  void Tick(float dt, int times = 1);

  // The objects of the space made from the archetype of the name.
  std::vector<GameObject*> ObjectsOf(const std::string& archetype) const;

private:
  // Declared first: the space (and its graphics space) goes before it.
  Graphics::RenderQueue m_Queue;
  Engine::Space m_Space{0};
};

inline ObjectEmitter& EmitterOf(GameObject* object)
{
  return *object->GetComponent<ObjectEmitter>();
}
// The counter's type record is filled on first use, so it is found by its
// class rather than by type id.
inline EmittedCounter& CounterOf(GameObject* object)
{
  for (Component* component : object->GetComponents())
    if (auto* counter = dynamic_cast<EmittedCounter*>(component))
      return *counter;
  throw std::logic_error("no EmittedCounter");
}
inline Transform& TransformOf(GameObject* object)
{
  return *object->GetComponent<Transform>();
}
}
