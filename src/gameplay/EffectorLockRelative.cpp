/*
 * Moves emitted objects by the same displacement as their emitter, frame by frame. Update compares
 * the owner's position with the one stored by the previous update, so the two position members
 * carry state between frames.
 */
#include "gameplay/EffectorLockRelative.h"

#include "engine/Transform.h"
#include "gameplay/EffectorRegistration.h"

#include <imgui.h>

std::unique_ptr<Component> EffectorLockRelative::Clone() const
{
  return std::make_unique<EffectorLockRelative>(*this);
}

const Meta::Data* EffectorLockRelative::GetType() const
{
  return &Meta::TypeOf<EffectorLockRelative>();
}

void EffectorLockRelative::Update(Event*)
{
  const Components own = GetComponents();
  if (!own.emitter)
    return;
  // The emitter's object's own Transform (the Emitter requires one).
  if (!own.transform)
    return;
  const Math::Point3D current = own.transform->m_Position;
  // The first update only records a position; without this flag the objects would jump by the
  // owner's whole distance from the origin.
  if (m_HasLastPosition && m_Active)
  {
    // An owner that went from (2, 0, 0) to (5, 0, 0) shifts each object by (3, 0, 0).
    const Math::Vector3D delta = current - m_LastPosition;
    ForEachDependent([&](unsigned, const EmitterDependent& dependent) {
      if (Transform* transform = DependentTransform(dependent.m_Id))
        transform->m_Position = transform->m_Position + delta;
    });
  }
  // Stored after the loop, because the displacement needs the old value.
  m_LastPosition = current;
  m_HasLastPosition = true;
}

bool EffectorLockRelative::DisplayToEditor()
{
  // The label is the one the editor has always shown for this flag.
  return ImGui::Checkbox("Delete radius", &m_Active);
}

template <>
void Meta::Register<EffectorLockRelative>(Meta::Data& record)
{
  Meta::Registrar<EffectorLockRelative> r(record, "EffectorLockRelative");
  r.ValueHandler();
  r.Category("Particles");
  r.Description("Moves the Emitter's objects along with every move of its object.");
  r.ParentRecord<Effector>();
  r.AddMember("m_Active", &EffectorLockRelative::m_Active).SetExpose().SetSerialize();
  Gameplay::FinishEffectorRegistration(r, "EffectorLockRelative", {"Transform", "Emitter"});
}
