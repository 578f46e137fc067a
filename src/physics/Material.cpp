/*
 * Gives reflection a record of the surface's three values, each exposed and serialized under its
 * own name, and returns that record when an instance is asked for its type.
 */
#include "physics/Material.h"

#include "reflection/Registrar.h"

const Meta::Data* Material::GetType() const
{
  return &Meta::TypeOf<Material>();
}

template <>
void Meta::Register<Material>(Meta::Data& record)
{
  Meta::Registrar<Material> r(record, "Material");
  r.ValueHandler();
  r.Constructor<>();
  r.AddMember("Friction", &Material::Friction).SetExpose().SetSerialize();
  r.AddMember("Bounciness", &Material::Bounciness).SetExpose().SetSerialize();
  r.AddMember("Density", &Material::Density).SetExpose().SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}
