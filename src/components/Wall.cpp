/*
 * Registers a component without data of its own, whose presence on an object is its whole meaning.
 */
#include "components/Wall.h"

#include "engine/GameObject.h"
#include "reflection/Registrar.h"

std::unique_ptr<Component> Wall::Clone() const
{
  return std::make_unique<Wall>(*this);
}

const Meta::Data* Wall::GetType() const
{
  return &Meta::TypeOf<Wall>();
}

template <>
void Meta::Register<Wall>(Meta::Data& record)
{
  Meta::Registrar<Wall> r(record, "Wall");
  r.ValueHandler();
  r.Category("Gameplay");
  r.Description("Marks its object as a wall");
  r.Parent<Component>();
  Component::RegisterComponentType<Wall>("Wall", &record);
  // Only a getter is registered, so the property reports the component but offers no way to assign
  // one.
  Meta::TypeOf<GameObject>()
    .AddProperty(
      Meta::Property_get_class<GameObject, Wall*>::Create("Wall", &GameObject::GetComponent<Wall>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
