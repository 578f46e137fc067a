/*
 * Emits objects made from archetypes in timed bursts and, when they are tracked, ages, fades and
 * destroys them. Each logic update arrives at LogicUpdate and goes to Update, which acts by
 * m_eStatus: UpdateTiming waits out the delay and starts a burst, UpdateBurst spreads its
 * emissions over time, and EmitObject creates, places and throws one object. Tracked objects fill
 * the first m_DependentCount records of m_Dependents, which UpdateDependents walks and
 * RemoveDependent keeps gapless. Initialize must run first, since without the Transform it finds
 * nothing is emitted.
 */
#include "gameplay/ObjectEmitter.h"

#include "components/CameraController.h"
#include "components/Mesh.h"
#include "core/GameLog.h"
#include "core/Random.h"
#include "engine/ArchetypeManager.h"
#include "engine/DataPlace.h"
#include "engine/EventManager.h"
#include "engine/GameObject.h"
#include "engine/GenericEvents.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "engine/TypeRecord.h"
#include "gameplay/EmittedObjects.h"
#include "math/Matrix4x4.h"
#include "math/Quaternion.h"
#include "physics/PhysicsBody.h"
#include "reflection/EnumRegistration.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"
#include "reflection/ValueEdit.h"

#include <imgui.h>

#include <algorithm>

namespace
{
// The archetype emitted when the list is empty or names no archetype.
const char* const kDefaultParticle = "DefaultParticle";

// Half the spread angle in degrees times this factor is the largest tilt in
// radians (kept as the emitter has always used it, a little above pi / 180).
constexpr float kSpreadFactor = 0.017453333f;

// A count field: a whole-number float field whose value is truncated and
// whose negative values become 0.
bool EditCount(const char* label, unsigned& value)
{
  int shown = static_cast<int>(value);
  if (!Meta::Widgets::EditInt(label, shown))
    return false;
  // The clamp comes before the cast, because a negative int would wrap to a huge unsigned count.
  value = static_cast<unsigned>(std::max(shown, 0));
  return true;
}

// Shows an enumeration through the widget's int and writes the value back only when the widget
// reports a change. The enumName passed must be one registered at the end of this file, such as
// "EmitterZone".
template <class E>
bool EditEnumeration(const char* label, const char* enumName, E& value)
{
  int number = static_cast<int>(value);
  if (!Meta::Widgets::EditEnum(label, enumName, number))
    return false;
  value = static_cast<E>(number);
  return true;
}

// Gives the camera controller direct access to an object's zone offset, or null when the object
// has no emitter. The pointer leads into the component, so it must not be used after the component
// is gone.
Math::Vector3D* FindEmitterOffset(GameObject& object)
{
  ObjectEmitter* emitter = object.GetComponent<ObjectEmitter>();
  return emitter ? &emitter->m_zOffset : nullptr;
}
}

// ---- life cycle --------------------------------------------------------------

void ObjectEmitter::Initialize()
{
  if (Engine::Space* space = OwnerSpace())
    space->GetEventManager().Connect(this, &ObjectEmitter::LogicUpdate, "LogicUpdate");
  // Allocates a record for each object the cap allows. The size of m_Dependents is only storage;
  // m_DependentCount tells how many records are live.
  m_Dependents.resize(m_DependentParticleMax);
  m_Transform = GetOwner() ? GetOwner()->GetComponent<Transform>() : nullptr;
  if (!m_Transform)
    EH_ERROR("Emitters require parents with Transform component! This one emits nothing." +
             Engine::DataPlace(*this));
  // The sum is taken here once; Weighted_Random draws between 0 and this total.
  m_TotalWeight = 0.0f;
  for (const auto& entry : m_pArchetypes)
    m_TotalWeight += entry.second;
}

// Destroys the tracked objects and forgets them. Update also calls this while the component lives
// on, for Terminating and ClearNow, so it must leave the emitter in a state that can still be
// updated. The loop visits the whole storage, not just the live records, and an id that finds no
// object is skipped in DestroyDependentObject.
void ObjectEmitter::Uninitialize()
{
  for (const EmitterDependent& dependent : m_Dependents)
    DestroyDependentObject(dependent.m_Id);
  m_DependentCount = 0;
}

std::unique_ptr<Component> ObjectEmitter::Clone() const
{
  auto copy = std::make_unique<ObjectEmitter>(*this);
  // The Transform is the copy's own object's, found by its Initialize.
  copy->m_Transform = nullptr;
  return copy;
}

const Meta::Data* ObjectEmitter::GetType() const
{
  return &Meta::TypeOf<ObjectEmitter>();
}

// The space is looked up at each use and not kept; callers have to handle null, which stands for
// no owner or an owner outside a space.
Engine::Space* ObjectEmitter::OwnerSpace() const
{
  return GetOwner() ? GetOwner()->GetSpace() : nullptr;
}

// ---- script interface --------------------------------------------------------

void ObjectEmitter::Burst()
{
  GrowStorage();
  if (!TrackingCapReached() && SupplyLasts())
    m_eStatus = EmitterStatus::ManualBurst;
  StartBurst();
}

// Every status other than Active becomes Active, so this also takes an emitter out of Terminating
// or ManualBurst.
void ObjectEmitter::ToggleStatus()
{
  m_eStatus = m_eStatus == EmitterStatus::Active ? EmitterStatus::Paused : EmitterStatus::Active;
}

void ObjectEmitter::Active(bool active)
{
  m_eStatus = active ? EmitterStatus::Active : EmitterStatus::Paused;
}

// Stores the direction at unit length, because EmitObject multiplies it by the drawn speed: a
// longer vector would make objects faster than m_pSpeed says. The direction is in the emitter's
// own frame and is turned by its rotation at emission.
void ObjectEmitter::SetDirection(const Math::Vector3D& direction)
{
  m_pDirection = direction;
  m_pDirection.Normalize();
}

// Removes a live record in constant time by swapping it with the last one, which changes the order
// of the records. With 4 live records, removing index 1 moves record 3 into place 1 and leaves 3
// live. An index outside the live records is ignored.
void ObjectEmitter::RemoveDependent(unsigned index)
{
  if (index >= m_DependentCount)
    return;
  // Read before the swap, after which this place holds another object's record.
  const unsigned id = m_Dependents[index].m_Id;
  std::swap(m_Dependents[index], m_Dependents[m_DependentCount - 1]);
  --m_DependentCount;
  DestroyDependentObject(id);
}

// ---- the frame -----------------------------------------------------------------

void ObjectEmitter::LogicUpdate(Event* event)
{
  // The cast holds only for the event that Initialize connects this handler to, "LogicUpdate".
  Update(static_cast<GenericEvent::LogicUpdate*>(event)->m_Dt);
}

void ObjectEmitter::Update(float dt)
{
  GrowStorage();
  // Worked out on every update, so colours changed by a script or in the editor take effect on
  // objects already emitted.
  if (m_OverrideMeshColor)
    m_MeshColorDelta =
      Math::Vector4D(m_MeshColorEnd.r - m_MeshColorStart.r, m_MeshColorEnd.g - m_MeshColorStart.g,
                     m_MeshColorEnd.b - m_MeshColorStart.b, m_MeshColorEnd.a - m_MeshColorStart.a);
  switch (m_eStatus)
  {
  // Ageing comes first, so places freed by expired objects count for this update's emission, and
  // new objects keep their full life until the next update.
  case EmitterStatus::Active:
    UpdateDependents(dt);
    UpdateTiming(dt);
    break;
  // Emits nothing more, lets the tracked objects live out their time and cleans up once the last
  // is gone.
  case EmitterStatus::Terminating:
    UpdateDependents(dt);
    if (m_DependentCount == 0)
      Uninitialize();
    break;
  case EmitterStatus::ClearNow: Uninitialize(); break;
  // Here emission comes first, so objects emitted now also age by this dt. UpdateTiming is
  // bypassed: neither m_eDelay nor its early return at the cap applies.
  case EmitterStatus::ManualBurst:
    UpdateBurst(dt);
    UpdateDependents(dt);
    break;
  // Paused stops emission, but objects already out still age, fade and expire.
  default: UpdateDependents(dt); break;
  }
}

// The cap limits only tracked objects; with m_DependentObjects off nothing is counted and the
// emitter is never held back by it.
bool ObjectEmitter::TrackingCapReached() const
{
  return m_DependentObjects && m_DependentCount >= m_DependentParticleMax;
}

bool ObjectEmitter::SupplyLasts() const
{
  return !m_eFinite || m_eFiniteCount > 0;
}

void ObjectEmitter::GrowStorage()
{
  // The cap may have been raised (editor, scripts) since Initialize sized
  // the storage; the live records must stay within it.
  if (m_Dependents.size() < m_DependentParticleMax)
    m_Dependents.resize(m_DependentParticleMax);
}

// Sets up a burst of m_eBurst objects spread over m_eBurstLength seconds: 5 objects over 1 second
// gives an interval of 0.2. The timer starts at a full interval, so the first object comes after
// that wait. The delay for the next burst is reloaded here but counts down only after this burst
// has ended. A burst size of 0 avoids the division and leaves nothing to emit.
void ObjectEmitter::StartBurst()
{
  m_eDelay = m_eTimeStep;
  m_Bursting = true;
  m_BurstRemaining = m_eBurst;
  m_BurstInterval = m_eBurst != 0 ? m_eBurstLength / static_cast<float>(m_eBurst) : 0.0f;
  m_BurstTimer = m_BurstInterval;
}

// Ages the live records by dt, blends their mesh colour from start to end and removes the expired
// ones. Colours are skipped when both ends are equal, which saves looking up each object.
void ObjectEmitter::UpdateDependents(float dt)
{
  Engine::Space* space = OwnerSpace();
  const bool fade = m_OverrideMeshColor && m_MeshColorStart != m_MeshColorEnd;
  unsigned i = 0;
  while (i < m_DependentCount)
  {
    EmitterDependent& dependent = m_Dependents[i];
    dependent.m_LifeLeft -= dt;
    if (fade && space)
    {
      GameObject* object = space->GetGameObject(dependent.m_Id);
      if (Mesh* mesh = object ? object->GetComponent<Mesh>() : nullptr)
      {
        // The share of life already spent: a lifespan of 4 with 1 left gives 0.75, three quarters
        // of the way to the end colour. A lifespan of 0 or less takes the end colour instead of
        // dividing by it.
        const float t = dependent.m_Lifespan > 0.0f
                          ? (dependent.m_Lifespan - dependent.m_LifeLeft) / dependent.m_Lifespan
                          : 1.0f;
        mesh->GetMaterial().Diffuse = Math::Color(
          m_MeshColorStart.r + m_MeshColorDelta.x * t, m_MeshColorStart.g + m_MeshColorDelta.y * t,
          m_MeshColorStart.b + m_MeshColorDelta.z * t, m_MeshColorStart.a + m_MeshColorDelta.w * t);
      }
    }
    // The index must not advance after a removal, or the record moved into this place would miss
    // its update.
    if (dependent.m_LifeLeft <= 0.0f)
      RemoveDependent(i); // the last live record moves into place i
    else
      ++i;
  }
}

void ObjectEmitter::UpdateTiming(float dt)
{
  // At the cap everything stands still, the delay as well as a burst under way; both go on from
  // where they were once a tracked object is removed.
  if (TrackingCapReached())
    return;
  if (!m_Bursting)
  {
    // Counts down only between bursts, so the time from one burst's start to the next is the
    // burst's duration plus m_eTimeStep.
    m_eDelay -= dt;
    if (m_eDelay <= 0.0f && m_eBurst != 0 && SupplyLasts())
      StartBurst();
    if (!m_Bursting)
      return;
  }
  // A burst started just above already receives this update's dt.
  UpdateBurst(dt);
}

// Emits what falls due in this update and ends the burst when its count is used up. A long frame
// emits several objects: with interval 0.1 and dt 0.25 the timer drops below 0, and the loop emits
// at sums 0, 0.1 and 0.2, so three. With interval 0 the sum never grows and the whole burst comes
// out in one update.
void ObjectEmitter::UpdateBurst(float dt)
{
  m_BurstTimer -= dt;
  if (m_BurstTimer < 0.0f)
  {
    m_BurstTimer = m_BurstInterval;
    unsigned emitted = 0;
    if (m_BurstRemaining != 0 && dt > 0.0f)
    {
      float sum = 0.0f;
      do
      {
        // Tested before each object, since each emission can reach the cap or use up the supply.
        // Leaving here keeps m_BurstRemaining, so the burst can continue in a later update.
        if (m_BurstRemaining == 0 || TrackingCapReached() || !SupplyLasts())
          break;
        // A failed emission is not counted in the event, yet it still uses up one of the burst,
        // which keeps the loop finite.
        if (EmitObject())
          ++emitted;
        sum += m_BurstTimer;
        --m_BurstRemaining;
      } while (sum < dt);
    }
    // The owner gets one event per update with the number emitted, not one per object, and none
    // when nothing came out.
    if (emitted > 0)
      if (Engine::Space* space = OwnerSpace())
      {
        EmittedObjects event(emitted);
        space->GetEventManager().SendEventToObject(*GetOwner(), "EmittedObjects", &event);
      }
  }
  // Outside the timer test, so a burst of size 0 ends too. An Active emitter stays Active and goes
  // back to counting its delay.
  if (m_BurstRemaining == 0)
  {
    m_Bursting = false;
    if (m_eStatus == EmitterStatus::ManualBurst)
      m_eStatus = EmitterStatus::Paused;
  }
}

// ---- emission ------------------------------------------------------------------

std::string ObjectEmitter::ChooseArchetype()
{
  const std::size_t n = m_pArchetypes.size();
  if (n == 0)
    return kDefaultParticle;
  if (n == 1)
    return m_pArchetypes.front().first;
  std::size_t index = 0;
  switch (m_pSelectionMode)
  {
  // The counter keeps growing and the remainder wraps it: three entries give 0, 1, 2, 0 and so on.
  case EmitterSelection::Sequence: index = m_SequenceIndex++ % n; break;
  case EmitterSelection::Unweighted_Random:
    index = static_cast<std::size_t>(Util::RandomInt(0, static_cast<int>(n)));
    break;
  case EmitterSelection::Weighted_Random:
    index = Util::WeightedIndex(Util::RandomFloat(0.0f, m_TotalWeight), n,
                                [this](std::size_t i) { return m_pArchetypes[i].second; });
    break;
  default: break;
  }
  return m_pArchetypes[index].first;
}

// Creates the chosen archetype's object in the owner's space. A name that finds no archetype falls
// back to the default particle; if that is missing too, an error is logged and null returned,
// which EmitObject treats as nothing emitted.
GameObject* ObjectEmitter::CreateEmittedObject()
{
  Engine::Space* space = OwnerSpace();
  if (!space)
    return nullptr;
  const std::string name = ChooseArchetype();
  unsigned id = Engine::ArchetypeManager::Find(name);
  if (id == 0)
    id = Engine::ArchetypeManager::Find(kDefaultParticle);
  if (id == 0)
  {
    EH_ERROR("The emitter of " + GetOwner()->GetName() + " cannot emit: neither \"" + name +
             "\" nor \"" + kDefaultParticle + "\" is an archetype.");
    return nullptr;
  }
  return space->CreateObject(id);
}

// Draws a random displacement from the zone's centre according to its shape; Point and unlisted
// values give none. The caller passes the line direction already turned by the emitter's rotation,
// while the box is laid along the world axes whatever the rotation.
Math::Vector3D ObjectEmitter::ZoneDisplacement(const Math::Vector3D& lineDirection)
{
  switch (m_zZone)
  {
  case EmitterZone::Sphere: {
    // Separate statements fix the order of the draws; as function arguments they could be
    // evaluated in either order and give other results from the same random sequence.
    const float a1 = Util::RandomFloat(0.0f, 360.0f);
    const float a2 = Util::RandomFloat(0.0f, 360.0f);
    const float a3 = Util::RandomFloat(0.0f, 360.0f);
    Math::Vector3D u = Math::Quaternion::CreateFromEuler(a3, a2, a1).GetEulerAngles();
    u.Normalize();
    // The distance lies between m_zWidth.x and m_zWidth.y, so a lower bound above 0 keeps the
    // middle empty.
    return u * Util::RandomFloat(m_zWidth.x, m_zWidth.y);
  }
  case EmitterZone::Line: return lineDirection * Util::RandomFloat(0.0f, m_zLineMagnitude);
  case EmitterZone::Box: {
    // Half the dimensions, so the box is centred on the zone: a width of 4 gives -2 to 2.
    const Math::Vector3D h = m_zBoxDimensions * 0.5f;
    const float dz = Util::RandomFloat(-h.z, h.z);
    const float dy = Util::RandomFloat(-h.y, h.y);
    const float dx = Util::RandomFloat(-h.x, h.x);
    return {dx, dy, dz};
  }
  case EmitterZone::Flat_Circle: {
    const float a = Util::RandomFloat(0.0f, 360.0f);
    Math::Vector3D u = Math::Quaternion::CreateFromEuler(a, 0.0f, 0.0f).GetEulerAngles();
    u.Normalize();
    return u * Util::RandomFloat(m_zWidth.x, m_zWidth.y);
  }
  default: return {0.0f, 0.0f, 0.0f};
  }
}

// Creates one object, places it in the zone, throws it and, if wanted, starts tracking it. Returns
// false when nothing was created, and then neither the records nor the finite supply change.
// Transform, PhysicsBody and Mesh are each optional on the emitted object; a missing one just
// skips its step.
bool ObjectEmitter::EmitObject()
{
  // Without a Transform of its own the emitter has nowhere to place objects.
  if (!m_Transform)
    return false;
  GameObject* object = CreateEmittedObject();
  if (!object)
    return false;

  const Math::Quaternion& q = m_Transform->m_Rotation;
  const Math::Vector3D& s = m_Transform->m_Scale;
  const Math::Vector3D direction = q * m_pDirection;
  const Math::Vector3D offset = q * m_zOffset;
  const Math::Vector3D line = q * m_zLineDirection;
  // The offset is rotated first and then scaled along the world axes. The zone displacement is
  // added afterwards, so the emitter's scale moves the zone but does not enlarge it.
  Math::Point3D position =
    m_Transform->m_Position + Math::Vector3D(s.x * offset.x, s.y * offset.y, s.z * offset.z);
  position = position + ZoneDisplacement(line);
  Transform* placed = object->GetComponent<Transform>();
  if (placed)
    placed->m_Position = position;

  // The spread is a full angle, so half of it goes to each side: 90 degrees gives tilts from about
  // -0.785 to 0.785 radians.
  const float sx = m_pSpread.x * 0.5f * kSpreadFactor;
  const float sy = m_pSpread.y * 0.5f * kSpreadFactor;
  const float pitch = Util::RandomFloat(-sx, sx);
  const float roll = Util::RandomFloat(-sy, sy);
  // The tilt applies to the direction already in world space, so its x and z axes are the world's
  // and not the emitter's.
  const Math::Vector3D thrown = Math::MatrixTransformVector(
    Math::MatrixRotationEuler(Math::Vector3D(pitch, 0.0f, roll)), direction);
  const float speed = Util::RandomFloat(m_pSpeed.x, m_pSpeed.y);
  if (PhysicsBody* body = object->GetComponent<PhysicsBody>())
    body->m_Velocity = thrown * speed;

  if (m_DependentObjects)
  {
    const float life = Util::RandomFloat(m_pLifespan.x, m_pLifespan.y);
    // Keeps the write below inside the storage even if it is smaller than the live count needs.
    if (m_DependentCount >= m_Dependents.size())
      m_Dependents.resize(m_DependentCount + 1);
    EmitterDependent& record = m_Dependents[m_DependentCount++];
    record.m_Id = object->GetId();
    // Both start equal; m_LifeLeft runs down while m_Lifespan stays as the base for the colour
    // blend.
    record.m_LifeLeft = life;
    record.m_Lifespan = life;
    record.m_StartScale = placed ? placed->m_Scale : Math::Vector3D(1.0f, 1.0f, 1.0f);
  }
  if (m_OverrideMeshColor)
    if (Mesh* mesh = object->GetComponent<Mesh>())
      mesh->GetMaterial().Diffuse = m_MeshColorStart;
  // Only a successful emission uses up the supply; SupplyLasts stops further ones when it reaches
  // 0.
  if (m_eFinite && m_eFiniteCount > 0)
    --m_eFiniteCount;
  return true;
}

// Looks the object up by id, because it may have been destroyed by something else since it was
// emitted; an id without an object does nothing.
void ObjectEmitter::DestroyDependentObject(unsigned id)
{
  Engine::Space* space = OwnerSpace();
  GameObject* object = space ? space->GetGameObject(id) : nullptr;
  if (object && object->GetSpace())
    object->GetSpace()->DestroyObject(object);
}

// ---- editor panel -------------------------------------------------------------------

bool ObjectEmitter::DisplayToEditor()
{
  bool changed = EditEnumeration("Emitter Status", "EmitterStatus", m_eStatus);
  changed |= Meta::ValueEdit<decltype(m_pArchetypes)>::Edit("Archetypes", m_pArchetypes);
  if (ImGui::Button("Add new archetype"))
  {
    m_pArchetypes.emplace_back(std::string(), 0.0f);
    changed = true;
  }
  changed |= EditEnumeration("SelectionType", "EmitterSelection", m_pSelectionMode);
  changed |= ImGui::Checkbox("Dependent Objects", &m_DependentObjects);
  if (m_DependentObjects)
  {
    changed |= EditCount("Max Dependents", m_DependentParticleMax);
    // The two- and three-value widgets write through the address of x, so they rely on the
    // vector's components lying next to each other in memory.
    changed |= ImGui::InputFloat2("Particle Lifespan", &m_pLifespan.x);
  }
  changed |= ImGui::InputFloat("Emitter Delay", &m_eDelay);
  changed |= ImGui::InputFloat("Emitter Timestep", &m_eTimeStep);
  changed |= EditCount("Burst Size", m_eBurst);
  changed |= ImGui::InputFloat("Burst Length", &m_eBurstLength);
  changed |= ImGui::Checkbox("Finite Emitter", &m_eFinite);
  if (m_eFinite)
    changed |= EditCount("Finite Quantity", m_eFiniteCount);
  changed |= ImGui::InputFloat2("Particle Speed", &m_pSpeed.x);
  changed |= ImGui::InputFloat3("Particle Direction", &m_pDirection.x);
  changed |= ImGui::InputFloat2("Particle Spread", &m_pSpread.x);
  changed |= ImGui::Checkbox("Override Mesh Color", &m_OverrideMeshColor);
  if (m_OverrideMeshColor)
  {
    changed |= ImGui::ColorEdit4("Start Color", m_MeshColorStart.Data());
    changed |= ImGui::ColorEdit4("End Color", m_MeshColorEnd.Data());
  }
  changed |= EditEnumeration("Zone Shape", "EmitterZone", m_zZone);
  changed |= ImGui::InputFloat3("Zone Offset", &m_zOffset.x);
  switch (m_zZone)
  {
  case EmitterZone::Sphere:
  case EmitterZone::Flat_Circle: changed |= ImGui::InputFloat2("Zone Width", &m_zWidth.x); break;
  case EmitterZone::Line:
    changed |= ImGui::InputFloat3("Line Direction", &m_zLineDirection.x);
    changed |= ImGui::InputFloat("Line Magnitude", &m_zLineMagnitude);
    break;
  case EmitterZone::Box:
    changed |= ImGui::InputFloat3("Box Dimensions", &m_zBoxDimensions.x);
    break;
  default: break;
  }
  return changed;
}

// ---- registration -------------------------------------------------------------------

template <>
void Meta::Register<EnumRegisterEmitterStatus>(Meta::Data& record)
{
  // The numbers must match the EmitterStatus enumerators, since EditEnumeration casts between the
  // two. ManualBurst and ClearNow, which Update also handles, get no name here.
  Meta::RegisterEnumeration<EmitterStatus, EnumRegisterEmitterStatus>(
    record, "EmitterStatus",
    {{"EmitterStatus::Paused", 0}, {"EmitterStatus::Active", 1}, {"EmitterStatus::Terminating", 2}});
}

template <>
void Meta::Register<EnumRegisterEmitterZone>(Meta::Data& record)
{
  Meta::RegisterEnumeration<EmitterZone, EnumRegisterEmitterZone>(
    record, "EmitterZone",
    {{"EmitterZone::Point", 0},
     {"EmitterZone::Sphere", 1},
     {"EmitterZone::Line", 2},
     {"EmitterZone::Box", 3},
     {"EmitterZone::Flat_Circle", 4}});
}

template <>
void Meta::Register<EnumRegisterEmitterSelection>(Meta::Data& record)
{
  Meta::RegisterEnumeration<EmitterSelection, EnumRegisterEmitterSelection>(
    record, "EmitterSelection",
    {{"EmitterSelection::Sequence", 0},
     {"EmitterSelection::Unweighted_Random", 1},
     {"EmitterSelection::Weighted_Random", 2}});
}

template <>
void Meta::Register<ObjectEmitter>(Meta::Data& record)
{
  // The registered name is "Emitter", not the class name; the dependency, the component type and
  // the GameObject property below use the same string and must stay in step with it.
  Meta::Registrar<ObjectEmitter> r(record, "Emitter");
  r.ValueHandler();
  r.Category("Particles");
  r.Description("Emits objects from archetypes in bursts, within a zone around its object.");
  r.Parent<Component>();
  r.AddMember("m_eStatus", &ObjectEmitter::m_eStatus).SetExpose().SetSerialize();
  r.AddMember("m_DependentObjects", &ObjectEmitter::m_DependentObjects).SetSerialize();
  r.AddMember("m_DependentParticleMax", &ObjectEmitter::m_DependentParticleMax).SetSerialize();
  r.AddMember("m_pArchetypes", &ObjectEmitter::m_pArchetypes).SetSerialize();
  r.AddMember("m_pSelectionMode", &ObjectEmitter::m_pSelectionMode).SetSerialize();
  r.AddMethod("Burst", &ObjectEmitter::Burst).SetExpose();
  r.AddMethod("ToggleStatus", &ObjectEmitter::ToggleStatus).SetExpose();
  r.AddMethod("Active", &ObjectEmitter::Active).SetExpose();
  r.AddMethod("SetDirection", &ObjectEmitter::SetDirection).SetExpose();
  r.AddMethod("IsFinite", &ObjectEmitter::IsFinite).SetExpose();
  r.AddMethod("FiniteCount", &ObjectEmitter::FiniteCount).SetExpose();
  r.AddMember("m_OverrideMeshColor", &ObjectEmitter::m_OverrideMeshColor).SetExpose().SetSerialize();
  r.AddMember("m_MeshColorStart", &ObjectEmitter::m_MeshColorStart).SetExpose().SetSerialize();
  r.AddMember("m_MeshColorEnd", &ObjectEmitter::m_MeshColorEnd).SetExpose().SetSerialize();
  // This field is also the running countdown, so the loaded value is the wait before the first
  // burst; later waits come from m_eTimeStep.
  r.AddMember("m_eDelay", &ObjectEmitter::m_eDelay).SetExpose().SetSerialize();
  r.AddMember("m_eTimeStep", &ObjectEmitter::m_eTimeStep).SetExpose().SetSerialize();
  r.AddMember("m_eBurst", &ObjectEmitter::m_eBurst).SetExpose().SetSerialize();
  r.AddMember("m_eBurstLength", &ObjectEmitter::m_eBurstLength).SetExpose().SetSerialize();
  r.AddMember("m_eFinite", &ObjectEmitter::m_eFinite).SetExpose().SetSerialize();
  r.AddMember("m_eFiniteCount", &ObjectEmitter::m_eFiniteCount).SetExpose().SetSerialize();
  r.AddMember("m_pLifespan", &ObjectEmitter::m_pLifespan).SetExpose().SetSerialize();
  r.AddMember("m_pSpeed", &ObjectEmitter::m_pSpeed).SetExpose().SetSerialize();
  r.AddMember("m_pDirection", &ObjectEmitter::m_pDirection).SetExpose().SetSerialize();
  r.AddMember("m_pSpread", &ObjectEmitter::m_pSpread).SetExpose().SetSerialize();
  r.AddMember("m_zZone", &ObjectEmitter::m_zZone).SetExpose().SetSerialize();
  r.AddMember("m_zOffset", &ObjectEmitter::m_zOffset).SetExpose().SetSerialize();
  r.AddMember("m_zWidth", &ObjectEmitter::m_zWidth).SetExpose().SetSerialize();
  r.AddMember("m_zLineDirection", &ObjectEmitter::m_zLineDirection).SetExpose().SetSerialize();
  r.AddMember("m_zLineMagnitude", &ObjectEmitter::m_zLineMagnitude).SetExpose().SetSerialize();
  r.AddMember("m_zBoxDimensions", &ObjectEmitter::m_zBoxDimensions).SetExpose().SetSerialize();
  // Declares the Transform that Initialize looks for and EmitObject cannot do without.
  Component::AddDependency("Emitter", "Transform");
  Engine::DeclareKind(record, Engine::TypeKind::ParticleComponent);
  Component::RegisterComponentType<ObjectEmitter>("Emitter", &record);
  // Extends GameObject's record, not this one, so that an object's emitter can be reached as its
  // "Emitter" property.
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, ObjectEmitter*>::Create(
      "Emitter", &GameObject::GetComponent<ObjectEmitter>))
    .SetExpose();
  // The camera controller leads the zone of the emitter on its camera's object.
  CameraController::SetEmitterOffsetFinder(&FindEmitterOffset);
  r.HandOver(Meta::OrderKey::Default);
}
