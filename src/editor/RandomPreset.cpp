/*
 * Registers the random preset's settings by name, so that they can be compared and written one at
 * a time.
 */
#include "editor/RandomPreset.h"

#include "reflection/Registrar.h"

const Meta::Data* RandomPreset::GetType() const
{
  return &Meta::TypeOf<RandomPreset>();
}

template <>
void Meta::Register<RandomPreset>(Meta::Data& record)
{
  // Written to "RandomPresets.txt"; scripts see no member.
  Meta::Registrar<RandomPreset> r(record, "RandomPreset");
  // PresetBlock looks up the words of a preset's text by these names, and passes over members not
  // marked with SetSerialize when it composes changes.
  r.AddMember("m_Rotation", &RandomPreset::m_Rotation).SetSerialize();
  r.AddMember("m_Scale", &RandomPreset::m_Scale).SetSerialize();
  r.AddMember("m_MeshDiffuse", &RandomPreset::m_MeshDiffuse).SetSerialize();
  r.AddMember("m_MeshSpecular", &RandomPreset::m_MeshSpecular).SetSerialize();
  r.AddMember("m_LightDiffuse", &RandomPreset::m_LightDiffuse).SetSerialize();
  r.AddMember("m_LightSpecular", &RandomPreset::m_LightSpecular).SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}
