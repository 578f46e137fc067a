/*
 * Scales emitted objects down as their remaining life runs out. Update walks the emitter's live
 * records, turns each one's life left into a fraction of its lifespan and writes the scale through
 * the object's Transform.
 */
#include "gameplay/EffectorShrinkOut.h"

#include "engine/Transform.h"
#include "gameplay/EffectorRegistration.h"

#include <imgui.h>

std::unique_ptr<Component> EffectorShrinkOut::Clone() const
{
  return std::make_unique<EffectorShrinkOut>(*this);
}

const Meta::Data* EffectorShrinkOut::GetType() const
{
  return &Meta::TypeOf<EffectorShrinkOut>();
}

void EffectorShrinkOut::Update(Event*)
{
  if (!m_Active)
    return;
  ForEachDependent([&](unsigned, const EmitterDependent& dependent) {
    // A record without a lifespan has no life left (and no division by 0).
    const float left =
      dependent.m_Lifespan > 0.0f ? dependent.m_LifeLeft / dependent.m_Lifespan : 0.0f;
    // With m_ShrinkStart at 0.5, a record with 1 of 4 seconds left has a fraction of 0.25 and gets
    // half its start scale.
    if (left > m_ShrinkStart)
      return;
    // Computed from the recorded start scale, not the current one, so the factor does not compound
    // from frame to frame.
    if (Transform* transform = DependentTransform(dependent.m_Id))
      transform->m_Scale = dependent.m_StartScale * (left / m_ShrinkStart);
  });
}

bool EffectorShrinkOut::DisplayToEditor()
{
  bool changed = ImGui::Checkbox("Active", &m_Active);
  changed |= ImGui::InputFloat("Begin shrinking", &m_ShrinkStart);
  return changed;
}

template <>
void Meta::Register<EffectorShrinkOut>(Meta::Data& record)
{
  Meta::Registrar<EffectorShrinkOut> r(record, "EffectorShrinkOut");
  r.ValueHandler();
  r.Category("Particles");
  r.Description("Shrinks the Emitter's objects over the last part of their life.");
  r.ParentRecord<Effector>();
  r.AddMember("m_Active", &EffectorShrinkOut::m_Active).SetExpose().SetSerialize();
  r.AddMember("m_ShrinkStart", &EffectorShrinkOut::m_ShrinkStart).SetExpose().SetSerialize();
  Gameplay::FinishEffectorRegistration(r, "EffectorShrinkOut", {"Transform", "Emitter"});
}
