/*
 * Enters an object into the camera's framing by keeping its component in the CameraInformation
 * registry between Initialize and Uninitialize. The registry reads the settings afresh for each
 * focus sphere, so an edited value counts from the next one without registering again.
 */
#include "components/CameraFocus.h"

#include "components/CameraInformation.h"
#include "core/GameLog.h"
#include "engine/DataPlace.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"

#include <imgui.h>

void CameraFocus::Initialize()
{
  // A target without a Transform has no place: the camera leaves it out.
  if (!GetOwner() || !GetOwner()->GetComponent<Transform>())
    EH_ERROR("Camera focus targets must have a transform! The camera leaves this one out." +
             Engine::DataPlace(*this));
  // The target joins even after the error: its Transform is looked up again at each collection, so
  // one added later is picked up.
  CameraInformation::Get().Add(this);
}

void CameraFocus::Uninitialize()
{
  // The registry holds a plain pointer, so the component has to leave before it is destroyed, or
  // the next collection would read freed memory.
  CameraInformation::Get().Remove(this);
}

std::unique_ptr<Component> CameraFocus::Clone() const
{
  auto clone = std::make_unique<CameraFocus>();
  // The settings alone are copied; the clone is no target until its own Initialize runs.
  clone->m_Active = m_Active;
  clone->m_BoundingSphere = m_BoundingSphere;
  clone->m_ViewDistance = m_ViewDistance;
  return clone;
}

bool CameraFocus::DisplayToEditor()
{
  bool changed = false;
  // The |= operator calls each widget even after an earlier one reported a change, where a
  // short-circuiting || would leave the rest undrawn.
  changed |= ImGui::Checkbox("Active", &m_Active);
  changed |= ImGui::InputFloat("View Distance", &m_ViewDistance);
  changed |= ImGui::InputFloat("Bounding Sphere", &m_BoundingSphere);
  return changed;
}

const Meta::Data* CameraFocus::GetType() const
{
  return &Meta::TypeOf<CameraFocus>();
}

template <>
void Meta::Register<CameraFocus>(Meta::Data& record)
{
  Meta::Registrar<CameraFocus> r(record, "CameraFocus");
  r.ValueHandler();
  r.Description("Keeps its object in the view of the camera controller.");
  r.Parent<Component>();
  r.Comment("False leaves the target out of the focus sphere.");
  r.AddMember("m_Active", &CameraFocus::m_Active).SetExpose().SetSerialize();
  r.Comment("Radius of the sphere of extra points around the target (0 adds none).");
  r.AddMember("m_BoundingSphere", &CameraFocus::m_BoundingSphere).SetExpose().SetSerialize();
  r.Comment("Distance of the extra point ahead of the target (0 adds none).");
  r.AddMember("m_ViewDistance", &CameraFocus::m_ViewDistance).SetExpose().SetSerialize();
  Component::AddDependency("CameraFocus", "Transform");
  Component::RegisterComponentType<CameraFocus>("CameraFocus", &record);
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, CameraFocus*>::Create(
      "CameraFocus", &GameObject::GetComponent<CameraFocus>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
