/*
 * Draws emitted objects towards their emitter, swings them around it and removes those that get
 * too close. For each live record, Update measures the offset to the centre, then either removes
 * the record or rotates the offset and adds velocity along it. The deletion test comes first, so a
 * removed object is not touched again in that pass.
 */
#include "gameplay/EffectorVortex.h"

#include "engine/GameObject.h"
#include "engine/GenericEvents.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "gameplay/EffectorRegistration.h"
#include "math/Matrix4x4.h"
#include "physics/PhysicsBody.h"

#include <imgui.h>

std::unique_ptr<Component> EffectorVortex::Clone() const
{
  return std::make_unique<EffectorVortex>(*this);
}

const Meta::Data* EffectorVortex::GetType() const
{
  return &Meta::TypeOf<EffectorVortex>();
}

void EffectorVortex::Update(Event* event)
{
  const Components own = GetComponents();
  if (!own.emitter || !own.transform)
    return;
  const float dt = static_cast<GenericEvent::LogicUpdate*>(event)->m_Dt;
  // The turn is the same for all objects in a frame, so the matrix is built once, outside the
  // loop.
  const Math::Matrix4x4 orbit =
    Math::MatrixRotationAxis(Math::Vector3D(0.0f, 1.0f, 0.0f), m_Vortex * dt);
  const Math::Point3D centre = own.transform->m_Position;
  Engine::Space* space = OwnerSpace();
  ForEachDependent([&](unsigned i, const EmitterDependent& dependent) {
    GameObject* object = space ? space->GetGameObject(dependent.m_Id) : nullptr;
    Transform* transform = object ? object->GetComponent<Transform>() : nullptr;
    if (!transform)
      return;
    // Points from the object to the centre, which is why the new position below is the centre
    // minus d.
    Math::Vector3D d = centre - transform->m_Position;
    if (m_DeleteRadius >= d.Length())
    {
      // The last live record moves into place i; it waits for the next frame.
      RemoveDependent(i);
      return;
    }
    if (m_Vortex != 0.0f)
    {
      // The rotation keeps the length of d, so the orbit itself does not change the distance. With
      // the centre at the origin, an object at (2, 0, 0) has d (-2, 0, 0); half a turn makes d (2,
      // 0, 0) and puts it at (-2, 0, 0).
      d = Math::MatrixTransformVector(orbit, d);
      transform->m_Position = centre - d;
    }
    // Normalised after the orbit step, so the pull aims at the centre from the new position and
    // its strength does not depend on distance.
    d.Normalize();
    if (PhysicsBody* body = object->GetComponent<PhysicsBody>())
      body->m_Velocity = body->m_Velocity + d * (m_Acceleration * dt);
  });
}

bool EffectorVortex::DisplayToEditor()
{
  bool changed = ImGui::InputFloat("Delete radius", &m_DeleteRadius);
  changed |= ImGui::InputFloat("Acceleration", &m_Acceleration);
  changed |= ImGui::InputFloat("Vortex speed", &m_Vortex);
  return changed;
}

template <>
void Meta::Register<EffectorVortex>(Meta::Data& record)
{
  Meta::Registrar<EffectorVortex> r(record, "EffectorVortex");
  r.ValueHandler();
  r.Category("Particles");
  r.Description("Pulls the Emitter's objects in, orbits them and deletes those that come close.");
  r.ParentRecord<Effector>();
  r.AddMember("m_DeleteRadius", &EffectorVortex::m_DeleteRadius).SetExpose().SetSerialize();
  r.AddMember("m_Acceleration", &EffectorVortex::m_Acceleration).SetExpose().SetSerialize();
  r.AddMember("m_Vortex", &EffectorVortex::m_Vortex).SetExpose().SetSerialize();
  Gameplay::FinishEffectorRegistration(r, "EffectorVortex", {"Transform", "Emitter"});
}
