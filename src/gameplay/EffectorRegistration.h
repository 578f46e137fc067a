#pragma once
// What every effector's registration does after its own members: its
// required component types, its kind (a particle component), its component
// type, its property on GameObject and the hand-over to the script binding.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/TypeRecord.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"

#include <initializer_list>
#include <string>

namespace Gameplay
{
template <class T>
void FinishEffectorRegistration(Meta::Registrar<T>& r, const std::string& name,
                                std::initializer_list<const char*> dependencies)
{
  for (const char* required : dependencies)
    Component::AddDependency(name, required);
  Engine::DeclareKind(r.GetRecord(), Engine::TypeKind::ParticleComponent);
  Component::RegisterComponentType<T>(name, &r.GetRecord());
  Meta::TypeOf<GameObject>()
    .AddProperty(
      Meta::Property_get_class<GameObject, T*>::Create(name, &GameObject::GetComponent<T>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
}
