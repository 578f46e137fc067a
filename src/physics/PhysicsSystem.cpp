#include "physics/PhysicsSystem.h"

#include "reflection/Registrar.h"

const Meta::Data* PhysicsSystem::GetType() const
{
  return &Meta::TypeOf<PhysicsSystem>();
}

void PhysicsSystem::Update(float)
{
}

template <>
void Meta::Register<PhysicsSystem>(Meta::Data& record)
{
  // Known to files and reflection; scripts get no class for it.
  Meta::Registrar<PhysicsSystem> r(record, "PhysicsSystem",
                                   Meta::DerivedClassInfoNoCopyConstructor<PhysicsSystem>::Instance());
  r.ValueHandler();
  r.Parent<System>();
}
