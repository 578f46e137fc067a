#pragma once
#include "engine/Component.h"
#include "math/Color.h"
#include "math/Point2D.h"
#include "math/Vector3D.h"
#include "math/Vector4D.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Event;
class GameObject;
class Transform;
namespace Engine
{
class Space;
}

// The states of an emitter.  Scripts and files know the first three; the
// last two are set by scripts by number and by a manual burst.
enum class EmitterStatus : int32_t
{
  Paused = 0,
  Active = 1,
  Terminating = 2,
  // Destroys every dependent at once, every frame.
  ClearNow = 3,
  // A manual burst runs; the emitter pauses when it is over.
  ManualBurst = 4,
};

// The shapes of the zone in which objects appear.
enum class EmitterZone : int32_t
{
  Point = 0,
  Sphere = 1,
  Line = 2,
  Box = 3,
  Flat_Circle = 4,
};

// How the archetype of the next object is chosen among several.
enum class EmitterSelection : int32_t
{
  Sequence = 0,
  Unweighted_Random = 1,
  Weighted_Random = 2,
};

// The companions of the three enumerations in the type registry.
struct EnumRegisterEmitterStatus
{
};
struct EnumRegisterEmitterZone
{
};
struct EnumRegisterEmitterSelection
{
};

// What an emitter keeps of each object it emitted while dependent tracking
// is on; the effectors change these records in place.
struct EmitterDependent
{
  unsigned m_Id = 0;
  float m_LifeLeft = 0.0f;
  float m_Lifespan = 0.0f;
  Math::Vector3D m_StartScale{0.0f, 0.0f, 0.0f};
};

// The component "Emitter" (its script and file name) spawns whole game
// objects, not particles (those come from the particle systems' emitters,
// ParticleEmitter, simulated on the GPU by GpuParticleEmitter).  It makes
// bursts of objects from archetypes, one burst every time step, placed in a
// zone around the emitter's object and thrown along a spread direction.
// With dependent tracking on it gives each object a lifespan, destroys it
// when the lifespan is over, caps how many live at once and can fade their
// mesh colour over their life.  It runs on its space's "LogicUpdate"; a
// burst step that emitted objects sends "EmittedObjects" to the emitter's
// own object.
class ObjectEmitter : public Component
{
public:
  ObjectEmitter() = default;
  // A copy keeps every field; it is connected nowhere until its Initialize.
  ObjectEmitter(const ObjectEmitter&) = default;
  ObjectEmitter& operator=(const ObjectEmitter&) = delete;
  ~ObjectEmitter() override = default;

  // Connects the update, sizes the record storage to the cap, finds the
  // Transform and sums the archetype weights.
  void Initialize() override;
  // Queues every object the record storage names for destruction.
  void Uninitialize() override;
  std::unique_ptr<Component> Clone() const override;
  bool DisplayToEditor() override;
  const Meta::Data* GetType() const override;

  // ---- script interface ------------------------------------------------
  // Starts a burst now; while below the cap and with supply left the status
  // becomes ManualBurst, which pauses the emitter once the burst is over.
  void Burst();
  // Active becomes Paused, anything else Active.
  void ToggleStatus();
  void Active(bool active);
  // The direction, normalised.
  void SetDirection(const Math::Vector3D& direction);
  bool IsFinite() const { return m_eFinite; }
  unsigned FiniteCount() const { return m_eFiniteCount; }

  // ---- what the effectors use ------------------------------------------
  std::vector<EmitterDependent>& GetDependents() { return m_Dependents; }
  const std::vector<EmitterDependent>& GetDependents() const { return m_Dependents; }
  unsigned GetDependentCount() const { return m_DependentCount; }
  unsigned GetDependentMax() const { return m_DependentParticleMax; }
  // Drops live record `index` (the last live record takes its place) and
  // queues its object for destruction; nothing past the live records.
  void RemoveDependent(unsigned index);

  // ---- the per-frame steps (public for tests and the editor preview) ----
  void LogicUpdate(Event* event);
  void Update(float dt);

  // The registered fields (file and script names drop the "m_").
  bool m_DependentObjects = true;
  unsigned m_DependentParticleMax = 0;
  EmitterStatus m_eStatus = EmitterStatus::Active;
  float m_eTimeStep = 1.0f;
  float m_eDelay = 0.0f;
  unsigned m_eBurst = 1;
  float m_eBurstLength = 0.0f;
  bool m_eFinite = false;
  unsigned m_eFiniteCount = 0;
  std::vector<std::pair<std::string, float>> m_pArchetypes;
  EmitterSelection m_pSelectionMode = EmitterSelection::Unweighted_Random;
  Math::Point2D m_pLifespan{0.0f, 1.0f};
  Math::Point2D m_pSpeed{0.0f, 1.0f};
  Math::Vector3D m_pDirection{1.0f, 1.0f, 1.0f};
  Math::Point2D m_pSpread{0.0f, 0.0f};
  bool m_OverrideMeshColor = false;
  Math::Color m_MeshColorStart{0.0f, 0.0f, 0.0f, 1.0f};
  Math::Color m_MeshColorEnd{0.0f, 0.0f, 0.0f, 1.0f};
  EmitterZone m_zZone = EmitterZone::Point;
  Math::Vector3D m_zOffset{0.0f, 0.0f, 0.0f};
  Math::Point2D m_zWidth{0.0f, 1.0f};
  Math::Vector3D m_zLineDirection{0.0f, 0.0f, 1.0f};
  float m_zLineMagnitude = 1.0f;
  Math::Vector3D m_zBoxDimensions{1.0f, 1.0f, 1.0f};

  // Burst state, read by tests.
  bool IsBursting() const { return m_Bursting; }
  unsigned GetBurstRemaining() const { return m_BurstRemaining; }

private:
  bool TrackingCapReached() const;
  bool SupplyLasts() const;
  void StartBurst();
  // Grows the record storage to the cap (raised after Initialize).
  void GrowStorage();
  void UpdateDependents(float dt);
  void UpdateTiming(float dt);
  void UpdateBurst(float dt);
  // Creates, places and records one object; false when none was created.
  bool EmitObject();
  GameObject* CreateEmittedObject();
  std::string ChooseArchetype();
  Math::Vector3D ZoneDisplacement(const Math::Vector3D& lineDirection);
  void DestroyDependentObject(unsigned id);
  Engine::Space* OwnerSpace() const;

  std::vector<EmitterDependent> m_Dependents;
  unsigned m_DependentCount = 0;
  unsigned m_BurstRemaining = 0;
  float m_BurstInterval = 0.0f;
  float m_BurstTimer = 0.0f;
  bool m_Bursting = false;
  float m_TotalWeight = 0.0f;
  unsigned m_SequenceIndex = 0;
  Math::Vector4D m_MeshColorDelta{0.0f, 0.0f, 0.0f, 0.0f};
  Transform* m_Transform = nullptr;
};
