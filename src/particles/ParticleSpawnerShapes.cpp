/*
 * Places new particles in a sphere, in a box or at a bone, and registers these three shapes with
 * their members for scripts and serialization. The base class's Update calls Spawn once per
 * particle due; Spawn works out a position and a velocity and passes them to Emit with a drawn
 * lifetime. Sphere and cube start from the system's position and pass their random direction
 * through the half-axis filter, while the bone shape takes its place from another object's
 * skeleton. The settings are read afresh at each Spawn, so a change shows from the next particle
 * on.
 */
#include "particles/ParticleSpawnerShapes.h"

#include "components/SkinnedMesh.h"
#include "core/Random.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "graphics/Bone.h"
#include "graphics/GraphicsSpace.h"
#include "graphics/ParticleSystem.h"
#include "math/Matrix4x4.h"
#include "math/Quaternion.h"
#include "reflection/Registrar.h"

#include <utility>

// ---- sphere -------------------------------------------------------------------------

const Meta::Data* ParticleSpawner_Sphere::GetType() const
{
  // The base's GetName, GetProperty and SetProperty go through this override, which is how they
  // find the shape's own members by name.
  return &Meta::TypeOf<ParticleSpawner_Sphere>();
}

void ParticleSpawner_Sphere::Spawn()
{
  const Math::Point3D centre = SystemPosition();
  Math::Vector3D velocity = GetVelocity();
  // A direction made of Euler angles (not a uniform one), as the effects
  // were tuned with it.
  const float a1 = Util::RandomFloat(0.0f, 360.0f);
  // Separate locals fix the order of the draws, which C++ leaves open among the arguments of one
  // call.
  const float a2 = Util::RandomFloat(0.0f, 360.0f);
  const float a3 = Util::RandomFloat(0.0f, 360.0f);
  // The three angles read back from the quaternion serve as x, y and z of a vector; only their
  // proportions matter, as the length is normalized below.
  Math::Vector3D direction = Math::Quaternion::CreateFromEuler(a3, a2, a1).GetEulerAngles();
  direction = Filter(direction);
  // Must follow the filter: an axis set to 0 there shortens the vector, and the offset would then
  // fall short of the chosen radius.
  direction.Normalize();
  const float radius = m_SurfaceOnly ? m_Radius : Util::RandomFloat(0.0f, m_Radius);
  const Math::Vector3D offset(direction.x * radius, direction.y * radius, direction.z * radius);
  // The push grows with the distance from the centre: offset (0, 2, 0) at scale 1 turns velocity
  // (0, 1, 0) into (0, 3, 0). A negative scale pulls inwards.
  if (m_SphereVelocity)
  {
    velocity.x += m_SphereVelocityScale.x * offset.x;
    velocity.y += m_SphereVelocityScale.y * offset.y;
    velocity.z += m_SphereVelocityScale.z * offset.z;
  }
  Emit(centre + offset, velocity, DrawLifetime());
}

// ---- cube ---------------------------------------------------------------------------

const Meta::Data* ParticleSpawner_Cube::GetType() const
{
  return &Meta::TypeOf<ParticleSpawner_Cube>();
}

void ParticleSpawner_Cube::Spawn()
{
  const Math::Point3D centre = SystemPosition();
  Math::Vector3D velocity = GetVelocity();
  const float dx = Util::RandomFloat(-1.0f, 1.0f);
  const float dy = Util::RandomFloat(-1.0f, 1.0f);
  const float dz = Util::RandomFloat(-1.0f, 1.0f);
  // Not normalized, unlike the sphere's direction, so each component stays an independent share of
  // its extent. With only the positive y half-axis allowed, a dy of -0.4 becomes 0.4.
  const Math::Vector3D direction = Filter(Math::Vector3D(dx, dy, dz));
  float width = m_Width;
  float height = m_Height;
  float depth = m_Depth;
  // Each extent gets its own draw, so the box is not scaled evenly. With m_Width 4 and direction.x
  // 0.5, a drawn width of 1 gives an x offset of 0.5, where the flag would give 2.
  if (!m_SurfaceOnly)
  {
    width = Util::RandomFloat(0.0f, m_Width);
    height = Util::RandomFloat(0.0f, m_Height);
    depth = Util::RandomFloat(0.0f, m_Depth);
  }
  const Math::Vector3D offset(width * direction.x, height * direction.y, depth * direction.z);
  if (m_CubeVelocity)
  {
    // Uses the final offset, after filtering and scaling, so a particle gets no push along an axis
    // that the filter has zeroed.
    velocity.x += m_CubeVelocityScale.x * offset.x;
    velocity.y += m_CubeVelocityScale.y * offset.y;
    velocity.z += m_CubeVelocityScale.z * offset.z;
  }
  Emit(centre + offset, velocity, DrawLifetime());
}

// ---- bone ---------------------------------------------------------------------------

const Meta::Data* ParticleSpawner_Bone::GetType() const
{
  return &Meta::TypeOf<ParticleSpawner_Bone>();
}

// Looks up the object, mesh and bone anew for each particle, so no pointer to them is held between
// spawns. The system's own position plays no part.
void ParticleSpawner_Bone::Spawn()
{
  ParticleSystem* system = m_Emitter ? m_Emitter->GetSystem() : nullptr;
  Graphics::GraphicsSpace* graphics = system ? system->GetGraphicsSpace() : nullptr;
  Engine::Space* space = graphics ? graphics->GetSpace() : nullptr;
  GameObject* object = space ? space->GetGameObject(m_ObjectId) : nullptr;
  // Update counts this turn as used all the same, so no backlog builds up to burst out once the
  // object appears.
  if (!object)
    return;
  SkinnedMesh* mesh = object->GetComponent<SkinnedMesh>();
  const Transform* transform = object->GetComponent<Transform>();
  if (!mesh || !transform)
    return;
  const Math::Vector3D velocity = GetVelocity();
  const Bone* bone = mesh->GetBone(m_BoneName);
  if (!bone)
    return;
  const Math::Matrix4x4 world = Math::MatrixTransformation(
    transform->m_Position + transform->m_Offset, transform->m_Scale, transform->m_Rotation);
  // Works on a copy, because the multiplication changes its first argument and the bone's matrix
  // belongs to the mesh.
  Math::Matrix4x4 placed = bone->m_GlobalMatrix;
  Math::MatrixMultiplyInPlace(placed, world);
  // The translation lies in the fourth row. Dividing by w turns a row of (4, 2, 6, 2) into the
  // point (2, 1, 3); with plain affine matrices w is 1.
  const float w = placed.m[3][3];
  const Math::Point3D position(placed.m[3][0] / w, placed.m[3][1] / w, placed.m[3][2] / w);
  Emit(position, velocity, DrawLifetime());
}

// ---- registration -------------------------------------------------------------------

namespace
{
// Registers a shape's six half-axis flags, in their order, as members of
// the shape itself.
template <class S>
void AddHalfAxes(Meta::Registrar<S>& r)
{
  using H = ParticleHalfAxes;
  // The flags live in the base ParticleHalfAxes, so S must derive from it; the cast below turns
  // each pointer into one to a member of S.
  const std::pair<const char*, bool H::*> flags[] = {
    {"m_Positive_X", &H::m_Positive_X}, {"m_Positive_Y", &H::m_Positive_Y},
    {"m_Positive_Z", &H::m_Positive_Z}, {"m_Negative_X", &H::m_Negative_X},
    {"m_Negative_Y", &H::m_Negative_Y}, {"m_Negative_Z", &H::m_Negative_Z}};
  for (const auto& flag : flags)
    r.AddMember(flag.first, static_cast<bool S::*>(flag.second)).SetExpose().SetSerialize();
}
}

template <>
void Meta::Register<ParticleSpawner_Sphere>(Meta::Data& record)
{
  using S = ParticleSpawner_Sphere;
  Meta::Registrar<S> r(record, "ParticleSpawner_Sphere");
  r.ValueHandler();
  r.Parent<ParticleSpawner>();
  r.AddMember("m_Radius", &S::m_Radius).SetExpose().SetSerialize();
  r.AddMember("m_SurfaceOnly", &S::m_SurfaceOnly).SetExpose().SetSerialize();
  r.AddMember("m_SphereVelocity", &S::m_SphereVelocity).SetExpose().SetSerialize();
  r.AddMember("m_SphereVelocityScale", &S::m_SphereVelocityScale).SetExpose().SetSerialize();
  AddHalfAxes(r);
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<ParticleSpawner_Cube>(Meta::Data& record)
{
  using S = ParticleSpawner_Cube;
  Meta::Registrar<S> r(record, "ParticleSpawner_Cube");
  r.ValueHandler();
  r.Parent<ParticleSpawner>();
  r.AddMember("m_Width", &S::m_Width).SetExpose().SetSerialize();
  r.AddMember("m_Height", &S::m_Height).SetExpose().SetSerialize();
  r.AddMember("m_Depth", &S::m_Depth).SetExpose().SetSerialize();
  r.AddMember("m_SurfaceOnly", &S::m_SurfaceOnly).SetExpose().SetSerialize();
  r.AddMember("m_CubeVelocity", &S::m_CubeVelocity).SetExpose().SetSerialize();
  r.AddMember("m_CubeVelocityScale", &S::m_CubeVelocityScale).SetExpose().SetSerialize();
  AddHalfAxes(r);
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<ParticleSpawner_Bone>(Meta::Data& record)
{
  using S = ParticleSpawner_Bone;
  Meta::Registrar<S> r(record, "ParticleSpawner_Bone");
  r.ValueHandler();
  r.Parent<ParticleSpawner>();
  // SetProperty cuts a script's number to a whole one for this unsigned member, so 7.9 selects
  // object 7.
  r.AddMember("m_ObjectId", &S::m_ObjectId).SetExpose().SetSerialize();
  // Takes only text from scripts; a number is refused with a Lua error and the old name stays.
  r.AddMember("m_BoneName", &S::m_BoneName).SetExpose().SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}
