/*
 * Turns each emitted object a little every logic update, at rates drawn once in Initialize. The
 * rates belong to record places rather than to objects, so an object whose record moves to another
 * place takes on the rate found there.
 */
#include "gameplay/EffectorTwirl.h"

#include "core/Random.h"
#include "engine/GenericEvents.h"
#include "engine/Transform.h"
#include "gameplay/EffectorRegistration.h"
#include "math/Quaternion.h"

#include <imgui.h>

void EffectorTwirl::Initialize()
{
  Effector::Initialize();
  // The cap is read once, here. Without an emitter it is 0, which leaves the rate list empty and
  // makes Update skip every record.
  const unsigned count = GetDependentMax();
  m_Rates.assign(count, Math::Vector2D());
  for (Math::Vector2D& rate : m_Rates)
  {
    rate.x = Util::RandomFloat(m_Horizontal.x, m_Horizontal.y);
    rate.y = Util::RandomFloat(m_Vertical.x, m_Vertical.y);
  }
}

std::unique_ptr<Component> EffectorTwirl::Clone() const
{
  return std::make_unique<EffectorTwirl>(*this);
}

const Meta::Data* EffectorTwirl::GetType() const
{
  return &Meta::TypeOf<EffectorTwirl>();
}

void EffectorTwirl::Update(Event* event)
{
  // The cast is unchecked, so the event must be a LogicUpdate, as the connection to "LogicUpdate"
  // provides.
  const float dt = static_cast<GenericEvent::LogicUpdate*>(event)->m_Dt;
  ForEachDependent([&](unsigned i, const EmitterDependent& dependent) {
    // Places beyond the rates drawn at Initialize (the cap raised later)
    // have no rate and stay as they are.
    if (i >= m_Rates.size())
      return;
    Transform* transform = DependentTransform(dependent.m_Id);
    if (!transform)
      return;
    // Rate times frame time gives this frame's angle: 0.5 radians a second over 0.02 seconds is
    // 0.01 radians.
    const Math::Quaternion aboutY =
      Math::Quaternion::CreateFromEulerRadians(0.0f, m_Rates[i].x * dt, 0.0f);
    const Math::Quaternion aboutZ =
      Math::Quaternion::CreateFromEulerRadians(0.0f, 0.0f, m_Rates[i].y * dt);
    transform->m_Rotation = (transform->m_Rotation * aboutY) * aboutZ;
  });
}

bool EffectorTwirl::DisplayToEditor()
{
  // InputFloat2 edits two consecutive floats, so this relies on y directly following x in
  // Vector2D.
  bool changed = ImGui::InputFloat2("Horizontal twirl", &m_Horizontal.x);
  changed |= ImGui::InputFloat2("Vertical twirl", &m_Vertical.x);
  return changed;
}

template <>
void Meta::Register<EffectorTwirl>(Meta::Data& record)
{
  Meta::Registrar<EffectorTwirl> r(record, "EffectorTwirl");
  r.ValueHandler();
  r.Category("Particles");
  r.Description("Spins the Emitter's objects about the world y and z axes.");
  r.ParentRecord<Effector>();
  r.AddMember("m_Horizontal", &EffectorTwirl::m_Horizontal).SetExpose().SetSerialize();
  r.AddMember("m_Vertical", &EffectorTwirl::m_Vertical).SetExpose().SetSerialize();
  Gameplay::FinishEffectorRegistration(r, "EffectorTwirl", {"Emitter"});
}
