#pragma once
// What every collider shape's registration has in common: parent Component,
// the requirement of a PhysicsBody, the entry in the component registry and
// the object's read-only script property of the shape's name.
#include "engine/GameObject.h"
#include "reflection/Registrar.h"

#include <string>

namespace Physics
{
template <class Shape>
void RegisterColliderShape(Meta::Registrar<Shape>& r, const std::string& name)
{
  r.ValueHandler();
  r.template Parent<Component>();
  Component::AddDependency(name, "PhysicsBody");
  Component::RegisterComponentType<Shape>(name, &r.GetRecord());
  Meta::TypeOf<GameObject>()
    .AddProperty(
      Meta::Property_get_class<GameObject, Shape*>::Create(name, &GameObject::GetComponent<Shape>))
    .SetExpose();
}
}
