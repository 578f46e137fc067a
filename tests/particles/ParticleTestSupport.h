#pragma once
// Shared pieces of the particle tests: a scratch folder, particle systems
// read from text and an emitter that records what its spawner hands it; and
// a small scene for the emitter and effector tests: one space with a
// graphics space of its own render queue, archetypes made in memory (a
// fresh archetype manager per scene), an emitter object and the logic tick
// sent by hand.
#include "components/Mesh.h"
#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "engine/GenericEvents.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "graphics/GraphicsSpace.h"
#include "graphics/ParticleSystem.h"
#include "graphics/RenderQueue.h"
#include "particles/Emitter.h"
#include "physics/PhysicsBody.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ParticleTest
{
// A folder of its own per test, removed afterwards.
class ScratchFolder : public ::testing::Test
{
protected:
  std::string Folder() const { return m_Folder.Slash(); }
  void Write(const std::string& relative, const std::string& text) const
  {
    m_Folder.Write(relative, text);
  }
  // An archetype read from the text.
  std::unique_ptr<ParticleSystem> Read(const std::string& text) const;

private:
  TestSupport::TemporaryFolder m_Folder{"eh-particles"};
};

// Records every particle it is handed.
class RecordingEmitter : public ParticleEmitter
{
public:
  struct Particle
  {
    Math::Point3D position;
    Math::Vector3D velocity;
    float life;
  };
  void SpawnParticle(const Math::Point3D& position, const Math::Vector3D& velocity,
                     const Math::Point2D&, const Math::Color&, float life) override
  {
    particles.push_back({position, velocity, life});
  }
  std::vector<Particle> particles;
};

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
  GameObject* AddEmitter(const std::function<void(GameObject&, Emitter&)>& prepare,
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

inline Emitter& EmitterOf(GameObject* object)
{
  return *object->GetComponent<Emitter>();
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
